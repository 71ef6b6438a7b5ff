// The cache object driven by scripts in the host program: recording an
// animated scene, playing it, and playing it again from the saved scene in
// a new host process; bad files never stop a script.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/fixtures/kvhost_run.h"

namespace {

namespace fs = std::filesystem;

std::string RunScript(const std::string& tag, const std::string& script, int* status,
                const std::string& deliverable = "KVCache_Max_2018_x64.gup") {
  return kvtest::RunKvhostScript(KV_HOST_BINARY, KV_PLUGIN_DIR, deliverable, KV_TEST_SCRATCH_DIR, tag, script, status);
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The OBJ group of one node, its vertex lines only.
std::string GroupVerts(const std::string& obj, const std::string& group) {
  std::istringstream in(obj);
  std::string line, out;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("g ", 0) == 0) inside = line == "g " + group;
    else if (inside && line.rfind("v ", 0) == 0) out += line + "\n";
  }
  return out;
}

TEST(CacheScripts, ARecordedScenePlaysTheSameInANewHostProcess) {
  const std::string tag = "cache-scene-" + std::to_string(::getpid());
  const fs::path dir = fs::path(KV_TEST_SCRATCH_DIR) / (tag + "-files");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string kvc = (dir / "boxes.kvc").string(), scene = (dir / "boxes.kvs").string();
  auto obj = [&](const std::string& name) { return (dir / name).string(); };
  int status = -1;
  std::string out = RunScript(tag + "-rec",
                        "a = Box length:10 width:10 height:10 name:\"A\"\n"
                        "b = Box length:10 width:10 height:10 pos:[40,0,0] name:\"B\"\n"
                        "t = Box length:10 width:10 height:10 pos:[-40,0,0] name:\"T\"\n"
                        "animate on (at time 100f a.pos = [0,0,100]; at time 100f b.pos = [40,80,0])\n"
                        "animate on (at time 49f t.heightsegs = 1; at time 50f t.heightsegs = 2)\n"
                        "c = KV_Cache name:\"Cache\"\n"
                        "c.nodes = #(a, b, t)\n"
                        "c.pb_recWriteTopology = true\n"
                        "print (c.record fileName:\"" + kvc.substr(0, kvc.size() - 4) + "\")\n"
                        "print c.fileName\n"
                        "print c.nodes.count\n"
                        "sliderTime = 30f\n"
                        "exportFile \"" + obj("p30.obj") + "\"\n"
                        "sliderTime = 75f\n"
                        "exportFile \"" + obj("p75.obj") + "\"\n"
                        "saveMaxFile \"" + scene + "\"\n",
                        &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "true\n\"" + kvc + "\"\n0\n");
  const std::string p30 = Slurp(obj("p30.obj")), p75 = Slurp(obj("p75.obj"));
  // At frame 30 the cache holds A, B and the first T; at 75 the second T.
  std::string boxes30 = GroupVerts(p30, "A") + GroupVerts(p30, "B") + GroupVerts(p30, "T");
  EXPECT_EQ(GroupVerts(p30, "Cache"), boxes30);
  std::string boxes75 = GroupVerts(p75, "A") + GroupVerts(p75, "B") + GroupVerts(p75, "T");
  EXPECT_EQ(GroupVerts(p75, "Cache"), boxes75);
  EXPECT_EQ(std::count(boxes75.begin(), boxes75.end(), '\n'), 8 + 8 + 12);

  out = RunScript(tag + "-play",
            "loadMaxFile \"" + scene + "\"\n"
            "sliderTime = 30f\n"
            "exportFile \"" + obj("q30.obj") + "\"\n"
            "sliderTime = 75f\n"
            "exportFile \"" + obj("q75.obj") + "\"\n"
            "print $Cache.recEnd\n",
            &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "100\n");
  EXPECT_EQ(GroupVerts(Slurp(obj("q30.obj")), "Cache"), GroupVerts(p30, "Cache"));
  EXPECT_EQ(GroupVerts(Slurp(obj("q75.obj")), "Cache"), GroupVerts(p75, "Cache"));
  fs::remove_all(dir);
}

TEST(CacheScripts, EveryHostYearRecordsAndPlays) {
  for (int year : {2013, 2015, 2016, 2017, 2018}) {
    const std::string tag = "cache-year-" + std::to_string(year) + "-" + std::to_string(::getpid());
    const fs::path file = fs::path(KV_TEST_SCRATCH_DIR) / (tag + ".kvc");
    int status = -1;
    const std::string out = RunScript(tag,
                                "a = Box length:10 width:10 height:10\n"
                                "animate on (at time 10f a.pos = [0,0,10])\n"
                                "c = KV_Cache recEnd:10\n"
                                "c.nodes = #(a)\n"
                                "print (c.record fileName:\"" + file.string() + "\")\n"
                                "print c.playFPS\n",
                                &status, "KVCache_Max_" + std::to_string(year) + "_x64.gup");
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "true\n30\n") << year;
    fs::remove(file);
  }
}

TEST(CacheScripts, BadFilesAndBadValuesNeverStopAScript) {
  const std::string tag = "cache-bad-" + std::to_string(::getpid());
  const fs::path bad = fs::path(KV_TEST_SCRATCH_DIR) / (tag + ".kvc");
  {
    std::ofstream f(bad, std::ios::binary);
    f << "KVCACHE\x02 this is not a cache file at all";
  }
  int status = -1;
  const std::string out = RunScript(tag,
                              "c = KV_Cache fileName:\"" + bad.string() + "\"\n"
                              "exportFile \"" + (fs::path(KV_TEST_SCRATCH_DIR) / (tag + ".obj")).string() + "\"\n"
                              "c.fileName = \"" + (fs::path(KV_TEST_SCRATCH_DIR) / "missing.kvc").string() + "\"\n"
                              "sliderTime = 3f\n"
                              "c.rendMatID = 0\n"
                              "print c.rendMatID\n"
                              "c.recStep = 0\n"
                              "print c.recStep\n"
                              "print (c.record())\n"
                              "print (c.record fileName:\"/nonexistent-folder/x\")\n",
                              &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "1\n0.001\nfalse\nfalse\n");
  fs::remove(bad);
  fs::remove(fs::path(KV_TEST_SCRATCH_DIR) / (tag + ".obj"));
}

}  // namespace
