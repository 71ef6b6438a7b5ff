// The main job end to end, as `scripts/demo` runs it: the sample sphere is
// shattered, its fragments fall under the physics extension and are recorded
// into a cache that a fresh scene plays, and a picture drawn by the job is
// traced; the test reads back what the job wrote.
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "host/geom/matrix3.h"
#include "host/gfx/graphics_window.h"
#include "host/gfx/picture.h"
#include "host/mesh/mesh.h"
#include "host/mesh/primitives.h"
#include "tests/fixtures/run_program.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Which pixels differ from the background colour of the top-left corner.
std::vector<bool> ObjectMask(const uint8_t* rgb, int w, int h) {
  std::vector<bool> mask(size_t(w) * size_t(h));
  for (size_t i = 0; i < mask.size(); ++i)
    mask[i] = rgb[3 * i] != rgb[0] || rgb[3 * i + 1] != rgb[1] || rgb[3 * i + 2] != rgb[2];
  return mask;
}

// Runs the main job once into OUT; the exit status.
int RunMainJob(const fs::path& out) {
  std::error_code ec;
  fs::remove_all(out, ec);
  return kvtest::RunProgram(KV_MAIN_JOB, {KV_BUILD_DIR, out.string()}, out.string() + ".log", out.string() + ".err");
}

void ExpectEveryResult(const fs::path& out) {
  for (const char* name : {"plugins.txt", "listener.txt", "sample.png", "lattice.txt", "lattice.obj", "fragments.obj",
                           "fragments_exploded.png", "damaged.obj", "damaged.png", "fall_00.png", "fall_90.png", "cracks.obj",
                           "cracks_sample.png", "cracks.png", "cracks_open_exploded.png", "trace_source.png", "trace.obj",
                           "trace.png", "trace_shape.obj", "trace_shape.png", "demo.kvc", "play_00.png", "play_90.png"})
    EXPECT_GT(fs::exists(out / name) ? fs::file_size(out / name) : 0u, 0u) << name;
  // kvhost --list of the build: each shatter deliverable with its host year,
  // its class, the category and the class id.
  const std::string list = Slurp(out / "plugins.txt");
  for (const char* year : {"2013", "2015", "2016", "2017", "2018"}) {
    const std::string lib = std::string("KVShatter_Max_") + year + "_x64.dlm\n";
    const size_t at = list.find(lib);
    ASSERT_NE(at, std::string::npos) << lib << list;
    const size_t end = list.find("\nK", at + 1);
    const std::string block = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
    for (const std::string& line : {std::string("(host ") + year + ")", std::string("class: Kestrov Shatter"),
                                    std::string("category: Kestrov"),
                                    std::string("class id: Class_ID(0x3012699e, 0x1542316c)")})
      EXPECT_NE(block.find(line), std::string::npos) << line << "\n" << block;
    // The host played is the newest: only its build is registered.
    EXPECT_EQ(block.find("not registered: built for another host") == std::string::npos,
              std::string(year) == "2018")
        << block;
  }
}

void ExpectFragmentsAsSeparateGroups(const fs::path& out) {
  std::smatch m;
  const std::string listener = Slurp(out / "listener.txt");
  ASSERT_TRUE(std::regex_search(listener, m, std::regex("fragments: ([0-9]+)"))) << listener;
  const int fragments = std::stoi(m[1]);
  EXPECT_GT(fragments, 100);
  std::istringstream obj(Slurp(out / "fragments.obj"));
  int groups = 0;
  for (std::string line; std::getline(obj, line);) groups += line.rfind("g ", 0) == 0;
  EXPECT_EQ(groups, fragments);
}

