#include "host/gfx/picture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/mesh/primitives.h"

namespace {

int Covered(const Picture& p, const Color& bg) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) n += !(p.At(x, y).toRGB() == bg.toRGB());
  return n;
}

// Leftmost and rightmost covered columns.
std::pair<int, int> CoveredSpan(const Picture& p, const Color& bg) {
  int lo = p.width, hi = -1;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (!(p.At(x, y).toRGB() == bg.toRGB())) lo = std::min(lo, x), hi = std::max(hi, x);
  return {lo, hi};
}

TEST(Picture, DefaultCameraFramesTheObject) {
  Mesh box;
  BuildBoxMesh(box, 1.f, 1.f, 1.f);
  PictureOptions o;
  o.width = 160;
  o.height = 120;
  Picture p = RenderPicture({{&box, Matrix3(), Color(0.9f, 0.2f, 0.2f)}}, o);
  ASSERT_EQ(p.rgb.size(), size_t(160 * 120 * 3));
  EXPECT_FALSE(p.At(80, 60).toRGB() == o.background.toRGB());
  EXPECT_TRUE(p.At(0, 0).toRGB() == o.background.toRGB());
  int covered = Covered(p, o.background);
  EXPECT_GT(covered, 160 * 120 / 20);
  EXPECT_LT(covered, 160 * 120 * 9 / 10);
  Picture again = RenderPicture({{&box, Matrix3(), Color(0.9f, 0.2f, 0.2f)}}, o);
  EXPECT_EQ(again.rgb, p.rgb);
}

TEST(Picture, NearerSurfacesHideFartherOnes) {
  Mesh box;
  BuildBoxMesh(box, 1.f, 1.f, 1.f);
  PictureOptions o;
  o.width = o.height = 64;
  o.camera = PictureCamera{{0.f, -10.f, 0.5f}, {0.f, 0.f, 0.5f}, {0.f, 0.f, 1.f}, 30.f};
  Matrix3 far;
  far.SetTrans(Point3(0.f, 3.f, 0.f));
  for (bool nearFirst : {true, false}) {
    std::vector<PictureItem> items{{&box, Matrix3(), Color(1.f, 0.f, 0.f)}, {&box, far, Color(0.f, 0.f, 1.f)}};
    if (!nearFirst) std::swap(items[0], items[1]);
    Color c = RenderPicture(items, o).At(32, 32);
    EXPECT_GT(c.r, 0.3f);
    EXPECT_EQ(c.b, 0.f);
  }
}

TEST(Picture, ExplodedViewPushesElementsApart) {
  Mesh two, right;
  BuildBoxMesh(two, 1.f, 1.f, 1.f);
  BuildBoxMesh(right, 1.f, 1.f, 1.f);
  for (Point3& p : right.verts) p.x += 1.f;  // touching, but its own element
  two.Append(right);
  PictureOptions o;
  o.width = 200;
  o.height = 100;
  o.camera = PictureCamera{{0.5f, -12.f, 0.5f}, {0.5f, 0.f, 0.5f}, {0.f, 0.f, 1.f}, 40.f};
  auto [lo, hi] = CoveredSpan(RenderPicture({{&two, Matrix3(), Color(0.8f, 0.8f, 0.8f)}}, o), o.background);
  o.explode = 1.f;
  Picture ex = RenderPicture({{&two, Matrix3(), Color(0.8f, 0.8f, 0.8f)}}, o);
  auto [elo, ehi] = CoveredSpan(ex, o.background);
  EXPECT_LT(elo, lo);
  EXPECT_GT(ehi, hi);
  EXPECT_TRUE(ex.At(100, 50).toRGB() == o.background.toRGB());  // a gap opened between them
}

TEST(Picture, EmptyAndBrokenInputDrawNothing) {
  Mesh broken;
  BuildBoxMesh(broken, 1.f, 1.f, 1.f);
  for (Point3& p : broken.verts) p = Point3(NAN, 0.f, 0.f);
  PictureOptions o;
  o.width = 32;
  o.height = 24;
  for (const std::vector<PictureItem>& items :
       {std::vector<PictureItem>{}, {{nullptr, Matrix3(), Color()}}, {{&broken, Matrix3(), Color(1, 1, 1)}}})
    EXPECT_EQ(Covered(RenderPicture(items, o), o.background), 0);
}

TEST(Picture, WritesAPngFile) {
  Mesh box;
  BuildBoxMesh(box, 1.f, 1.f, 1.f);
  PictureOptions o;
  o.width = 40;
  o.height = 30;
  Picture p = RenderPicture({{&box, Matrix3(), Color(0.5f, 0.5f, 0.5f)}}, o);
  std::string path = (std::filesystem::temp_directory_path() / ("kv_picture_" + std::to_string(::getpid()) + ".png")).string();
  ASSERT_TRUE(WritePng(path, p));
  std::ifstream in(path, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  std::filesystem::remove(path);
  std::string err;
  EXPECT_FALSE(WritePng("/nonexistent-dir/x.png", p, &err));
  EXPECT_FALSE(err.empty());
}

}  // namespace
