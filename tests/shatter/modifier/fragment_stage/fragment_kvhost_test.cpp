// The 2018 deliverable in the host program: a script presses Fragment on a
// box, the fragments go up the stack and the host exits cleanly after the
// plug-in, whose worker threads ran the slicing, is unloaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/fixtures/kvhost_run.h"

namespace {

namespace fs = std::filesystem;

std::string RunKvhost(const std::string& script, int* status) {
  return kvtest::RunKvhostScript(KV_HOST_BINARY, KV_PLUGIN_DIR, "KVShatter_Max_2018_x64.dlm", KV_TEST_SCRATCH_DIR,
                                 "fragment-kvhost", script, status);
}

TEST(FragmentInKvhost, BoxFragmentsAndTheHostExitsCleanly) {
  const std::string scratch = (fs::path(KV_TEST_SCRATCH_DIR) / "fragment-out.obj").string();
  int status = -1;
  const std::string out = RunKvhost(
      "b = Box length:40 width:40 height:40 name:\"B\"\n"
      "m = KestrovShatter()\n"
      "addModifier b m\n"
      "exportFile \"" + scratch + "\"\n"
      "m.fragment_go = true\n"
      "exportFile \"" + scratch + "\"\n"
      "print \"evaluated\"\n",
      &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("\"evaluated\""), std::string::npos) << out;
  // The fragments replaced the box's 12 faces.
  int faces = 0;
  if (FILE* f = std::fopen(scratch.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, f)) faces += line[0] == 'f' && line[1] == ' ';
    std::fclose(f);
  }
  EXPECT_GT(faces, 12);
}

}  // namespace