// The damaged sample: fewer faces than the fragments, one group per glued
// piece, and the sphere's place on the picture only partly covered.
void ExpectDamagedSample(const fs::path& out) {
  std::smatch m;
  const std::string listener = Slurp(out / "listener.txt");
  ASSERT_TRUE(std::regex_search(listener, m, std::regex("damaged pieces: ([0-9]+)"))) << listener;
  const int pieces = std::stoi(m[1]);
  EXPECT_GE(pieces, 1);
  const auto count = [](const std::string& text, const char* prefix) {
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
    return n;
  };
  const std::string damaged = Slurp(out / "damaged.obj"), fragments = Slurp(out / "fragments.obj");
  EXPECT_EQ(count(damaged, "g "), pieces);
  EXPECT_GT(count(damaged, "f "), 0);
  EXPECT_LT(count(damaged, "f "), count(fragments, "f "));
}

// The cracked sample: the fragments joined into one closed shell (no edge
// with a single face), and what is not joined - the fragments whose faces
// the gizmo kept, and the edges where four faces meet - lies at the gizmo
// (world (18, 0, 45), radius 14; a fragment reaches at most 14 beyond).
void ExpectCrackedSample(const fs::path& out) {
  std::smatch m;
  const std::string listener = Slurp(out / "listener.txt");
  ASSERT_TRUE(std::regex_search(listener, m, std::regex("cracked pieces: ([0-9]+)"))) << listener;
  const int pieces = std::stoi(m[1]);
  EXPECT_GE(pieces, 2);
  std::vector<Point3> verts;
  std::vector<std::array<int, 3>> faces;
  std::vector<int> group;
  std::istringstream obj(Slurp(out / "cracks.obj"));
  int groups = 0;
  for (std::string line; std::getline(obj, line);) {
    std::istringstream in(line.substr(line.find(' ') + 1));
    if (line.rfind("v ", 0) == 0) {
      Point3 p;
      in >> p.x >> p.y >> p.z;
      verts.push_back(p);
    } else if (line.rfind("g ", 0) == 0) {
      ++groups;
    } else if (line.rfind("f ", 0) == 0) {
      std::array<int, 3> f{};
      for (int& v : f) {
        std::string corner;
        in >> corner;
        v = std::stoi(corner) - 1;
      }
      faces.push_back(f);
      group.push_back(groups);
    }
  }
  ASSERT_EQ(groups, pieces);
  std::map<std::pair<int, int>, int> use;
  std::map<int, int> facesOf;
  for (size_t i = 0; i < faces.size(); ++i) {
    ++facesOf[group[i]];
    for (int c = 0; c < 3; ++c) {
      const int a = faces[i][size_t(c)], b = faces[i][size_t((c + 1) % 3)];
      ++use[{std::min(a, b), std::max(a, b)}];
    }
  }
  const Point3 gizmo(18, 0, 45);
  const float reach = 14.f + 14.f;
  int shell = 1;
  for (const auto& [g, n] : facesOf)
    if (n > facesOf[shell]) shell = g;
  EXPECT_GT(facesOf[shell], int(faces.size()) / 2);
  int fourFold = 0;
  for (const auto& [e, n] : use) {
    EXPECT_NE(n, 1) << "an open edge";
    if (n == 2) continue;
    ++fourFold;
    EXPECT_LT((verts[size_t(e.first)] - gizmo).Length(), reach);
  }
  EXPECT_GT(fourFold, 0);
  for (size_t i = 0; i < faces.size(); ++i) {
    if (group[i] == shell) continue;
    for (int v : faces[i]) ASSERT_LT((verts[size_t(v)] - gizmo).Length(), reach);
  }
  // The picture shows the gizmo in the selected gizmo's colour (its level
  // is open in the panel), to the right of the sphere's centre.
  int w = 0, h = 0, n = 0;
  uint8_t* rgb = stbi_load((out / "cracks.png").c_str(), &w, &h, &n, 3);
  ASSERT_NE(rgb, nullptr);
  const Point3 sel = GetUIColor(COLOR_SEL_GIZMOS) * 255.f;
  int gizmoPixels = 0;
  double sumX = 0;
  for (int i = 0; i < w * h; ++i)
    if (std::abs(rgb[3 * i] - sel.x) < 1.5f && std::abs(rgb[3 * i + 1] - sel.y) < 1.5f &&
        std::abs(rgb[3 * i + 2] - sel.z) < 1.5f) {
      ++gizmoPixels;
      sumX += i % w;
    }
  stbi_image_free(rgb);
  EXPECT_GT(gizmoPixels, 200);
  EXPECT_GT(sumX / std::max(gizmoPixels, 1), w * 0.5);
  // Fewer faces than the fragments had.
  std::istringstream frag(Slurp(out / "fragments.obj"));
  size_t fragmentFaces = 0;
  for (std::string line; std::getline(frag, line);) fragmentFaces += line.rfind("f ", 0) == 0;
  EXPECT_LT(faces.size(), fragmentFaces);
}

