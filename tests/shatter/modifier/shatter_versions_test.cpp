// Scenes across the two versions of the modifier, each played by the host it
// is built for: version 1.1 (host 2018) opens a scene of version 1.00 (host
// 2017) and evaluates it to the fragments it was saved with; version 1.00
// refuses a scene of version 1.1 and says which builds they are.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/fixtures/kvhost_run.h"

namespace {

namespace fs = std::filesystem;

std::string RunBuild(const char* deliverable, const std::string& tag, const std::string& script, int* status) {
  return kvtest::RunKvhostScript(KV_HOST_BINARY, KV_PLUGIN_DIR, deliverable, KV_TEST_SCRATCH_DIR, tag, script, status);
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ShatterVersions, LaterOpensEarlierScenesAndEarlierRefusesLater) {
  const std::string tag = "shatter-versions-" + std::to_string(getpid());
  const fs::path dir = fs::path(KV_TEST_SCRATCH_DIR) / (tag + "-files");
  fs::create_directories(dir);
  const std::string v100 = (dir / "v100.kvs").string(), v11 = (dir / "v11.kvs").string();
  const std::string saved = (dir / "saved.obj").string(), opened = (dir / "opened.obj").string();
  int status = -1;
  std::string out = RunBuild("KVShatter_Max_2017_x64.dlm", tag + "-a",
                        "b = Box length:40 width:30 height:20 name:\"B\"\n"
                        "m = KestrovShatter()\n"
                        "addModifier b m\n"
                        "exportFile \"" + saved + "\"\n"  // the first build fits
                        "m.lock_spin = false\n"
                        "m.num_cubes_x = 4\nm.num_cubes_y = 5\nm.num_cubes_z = 3\n"
                        "m.fragment_go = true\n"
                        "exportFile \"" + saved + "\"\n"
                        "saveMaxFile \"" + v100 + "\"\n",
                        &status);
  ASSERT_EQ(status, 0) << out;

  out = RunBuild("KVShatter_Max_2018_x64.dlm", tag + "-b",
            "loadMaxFile \"" + v100 + "\"\n"
            "m = $B.modifiers[1]\n"
            "format \"% % % %\\n\" m.num_cubes_x m.num_cubes_y m.num_cubes_z m.fragment_type\n"
            "exportFile \"" + opened + "\"\n"
            "saveMaxFile \"" + v11 + "\"\n",
            &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("4 5 3 0"), std::string::npos) << out;
  const std::string a = Slurp(saved), b = Slurp(opened);
  EXPECT_GT(a.size(), 1000u);
  EXPECT_EQ(a, b);  // the same fragments

  out = RunBuild("KVShatter_Max_2017_x64.dlm", tag + "-c", "loadMaxFile \"" + v11 + "\"\n", &status);
  EXPECT_NE(status, 0) << out;
  EXPECT_NE(out.find("saved by Version 1.1 (host 2018), which Version 1.00 cannot open"), std::string::npos) << out;
  fs::remove_all(dir);
}

}  // namespace
