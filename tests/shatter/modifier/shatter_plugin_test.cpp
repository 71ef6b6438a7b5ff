// The five shatter deliverables loaded the way the host loads them.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "host/core/modifier.h"
#include "host/kvhost/plugin_loader.h"
#include "host/paramblk2/paramblock2.h"

namespace {

// Loads the plug-in builds through PluginLoader and checks what a host would see of them: exports
// and version first, then a modifier created from the class descriptor, then the text listing. In
// the table-driven tests the file name serves twice, joined to KV_PLUGIN_DIR for loading and bare
// as the key for Find. Each test makes its own loader and takes the descriptor from the library
// that loader holds.
struct Deliverable {
  const char* file;
  unsigned long version;
};

const Deliverable kDeliverables[] = {
    {"KVShatter_Max_2018_x64.dlm", 0x4E203200}, {"KVShatter_Max_2017_x64.dlm", 0x4A383000},
    {"KVShatter_Max_2016_x64.dlm", 0x46502E00}, {"KVShatter_Max_2015_x64.dlm", 0x42682C00},
    {"KVShatter_Max_2013_x64.dlm", 0x3A982800},
};

TEST(ShatterPlugin, EveryDeliverableLoadsWithItsExports) {
  for (const Deliverable& d : kDeliverables) {
    // A new loader for each pass keeps the builds apart, since they publish the same class name
    // and Class_ID.
    kvhost::PluginLoader loader;
    ASSERT_TRUE(loader.LoadLibrary(std::string(KV_PLUGIN_DIR) + "/" + d.file)) << d.file;
    const kvhost::LoadedLibrary* lib = loader.Find(d.file);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->version, d.version) << d.file;
    EXPECT_EQ(lib->description, L"Kestrov Shatter");
    ASSERT_EQ(lib->classes.size(), 1u);
    ClassDesc* cd = lib->classes[0];
    EXPECT_EQ(std::wstring(cd->ClassName()), L"Kestrov Shatter");
    EXPECT_EQ(std::wstring(cd->Category()), L"Kestrov");
    EXPECT_EQ(std::wstring(cd->InternalName()), L"KestrovShatter");
    EXPECT_EQ(cd->SuperClassID(), 0x810u);
    EXPECT_EQ(cd->ClassID(), Class_ID(0x3012699e, 0x1542316c));
    EXPECT_EQ(cd->HInstance(), lib->module);
    EXPECT_TRUE(cd->IsPublic());

    using ClassDescFn = ClassDesc* (*)(int);
    auto libClassDesc = reinterpret_cast<ClassDescFn>(dlsym(lib->dl, "LibClassDesc"));
    ASSERT_NE(libClassDesc, nullptr);
    EXPECT_EQ(libClassDesc(0), cd);
    // The library has a single class, so the index after it and a negative index both have to give
    // null.
    EXPECT_EQ(libClassDesc(1), nullptr);
    EXPECT_EQ(libClassDesc(-1), nullptr);
    // No initialise or shut-down entry.
    EXPECT_EQ(dlsym(lib->dl, "LibInitialize"), nullptr);
    EXPECT_FALSE(lib->hasShutdown);
  }
}

// A modifier made by each deliverable's descriptor, as the host makes it.
TEST(ShatterPlugin, CreatedModifierHasItsVersionsReferencesAndBlock) {
  struct Case {
    const char* file;
    int refs;
    int params;
  };
  // The 2018 build has one more reference, the map gizmo, and the twelve parameters flagged
  // newInV11; without them the other two have 94 - 12 = 82.
  const Case cases[] = {{"KVShatter_Max_2018_x64.dlm", 7, 94}, {"KVShatter_Max_2013_x64.dlm", 6, 82},
                        {"KVShatter_Max_2017_x64.dlm", 6, 82}};
  for (const Case& c : cases) {
    kvhost::PluginLoader loader;
    ASSERT_TRUE(loader.LoadLibrary(std::string(KV_PLUGIN_DIR) + "/" + c.file)) << c.file;
    ClassDesc* cd = loader.Find(c.file)->classes[0];
    auto* mod = static_cast<Modifier*>(cd->Create(FALSE));
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(mod->ClassID(), Class_ID(0x3012699e, 0x1542316c));
    EXPECT_EQ(mod->NumRefs(), c.refs) << c.file;
    EXPECT_EQ(mod->NumSubs(), c.refs);
    EXPECT_EQ(mod->SubAnimName(7), MSTR());
    EXPECT_EQ(mod->SubAnimName(6), c.refs == 7 ? MSTR(L"Map Gizmo") : MSTR());
    EXPECT_EQ(mod->SubAnimName(0), MSTR(L"Lattice"));
    EXPECT_EQ(mod->GetReference(7), nullptr);
    EXPECT_EQ(mod->SubNumToRefNum(0), -1);
    EXPECT_EQ(mod->GetParamBlockByID(1), nullptr);
    IParamBlock2* pb = mod->GetParamBlockByID(0);
    ASSERT_NE(pb, nullptr);
    EXPECT_EQ(pb->NumParams(), c.params) << c.file;
    // A name the block lacks has no index of 0 or above, so fragment_type must be found in the
    // build with seven references and in neither of the others.
    EXPECT_EQ(pb->GetDesc()->NameToIndex(L"fragment_type") >= 0, c.refs == 7);
    EXPECT_EQ(pb->GetInt(1009), 3);
    EXPECT_EQ(std::wstring(mod->GetObjectName()), L"Kestrov Shatter");
    // References are dropped while the modifier still exists, and only then is it deleted; no
    // scene owns it here, so the test has to do both.
    mod->DeleteAllRefs();
    mod->DeleteThis();
  }
}

TEST(ShatterPlugin, ListingShowsTheClass) {
  kvhost::PluginLoader loader;
  ASSERT_TRUE(loader.LoadLibrary(std::string(KV_PLUGIN_DIR) + "/KVShatter_Max_2018_x64.dlm"));
  const std::string listing = kvhost::DescribeLibraries(loader);
  // The search text spans two lines, so it also fixes that the category follows the class
  // directly, indented by four spaces.
  EXPECT_NE(listing.find("class: Kestrov Shatter\n    category: Kestrov\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Class_ID(0x3012699e, 0x1542316c)"), std::string::npos);
}

}  // namespace