// The picture of the sample scene shows the sphere and nothing else: its
// object pixels are those of the sphere alone drawn by the default camera,
// which frames the scene's box.
void ExpectSamplePictureShowsTheObject(const fs::path& out) {
  int w = 0, h = 0, n = 0;
  uint8_t* rgb = stbi_load((out / "sample.png").c_str(), &w, &h, &n, 3);
  ASSERT_NE(rgb, nullptr);
  const std::vector<bool> shown = ObjectMask(rgb, w, h);
  stbi_image_free(rgb);

  Mesh sphere;
  BuildSphereMesh(sphere, 30.f, 32);
  Matrix3 tm;
  tm.SetTrans(Point3(0.f, 0.f, 45.f));
  PictureOptions o;
  o.width = w;
  o.height = h;
  const Picture ref = RenderPicture({PictureItem{&sphere, tm}}, o);
  const std::vector<bool> expected = ObjectMask(ref.rgb.data(), w, h);
  size_t object = 0, differ = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    object += expected[i];
    differ += shown[i] != expected[i];
  }
  EXPECT_GT(object, shown.size() / 20);  // the sphere fills a good part of the frame
  EXPECT_LT(differ, object / 100) << differ << " of " << object;
}

// The cache recorded the simulation: played in a fresh scene, each picture of
// the playback shows the fragments where the simulation's picture of that
// frame shows them.
void ExpectPlaybackPicturesMatchTheSimulation(const fs::path& out) {
  const std::string listener = Slurp(out / "listener.txt");
  EXPECT_NE(listener.find("cache recorded: true"), std::string::npos) << listener;
  for (const char* frame : {"00", "12", "24", "48", "90"}) {
    int w = 0, h = 0, n = 0, w2 = 0, h2 = 0;
    uint8_t* fall = stbi_load((out / (std::string("fall_") + frame + ".png")).c_str(), &w, &h, &n, 3);
    uint8_t* play = stbi_load((out / (std::string("play_") + frame + ".png")).c_str(), &w2, &h2, &n, 3);
    ASSERT_TRUE(fall && play) << frame;
    ASSERT_EQ(w, w2);
    ASSERT_EQ(h, h2);
    const std::vector<bool> a = ObjectMask(fall, w, h), b = ObjectMask(play, w, h);
    stbi_image_free(fall);
    stbi_image_free(play);
    size_t object = 0, differ = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      object += a[i];
      differ += a[i] != b[i];
    }
    EXPECT_GT(object, 0u) << frame;
    EXPECT_LT(differ, object / 200 + 1) << frame << ": " << differ << " of " << object;
  }
}

// The bomb at the sample's centre shows on the sample's picture in its
// wire colour: its range sphere (radius 20) and icon, over the shaded
// sphere, so they change none of the object's pixels above.
void ExpectSamplePictureShowsTheBomb(const fs::path& out) {
  int w = 0, h = 0, n = 0;
  uint8_t* rgb = stbi_load((out / "sample.png").c_str(), &w, &h, &n, 3);
  ASSERT_NE(rgb, nullptr);
  int bomb = 0, left = w, right = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = rgb + 3 * (size_t(y) * size_t(w) + size_t(x));
      if (p[0] != 255 || p[1] != 255 || p[2] != 0) continue;
      ++bomb;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  stbi_image_free(rgb);
  EXPECT_GT(bomb, 500);
  // Two thirds of the sphere's width across, about the picture's middle.
  EXPECT_GT(right - left, w / 8);
  EXPECT_LT(std::abs((left + right) / 2 - w / 2), w / 10);
}

