/*
 * Renders small scenes into memory and checks chosen pixels, covered areas and the written PNG
 * file. Each test builds its meshes or lines, sets the options and camera, renders, and compares
 * with the background or a known colour. Sample positions follow from the camera set in the test,
 * so changing a camera, a picture size or a mesh means working them out again. The texture test
 * also needs the map classes registered before it creates a map.
 */
#include "host/gfx/picture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "host/bmm/texmaps.h"
#include "host/mesh/primitives.h"

namespace {

// Compares packed toRGB values, so a difference too small to survive that conversion counts as
// background.
int Covered(const Picture& p, const Color& bg) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) n += !(p.At(x, y).toRGB() == bg.toRGB());
  return n;
}

// Leftmost and rightmost covered columns.
std::pair<int, int> CoveredSpan(const Picture& p, const Color& bg) {
  // The limits start inverted, so a picture with nothing drawn returns (width, -1) instead of a
  // real span.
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
  // Loose limits on the framing: of 19200 pixels, more than 960 and fewer than 17280 must be
  // covered, so the box is neither a speck nor cut off by the picture's edges.
  EXPECT_GT(covered, 160 * 120 / 20);
  EXPECT_LT(covered, 160 * 120 * 9 / 10);
  // The same input must give the same bytes, not merely a similar picture.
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
  // The camera looks along +y, so this copy stands 3 units behind the first and the centre pixel
  // lies over both.
  far.SetTrans(Point3(0.f, 3.f, 0.f));
  // Both drawing orders are tried, so the result has to come from depth and not from which item
  // was drawn last.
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
  // The camera aims at x = 0.5, the plane where the two boxes meet, so the middle of the picture
  // shows the seam.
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
  // NaN vertices cannot be projected; the mesh must drop out without marking a pixel.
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
  // The process id keeps test processes running side by side from writing the same file.
  std::string path = (std::filesystem::temp_directory_path() / ("kv_picture_" + std::to_string(::getpid()) + ".png")).string();
  ASSERT_TRUE(WritePng(path, p));
  std::ifstream in(path, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  // A PNG file begins with the byte 0x89, so the letters are at positions 1 to 3.
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  std::filesystem::remove(path);
  std::string err;
  EXPECT_FALSE(WritePng("/nonexistent-dir/x.png", p, &err));
  EXPECT_FALSE(err.empty());
}

// Straight down at the XY plane: world +x is screen right, +y screen up.
PictureOptions TopView() {
  PictureOptions o;
  o.width = 100;
  o.height = 100;
  PictureCamera c;
  c.eye = Point3(0, 0, 10);
  c.target = Point3(0, 0, 0);
  c.up = Point3(0, 1, 0);
  // From 10 units away, 30 degrees span 2 * 10 * tan(15), about 5.36 units at z = 0, or roughly
  // 18.7 pixels per unit. The pixel positions in the tests below rest on this.
  c.fovDegrees = 30.f;
  o.camera = c;
  return o;
}

TEST(Picture, PolylinesShowUnlessANearerSurfaceHidesThem) {
  const PictureOptions o = TopView();
  PictureItem line;
  line.color = Color(1, 0, 0);
  line.lines.push_back({{Point3(-2, 0, 0), Point3(2, 0, 0)}, false});
  // A closed triangle below the middle row, so it adds nothing to the row counted next and leaves
  // row 20 empty.
  line.lines.push_back({{Point3(-1, -1, 0), Point3(1, -1, 0), Point3(1, -2, 0)}, true});
  const Picture alone = RenderPicture({line}, o);
  int red = 0;
  for (int x = 0; x < o.width; ++x) red += alone.At(x, o.height / 2).toRGB() == RGB(255, 0, 0);
  // The line is 4 units long, about 75 of the 100 columns, so a third is a generous lower limit.
  EXPECT_GT(red, o.width / 3);  // the line across the middle row
  EXPECT_EQ(alone.At(50, 20).toRGB(), o.background.toRGB());

  Mesh box;
  BuildBoxMesh(box, 1.f, 1.f, 1.f);  // z 0..1 over the line's middle
  const Picture hidden = RenderPicture({PictureItem(&box, Matrix3(), Color(0, 0, 1)), line}, o);
  EXPECT_NE(hidden.At(50, 50).toRGB(), RGB(255, 0, 0));
  EXPECT_GT(hidden.At(50, 50).b, 0.5f);
  // Column 15 is at about x = -1.9: still on the line, which starts at -2, but well outside the
  // box.
  EXPECT_EQ(hidden.At(15, 50).toRGB(), RGB(255, 0, 0));  // past the box

  // Lines through the eye's plane, or reaching far out, draw only their
  // part inside the picture.
  PictureItem wild;
  wild.color = Color(0, 1, 0);
  // Starts behind the eye at z = 10 and ends in front of it, so it has to be cut before the
  // perspective division.
  wild.lines.push_back({{Point3(0, 0.3f, 20), Point3(0, 0.3f, -5)}, false});
  wild.lines.push_back({{Point3(-1e6f, -0.3f, 0), Point3(1e6f, -0.3f, 0)}, false});
  wild.lines.push_back({{Point3(-1e30f, 1, 0), Point3(1e30f, 1, 1e30f)}, false});  // must merely be harmless
  // Starts 0.00005 in front of the eye's plane, where dividing by the depth gives huge
  // coordinates.
  wild.lines.push_back({{Point3(0, 0, 9.99995f), Point3(3, 0, 0)}, false});
  const Picture far = RenderPicture({wild}, o);
  int green = 0;
  // Row 55 is where y = -0.3 falls (50 + 0.3 * 18.7 is about 55.6), so this counts the line that
  // runs far out on both sides.
  for (int x = 0; x < o.width; ++x) green += far.At(x, 55).toRGB() == RGB(0, 255, 0);
  EXPECT_GT(green, o.width / 2);
}

bool Near(const Color& a, const Color& b) {
  // 0.02 is about 5 steps of 255, which leaves room for rounding and filtering.
  return std::fabs(a.r - b.r) < 0.02f && std::fabs(a.g - b.g) < 0.02f && std::fabs(a.b - b.b) < 0.02f;
}

TEST(Picture, TextureMapsColourMeshesByTheirMapCoordinates) {
  RegisterTexmapClasses();
  Mesh plane;
  BuildPlaneMesh(plane, 4.f, 4.f, 1, 1);  // map coordinates 0..1 across it
  CheckerTex* checker = new CheckerTex();
  // The pin is held while picture items point at the map, and is paired with the Unpin at the end
  // of the test.
  checker->Pin();
  checker->pblock->SetValue(checker_color1, 0, Color(1, 0, 0));
  checker->pblock->SetValue(checker_color2, 0, Color(0, 0, 1));
  PictureItem it(&plane, Matrix3(), Color(0, 1, 0));
  it.texture = checker;
  const PictureOptions o = TopView();
  // The samples lie 12 pixels, about 0.64 units, from the centre, well inside a check, so
  // filtering must not change them.
  for (bool filter : {false, true}) {
    it.textureFilter = filter;
    const Picture p = RenderPicture({it}, o);
    // Facing the camera, the checks show at full strength: color1 in the
    // lower left and upper right quarters.
    EXPECT_TRUE(Near(p.At(38, 62), Color(1, 0, 0)));
    EXPECT_TRUE(Near(p.At(62, 38), Color(1, 0, 0)));
    EXPECT_TRUE(Near(p.At(62, 62), Color(0, 0, 1)));
    EXPECT_TRUE(Near(p.At(38, 38), Color(0, 0, 1)));
  }
  // A map without an image is transparent: the item's own colour shows.
  BitmapTex* missing = new BitmapTex();
  missing->Pin();
  missing->pblock->SetValue(bmtex_filename, 0, L"/nonexistent/none.png");
  it.texture = missing;
  EXPECT_TRUE(Near(RenderPicture({it}, o).At(50, 50), Color(0, 1, 0)));
  // Without map channel 1 the mesh is drawn plain.
  Mesh bare = plane;
  bare.setMapSupport(1, false);
  it.mesh = &bare;
  it.texture = checker;
  EXPECT_TRUE(Near(RenderPicture({it}, o).At(38, 62), Color(0, 1, 0)));
  missing->Unpin();
  checker->Unpin();
}

}  // namespace
