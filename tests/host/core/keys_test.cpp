// TCB and Bezier controllers and their key interface: the curves pass
// through their keys, rotation keys are relative, step tangents hold,
// track clips, sorting, undo and scene files.
#include <gtest/gtest.h>

#include <cmath>

#include "host/core/classdirectory.h"
#include "host/core/coreclasses.h"
#include "host/core/hold.h"
#include "host/core/inode.h"
#include "host/core/interface.h"
#include "host/core/keys.h"
#include "host/core/point_helper.h"
#include "host/gfx/viewexp.h"
#include "host/mesh/primitive_objects.h"
#include "test_objects.h"

namespace {

// Gives a test controllers that live as long as the owner refers to them. The destructor drops
// those references itself, before the owner and the guard are destroyed.
struct KeysTest : ::testing::Test {
  kvtest::SceneGuard guard;
  kvtest::Maker owner;  // keeps controllers alive
  KeysTest() { RegisterCoreClasses(); }
  ~KeysTest() override { owner.DeleteAllRefsFromMe(); }
  // The slot decides how long the result stays usable: a second call with the same slot replaces
  // the reference to the first controller. A test that needs two controllers at once has to give
  // them different slots.
  Control* Make(SClass_ID super, Class_ID id, int slot = 0) {
    auto* c = static_cast<Control*>(GetCOREInterface()->CreateInstance(super, id));
    owner.ReplaceReference(slot, c);
    return c;
  }
};

// CTRL_ABSOLUTE asks for the value itself instead of a change applied to the one passed in, so v
// needs no start value. The validity interval is required by the call and then ignored.
Point3 PointAt(Control* c, TimeValue t) {
  Point3 v;
  Interval iv = FOREVER;
  c->GetValue(t, &v, iv, CTRL_ABSOLUTE);
  return v;
}
Quat QuatAt(Control* c, TimeValue t) {
  Quat q;
  Interval iv = FOREVER;
  c->GetValue(t, &q, iv, CTRL_ABSOLUTE);
  return q;
}
float FloatAt(Control* c, TimeValue t) {
  float f = 0;
  Interval iv = FOREVER;
  c->GetValue(t, &f, iv, CTRL_ABSOLUTE);
  return f;
}

// Replaces the controller's keys with the given ones. The count is set first because SetKey writes
// to an index that must exist; calling this again on the same controller overwrites the earlier
// keys.
void SetPositionKeys(Control* c, const std::vector<std::pair<TimeValue, Point3>>& keys) {
  IKeyControl* ik = GetKeyControlInterface(c);
  ik->SetNumKeys(int(keys.size()));
  for (size_t i = 0; i < keys.size(); ++i) {
    ITCBPoint3Key k;
    k.time = keys[i].first;
    k.val = keys[i].second;
    ik->SetKey(int(i), &k);
  }
  // The keys went in by index, so the sort is what brings them into time order.
  ik->SortKeys();
}

TEST_F(KeysTest, OnlyTcbAndBezierControllersOfferKeyEditing) {
  EXPECT_EQ(GetKeyControlInterface(nullptr), nullptr);
  // Goes in slot 1, which leaves slot 0 to the TCB controller made below.
  Control* linear = NewDefaultPositionController();
  owner.ReplaceReference(1, linear);
  EXPECT_EQ(GetKeyControlInterface(linear), nullptr);
  Control* tcb = Make(CTRL_POSITION_CLASS_ID, TCBINTERP_POSITION_CLASS_ID);
  ASSERT_NE(tcb, nullptr);
  EXPECT_EQ(tcb->ClassID(), TCBINTERP_POSITION_CLASS_ID);
  EXPECT_EQ(tcb->SuperClassID(), CTRL_POSITION_CLASS_ID);
  EXPECT_NE(GetKeyControlInterface(tcb), nullptr);
  // Slot 2 keeps the TCB controller in slot 0 alive, since its key interface is used again below.
  Control* bez = Make(CTRL_FLOAT_CLASS_ID, HYBRIDINTERP_FLOAT_CLASS_ID, 2);
  ASSERT_NE(bez, nullptr);
  EXPECT_TRUE(bez->IsKeyable());
  // A key of another type is refused.
  IKeyControl* ik = GetKeyControlInterface(tcb);
  // A Bezier float key for a TCB position controller: the answer is -1 in place of an index, and
  // the key count stays at 0.
  IBezFloatKey wrong;
  EXPECT_EQ(ik->AppendKey(&wrong), -1);
  EXPECT_EQ(ik->GetNumKeys(), 0);
}

TEST_F(KeysTest, ATcbPositionPassesThroughItsKeysAndIsStraightBetweenTwo) {
  Control* c = Make(CTRL_POSITION_CLASS_ID, TCBINTERP_POSITION_CLASS_ID);
  SetPositionKeys(c, {{0, Point3(0, 0, 0)}, {100, Point3(10, 20, 0)}});
  EXPECT_EQ(PointAt(c, 0), Point3(0, 0, 0));
  EXPECT_EQ(PointAt(c, 100), Point3(10, 20, 0));
  // A quarter of the way along: 10 * 0.25 = 2.5 and 20 * 0.25 = 5, so default key settings add no
  // easing.
  const Point3 mid = PointAt(c, 25);
  EXPECT_NEAR(mid.x, 2.5f, 1e-4f);
  EXPECT_NEAR(mid.y, 5.f, 1e-4f);
  // Uneven, curved keys: exact at every key, smooth through the middle one.
  SetPositionKeys(c, {{0, Point3(0, 0, 0)}, {400, Point3(4, 9, 0)}, {1600, Point3(30, -5, 2)}, {1700, Point3(31, -6, 2)}});
  // The spans are 400, 1200 and 100 ticks long, so a curve that assumed even spacing would show up
  // in the speed check below.
  for (auto [t, p] : std::vector<std::pair<TimeValue, Point3>>{{0, {0, 0, 0}}, {400, {4, 9, 0}}, {1600, {30, -5, 2}},
                                                               {1700, {31, -6, 2}}})
    EXPECT_EQ(PointAt(c, t), p) << t;
  // The same speed on both sides of a key (tick steps, so within the curvature).
  const Point3 before = (PointAt(c, 400) - PointAt(c, 399)), after = (PointAt(c, 401) - PointAt(c, 400));
  // Around the key at 400 the spans are 400 and 1200 ticks. One tangent used for both without
  // scaling it to their lengths would make these two steps differ threefold.
  EXPECT_NEAR(before.x, after.x, 2e-4f);
  EXPECT_NEAR(before.y, after.y, 2e-4f);
  // Keys at an even spacing on a line reproduce the uniform motion.
  SetPositionKeys(c, {{0, Point3(0, 0, 0)}, {10, Point3(1, 0, 0)}, {20, Point3(2, 0, 0)}, {30, Point3(3, 0, 0)}});
  EXPECT_NEAR(PointAt(c, 15).x, 1.5f, 1e-5f);
  EXPECT_NEAR(PointAt(c, 27).x, 2.7f, 1e-5f);
}

TEST_F(KeysTest, RotationKeysAreRelativeAndDeletingOneKeepsTheOthersOrientation) {
  Control* c = Make(CTRL_ROTATION_CLASS_ID, TCBINTERP_ROTATION_CLASS_ID);
  IKeyControl* ik = GetKeyControlInterface(c);
  ik->SetNumKeys(3);
  for (int i = 0; i < 3; ++i) {
    ITCBRotKey k;
    k.time = i * 100;
    // Each angle is a turn from the previous key: 0, then 0.5, then another 0.5. The orientation
    // at 200 is therefore 0 + 0.5 + 0.5 = 1.0.
    k.val = AngAxis(Point3(0, 0, 1), i == 0 ? 0.f : 0.5f);
    ik->SetKey(i, &k);
  }
  EXPECT_NEAR(AngAxis(QuatAt(c, 200)).angle, 1.0f, 1e-5f);
  EXPECT_NEAR(AngAxis(QuatAt(c, 100)).angle, 0.5f, 1e-5f);
  EXPECT_NEAR(AngAxis(QuatAt(c, 50)).angle, 0.25f, 1e-3f);
  ITCBRotKey back;
  // Reading a key gives back its own turn of 0.5, not the accumulated 1.0.
  ik->GetKey(2, &back);
  EXPECT_NEAR(back.val.angle, 0.5f, 1e-5f);
  // The key after the deleted one has to take over its turn. It moves to index 1 and now holds 0.5
  // + 0.5 = 1.0, so the orientation at 200 does not change.
  c->DeleteKeyByIndex(1);
  EXPECT_NEAR(AngAxis(QuatAt(c, 200)).angle, 1.0f, 1e-5f);
  ik->GetKey(1, &back);
  EXPECT_NEAR(back.val.angle, 1.0f, 1e-5f);
}

TEST_F(KeysTest, StepTangentsHoldTheEarlierValue) {
  Control* c = Make(CTRL_FLOAT_CLASS_ID, HYBRIDINTERP_FLOAT_CLASS_ID);
  IKeyControl* ik = GetKeyControlInterface(c);
  struct Row {
    DWORD flags;
    float at50;
  };
  // With 0x900 both tangents are steps, as the checks after the loop show, and the value stays 1
  // until the next key. With 0 the curve runs smoothly from 1 to 0 and is at 0.5 halfway.
  for (const Row& r : {Row{0x900, 1.f}, Row{0, 0.5f}}) {
    // Both rows use the same controller, so the keys of the row before must go first.
    ik->SetNumKeys(0);
    for (auto [t, v] : {std::pair{0, 1.f}, std::pair{100, 0.f}}) {
      IBezFloatKey k;
      k.time = t;
      k.val = v;
      k.flags = r.flags;
      ik->AppendKey(&k);
    }
    ik->SortKeys();
    EXPECT_NEAR(FloatAt(c, 50), r.at50, 1e-5f) << r.flags;
    // A step ends exactly on the later key: at 100 its own value counts, whatever the flags.
    EXPECT_EQ(FloatAt(c, 100), 0.f);
  }
  EXPECT_EQ(GetInTanType(0x900), BEZKEY_STEP);
  EXPECT_EQ(GetOutTanType(0x900), BEZKEY_STEP);
}

TEST_F(KeysTest, SortingKeepsTheLatestKeyOfATime) {
  Control* c = Make(CTRL_FLOAT_CLASS_ID, HYBRIDINTERP_FLOAT_CLASS_ID);
  IKeyControl* ik = GetKeyControlInterface(c);
  // Out of order and with time 50 twice. After the sort the keys are 0 with value 2 and 50 with
  // value 3, because the one appended last wins over value 1.
  for (auto [t, v] : {std::pair{50, 1.f}, std::pair{0, 2.f}, std::pair{50, 3.f}}) {
    IBezFloatKey k;
    k.time = t;
    k.val = v;
    ik->AppendKey(&k);
  }
  ik->SortKeys();
  ASSERT_EQ(ik->GetNumKeys(), 2);
  IBezFloatKey k;
  ik->GetKey(1, &k);
  EXPECT_EQ(k.time, 50);
  EXPECT_EQ(k.val, 3.f);
}

TEST_F(KeysTest, AClipOfOneKeyPastesBackWhereItWas) {
  Control* c = Make(CTRL_POSITION_CLASS_ID, TCBINTERP_POSITION_CLASS_ID);
  SetPositionKeys(c, {{0, Point3(0, 0, 0)}, {50, Point3(9, 1, 0)}, {100, Point3(10, 0, 0)}});
  // Time 30 lies between two keys, so its value depends on the key at 50 and on the tangents that
  // key gives its neighbours.
  const Point3 at30 = PointAt(c, 30);
  const Interval instant(50, 50);
  // The interval starts and ends at 50; the two flags count its ends as inside, which is how the
  // key gets into the clip.
  TrackClipObject* clip = c->CopyTrack(instant, TIME_INCLEFT | TIME_INCRIGHT);
  ASSERT_NE(clip, nullptr);
  // No key lies from 51 to 99, and the result is then null, not an empty clip.
  EXPECT_EQ(c->CopyTrack(Interval(51, 99), TIME_INCLEFT | TIME_INCRIGHT), nullptr);
  c->DeleteKeyByIndex(c->GetKeyIndex(50));
  EXPECT_EQ(c->NumKeys(), 2);
  c->PasteTrack(clip, instant, TIME_INCLEFT | TIME_INCRIGHT);
  // The caller frees the clip. The pasted key must not depend on it, which the checks after this
  // line confirm.
  clip->DeleteThis();
  ASSERT_EQ(c->NumKeys(), 3);
  EXPECT_EQ(PointAt(c, 50), Point3(9, 1, 0));
  // Compared exactly: the key has to return with its settings, not just its value, for the curve
  // beside it to be the same.
  EXPECT_EQ(PointAt(c, 30), at30);
  // A clip of another class changes nothing.
  Control* other = Make(CTRL_POSITION_CLASS_ID, Class_ID(0x4b560103, 0), 1);
  TrackClipObject* none = other->CopyTrack(instant, TIME_INCLEFT | TIME_INCRIGHT);
  EXPECT_EQ(none, nullptr);
  TrackClipObject* mine = c->CopyTrack(Interval(0, 100), TIME_INCLEFT | TIME_INCRIGHT);
  // Both are position controllers, but of different classes, and that is enough for the paste to
  // be ignored.
  other->PasteTrack(mine, Interval(0, 100), TIME_INCLEFT | TIME_INCRIGHT);
  mine->DeleteThis();
  EXPECT_EQ(other->NumKeys(), 0);
}

TEST_F(KeysTest, KeyEditsUndoAsOneStep) {
  Control* c = Make(CTRL_POSITION_CLASS_ID, TCBINTERP_POSITION_CLASS_ID);
  theHold.Begin();
  // This makes several edits, namely the resize, two key writes and the sort. One undo has to take
  // them all back, down to no keys.
  SetPositionKeys(c, {{0, Point3(1, 1, 1)}, {10, Point3(2, 2, 2)}});
  theHold.Accept(L"Keys");
  ASSERT_EQ(c->NumKeys(), 2);
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(c->NumKeys(), 0);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(PointAt(c, 10), Point3(2, 2, 2));
}

TEST_F(KeysTest, TcbKeysAndTheirSettingsSurviveSaveAndLoad) {
  Control* c = Make(CTRL_SCALE_CLASS_ID, TCBINTERP_SCALE_CLASS_ID);
  IKeyControl* ik = GetKeyControlInterface(c);
  ITCBScaleKey k;
  k.time = 30;
  k.val = ScaleValue(Point3(1, 2, 3));
  // Settings other than zero, so losing them would show; 0.5 and -0.25 are exact in binary, which
  // allows the plain equality checks below.
  k.tens = 0.5f;
  k.bias = -0.25f;
  ik->AppendKey(&k);
  ISave s;
  c->Save(&s);
  Control* d = Make(CTRL_SCALE_CLASS_ID, TCBINTERP_SCALE_CLASS_ID, 1);
  ILoad l(s.Bytes());
  ASSERT_EQ(d->Load(&l), IO_OK);
  ITCBScaleKey r;
  GetKeyControlInterface(d)->GetKey(0, &r);
  EXPECT_EQ(r.time, 30);
  EXPECT_EQ(r.val.s, Point3(1, 2, 3));
  EXPECT_EQ(r.tens, 0.5f);
  EXPECT_EQ(r.bias, -0.25f);
}

TEST_F(KeysTest, AVisibilityControllerHidesTheNodeBetweenItsKeys) {
  RegisterPrimitiveClasses();
  INode* n = GetCOREInterface()->CreateObjectNode(new PointHelpObject());
  // Not given to the owner: the node takes the reference when the controller is set on it below.
  auto* vis = static_cast<Control*>(GetCOREInterface()->CreateInstance(CTRL_FLOAT_CLASS_ID, HYBRIDINTERP_FLOAT_CLASS_ID));
  IKeyControl* ik = GetKeyControlInterface(vis);
  for (auto [t, v] : {std::pair{0, 0.f}, std::pair{100, 1.f}}) {
    IBezFloatKey k;
    k.time = t;
    k.val = v;
    k.flags = 0x900;
    ik->AppendKey(&k);
  }
  n->SetVisController(vis);
  EXPECT_EQ(n->GetVisController(), vis);
  // The step holds 0 up to the last tick before the key; a straight line would already give 0.99
  // here.
  EXPECT_EQ(n->GetVisibility(99), 0.f);
  EXPECT_EQ(n->GetVisibility(100), 1.f);
}

TEST_F(KeysTest, APointHelperDrawsItsCrossAndBoxesIt) {
  RegisterPrimitiveClasses();
  auto* p = static_cast<PointHelpObject*>(GetCOREInterface()->CreateInstance(HELPER_CLASS_ID, kPointHelperClassID));
  ASSERT_NE(p, nullptr);
  INode* n = GetCOREInterface()->CreateObjectNode(p);
  // Tests for the prefix only, so the number added to the name does not matter.
  EXPECT_EQ(std::wstring(n->GetName()).rfind(L"Point", 0), 0u);
  n->SetNodeTM(0, TransMatrix(Point3(5, 0, 0)));
  Box3 b;
  ViewExp& vpt = GetCOREInterface()->GetActiveViewExp();
  p->GetWorldBoundBox(0, n, &vpt, b);
  // The cross reaches 10 units each way from the node at x = 5, so x runs from 5 - 10 to 5 + 10.
  EXPECT_EQ(b.pmin, Point3(-5, -10, -10));
  EXPECT_EQ(b.pmax, Point3(15, 10, 10));
  // Emptied first so that the count covers only what Display adds.
  vpt.getGW()->ClearPrimitives();
  p->Display(0, n, &vpt, 0);
  EXPECT_EQ(vpt.getGW()->Primitives().size(), 3u);
}

}  // namespace
