// The string loader and the table behind it.
#include <gtest/gtest.h>

#include <string>

#include "shatter/modifier/shatter_params.h"
#include "shatter/modifier/shatter_strings.h"

namespace {

using namespace shatter;

// Tests GetString, which reads from the module last given to SetModuleInstance. That module is
// state shared by the tests, so the fixture installs a handle built from ShatterStringTable before
// each of its tests and clears it afterwards. A test that installs a module of its own has to
// clear it again in the same way.
class ShatterStrings : public ::testing::Test {
 protected:
  void SetUp() override { SetModuleInstance(module_ = kv::CreateModuleHandle(ShatterStringTable())); }
  void TearDown() override {
    // Cleared before the handle is destroyed, so that the loader is not left holding a dead
    // module.
    SetModuleInstance(nullptr);
    kv::DestroyModuleHandle(module_);
  }
  HINSTANCE module_ = nullptr;
};

TEST_F(ShatterStrings, NamesAndTitles) {
  EXPECT_EQ(std::wstring(GetString(IDS_LIBDESCRIPTION)), L"Kestrov Shatter");
  EXPECT_EQ(std::wstring(GetString(IDS_CATEGORY)), L"Kestrov");
  EXPECT_EQ(std::wstring(GetString(IDS_CLASS_NAME)), L"Kestrov Shatter");
  EXPECT_EQ(std::wstring(GetString(IDS_RESET_UNDO)), L"KVShatter Reset");
  const MCHAR* titles[] = {L"Lattice", L"Damage", L"Clusters", L"Mesh", L"Explode", L"About"};
  int n = 0;
  for (const RolloutInfo& r : ShatterRollouts()) EXPECT_EQ(std::wstring(GetString(UINT(r.titleString))), titles[n++]);
}

TEST_F(ShatterStrings, MissingStringsAndAnUnsetModuleGiveEmptyTextNotNull) {
  for (UINT id : {80u, 81u, 99999u}) {
    ASSERT_NE(GetString(id), nullptr);
    EXPECT_EQ(GetString(id)[0], L'\0');
  }
  SetModuleInstance(nullptr);
  ASSERT_NE(GetString(IDS_CLASS_NAME), nullptr);
  EXPECT_EQ(GetString(IDS_CLASS_NAME)[0], L'\0');
}

TEST_F(ShatterStrings, EveryParameterStringExistsExceptDamageGo) {
  for (const ParamInfo& p : ShatterParams()) {
    if (p.id == 1076) continue;
    EXPECT_NE(GetString(UINT(p.labelString))[0], L'\0') << p.id;
    // A tooltipString of zero means the parameter has no tooltip, so there is nothing to look up.
    if (p.tooltipString) {
      EXPECT_NE(GetString(UINT(p.tooltipString))[0], L'\0') << p.id;
    }
  }
  EXPECT_EQ(std::wstring(GetString(UINT(FindShatterParam(1011)->tooltipString))), L"Number  of boxes axially Z");
  EXPECT_EQ(std::wstring(GetString(kNoiseTypeItems[4])), L"Cellular");
}

TEST(ShatterStringBuffer, LongTextsAreCutTo255Characters) {
  const std::wstring longText(300, L'k');
  const KvStringResource strings[] = {{1, longText.c_str()}};
  const KvResourceTable table{strings, 1};
  HINSTANCE h = kv::CreateModuleHandle(&table);
  SetModuleInstance(h);
  // Copied into a wstring while the module still exists, so the comparison at the end does not
  // depend on the pointer GetString returned.
  const std::wstring got = GetString(1);
  SetModuleInstance(nullptr);
  kv::DestroyModuleHandle(h);
  EXPECT_EQ(got, std::wstring(255, L'k'));
}

}  // namespace
