// Older parameter blocks: their values and storage, and their conversion
// into a ParamBlockDesc2 block by parameter id.
#include <gtest/gtest.h>

#include "host/core/control.h"
#include "host/paramblk2/plcb.h"
#include "tests/fixtures/params/param_fixture.h"

namespace {

using namespace kvfixture;

// An older layout of the fixture's block, by index: the id each parameter
// has in the newer block (900 and 901 no longer exist there).
const ParamBlockDescID kOld[] = {
    {TYPE_INT, nullptr, FALSE, pf_int},          {TYPE_FLOAT, nullptr, TRUE, pf_float},
    {TYPE_BOOL, nullptr, FALSE, pf_bool},        {TYPE_INT, nullptr, FALSE, pf_world},     // int into a float
    {TYPE_FLOAT, nullptr, FALSE, 900},           {TYPE_RGBA, nullptr, TRUE, pf_color},
    {TYPE_RGBA, nullptr, FALSE, pf_point3},      // colour into a point
    {TYPE_FLOAT, nullptr, TRUE, pf_anim_float},  {TYPE_FLOAT, nullptr, FALSE, pf_clamped},  // float into an int
    {TYPE_POINT3, nullptr, FALSE, pf_string},    // no number or point: stays
    {TYPE_INT, nullptr, FALSE, 901},
};
constexpr int kOldCount = int(std::size(kOld));

IParamBlock* OldBlock(DWORD version = 3) {
  IParamBlock* old = CreateParameterBlock(kOld, kOldCount, version);
  old->SetValue(0, 0, 7);
  old->SetValue(1, 0, 2.5f);
  old->SetValue(2, 0, 0);
  old->SetValue(3, 0, 12);
  old->SetValue(4, 0, 9.f);
  old->SetValue(5, 0, Color(0.2f, 0.4f, 0.6f));
  old->SetValue(6, 0, Point3(1, 2, 3));
  old->SetValue(8, 0, 4.75f);
  old->SetValue(10, 0, 3);
  return old;
}

TEST(OldParamBlock, ValuesByIndexAndKind) {
  IParamBlock* old = OldBlock();
  Interval iv = FOREVER;
  int i = 0;
  float f = 0;
  Color c;
  EXPECT_TRUE(old->GetValue(0, 0, i, iv));
  EXPECT_EQ(i, 7);
  EXPECT_TRUE(old->GetValue(5, 0, c, iv));
  EXPECT_EQ(c, Color(0.2f, 0.4f, 0.6f));
  EXPECT_FALSE(old->GetValue(0, 0, f, iv));         // an int is not read as a float
  EXPECT_FALSE(old->SetValue(1, 0, 3));              // nor set from one
  EXPECT_FALSE(old->GetValue(kOldCount, 0, i, iv));  // outside the block
  EXPECT_EQ(old->GetParameterType(-1), -1);
  EXPECT_EQ(iv, FOREVER);
  // Only animatable parameters take a controller, and only of their kind.
  Control* refused = NewDefaultFloatController();
  EXPECT_FALSE(old->SetController(0, refused));
  EXPECT_FALSE(old->SetController(5, refused));
  refused->DeleteMe();
  EXPECT_TRUE(old->SetController(1, NewDefaultFloatController()));
  old->DeleteMe();
}

TEST(OldParamBlock, SavesAndLoadsItsLayoutAndValues) {
  IParamBlock* old = OldBlock(5);
  ISave s;
  ASSERT_EQ(old->Save(&s), IO_OK);
  ILoad l(s.Bytes());
  IParamBlock loaded;
  ASSERT_EQ(loaded.Load(&l), IO_OK);
  EXPECT_EQ(loaded.GetVersion(), 5u);
  ASSERT_EQ(loaded.NumParams(), kOldCount);
  EXPECT_EQ(loaded.NumRefs(), kOldCount);
  Interval iv;
  Point3 p;
  float f = 0;
  ASSERT_TRUE(loaded.GetValue(6, 0, p, iv));
  EXPECT_EQ(p, Point3(1, 2, 3));
  ASSERT_TRUE(loaded.GetValue(8, 0, f, iv));
  EXPECT_EQ(f, 4.75f);
  EXPECT_EQ(loaded.Desc(10).id, 901u);

  // Damage is refused whole: a count the data cannot hold, an unknown type,
  // a cut-off value.
  std::vector<uint8_t> bytes = s.Bytes();
  auto refused = [](std::vector<uint8_t> b) {
    ILoad bad(std::move(b));
    IParamBlock target;
    return target.Load(&bad) == IO_ERROR && target.NumParams() == 0;
  };
  std::vector<uint8_t> huge = bytes;
  huge[4] = 0xff, huge[5] = 0xff, huge[6] = 0xff;
  EXPECT_TRUE(refused(huge));
  std::vector<uint8_t> badType = bytes;
  badType[8] = 77;
  EXPECT_TRUE(refused(badType));
  EXPECT_TRUE(refused(std::vector<uint8_t>(bytes.begin(), bytes.end() - 2)));
  old->DeleteMe();
}

TEST(OldParamBlock, ConvertsByIdIntoTheNewerBlock) {
  IParamBlock* old = OldBlock();
  Control* anim = NewDefaultFloatController();
  ASSERT_TRUE(old->SetController(7, anim));
  AnimateOn();
  float v = 1.f;
  anim->SetValue(0, &v);
  v = 5.f;
  anim->SetValue(4800, &v);
  AnimateOff();
  Control* colour = NewDefaultPoint3Controller();
  ASSERT_TRUE(old->SetController(5, colour));  // an animated colour into one that is not: its value at 0
  old->SetValue(5, 0, Color(0.2f, 0.4f, 0.6f));

  const ParamVersionDesc versions[] = {ParamVersionDesc(kOld, 2, 1), ParamVersionDesc(kOld, kOldCount, 3)};
  EXPECT_EQ(ParamBlock2PLCB::Convert(old, versions, 1, GetParamFixtureBlockDesc(), nullptr), nullptr);  // no v3
  IParamBlock2* pb = ParamBlock2PLCB::Convert(old, versions, 2, GetParamFixtureBlockDesc(), nullptr);
  ASSERT_NE(pb, nullptr);
  EXPECT_EQ(pb->GetInt(pf_int), 7);
  EXPECT_EQ(pb->GetFloat(pf_float), 2.5f);       // animatable there, but held constant: a value
  EXPECT_EQ(pb->GetController(pf_float), nullptr);
  EXPECT_EQ(pb->GetInt(pf_bool), 0);
  EXPECT_EQ(pb->GetFloat(pf_world), 12.f);
  EXPECT_EQ(pb->GetPoint3(pf_point3), Point3(1, 2, 3));
  EXPECT_EQ(pb->GetColor(pf_color), Color(0.2f, 0.4f, 0.6f));  // not animatable there: the value
  EXPECT_EQ(pb->GetController(pf_color), nullptr);
  EXPECT_EQ(pb->GetController(pf_anim_float), anim);            // animation handed over
  EXPECT_EQ(pb->GetFloat(pf_anim_float, 4800), 5.f);
  EXPECT_EQ(pb->GetInt(pf_clamped), 4);
  EXPECT_STREQ(pb->GetStr(pf_string), L"hello");                 // the default stays
  EXPECT_EQ(pb->GetFloat(pf_angle), 0.25f);                      // not in the old layout
  old->DeleteMe();  // the controller lives on in the new block
  EXPECT_EQ(pb->GetFloat(pf_anim_float, 2400) > 1.f, true);
  pb->DeleteMe();

  // A stored type that differs from the layout's is left alone.
  const ParamBlockDescID other[] = {{TYPE_FLOAT, nullptr, FALSE, pf_int}};
  IParamBlock* mismatch = CreateParameterBlock(kOld, 1, 0);
  mismatch->SetValue(0, 0, 99);
  const ParamVersionDesc v0(other, 1, 0);
  IParamBlock2* kept = ParamBlock2PLCB::Convert(mismatch, &v0, 1, GetParamFixtureBlockDesc(), nullptr);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetInt(pf_int), 3);
  kept->DeleteMe();
  mismatch->DeleteMe();
}

}  // namespace
