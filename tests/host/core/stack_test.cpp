/*
 * Checks how a stack of modifiers over a base object is evaluated and when its cached results are
 * used again. Most tests put a two-point object under a derived object, add offset modifiers, and
 * read the first point through the node's world state. Each modifier counts its own runs, so a
 * test can tell a cached result from a fresh one. Change messages sent by the base, a modifier or
 * a modifier's parameter object decide which stages run again. The last tests cover the lifetime
 * of the stack's objects and their place in the undo history.
 */
#include <gtest/gtest.h>

#include "host/core/hold.h"
#include "host/mesh/primitive_objects.h"
#include "test_objects.h"

using namespace kvtest;

namespace {

struct StackTest : ::testing::Test {
  // Must stay the first member: it counts the live objects before base and dobj are created, so a
  // return to that count means the whole stack is gone.
  SceneGuard guard;
  Interface* ip = GetCOREInterface();
  PointsObject* base = new PointsObject();
  IDerivedObject* dobj = CreateDerivedObject(base);
  INode* node = nullptr;
  StackTest() {
    base->pts = {Point3(0, 0, 0), Point3(1, 0, 0)};
    node = ip->CreateObjectNode(dobj);
  }
  Point3 FirstPoint(TimeValue t) { return node->EvalWorldState(t).obj->GetPoint(0); }
};

TEST_F(StackTest, ModifiersApplyBottomToTopWithoutTouchingTheBase) {
  auto* up = new OffsetModifier();
  auto* right = new OffsetModifier();
  right->offset = Point3(1, 0, 0);
  dobj->AddModifier(up);
  dobj->AddModifier(right);
  EXPECT_EQ(dobj->GetModifier(0), right);  // index 0 is the top
  // The default offset (0, 0, 1) and the second one (1, 0, 0) add up. The stages work on copies,
  // so the base keeps its own point.
  EXPECT_EQ(FirstPoint(0), Point3(1, 0, 1));
  EXPECT_EQ(base->pts[0], Point3(0, 0, 0));
}

// (time of the second evaluation, whether the modifier runs again)
struct ValidityCase {
  TimeValue second;
  bool reevaluates;
};

class StackValidity : public StackTest, public ::testing::WithParamInterface<ValidityCase> {};

// The first evaluation at 10 caches a result valid over [0,159]. Times 0 and 159 are still inside
// it. 160 starts the next span, -1 falls in [-160,-1] and 5000 in [4960,5119], so these run the
// modifier again.
TEST_P(StackValidity, AModifierRunsAgainOnlyWhenTimeLeavesItsValidity) {
  auto* mod = new OffsetModifier();
  mod->period = 160;  // valid over [0,159], [160,319], ...
  dobj->AddModifier(mod);
  FirstPoint(10);
  EXPECT_EQ(mod->evals, 1);
  FirstPoint(GetParam().second);
  EXPECT_EQ(mod->evals, GetParam().reevaluates ? 2 : 1);
  EXPECT_EQ(dobj->EvalCount(0), mod->evals);
}

INSTANTIATE_TEST_SUITE_P(Times, StackValidity,
                         ::testing::Values(ValidityCase{10, false}, ValidityCase{0, false}, ValidityCase{159, false},
                                           ValidityCase{160, true}, ValidityCase{-1, true}, ValidityCase{5000, true}));

TEST_F(StackTest, AChangeReevaluatesFromTheChangedModifierUp) {
  auto* low = new OffsetModifier();
  auto* high = new OffsetModifier();
  dobj->AddModifier(low);
  dobj->AddModifier(high);
  FirstPoint(0);
  high->Change(Point3(0, 2, 0));
  // The offset of high is now (0, 2, 0), added to low's cached (0, 0, 1). Only high runs again,
  // while the later change to low also discards the result of high above it.
  EXPECT_EQ(FirstPoint(0), Point3(0, 2, 1));
  EXPECT_EQ(low->evals, 1);
  EXPECT_EQ(high->evals, 2);
  low->Change(Point3(0, 0, 3));
  FirstPoint(0);
  EXPECT_EQ(low->evals, 2);
  EXPECT_EQ(high->evals, 3);
}

class StackAnswer : public StackTest, public ::testing::WithParamInterface<RefResult> {};

TEST_P(StackAnswer, OnlyAChangeTheModifierPassesOnReevaluatesIt) {
  auto* mod = new OffsetModifier();
  auto* param = new ValueTarget();
  mod->ReplaceReference(0, param);
  dobj->AddModifier(mod);
  FirstPoint(0);
  // Set only after the first evaluation, so the answer affects just the message below. REF_SUCCEED
  // lets it travel on to the stack; the other two answers end it at the modifier, and the cached
  // result stays.
  mod->answer = GetParam();
  param->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  FirstPoint(0);
  EXPECT_EQ(mod->evals, GetParam() == REF_SUCCEED ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, StackAnswer, ::testing::Values(REF_SUCCEED, REF_DONTCARE, REF_STOP));

TEST_F(StackTest, ABaseObjectChangeReevaluatesEverything) {
  auto* mod = new OffsetModifier();
  dobj->AddModifier(mod);
  FirstPoint(0);
  base->pts[0] = Point3(5, 5, 5);
  // Writing to pts directly tells nobody, so the message has to be sent by hand before the stack
  // will look at the base again.
  base->NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
  EXPECT_EQ(FirstPoint(0), Point3(5, 5, 6));
  EXPECT_EQ(mod->evals, 2);
}

TEST_F(StackTest, DisabledModifiersPassTheirInputOn) {
  auto* mod = new OffsetModifier();
  dobj->AddModifier(mod);
  mod->DisableMod();
  EXPECT_EQ(FirstPoint(0), Point3(0, 0, 0));
  mod->EnableMod();
  EXPECT_EQ(FirstPoint(0), Point3(0, 0, 1));
}

TEST_F(StackTest, ContextsAreFoundPerAppliedNode) {
  auto* mod = new OffsetModifier();
  dobj->AddModifier(mod);
  auto* base2 = new PointsObject();
  IDerivedObject* d2 = CreateDerivedObject(base2);
  INode* n2 = ip->CreateObjectNode(d2);
  // One modifier in two stacks has two contexts, one for each place where it is applied.
  d2->AddModifier(mod);  // instanced
  struct Count : ModContextEnumProc {
    int n = 0;
    BOOL proc(ModContext* mc) override { n += mc != nullptr; return TRUE; }
  } count;
  mod->EnumModContexts(&count);
  EXPECT_EQ(count.n, 2);

  ip->BeginEditing(mod);
  ModContextList list;
  INodeTab nodes;
  // With n2 selected, only the context from its stack is listed, although the edited modifier also
  // sits on the first node.
  ip->SelectNode(n2);
  ip->GetModContexts(list, nodes);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(nodes[0], n2);
  EXPECT_EQ(list[0], d2->GetModContext(0));
  ip->EndEditing();
}

TEST_F(StackTest, ContextBoxIsTheInputBoxInContextSpace) {
  auto* mod = new OffsetModifier();
  dobj->AddModifier(mod);
  FirstPoint(0);
  ModContext* mc = dobj->GetModContext(0);
  ASSERT_NE(mc->box, nullptr);
  // The box is taken before the modifier runs: with the offset included, pmax would be (1, 0, 1).
  EXPECT_EQ(mc->box->pmax, Point3(1, 0, 0));
}

TEST_F(StackTest, DeletingTheNodeFreesTheStack) {
  dobj->AddModifier(new OffsetModifier());
  // Evaluating first makes the stages hold cached copies, which must be freed along with the node.
  FirstPoint(0);
  ip->DeleteNode(node);
  EXPECT_EQ(Animatable::LiveCount(), guard.live);
}

// The stages' copies of an object with references (a procedural object and
// its block) belong to the stack: evaluating inside a hold records nothing
// of them, so dropping the undo steps later frees nothing twice.
TEST(StackInsideAHold, EvaluatingRecordsNothingOfTheStagesCopies) {
  SceneGuard guard;
  Interface* ip = GetCOREInterface();
  IDerivedObject* d = CreateDerivedObject(new PrimitiveObject(PrimitiveKind::Box));
  INode* n = ip->CreateObjectNode(d);
  d->AddModifier(new OffsetModifier());
  // Drops whatever the setup recorded, so that the count below covers evaluation alone.
  theHold.Reset();
  theHold.Begin();
  ASSERT_NE(n->EvalWorldState(0).obj, nullptr);
  d->InvalidateFrom(0);  // frees the copy again
  ASSERT_NE(n->EvalWorldState(0).obj, nullptr);
  EXPECT_EQ(theHold.NumHeldRecords(), 0);
  theHold.Accept(L"Evaluate");
  theHold.Reset();
}

}  // namespace
