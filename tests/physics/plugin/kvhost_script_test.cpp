// kvbp driven by scripts in the host program, one deliverable at a time.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include <unistd.h>

#include "tests/fixtures/kvhost_run.h"

namespace {

namespace fs = std::filesystem;

// Runs kvhost with only the given deliverable and returns what it printed.
std::string RunKvhost(const std::string& deliverable, const std::string& script, int* status) {
  // The run's name contains the file name, which keeps the runs of the four builds apart.
  return kvtest::RunKvhostScript(KV_HOST_BINARY, KV_PLUGIN_DIR, deliverable, KV_TEST_SCRATCH_DIR, "kvbp-" + deliverable,
                                 script, status);
}

// Runs one script against each build and checks the whole output in order. That kvbp.test prints
// nothing follows from the pattern, which ends at the line before it.
TEST(KvbpScripts, ListenerTextsOfEachBuild) {
  for (int year : {2013, 2014, 2015, 2017}) {
    // Starts at -1 so that a status that was never filled in cannot pass for success.
    int status = -1;
    const std::string out = RunKvhost("KV_Bullet_" + std::to_string(year) + "_x64.dlx",
                                      "kvbp.describeme()\n"
                                      "kvbp.whoisyourdaddy()\n"
                                      "print (kvbp.getpluginbuild())\n"
                                      "print (kvbp.getgravity())\n"
                                      "kvbp.addrigidbody undefined \"DYNAMIC\" \"Box\"\n"
                                      "print (kvbp.getcontactnode0 0)\n"
                                      "kvbp.test()\n",
                                      &status);
    EXPECT_EQ(status, 0) << out;
    const std::string build = "Build : Tue Nov 22 01:28:45 2016  for 3ds Max " + std::to_string(year) + " x64\n";
    const size_t at = out.find(build);
    ASSERT_NE(at, std::string::npos) << out;
    // rfind searches backwards from the build line. A hit at 0 means that the listing opens the
    // output and that its title does not occur again before the build line.
    EXPECT_EQ(out.rfind("Functions for Kes Trov Bullet Physics Implementation:\n", at), 0u) << out;
    const std::string rest = out.substr(at + build.size());
    // The leading newline is the blank line after the build line. The undefined node draws no
    // message of its own; the bad type name alone is reported. No contacts exist, so contact node
    // 0 is undefined.
    EXPECT_TRUE(std::regex_match(rest, std::regex("\n[0-9a-f]{32}\n1\\.0\n\\[0,0,-98\\]\n"
                                                  "Unknown type: \"DYNAMIC\", see available types\n"
                                                  "undefined\n")))
        << rest;
  }
}

// A user's scene: a slab deleted after it became a body holds nothing up, and
// a scene loaded over bodies starts without them: its node answers for itself
// and moves (a host that reused handles would give it the handle of the old
// scene's first body).
TEST(KvbpScripts, BodiesGoWithTheirNodesAndWithTheScene) {
  // The process id keeps the scene files of simultaneous test runs apart.
  const std::string tag = "kvbp-scene-" + std::to_string(::getpid());
  const std::string scene = (fs::path(KV_TEST_SCRATCH_DIR) / (tag + ".kvs")).string();
  const std::string dlx = "KV_Bullet_2017_x64.dlx";
  int status = -1;
  // The first run only writes the scene file, a unit box without a body. The second run loads it,
  // hence the fatal check on the status.
  std::string out = kvtest::RunKvhostScript(KV_HOST_BINARY, KV_PLUGIN_DIR, dlx, KV_TEST_SCRATCH_DIR, tag + "-save",
                                            "Box length:1 width:1 height:1\n"
                                            "saveMaxFile \"" + scene + "\"\n",
                                            &status);
  ASSERT_EQ(status, 0) << out;
  // big is registered first and has 40 cubed = 64000 times the volume of the loaded box, so a
  // stale record answering for c would show in the printed volume. b gets 30 steps of 1/30, one
  // second, to fall from 2 to below -1, past the place of the deleted slab.
  out = kvtest::RunKvhostScript(KV_HOST_BINARY, KV_PLUGIN_DIR, dlx, KV_TEST_SCRATCH_DIR, tag,
                                "big = Box length:40 width:40 height:40 pos:[0,0,100]\n"
                                "slab = Box length:10 width:10 height:1 pos:[0,0,-1]\n"
                                "b = Box length:1 width:1 height:1 pos:[0,0,2]\n"
                                "kvbp.addrigidbody big \"Dynamic\" \"Box\"\n"
                                "kvbp.addrigidbody slab \"Static\" \"Box\"\n"
                                "kvbp.addrigidbody b \"Dynamic\" \"Box\"\n"
                                "delete slab\n"
                                "for i = 1 to 30 do kvbp.simulate (1.0/30) 0 1\n"
                                "print (b.pos.z < -1)\n"
                                "loadMaxFile \"" + scene + "\"\n"
                                "c = $Box001\n"
                                "print (kvbp.getvolume c)\n"
                                "print (kvbp.getmass c)\n"
                                "kvbp.addrigidbody c \"Dynamic\" \"Box\"\n"
                                "kvbp.simulate (1.0/30) 0 1\n"
                                "print (c.pos.z < 0)\n",
                                &status);
  EXPECT_EQ(status, 0) << out;
  // In order: b fell past the slab's place; the volume of c is 0.254 cubed, a cubic inch in cubic
  // decimetres; its mass is 0 because it has no body yet; and with a body, one step takes it below
  // 0.
  EXPECT_EQ(out, "true\n0.0163871\n0.0\ntrue\n");
  // The error_code overload does not throw, so a failed cleanup cannot fail the test.
  std::error_code ec;
  fs::remove(scene, ec);
}

}  // namespace
