// The four built extensions, loaded one at a time as the host loads them.
#include <gtest/gtest.h>

#include <string>

#include "host/core/plugin.h"
#include "host/kvhost/plugin_loader.h"
#include "host/script/fpinterface.h"
#include "host/script/listener.h"

namespace {

// One expected row per host: the year picks the file name and the build line, the version is what
// the loader must report for that file.
struct Build {
  int year;
  unsigned long version;
};

// Each library gets its own loader in an inner block, because the interface is looked up by the
// same name for each build. One library has to be unloaded before the next round can prove which
// file answered.
TEST(KvbpDeliverables, EntryPointsInterfaceAndBuildLine) {
  const Build builds[] = {{2013, 0x3A982800}, {2014, 0x3E802A00}, {2015, 0x42682C00}, {2017, 0x4A383000}};
  for (const Build& b : builds) {
    const std::string file = "KV_Bullet_" + std::to_string(b.year) + "_x64.dlx";
    {
      kvhost::PluginLoader loader;
      ASSERT_TRUE(loader.LoadLibrary(std::string(KV_PLUGIN_DIR) + "/" + file)) << file;
      const kvhost::LoadedLibrary* lib = loader.Find(file);
      ASSERT_NE(lib, nullptr);
      EXPECT_EQ(lib->version, b.version) << file;
      EXPECT_EQ(lib->description, L"Interval Array Function") << file;
      EXPECT_TRUE(lib->classes.empty()) << file;

      FPInterfaceDesc* kvbp = kv::FindCoreInterface(L"kvbp");
      ASSERT_NE(kvbp, nullptr) << file;
      EXPECT_EQ(kvbp->NumFunctions(), 54);
      kv::ListenerCapture capture;
      FPValue r;
      ASSERT_EQ(kvbp->Invoke(kvbp->FindFunction(L"describeme")->ID, r, nullptr), FPS_OK);
      const std::string expected =
          "=\nBuild : Tue Nov 22 01:28:45 2016  for 3ds Max " + std::to_string(b.year) + " x64\n\n";
      const std::string text = capture.Text();
      // Fatal because a shorter text would make the subtraction below wrap around and substr
      // throw.
      ASSERT_GE(text.size(), expected.size());
      EXPECT_EQ(text.substr(text.size() - expected.size()), expected) << file;
    }
    // The loader was destroyed at the brace above, so the name must be gone here.
    EXPECT_EQ(kv::FindCoreInterface(L"kvbp"), nullptr) << file << " still registered after unload";
  }
}

}  // namespace
