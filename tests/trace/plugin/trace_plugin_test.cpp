// The two trace deliverables as the host loads them, and the 2018 build
// driven from kvhost scripts: tracing an image file, bad image files, and a
// scene saved with the older block.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/core/classdirectory.h"
#include "host/core/interface.h"
#include "host/core/iparamb.h"
#include "host/gfx/picture.h"
#include "host/kvhost/plugin_loader.h"
#include "host/kvhost/scene_file.h"
#include "host/paramblk2/plcb.h"
#include "tests/fixtures/kvhost_run.h"

namespace {

namespace fs = std::filesystem;

TEST(TraceDeliverables, EntryPointsAndClass) {
  struct Build {
    const char* file;
    unsigned long version;
  } builds[] = {{"KVTrace2018_x64.gup", 0x4E203200}, {"KVTrace2013_x64.gup", 0x3A982800}};
  for (const Build& b : builds) {
    SCOPED_TRACE(b.file);
    kvhost::PluginLoader loader;
    ASSERT_TRUE(loader.LoadLibrary(std::string(KV_PLUGIN_DIR) + "/" + b.file));
    const kvhost::LoadedLibrary* lib = loader.Find(b.file);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->version, b.version);
    EXPECT_EQ(lib->description, L"Kestrov");
    EXPECT_TRUE(lib->hasShutdown);
    ASSERT_EQ(lib->classes.size(), 1u);
    ClassDesc* cd = lib->classes[0];
    EXPECT_EQ(std::wstring(cd->ClassName()), L"KV Trace");
    EXPECT_EQ(std::wstring(cd->Category()), L"Kestrov");
    EXPECT_EQ(std::wstring(cd->InternalName()), L"KV_Trace");
    EXPECT_EQ(cd->SuperClassID(), 0x10u);
    EXPECT_EQ(cd->ClassID(), Class_ID(0x74c6104b, 0x2b39de85));
    EXPECT_EQ(cd->HInstance(), lib->module);
    using ClassFn = ClassDesc* (*)(int);
    using IntFn = int (*)();
    auto classDesc = reinterpret_cast<ClassFn>(dlsym(lib->dl, "LibClassDesc"));
    auto count = reinterpret_cast<IntFn>(dlsym(lib->dl, "LibNumberClasses"));
    auto init = reinterpret_cast<IntFn>(dlsym(lib->dl, "LibInitialize"));
    auto shutdown = reinterpret_cast<IntFn>(dlsym(lib->dl, "LibShutdown"));
    ASSERT_TRUE(classDesc && count && init && shutdown);
    EXPECT_EQ(classDesc(0), cd);
    EXPECT_EQ(classDesc(1), nullptr);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(init(), 1);
    EXPECT_EQ(shutdown(), 1);
    EXPECT_EQ(dlsym(lib->dl, "LibInit"), nullptr);
  }
}

struct TraceKvhost : ::testing::Test {
  std::string tag = "trace-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::path dir = fs::path(KV_TEST_SCRATCH_DIR) / (tag + "-files");
  TraceKvhost() { fs::create_directories(dir); }
  ~TraceKvhost() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Run(const std::string& script, int* status) {
    return kvtest::RunKvhostScript(KV_HOST_BINARY, KV_PLUGIN_DIR, "KVTrace2018_x64.gup", KV_TEST_SCRATCH_DIR, tag,
                                   script, status);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
};

int CountLines(const std::string& path, const std::string& prefix) {
  std::ifstream in(path);
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
  return n;
}

TEST_F(TraceKvhost, TracesAnImageFileAndFallsBackOnABadOne) {
  Picture disc;
  disc.width = 16;
  disc.height = 8;
  disc.rgb.assign(16 * 8 * 3, 255);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const double dx = x + 0.5 - 7, dy = y + 0.5 - 4;
      if (dx * dx + dy * dy <= 9) std::fill_n(&disc.rgb[size_t(y * 16 + x) * 3], 3, uint8_t(20));
    }
  ASSERT_TRUE(WritePng(Path("disc.png"), disc));
  std::ofstream(Path("bad.png")) << "no image";
  int status = -1;
  const std::string out = Run("t = KV_Trace width:32 length:16 bitmap:\"" + Path("disc.png") + "\"\n"
                              "print t.name\n"
                              "print t.colorThresholdV\n"
                              "print t.relaxIterations\n"
                              "print t.seed\n"
                              "print t.shellMapSize\n"
                              "exportFile \"" + Path("disc.obj") + "\"\n"
                              "t.bitmap = \"" + Path("bad.png") + "\"\n"
                              "exportFile \"" + Path("bad.obj") + "\"\n"
                              "t.bitmap = \"" + Path("disc.png") + "\"\n"
                              "t.enabled = false\n"
                              "exportFile \"" + Path("off.obj") + "\"\n",
                              &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("\"KV_Trace001\"\n0.4\n2\n12345\n10.0\n"), std::string::npos) << out;
  EXPECT_EQ(CountLines(Path("disc.obj"), "f "), 256);
  EXPECT_EQ(CountLines(Path("disc.obj"), "v "), 17 * 9);
  EXPECT_EQ(CountLines(Path("bad.obj"), "f "), 2);
  EXPECT_EQ(CountLines(Path("off.obj"), "f "), 2);
}

