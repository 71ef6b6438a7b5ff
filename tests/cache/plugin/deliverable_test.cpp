// The five cache deliverables loaded the way the host loads them.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "host/core/object.h"
#include "host/kvhost/plugin_loader.h"
#include "host/script/fpinterface.h"

namespace {

// A library file in KV_PLUGIN_DIR and the version number it must report.
struct Deliverable {
  const char* file;
  unsigned long version;
};

const Deliverable kDeliverables[] = {
    {"KVCache_Max_2018_x64.gup", 0x4E203200}, {"KVCache_Max_2017_x64.gup", 0x4A383000},
    {"KVCache_Max_2016_x64.gup", 0x46502E00}, {"KVCache_Max_2015_x64.gup", 0x42682C00},
    {"KVCache_Max_2013_x64.gup", 0x3A982800},
};

// Runs each library through a loader of its own, checks the class it offers, then looks up the
// exports by hand and last makes an object. The ASSERT lines end the whole test, so libraries
// further down the table go unchecked after such a failure.
TEST(CachePlugin, EveryDeliverableLoadsWithItsExports) {
  for (const Deliverable& d : kDeliverables) {
    kvhost::PluginLoader loader;
    ASSERT_TRUE(loader.LoadLibrary(std::string(KV_PLUGIN_DIR) + "/" + d.file)) << d.file;
    const kvhost::LoadedLibrary* lib = loader.Find(d.file);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->version, d.version) << d.file;
    EXPECT_EQ(lib->description, L"Kestrov");
    ASSERT_EQ(lib->classes.size(), 1u);
    ClassDesc* cd = lib->classes[0];
    EXPECT_EQ(std::wstring(cd->ClassName()), L"KV Cache");
    EXPECT_EQ(std::wstring(cd->Category()), L"Kestrov");
    EXPECT_EQ(std::wstring(cd->InternalName()), L"KV_Cache");
    EXPECT_EQ(cd->SuperClassID(), 0x10u);
    EXPECT_EQ(cd->ClassID(), Class_ID(0x74131f4a, 0x5c615bba));
    // The class has to carry the handle of the library it came from, not that of another one.
    EXPECT_EQ(cd->HInstance(), lib->module);
    using ClassDescFn = ClassDesc* (*)(int);
    // dlsym takes the name as the linker sees it, so the entry points must be exported without C++
    // name mangling.
    auto libClassDesc = reinterpret_cast<ClassDescFn>(dlsym(lib->dl, "LibClassDesc"));
    ASSERT_NE(libClassDesc, nullptr);
    // Index 0 gives the very object the loader listed, and the first index past the single class
    // gives null.
    EXPECT_EQ(libClassDesc(0), cd);
    EXPECT_EQ(libClassDesc(1), nullptr);
    using BoolFn = int (*)();
    for (const char* entry : {"LibInitialize", "LibShutdown"}) {
      auto fn = reinterpret_cast<BoolFn>(dlsym(lib->dl, entry));
      ASSERT_NE(fn, nullptr) << entry;
      EXPECT_EQ(fn(), 1) << entry;
    }
    EXPECT_EQ(dlsym(lib->dl, "LibInit"), nullptr);
    // Nothing but the entry points is exported.
    EXPECT_EQ(dlsym(lib->dl, "_ZN7kvcache17GetCacheClassDescEv"), nullptr);
    // The mixin: its id, name and the record function.
    std::vector<FPInterfaceDesc*> mixins = kv::MixinDescriptors(cd);
    ASSERT_EQ(mixins.size(), 1u);
    EXPECT_EQ(mixins[0]->ID, Interface_ID(0x4306492f, 0x5c20f67c));
    EXPECT_EQ(mixins[0]->internal_name, MSTR(L"KV_Cache_Fns"));
    FPFunctionDef* record = mixins[0]->FindFunction(L"record");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->ID, 0);
    EXPECT_EQ(record->result_type, TYPE_BOOL);
    ASSERT_EQ(record->params.size(), 1u);
    EXPECT_TRUE(record->params[0].keyArg);
    EXPECT_EQ(record->params[0].type, TYPE_FILENAME);
    auto* obj = static_cast<Object*>(cd->Create(FALSE));
    EXPECT_NE(obj->GetInterface(Interface_ID(0x4306492f, 0x5c20f67c)), nullptr);
    // The test takes no reference to the object, so it is let go here, while the loader of the
    // library with its code is still in scope.
    obj->MaybeAutoDelete();
  }
}

}  // namespace
