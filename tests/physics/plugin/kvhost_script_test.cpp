// kvbp driven by scripts in the host program, one deliverable at a time.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/fixtures/kvhost_run.h"

namespace {

namespace fs = std::filesystem;

// Runs kvhost with only the given deliverable and returns what it printed.
std::string RunKvhost(const std::string& deliverable, const std::string& script, int* status) {
  return kvtest::RunKvhostScript(KV_HOST_BINARY, KV_PLUGIN_DIR, deliverable, KV_TEST_SCRATCH_DIR, "kvbp-" + deliverable,
                                 script, status);
}

TEST(KvbpScripts, ListenerTextsOfEachBuild) {
  for (int year : {2013, 2014, 2015, 2017}) {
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
    EXPECT_EQ(out.rfind("Functions for Kes Trov Bullet Physics Implementation:\n", at), 0u) << out;
    const std::string rest = out.substr(at + build.size());
    EXPECT_TRUE(std::regex_match(rest, std::regex("\n[0-9a-f]{32}\n1\\.0\n\\[0,0,-98\\]\n"
                                                  "Unknown type: \"DYNAMIC\", see available types\n"
                                                  "undefined\n")))
        << rest;
  }
}

}  // namespace
