/*
 * Drives a parameter block through one fixture object: typed values, accessor and validator hooks,
 * animation, tables, saving and loading, cloning and edit maps. Each test starts with a new
 * ParamFixture placed in the scene by a node. Values go in through SetValue or Append and come
 * back through typed getters, or through Params() where the raw storage matters. The owner's
 * notification count and lastParam show which changes reached it. Loading tests work on chunks in
 * memory, some written by hand to stand for foreign or damaged data.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../../fixtures/params/param_fixture.h"
#include "host/core/hold.h"
#include "host/core/interface.h"

using namespace kvfixture;

namespace {

// Members initialise in declaration order, so obj must stay first: node and pb are both made from
// it.
struct BlockTest : ::testing::Test {
  ParamFixture* obj = new ParamFixture();
  INode* node = GetCOREInterface()->CreateObjectNode(obj, L"Fixture");
  IParamBlock2* pb = obj->pblock;
  // The scene and the animate switch are global; resetting them here, which happens even after a
  // failed assertion, keeps one test from leaking into the next.
  ~BlockTest() override {
    GetCOREInterface()->ResetScene();
    AnimateOff();
  }
};

TEST_F(BlockTest, ANewBlockHoldsTheDefaults) {
  EXPECT_EQ(pb->GetInt(pf_int), 3);
  EXPECT_FLOAT_EQ(pb->GetFloat(pf_float), 0.5f);
  EXPECT_EQ(pb->GetInt(pf_bool), TRUE);
  EXPECT_EQ(pb->GetPoint3(pf_point3), Point3(1, 2, 3));
  EXPECT_EQ(pb->GetColor(pf_color), Color(0.25f, 0.5f, 1.f));
  EXPECT_STREQ(pb->GetStr(pf_string), L"hello");
  EXPECT_STREQ(pb->GetStr(pf_filename), L"");
  EXPECT_EQ(pb->GetINode(pf_node), nullptr);
  EXPECT_EQ(pb->Count(pf_int_tab), 2);
  // Getters take the time second and the table index third; SetValue puts the index last, after
  // the value.
  EXPECT_EQ(pb->GetInt(pf_int_tab, 0, 1), 7);
  AColor a = pb->GetAColor(pf_frgba);
  EXPECT_FLOAT_EQ(a.a, 0.4f);
}

TEST_F(BlockTest, SetsAndGetsEveryFormAndNotifiesTheOwner) {
  int before = obj->notifications;
  EXPECT_TRUE(pb->SetValue(pf_int, 0, -5));
  EXPECT_EQ(obj->lastParam, pf_int);
  EXPECT_TRUE(pb->SetValue(pf_world, 0, 2.5f));
  EXPECT_TRUE(pb->SetValue(pf_point3, 0, Point3(4, 5, 6)));
  EXPECT_TRUE(pb->SetValue(pf_color, 0, Color(1, 0, 0)));
  EXPECT_TRUE(pb->SetValue(pf_string, 0, L"abc"));
  INode* other = GetCOREInterface()->CreateObjectNode(new ParamFixture(), L"Other");
  EXPECT_TRUE(pb->SetValue(pf_node, 0, other));
  EXPECT_TRUE(pb->SetValue(pf_matrix, 0, TransMatrix(Point3(1, 1, 1))));
  // Seven sets since the count was taken, one notification each.
  EXPECT_EQ(obj->notifications, before + 7);  // the refused one did not notify
  EXPECT_EQ(obj->lastParam, pf_matrix);
  EXPECT_EQ(pb->GetInt(pf_int), -5);
  EXPECT_FLOAT_EQ(pb->GetFloat(pf_world), 2.5f);
  EXPECT_EQ(pb->GetINode(pf_node), other);
  EXPECT_TRUE(pb->GetMatrix3(pf_matrix).Equals(TransMatrix(Point3(1, 1, 1))));
  // Wrong forms and unknown ids are refused.
  EXPECT_FALSE(pb->SetValue(pf_string, 0, 3));
  EXPECT_FALSE(pb->SetValue(999, 0, 3));
  // The preset -1 shows that a refused read leaves the caller's variable untouched.
  float f = -1;
  Interval iv = FOREVER;
  EXPECT_FALSE(pb->GetValue(999, 0, f, iv));
  EXPECT_EQ(f, -1);
}

TEST_F(BlockTest, TheAccessorClampsEveryRead) {
  pb->SetValue(pf_clamped, 0, 50);
  EXPECT_EQ(pb->GetInt(pf_clamped), 10);
  // Params() goes around the accessor and shows the raw cell. It is ordered by index, not by id,
  // hence IDtoIndex.
  EXPECT_EQ(pb->Params()[size_t(pb->IDtoIndex(pf_clamped))].cells[0].i, 50);  // stored unchanged
  pb->SetValue(pf_clamped, 0, -3);
  EXPECT_EQ(pb->GetInt(pf_clamped), 0);
}

TEST_F(BlockTest, TheValidatorRefusesBadValues) {
  EXPECT_FALSE(pb->SetValue(pf_validated, 0, -1.f));
  // A refused set keeps the earlier value, here the default 1.
  EXPECT_FLOAT_EQ(pb->GetFloat(pf_validated), 1.f);
  EXPECT_TRUE(pb->SetValue(pf_validated, 0, 2.f));
}

TEST_F(BlockTest, NotificationsCanBeSwitchedOff) {
  int before = obj->notifications;
  pb->EnableNotifications(FALSE);
  pb->SetValue(pf_int, 0, 1);
  EXPECT_EQ(obj->notifications, before);
  // The last changed parameter is recorded even while notifications are off; only the call to the
  // owner is held back.
  EXPECT_EQ(pb->LastNotifyParamID(), pf_int);
  pb->EnableNotifications(TRUE);
  pb->SetValue(pf_int, 0, 2);
  EXPECT_EQ(obj->notifications, before + 1);
}

TEST_F(BlockTest, AnimatedParametersKeyAndNarrowValidity) {
  Interval iv = FOREVER;
  float f;
  pb->GetValue(pf_anim_float, 0, f, iv);
  EXPECT_EQ(iv, FOREVER);
  AnimateOn();
  pb->SetValue(pf_anim_float, 160, 5.f);
  AnimateOff();
  ASSERT_NE(pb->GetController(pf_anim_float), nullptr);
  // One set makes two keys: the new one at 160 and one that keeps the value from before.
  EXPECT_EQ(pb->GetController(pf_anim_float)->NumKeys(), 2);
  EXPECT_TRUE(pb->IsAnimated(pf_anim_float));
  EXPECT_TRUE(pb->KeyFrameAtTime(pf_anim_float, 160));
  iv = FOREVER;
  pb->GetValue(pf_anim_float, 80, f, iv);
  // Halfway along a straight run from 1 at time 0 to 5 at time 160: (1 + 5) / 2 = 3.
  EXPECT_FLOAT_EQ(f, 3.f);
  // The value changes at every moment between the keys, so the read narrows the interval to the
  // single time asked for.
  EXPECT_EQ(iv, Interval(80, 80));
  Interval all = FOREVER;
  // Without a list the whole block counts, so one animated parameter is enough to narrow the
  // result.
  pb->GetValidity(40, all);
  EXPECT_EQ(all, Interval(40, 40));
  // Over chosen parameters only: without the animated one it stays whole;
  // an id the block lacks is skipped.
  const ParamID others[] = {pf_int, pf_float, 999};
  Interval some = FOREVER;
  pb->GetValidity(40, some, others);
  EXPECT_EQ(some, FOREVER);
  const ParamID withAnimated[] = {pf_int, pf_anim_float};
  pb->GetValidity(40, some, withAnimated);
  EXPECT_EQ(some, Interval(40, 40));
  // A non-animatable parameter ignores the animate switch.
  AnimateOn();
  pb->SetValue(pf_float, 160, 2.f);
  AnimateOff();
  EXPECT_EQ(pb->GetController(pf_float), nullptr);
  // A key change reaches the owner as a change of the parameter.
  obj->lastParam = -1;
  float v = 7;
  // The key is set on the controller directly, past the block; lastParam was reset first so that a
  // leftover value cannot pass the check.
  pb->GetController(pf_anim_float)->SetValue(160, &v);
  EXPECT_EQ(obj->lastParam, pf_anim_float);
}

TEST_F(BlockTest, TablesGrowShrinkAndHoldNodes) {
  Interface* ip = GetCOREInterface();
  INode* other = ip->CreateObjectNode(new ParamFixture(), L"Other");
  ReferenceTarget* nodes[] = {node, other};
  pb->Append(pf_node_tab, 2, nodes);
  EXPECT_EQ(pb->Count(pf_node_tab), 2);
  EXPECT_EQ(pb->GetINode(pf_node_tab, 0, 1), other);
  float fs[] = {1, 2, 3};
  pb->Append(pf_float_tab, 3, fs);
  // Deletes one entry starting at index 0: {1, 2, 3} becomes {2, 3}, so index 1 now reads 3.
  pb->Delete(pf_float_tab, 0, 1);
  EXPECT_EQ(pb->Count(pf_float_tab), 2);
  EXPECT_FLOAT_EQ(pb->GetFloat(pf_float_tab, 0, 1), 3.f);
  EXPECT_EQ(pb->GetFloat(pf_float_tab, 0, 5), 0.f);  // out of range reads nothing
  // A deleted node leaves an empty entry, never a dangling one.
  ip->DeleteNode(other);
  EXPECT_EQ(pb->GetINode(pf_node_tab, 0, 1), nullptr);
  // The count stays at 2, so a node's deletion does not shift the indices of other entries.
  EXPECT_EQ(pb->Count(pf_node_tab), 2);
}

TEST_F(BlockTest, SaveAndLoadKeepEveryStoredType) {
  pb->SetValue(pf_int, 0, 9);
  pb->SetValue(pf_float, 0, 1.25f);
  pb->SetValue(pf_bool, 0, FALSE);
  pb->SetValue(pf_world, 0, 3.5f);
  pb->SetValue(pf_angle, 0, 1.5f);
  pb->SetValue(pf_percent, 0, 0.1f);
  pb->SetValue(pf_point3, 0, Point3(-1, -2, -3));
  pb->SetValue(pf_color, 0, Color(0, 1, 0));
  pb->SetValue(pf_string, 0, L"Grüße");
  pb->SetValue(pf_filename, 0, L"/tmp/x.kvc");
  pb->SetValue(pf_frgba, 0, AColor(0.5f, 0.6f, 0.7f, 0.8f));
  pb->SetValue(pf_matrix, 0, RotateZMatrix(0.3f));
  int ints[] = {4, 5, 6};
  // The table starts with two default entries; without emptying it the append would give five.
  pb->SetCount(pf_int_tab, 0);
  pb->Append(pf_int_tab, 3, ints);
  pb->SetCount(pf_string_tab, 2);
  // Only index 1 is set, so the round trip also covers an entry left as SetCount made it.
  pb->SetValue(pf_string_tab, 0, L"second", 1);
  pb->SetCount(pf_point3_tab, 1);
  pb->SetValue(pf_point3_tab, 0, Point3(7, 8, 9), 0);
  pb->SetCount(pf_bool_tab, 1);
  pb->SetValue(pf_bool_tab, 0, TRUE, 0);
  pb->SetCount(pf_color_tab, 1);
  pb->SetValue(pf_color_tab, 0, Color(0.1f, 0.2f, 0.3f), 0);
  pb->SetCount(pf_world_tab, 1);
  pb->SetValue(pf_world_tab, 0, 4.f, 0);
  pb->SetCount(pf_angle_tab, 1);
  pb->SetCount(pf_percent_tab, 1);
  pb->SetCount(pf_filename_tab, 1);
  pb->SetValue(pf_filename_tab, 0, L"a.png", 0);
  ISave s;
  ASSERT_EQ(pb->Save(&s), IO_OK);

  auto* copy = new ParamFixture();
  INode* n2 = GetCOREInterface()->CreateObjectNode(copy, L"Copy");
  (void)n2;
  ILoad l(s.Bytes());
  // The copy starts with the defaults, so a changed value that was not saved or loaded shows up as
  // a difference below.
  ASSERT_EQ(copy->pblock->Load(&l), IO_OK);
  IParamBlock2* q = copy->pblock;
  // Both blocks come from the same kind of object, so the same index means the same parameter in
  // each.
  for (int i = 0; i < pb->NumParams(); ++i) {
    ParamID id = pb->IndextoID(i);
    const auto& a = pb->Params()[size_t(i)].cells;
    const auto& b = q->Params()[size_t(i)].cells;
    ASSERT_EQ(a.size(), b.size()) << "parameter " << id;
    for (size_t k = 0; k < a.size(); ++k) {
      EXPECT_EQ(a[k].i, b[k].i) << id;
      EXPECT_EQ(a[k].f, b[k].f) << id;
      EXPECT_EQ(a[k].p, b[k].p) << id;
      EXPECT_EQ(a[k].w, b[k].w) << id;
      EXPECT_EQ(a[k].s, b[k].s) << id;
      // Zero tolerance: the matrix has to come back exactly.
      EXPECT_TRUE(a[k].m.Equals(b[k].m, 0)) << id;
    }
  }
}

TEST_F(BlockTest, DamagedDataIsRefusedWithoutHarm) {
  ISave s;
  pb->Save(&s);
  std::vector<uint8_t> bytes = s.Bytes();
  // Every truncation fails cleanly or loads a prefix; none crashes.
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    auto* other = new ParamFixture();
    GetCOREInterface()->CreateObjectNode(other);
    ILoad l(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
    // The result is ignored because both success and failure are allowed; a new object per cut
    // keeps partial loads apart.
    other->pblock->Load(&l);
  }
  // A table count larger than the data is refused.
  ISave h;
  // A parameter chunk holds the id, the type, the entry count and then the values. This one claims
  // 0xffffffff entries and ends without any.
  h.BeginChunk(0x2100);
  h.WriteValue(int16_t(pf_int_tab));
  h.WriteValue(int32_t(TYPE_INT_TAB));
  h.WriteValue(uint32_t(0xffffffff));
  h.EndChunk();
  ILoad l(h.Bytes());
  EXPECT_EQ(pb->Load(&l), IO_ERROR);
  // The failed load must leave the existing table as it was, with its two default entries.
  EXPECT_EQ(pb->Count(pf_int_tab), 2);
}

TEST_F(BlockTest, UnknownParametersInAFileAreSkipped) {
  ISave s;
  // This chunk is well formed but its id is not in the descriptor. The loader has to pass over it
  // and still read the next one.
  s.BeginChunk(0x2100);
  s.WriteValue(int16_t(1234));
  s.WriteValue(int32_t(TYPE_INT));
  s.WriteValue(uint32_t(1));
  s.WriteValue(int32_t(5));
  s.EndChunk();
  s.BeginChunk(0x2100);
  s.WriteValue(int16_t(pf_int));
  s.WriteValue(int32_t(TYPE_INT));
  s.WriteValue(uint32_t(1));
  s.WriteValue(int32_t(77));
  s.EndChunk();
  ILoad l(s.Bytes());
  EXPECT_EQ(pb->Load(&l), IO_OK);
  EXPECT_EQ(pb->GetInt(pf_int), 77);
}

// A block saved by another version of its descriptor (parameters added or
// gone) lists which parameter each of its references belongs to: a file's
// references map to the same parameters here, one this version lacks to no
// slot. A file without the list is taken only with the block's own count,
// and a list longer than its chunk is damage.
TEST_F(BlockTest, ReferencesOfAnotherVersionMapByParameter) {
  std::vector<std::pair<ParamID, int>> mine;  // parameter, table index of each slot here
  for (int i = 0; i < pb->NumRefs(); ++i) {
    ParamID id;
    int tab;
    bool ctrl;
    ASSERT_TRUE(pb->DescribeReference(i, id, tab, ctrl));
    mine.emplace_back(id, tab);
  }
  // With fewer than two slots, reversing the list below would prove nothing.
  ASSERT_GE(mine.size(), 2u);
  const int have = pb->NumRefs();
  EXPECT_FALSE(pb->TakesSavedReferences(have + 1, nullptr));  // no list yet
  ISave s;
  s.BeginChunk(0x2101);
  // One more than the block's own slots, for the foreign entry added at the end.
  s.WriteValue(uint32_t(mine.size() + 1));
  // Written in reverse, so a saved position differs from the slot here and a mapping by position
  // would fail.
  for (auto it = mine.rbegin(); it != mine.rend(); ++it) {
    s.WriteValue(int16_t(it->first));
    s.WriteValue(uint32_t(it->second));
  }
  s.WriteValue(int16_t(1234));  // a parameter of the other version only
  s.WriteValue(uint32_t(0));
  s.EndChunk();
  ILoad l(s.Bytes());
  ASSERT_EQ(pb->Load(&l), IO_OK);
  // The same count was refused before the load; the list just read is what makes it acceptable.
  EXPECT_TRUE(pb->TakesSavedReferences(have + 1, nullptr));
  // With three slots, saved references 0, 1 and 2 map to 2, 1 and 0.
  for (int k = 0; k < have; ++k) EXPECT_EQ(pb->RemapRefOnLoad(k), have - 1 - k) << k;
  // The last saved reference belongs to parameter 1234, which has no slot here.
  EXPECT_EQ(pb->RemapRefOnLoad(have), -1);

  ISave bad;
  bad.BeginChunk(0x2101);
  // Claims a million entries, but the chunk ends right after the count.
  bad.WriteValue(uint32_t(1000000));
  bad.EndChunk();
  ILoad lb(bad.Bytes());
  EXPECT_EQ(pb->Load(&lb), IO_ERROR);
}

TEST_F(BlockTest, ClonesCopyValuesAndShareNodes) {
  INode* other = GetCOREInterface()->CreateObjectNode(new ParamFixture(), L"Other");
  pb->SetValue(pf_int, 0, 11);
  pb->SetValue(pf_node, 0, other);
  RemapDir remap;
  auto* c = static_cast<ParamFixture*>(remap.CloneRef(obj));
  GetCOREInterface()->CreateObjectNode(c);
  EXPECT_NE(c->pblock, pb);
  EXPECT_EQ(c->pblock->GetInt(pf_int), 11);
  // The clone gets its own block, yet its node parameter still points to the same node, not to a
  // copy of it.
  EXPECT_EQ(c->pblock->GetINode(pf_node), other);
}

TEST_F(BlockTest, EditingOpensOneMapPerRollout) {
  ClassDesc2* cd = GetParamFixtureDesc();
  cd->BeginEditParams(GetIObjParam(), obj, 0, nullptr);
  ASSERT_NE(cd->GetParamMap(pb->GetDesc(), 1), nullptr);
  // The block and the class descriptor must hand out the same map for rollout 1.
  EXPECT_EQ(pb->GetMap(1), cd->GetParamMap(pb->GetDesc(), 1));
  pb->SetValue(pf_color, 0, Color(1, 1, 1));
  // At least one, since a single change may invalidate the map more than once.
  EXPECT_GE(pb->GetMap(1)->Invalidations(), 1);
  cd->EndEditParams(GetIObjParam(), obj, 0, nullptr);
  // Ending the edit must clear the block's pointer as well, or it would go on naming a closed map.
  EXPECT_EQ(pb->GetMap(1), nullptr);
}

}  // namespace
