/*
 * Checks that material libraries survive a save and a load, that damaged files are refused whole,
 * and that the writer keeps to the nesting limit of the loader. Each test saves a library into its
 * own temporary directory and reads it back into a fresh one, so nothing is shared between tests.
 * The damage test cuts a good file at many lengths, and the nesting test builds chains on both
 * sides of the limit.
 */
#include <gtest/gtest.h>

#include "cache/engine/material_library.h"
#include "cache_test_util.h"

using namespace KestrovTools;
using namespace cachetest;

TEST(MaterialLibrary, RoundTripWithSubMaterials) {
  TempDir dir;
  MaterialLibrary lib;
  CacheMaterial multi{L"KV Cache", kMaterialSuperClassID, 0x200, 0, Color(0.1f, 0.2f, 0.3f), {}, {}};
  // The IDs have a gap on purpose: they must come back as stored, not renumbered 0 and 1. Each
  // belongs to the sub-material at the same place in subs.
  multi.subIDs = {0, 4};
  multi.subs = {{L"a", kMaterialSuperClassID, 2, 0, Color(1, 0, 0), {}, {}},
                {L"b", kMaterialSuperClassID, 2, 0, Color(0, 1, 0), {}, {}}};
  lib.entries = {multi};
  ASSERT_TRUE(SaveMaterialLibrary(dir.Path("m.mat"), lib));
  MaterialLibrary back;
  ASSERT_TRUE(LoadMaterialLibrary(dir.Path("m.mat"), back));
  ASSERT_NE(back.FirstMaterial(), nullptr);
  const CacheMaterial& m = *back.FirstMaterial();
  EXPECT_EQ(m.name, L"KV Cache");
  EXPECT_EQ(m.subIDs, (std::vector<int32_t>{0, 4}));
  ASSERT_EQ(m.subs.size(), 2u);
  EXPECT_EQ(m.subs[1].name, L"b");
  EXPECT_EQ(m.subs[1].diffuse.g, 1.f);
}

TEST(MaterialLibrary, DamagedFilesLoadNothing) {
  TempDir dir;
  MaterialLibrary lib;
  lib.entries = {{L"m", kMaterialSuperClassID, 1, 1, Color(), {}, {}}};
  ASSERT_TRUE(SaveMaterialLibrary(dir.Path("m.mat"), lib));
  const Bytes good = ReadFile(dir.Path("m.mat"));
  // The longest cut tried is two bytes short of the whole file.
  for (size_t n = 0; n + 1 < good.size(); ++n) {
    WriteFile(dir.Path("t.mat"), Bytes(good.begin(), good.begin() + long(n)));
    MaterialLibrary back;
    EXPECT_FALSE(LoadMaterialLibrary(dir.Path("t.mat"), back)) << n;
    // A failed load leaves no half-read entries behind.
    EXPECT_TRUE(back.entries.empty());
  }
  MaterialLibrary none;
  EXPECT_FALSE(LoadMaterialLibrary(dir.Path("missing.mat"), none));
}

TEST(MaterialLibrary, NestingTheLoaderRefusesIsNotWritten) {
  TempDir dir;
  // A chain of materials, each the only sub-material of the one above.
  auto chain = [](int levels) {
    CacheMaterial m{L"leaf", kMaterialSuperClassID, 2, 0, Color(), {}, {}};
    for (int i = 0; i < levels; ++i) {
      CacheMaterial up{L"level", kMaterialSuperClassID, 0x200, 0, Color(), {0}, {}};
      up.subs.push_back(std::move(m));
      m = std::move(up);
    }
    return m;
  };
  MaterialLibrary deepest;
  // 16 levels above the leaf, 17 materials in all, is the deepest chain that both sides accept.
  // One more level is refused on saving, before a file appears on disk.
  deepest.entries = {chain(16)};
  ASSERT_TRUE(SaveMaterialLibrary(dir.Path("ok.mat"), deepest));
  MaterialLibrary back;
  EXPECT_TRUE(LoadMaterialLibrary(dir.Path("ok.mat"), back));
  MaterialLibrary tooDeep;
  tooDeep.entries = {chain(17)};
  EXPECT_FALSE(SaveMaterialLibrary(dir.Path("deep.mat"), tooDeep));
  EXPECT_FALSE(std::filesystem::exists(kv::ToUTF8(dir.Path("deep.mat"))));
}