// The trace of the picture the job drew, through every stage: the mesh
// has faces of every final class (interior, exterior and extension, each
// front, back and wall) as usemtl groups; the shape's outlines are closed
// polylines, as many as the listener said; both have pictures.
void ExpectTraceOfTheDrawnImage(const fs::path& out) {
  int w = 0, h = 0, n = 0;
  uint8_t* rgb = stbi_load((out / "trace_source.png").c_str(), &w, &h, &n, 3);
  ASSERT_NE(rgb, nullptr);
  stbi_image_free(rgb);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 160);
  std::map<std::string, int> faces;
  std::string mtl;
  std::istringstream obj(Slurp(out / "trace.obj"));
  for (std::string line; std::getline(obj, line);) {
    if (line.rfind("usemtl ", 0) == 0) mtl = line.substr(7);
    if (line.rfind("f ", 0) == 0) ++faces[mtl];
  }
  EXPECT_EQ(faces.size(), 9u);
  for (int id = 0; id <= 8; ++id) EXPECT_GT(faces["mat_" + std::to_string(id)], 0) << id;
  const std::string listener = Slurp(out / "listener.txt");
  EXPECT_NE(listener.find("trace classes: 9"), std::string::npos);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(listener, m, std::regex("trace outlines: ([0-9]+)")));
  const int outlines = std::stoi(m[1]);
  EXPECT_GT(outlines, 5);  // every fracture piece has its outline
  int lines = 0;
  std::istringstream shape(Slurp(out / "trace_shape.obj"));
  for (std::string line; std::getline(shape, line);) {
    if (line.rfind("l ", 0) != 0) continue;
    ++lines;
    std::istringstream idx(line.substr(2));
    std::vector<int> v;
    for (int i; idx >> i;) v.push_back(i);
    ASSERT_GE(v.size(), 4u);
    EXPECT_EQ(v.front(), v.back()) << "a closed outline";
  }
  EXPECT_EQ(lines, outlines);
  // The shaded mesh fills a good part of its picture, the shape's lines a
  // little of theirs.
  for (auto [picture, part] : {std::pair{"trace.png", 20}, std::pair{"trace_shape.png", 200}}) {
    rgb = stbi_load((out / picture).c_str(), &w, &h, &n, 3);
    ASSERT_NE(rgb, nullptr) << picture;
    const std::vector<bool> shown = ObjectMask(rgb, w, h);
    stbi_image_free(rgb);
    EXPECT_GT(std::count(shown.begin(), shown.end(), true), long(shown.size()) / part) << picture;
  }
}

// One run of the job (it takes seconds), then what it wrote.
TEST(MainJob, WritesTheLatticeFragmentsAndPictures) {
  const fs::path out = fs::path(KV_TEST_SCRATCH_DIR) / "main-job-out";
  ASSERT_EQ(RunMainJob(out), 0) << Slurp(out.string() + ".err");
  {
    SCOPED_TRACE("every result");
    ExpectEveryResult(out);
  }
  {
    SCOPED_TRACE("fragment groups");
    ExpectFragmentsAsSeparateGroups(out);
  }
  {
    SCOPED_TRACE("sample picture");
    ExpectSamplePictureShowsTheObject(out);
  }
  {
    SCOPED_TRACE("bomb on the sample picture");
    ExpectSamplePictureShowsTheBomb(out);
  }
  {
    SCOPED_TRACE("damaged sample");
    ExpectDamagedSample(out);
  }
  {
    SCOPED_TRACE("cracked sample");
    ExpectCrackedSample(out);
  }
  {
    SCOPED_TRACE("trace");
    ExpectTraceOfTheDrawnImage(out);
  }
  {
    SCOPED_TRACE("cache playback pictures");
    ExpectPlaybackPicturesMatchTheSimulation(out);
  }
}

}  // namespace