// A scene whose trace object still holds the older, version-0 block: made
// here through the loaded deliverable, then opened by kvhost.
TEST_F(TraceKvhost, OpensASceneSavedWithTheOlderBlock) {
  const std::string scene = Path("old.kvs");
  {
    kvhost::PluginLoader loader;
    ASSERT_TRUE(loader.LoadLibrary(std::string(KV_PLUGIN_DIR) + "/KVTrace2018_x64.gup"));
    for (ClassDesc* c : loader.Find("KVTrace2018_x64.gup")->classes) ClassDirectory::Instance().Add(c);
    ClassDesc* cd = loader.Find("KVTrace2018_x64.gup")->classes[0];
    auto* obj = dynamic_cast<ReferenceTarget*>(static_cast<Animatable*>(cd->Create(TRUE)));
    ASSERT_NE(obj, nullptr);
    // Version 0 kept parameters by index, in id order without 1, 49 and 56.
    std::vector<ParamBlockDescID> layout;
    for (DWORD id = 0; id <= 55; ++id) {
      if (id == 1 || id == 49) continue;
      const bool isFloat = id == 4 || id == 5 || id == 6 || id == 9 || id == 10 || id == 12 || id == 13 || id == 17 ||
                           (id >= 19 && id <= 22) || id == 24 || id == 41 || id == 42 || id == 44 || id == 45 ||
                           id == 47 || id == 48 || id == 51 || id == 55;
      const bool isInt = id == 11 || id == 14 || id == 15 || id == 18 || id == 28 || id == 31 || id == 33 ||
                         id == 50 || id == 52;
      layout.push_back({id == 3 ? TYPE_RGBA : isFloat ? TYPE_FLOAT : isInt ? TYPE_INT : TYPE_BOOL, nullptr, FALSE, id});
    }
    ASSERT_EQ(layout.size(), 54u);
    IParamBlock* old = CreateParameterBlock(layout.data(), int(layout.size()), 0);
    auto index = [&](DWORD id) {
      for (size_t i = 0; i < layout.size(); ++i)
        if (layout[i].id == id) return int(i);
      return -1;
    };
    old->SetValue(index(55), 0, 9.f);   // width
    old->SetValue(index(17), 0, 3.f);   // length
    old->SetValue(index(33), 0, 4242);  // seed
    old->SetValue(index(0), 0, 1);      // autoUpdate
    old->SetValue(index(7), 0, 1);      // enabled
    {
      ILoad loading({});  // the slot takes the older block while its conversion waits
      obj->Load(&loading);
      ASSERT_EQ(obj->ReplaceReference(0, old), REF_SUCCEED);
    }
    GetCOREInterface()->CreateObjectNode(static_cast<Object*>(obj), L"Legacy");
    std::string error;
    ASSERT_TRUE(kvhost::SaveScene(scene, error)) << error;
    GetCOREInterface()->ResetScene();
    for (ClassDesc* c : loader.Find("KVTrace2018_x64.gup")->classes) ClassDirectory::Instance().Remove(c);
  }
  int status = -1;
  const std::string out = Run("loadMaxFile \"" + scene + "\"\n"
                              "print $Legacy.width\n"
                              "print $Legacy.seed\n"
                              "print $Legacy.optimizeRemoveCollinear\n"
                              "exportFile \"" + Path("legacy.obj") + "\"\n",
                              &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("9.0\n4242\ntrue\n"), std::string::npos) << out;
  EXPECT_EQ(CountLines(Path("legacy.obj"), "f "), 2);
}

}  // namespace
