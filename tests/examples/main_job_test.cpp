// The main job end to end, as `scripts/demo` runs it: the shot's acts in one
// host session - the sample and its bomb, shattered and damaged, exploded,
// cracks on a second object, the fall under the physics extension recorded
// into a cache that a fresh scene plays, a traced relief - and what the job
// wrote read back: its files, its self-checks, its page; then the job on a
// user's own mesh, and broken steps that stop it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// Runs the main job once into OUT (emptied first) with the extra
// arguments; the exit status.
int RunMainJob(const fs::path& out, std::vector<std::string> extra = {}, bool empty = true) {
  std::error_code ec;
  if (empty) fs::remove_all(out, ec);
  std::vector<std::string> args{KV_BUILD_DIR, out.string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return kvtest::RunProgram(KV_MAIN_JOB, args, out.string() + ".log", out.string() + ".err");
}

// A scratch path of this test process.
fs::path Scratch(const std::string& name) {
  return fs::path(KV_TEST_SCRATCH_DIR) / (std::to_string(getpid()) + "-" + name);
}

// The files index.html refers to (img src and a href, anchors left out),
// their percent-encoding undone.
std::vector<std::string> PageReferences(const std::string& html) {
  std::vector<std::string> out;
  const std::regex ref("(?:src|href)=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), ref); it != std::sregex_iterator(); ++it) {
    const std::string link = (*it)[1];
    if (link.empty() || link[0] == '#') continue;
    std::string name;
    for (size_t i = 0; i < link.size(); ++i) {
      if (link[i] == '%' && i + 2 < link.size()) {
        name += char(std::stoi(link.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        name += link[i];
      }
    }
    out.push_back(name);
  }
  return out;
}

// Every file the page names is a plain file of the output folder.
void ExpectPageNamesOnlyItsFiles(const fs::path& out) {
  const std::string html = Slurp(out / "index.html");
  ASSERT_FALSE(html.empty());
  const std::vector<std::string> refs = PageReferences(html);
  EXPECT_FALSE(refs.empty());
  for (const std::string& name : refs) {
    EXPECT_EQ(name.find('/'), std::string::npos) << name;
    EXPECT_TRUE(fs::is_regular_file(out / name)) << name;
  }
}

void ExpectEveryResult(const fs::path& out) {
  for (const char* name :
       {"plugins.txt", "listener.txt", "index.html", "checks.txt", "sample.png", "sample.obj", "shatter_gizmo.png", "lattice.txt",
        "lattice.obj", "fragments.obj", "fragments_exploded.png", "damaged.obj", "damaged.png", "clustered.obj",
        "clustered.png", "clustered_exploded.png", "exploded.obj", "exploded.png", "cracks_sample.png", "cracks.obj",
        "cracks.png", "cracks_open_exploded.png", "fall_00.png", "fall_00.obj", "fall_48.obj", "fall_90.png",
        "fall_90.obj", "demo.kvc", "demo.mat", "play_00.png", "play_48.png", "play_90.png", "cache_gizmo.png",
        "cache_elements.png", "objects_00.png", "objects_90.png", "objects.obj", "trace_source.png", "trace.obj", "trace.png",
        "trace_shape.obj", "trace_shape.png"})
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

// The clustered sample: one group per cluster, each a closed shell (every
// edge used twice), and the picture in the clusters' colours.
void ExpectClusteredSample(const fs::path& out) {
  std::smatch m;
  const std::string listener = Slurp(out / "listener.txt");
  ASSERT_TRUE(std::regex_search(listener, m, std::regex("clusters: ([0-9]+)"))) << listener;
  const int clusters = std::stoi(m[1]);
  EXPECT_GE(clusters, 8);  // six wedges and four halvings, less what damage took
  std::istringstream obj(Slurp(out / "clustered.obj"));
  int groups = 0;
  std::map<std::pair<int, int>, int> edges;
  const auto closed = [&] {
    for (const auto& [e, n] : edges)
      if (n != 0) return false;
    return !edges.empty();
  };
  for (std::string line; std::getline(obj, line);) {
    if (line.rfind("g ", 0) == 0) {
      if (groups > 0) {
        EXPECT_TRUE(closed()) << "group " << groups;
      }
      edges.clear();
      ++groups;
    }
    if (line.rfind("f ", 0) == 0) {
      std::istringstream f(line.substr(2));
      std::vector<int> v;
      for (std::string c; f >> c;) v.push_back(std::stoi(c));
      for (size_t k = 0; k < v.size(); ++k) {
        ++edges[{v[k], v[(k + 1) % v.size()]}];
        --edges[{v[(k + 1) % v.size()], v[k]}];
      }
    }
  }
  EXPECT_TRUE(closed()) << "group " << groups;
  EXPECT_EQ(groups, clusters);

  int w = 0, h = 0, n = 0;
  uint8_t* rgb = stbi_load((out / "clustered.png").c_str(), &w, &h, &n, 3);
  ASSERT_NE(rgb, nullptr);
  // Preview colours: many distinct hues where the wire colour gives one.
  std::set<int> hues;
  const std::vector<bool> shown = ObjectMask(rgb, w, h);
  for (size_t i = 0; i < shown.size(); ++i) {
    if (!shown[i]) continue;
    const int r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    if (mx - mn < 24) continue;
    const int hue = mx == r ? (g - b) * 60 / (mx - mn) : mx == g ? 120 + (b - r) * 60 / (mx - mn) : 240 + (r - g) * 60 / (mx - mn);
    hues.insert(((hue + 360) % 360) / 30);
  }
  stbi_image_free(rgb);
  EXPECT_GE(hues.size(), 4u);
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

// The shatter's Explode made a scene object of each cluster (of each part
// of one): at least as many pieces as clusters, one OBJ group each.
void ExpectExplodedClusters(const fs::path& out) {
  const std::string listener = Slurp(out / "listener.txt");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(listener, m, std::regex("clusters: ([0-9]+)"))) << listener;
  const int clusters = std::stoi(m[1]);
  ASSERT_TRUE(std::regex_search(listener, m, std::regex("\\npieces: ([0-9]+)"))) << listener;
  const int pieces = std::stoi(m[1]);
  EXPECT_GE(pieces, clusters);
  EXPECT_LT(pieces, 2 * clusters);
  std::istringstream obj(Slurp(out / "exploded.obj"));
  int groups = 0;
  for (std::string line; std::getline(obj, line);) groups += line.rfind("g ", 0) == 0;
  EXPECT_EQ(groups, pieces);
}

// Every act ran its self-checks and they passed; the page shows every
// picture the job wrote and names only files that exist; the times of all
// nine acts are printed at the end.
void ExpectShotChecksPageAndTimes(const fs::path& out) {
  const std::string checks = Slurp(out / "checks.txt");
  std::istringstream lines(checks);
  int n = 0;
  for (std::string line; std::getline(lines, line); ++n) EXPECT_EQ(line.rfind("passed  ", 0), 0u) << line;
  for (const char* label : {"bomb: the sample", "shatter: the fragments (", "shatter: the damaged shells (",
                            "shatter: the fragments that stay", "explode: the exploded pieces",
                            "cracks: the cracked object", "record: the cache read back",
                            "playback: the playback at frame 00", "playback: the playback at frame 90",
                            "objects: the exploded objects at frame 00", "objects: the exploded objects at frame 90",
                            "trace: the shelled relief"})
    EXPECT_NE(checks.find(label), std::string::npos) << label << "\n" << checks;
  const std::string log = Slurp(out.string() + ".log");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(log, m, std::regex("Main job finished: ([0-9]+) self-checks passed"))) << log;
  EXPECT_EQ(std::stoi(m[1]), n);
  for (const char* act : {"bomb", "shatter", "explode", "cracks", "simulate", "record", "playback", "objects", "trace",
                          "total"})
    EXPECT_TRUE(std::regex_search(log, std::regex(std::string("\\n +[0-9]* ") + act + " +[0-9]+\\.[0-9] s\\n"))) << act;
  ExpectPageNamesOnlyItsFiles(out);
  const std::vector<std::string> refs = PageReferences(Slurp(out / "index.html"));
  for (const fs::directory_entry& e : fs::directory_iterator(out)) {
    if (e.path().extension() != ".png") continue;
    EXPECT_NE(std::find(refs.begin(), refs.end(), e.path().filename().string()), refs.end())
        << e.path().filename() << " is not on the page";
  }
  // Long steps report their progress on standard error.
  const std::string err = Slurp(out.string() + ".err");
  for (const char* step : {"shatter: Fragment process ", "simulate: Simulation 100% ", "record: Writing Cache ",
                           "playback: Playback 100% ", "trace: Trace 100% "})
    EXPECT_NE(err.find(step), std::string::npos) << step << "\n" << err;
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
    SCOPED_TRACE("clustered sample");
    ExpectClusteredSample(out);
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
  {
    SCOPED_TRACE("exploded clusters");
    ExpectExplodedClusters(out);
  }
  {
    SCOPED_TRACE("self-checks, page and times");
    ExpectShotChecksPageAndTimes(out);
  }
}

// A closed box as an OBJ file (wound outwards), or with its last face left
// out.
void WriteBoxObj(const fs::path& path, bool closed) {
  std::ofstream f(path);
  f << "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nv 0 0 3\nv 2 0 3\nv 2 1 3\nv 0 1 3\n"
       "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\nf 2 3 7\nf 2 7 6\nf 3 4 8\nf 3 8 7\nf 4 1 5\n";
  if (closed) f << "f 4 5 8\n";
}

// The shot on the user's own closed mesh, with a short fall: every act
// runs and checks what it made. The folder held an earlier shot: the files
// its page linked are gone, others stay.
TEST(MainJob, ShattersTheUsersOwnMesh) {
  const fs::path input = Scratch("own-box.obj"), out = Scratch("own-out");
  WriteBoxObj(input, true);
  std::error_code ec;
  fs::remove_all(out, ec);
  fs::create_directories(out);
  std::ofstream(out / "index.html") << "<img src=\"fall_77.png\"><a href=\"demo.kvc\">x</a>";
  std::ofstream(out / "fall_77.png") << "an earlier, longer fall";
  std::ofstream(out / "notes.txt") << "the user's";
  ASSERT_EQ(RunMainJob(out, {"--input", input.string(), "--frames", "6"}, false), 0) << Slurp(out.string() + ".err");
  EXPECT_FALSE(fs::exists(out / "fall_77.png"));
  EXPECT_TRUE(fs::exists(out / "notes.txt"));
  const std::string checks = Slurp(out / "checks.txt");
  EXPECT_EQ(checks.find("FAILED"), std::string::npos) << checks;
  // The box, scaled to the sample's size: 40 x 20 x 60 units.
  EXPECT_NE(checks.find("bomb: the sample (1 closed shell, volume 48000.0)"), std::string::npos) << checks;
  for (const char* name : {"sample.png", "fragments.obj", "fall_06.png", "play_06.png", "demo.kvc", "trace.obj"})
    EXPECT_TRUE(fs::is_regular_file(out / name)) << name;
  EXPECT_NE(Slurp(out / "index.html").find(input.string()), std::string::npos);
  ExpectPageNamesOnlyItsFiles(out);
  fs::remove(input);
}

// A broken step stops the job: exit status 1 and a message naming the act
// and why on standard error; what the earlier acts wrote stays, the later
// acts write nothing, and the page shows how far the shot got.
TEST(MainJob, ABrokenStepStopsTheJobNamingItAndKeepsEarlierOutput) {
  struct Case {
    const char* name;
    std::vector<std::string> args;  // "IN" stands for the case's input file
    bool openInput;                 // IN is written as a box missing a face (else not at all)
    bool cacheBlocked;              // demo.kvc is a folder, so the cache cannot be written
    const char* act;
    const char* why;
    std::vector<const char*> kept, absent;
  };
  const std::vector<Case> cases = {
      {"missing-input", {"--input", "IN"}, false, false, "act 1 'bomb' (bomb.ms)", "Cannot open", {"plugins.txt"},
       {"sample.png", "fragments.obj"}},
      {"open-input", {"--input", "IN"}, true, false, "act 1 'bomb' (bomb.ms)", "is not a closed mesh: 3 edges",
       {"plugins.txt"}, {"sample.png"}},
      {"cache-not-writable", {"--frames", "6"}, false, true, "act 6 'record' (cache_record.ms)",
       "the cache could not record demo.kvc", {"sample.png", "fragments.obj", "cracks.obj", "fall_06.png", "fall_06.obj"},
       {"play_00.png", "objects_00.png", "trace.obj"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = Scratch(std::string("broken-") + c.name), input = Scratch(std::string("broken-in-") + c.name + ".obj");
    std::vector<std::string> args = c.args;
    for (std::string& a : args)
      if (a == "IN") a = input.string();
    std::error_code ec;
    fs::remove(input, ec);
    if (c.openInput) WriteBoxObj(input, false);
    if (c.cacheBlocked) {
      std::vector<std::string> full{KV_BUILD_DIR, out.string()};
      fs::remove_all(out, ec);
      fs::create_directories(out / "demo.kvc");
      full.insert(full.end(), args.begin(), args.end());
      ASSERT_EQ(kvtest::RunProgram(KV_MAIN_JOB, full, out.string() + ".log", out.string() + ".err"), 1);
    } else {
      ASSERT_EQ(RunMainJob(out, args), 1);
    }
    const std::string err = Slurp(out.string() + ".err");
    EXPECT_NE(err.find(std::string("main job: ") + c.act + " failed: "), std::string::npos) << err;
    EXPECT_NE(err.find(c.why), std::string::npos) << err;
    EXPECT_NE(Slurp(out.string() + ".log").find("Main job stopped"), std::string::npos);
    for (const char* name : c.kept) EXPECT_TRUE(fs::is_regular_file(out / name)) << name;
    for (const char* name : c.absent) EXPECT_FALSE(fs::exists(out / name)) << name;
    const std::string html = Slurp(out / "index.html");
    EXPECT_NE(html.find("The shot stopped"), std::string::npos);
    EXPECT_NE(html.find("Not run."), std::string::npos);
    ExpectPageNamesOnlyItsFiles(out);
    fs::remove(input, ec);
  }
}

// A bad command line is refused before anything runs.
TEST(MainJob, ABadCommandLineIsRefused) {
  for (const std::vector<std::string>& extra : {std::vector<std::string>{"--frames", "0"}, {"--frames", "ten"},
                                                {"--colour", "red"}, {"--input"}}) {
    const fs::path out = Scratch("bad-args");
    EXPECT_EQ(RunMainJob(out, extra), 2) << extra[0];
    EXPECT_FALSE(fs::exists(out / "index.html")) << extra[0];
  }
}

}  // namespace
