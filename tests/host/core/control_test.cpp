/*
 * Exercises the default float, position, rotation, scale and transform controllers by writing
 * values or keys and reading them back at chosen times. Most tests hand their controller to the
 * fixture's owner, whose references keep it alive until the fixture is destroyed. Whether a write
 * makes keys depends on the global animate switch, so tests turn it on just around the writes that
 * need it and off again. Reads narrow a validity interval that the caller starts at FOREVER.
 */
#include <gtest/gtest.h>

#include "host/core/control.h"
#include "host/core/hold.h"
#include "test_objects.h"

namespace {

struct ControlTest : ::testing::Test {
  kvtest::SceneGuard guard;
  kvtest::Maker owner;  // keeps controllers alive
  // A second controller put in the same slot replaces the first, so a test that needs two at once
  // must use different slots.
  Control* Own(Control* c, int slot = 0) {
    owner.ReplaceReference(slot, c);
    return c;
  }
  ~ControlTest() override { owner.DeleteAllRefsFromMe(); }
};

// Starts from FOREVER because GetValue narrows the interval it receives; the result then shows the
// controller's own validity at t.
float FloatAt(Control* c, TimeValue t, Interval* valid = nullptr) {
  float v = 0;
  Interval iv = FOREVER;
  c->GetValue(t, &v, iv, CTRL_ABSOLUTE);
  if (valid) *valid = iv;
  return v;
}

TEST_F(ControlTest, WithoutKeysTheValueIsConstantAndValidForever) {
  Control* c = Own(NewDefaultFloatController());
  float v = 4;
  c->SetValue(100, &v);
  Interval iv;
  EXPECT_EQ(FloatAt(c, -500, &iv), 4.f);
  EXPECT_EQ(iv, FOREVER);
  EXPECT_EQ(c->NumKeys(), 0);
}

TEST_F(ControlTest, AnimateOnSetsKeysAndInterpolatesBetweenThem) {
  Control* c = Own(NewDefaultFloatController());
  float v = 2;
  c->SetValue(0, &v);
  AnimateOn();
  v = 10;
  c->SetValue(160, &v);  // the first key away from 0 keeps the old value at 0
  AnimateOff();
  ASSERT_EQ(c->NumKeys(), 2);
  EXPECT_EQ(c->GetKeyTime(0), 0);
  Interval iv;
  // Halfway between the keys: 2 + (10 - 2) * 80 / 160 = 6, valid at that instant alone. Outside
  // the keys the nearest one's value holds, with validity open towards infinity.
  EXPECT_FLOAT_EQ(FloatAt(c, 80, &iv), 6.f);
  EXPECT_EQ(iv, Interval(80, 80));
  EXPECT_FLOAT_EQ(FloatAt(c, 500, &iv), 10.f);
  EXPECT_EQ(iv, Interval(160, TIME_PosInfinity));
  EXPECT_FLOAT_EQ(FloatAt(c, -10, &iv), 2.f);
  EXPECT_EQ(iv, Interval(TIME_NegInfinity, 0));
}

TEST_F(ControlTest, AnimateOffBetweenKeysMovesTheWholeTrack) {
  auto* c = static_cast<KeyedControl*>(Own(NewDefaultFloatController()));
  ControlKey a, b;
  a.time = 0; a.f = 0;
  b.time = 100; b.f = 10;
  c->SetKeys({b, a});  // sorted on the way in
  float v = 8;         // 5 at t=50 becomes 8: every key moves by +3
  c->SetValue(50, &v);
  EXPECT_FLOAT_EQ(c->Keys()[0].f, 3.f);
  EXPECT_FLOAT_EQ(c->Keys()[1].f, 13.f);
  v = 1;  // on a key: only that key changes
  c->SetValue(100, &v);
  EXPECT_FLOAT_EQ(c->Keys()[0].f, 3.f);
  EXPECT_FLOAT_EQ(c->Keys()[1].f, 1.f);
}

TEST_F(ControlTest, KeyEditsAreUndoable) {
  auto* c = static_cast<KeyedControl*>(Own(NewDefaultPositionController()));
  AnimateOn();
  Point3 p(1, 2, 3);
  c->SetValue(0, &p);
  AnimateOff();
  // Opened after the key was made, so undo brings back the deleted key and doesn't remove its
  // creation.
  theHold.Begin();
  c->DeleteKeyByIndex(0);
  theHold.Accept(L"Reduce Keys");
  EXPECT_EQ(c->NumKeys(), 0);
  theHold.Undo();
  ASSERT_EQ(c->NumKeys(), 1);
  EXPECT_EQ(c->Keys()[0].p, Point3(1, 2, 3));
  theHold.Redo();
  EXPECT_EQ(c->NumKeys(), 0);
}

TEST_F(ControlTest, RotationKeysInterpolateAlongTheShortArc) {
  auto* c = static_cast<KeyedControl*>(Own(NewDefaultRotationController()));
  ControlKey a, b;
  a.time = 0;
  b.time = 100;
  b.q = Quat(AngAxis(Point3(0, 0, 1), 1.0f));
  c->SetKeys({a, b});
  Quat q;
  Interval iv = FOREVER;
  c->GetValue(50, &q, iv, CTRL_ABSOLUTE);
  AngAxis aa(q);
  // Half of the 1 radian between the keys. The sign is dropped because an angle about an axis and
  // its negative about the opposite axis are the same rotation.
  EXPECT_NEAR(std::fabs(aa.angle), 0.5f, 1e-4);
}

struct XFormCase {
  const char* name;
  Matrix3 parent;
  Matrix3 world;
};

class PRSSet : public ::testing::TestWithParam<XFormCase> {};

TEST_P(PRSSet, SetThenGetGivesTheSameWorldTransform) {
  kvtest::SceneGuard guard;
  kvtest::Maker owner;
  Control* c = NewDefaultMatrix3Controller();
  owner.ReplaceReference(0, c);
  const XFormCase& k = GetParam();
  SetXFormPacket pk(k.world, k.parent);
  c->SetValue(0, &pk);
  // A relative read applies the controller's transform to the matrix passed in, so m must start as
  // the parent for the world transform to come out.
  Matrix3 m = k.parent;
  Interval iv = FOREVER;
  c->GetValue(0, &m, iv, CTRL_RELATIVE);
  EXPECT_TRUE(m.Equals(k.world, 1e-4f)) << k.name;
  owner.DeleteAllRefsFromMe();
}

// Scales first, then rotates, and sets the move last so that neither of them changes t.
Matrix3 TRS(Point3 t, float angle, Point3 s) {
  Matrix3 m = ScaleMatrix(s);
  m = m * RotateZMatrix(angle);
  m.Translate(t);
  return m;
}

// The last case combines a moved and rotated parent with uneven scale, so the controller has to
// store something other than the world matrix.
INSTANTIATE_TEST_SUITE_P(Cases, PRSSet,
                         ::testing::Values(XFormCase{"identity", Matrix3(), Matrix3()},
                                           XFormCase{"move", Matrix3(), TransMatrix(Point3(1, 2, 3))},
                                           XFormCase{"trs", Matrix3(), TRS(Point3(5, 0, -2), 0.7f, Point3(2, 2, 2))},
                                           XFormCase{"under parent", TRS(Point3(10, 0, 0), 1.2f, Point3(1, 1, 1)),
                                                     TRS(Point3(0, 3, 0), -0.4f, Point3(1, 3, 1))}));

TEST_F(ControlTest, MovePacketMovesInTheAxisSystem) {
  Control* c = Own(NewDefaultMatrix3Controller());
  Matrix3 axis = RotateZMatrix(float(M_PI / 2));  // x of the axis system is world y
  SetXFormPacket pk(Point3(1, 0, 0), Matrix3(), axis);
  c->SetValue(0, &pk);
  Matrix3 m;
  Interval iv = FOREVER;
  c->GetValue(0, &m, iv, CTRL_RELATIVE);
  // The tolerance is needed because the cosine of a float quarter turn isn't exactly 0.
  EXPECT_NEAR(m.GetTrans().x, 0.f, 1e-5);
  EXPECT_NEAR(m.GetTrans().y, 1.f, 1e-5);
}

TEST_F(ControlTest, KeysSurviveSaveAndLoad) {
  auto* c = static_cast<KeyedControl*>(Own(NewDefaultScaleController()));
  ControlKey a;
  a.time = 10;
  a.p = Point3(1, 2, 3);
  c->SetKeys({a});
  ISave s;
  c->Save(&s);
  // Slot 1 leaves the saved controller in slot 0 alive.
  auto* d = static_cast<KeyedControl*>(Own(NewDefaultScaleController(), 1));
  ILoad l(s.Bytes());
  ASSERT_EQ(d->Load(&l), IO_OK);
  ASSERT_EQ(d->NumKeys(), 1);
  EXPECT_EQ(d->Keys()[0].p, Point3(1, 2, 3));
  EXPECT_EQ(d->Keys()[0].time, 10);
}

TEST_F(ControlTest, AKeyCountBeyondTheDataIsRefused) {
  ISave s;
  s.BeginChunk(0x30);
  // Claims 2147483647 keys while the chunk ends right after the count. Load must report an error
  // and leave the controller without keys.
  s.WriteValue(uint32_t(0x7fffffff));
  s.EndChunk();
  auto* d = static_cast<KeyedControl*>(Own(NewDefaultFloatController()));
  ILoad l(s.Bytes());
  EXPECT_EQ(d->Load(&l), IO_ERROR);
  EXPECT_EQ(d->NumKeys(), 0);
}

}  // namespace
