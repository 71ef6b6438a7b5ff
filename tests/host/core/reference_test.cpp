/*
 * Exercises the links between makers and targets. Filling a slot registers its maker as a
 * dependent of the target, messages travel from a target up to its dependents, and a target is
 * deleted when its last dependent lets go. The tests build small graphs of heap targets under
 * makers on the stack, change or notify them, and compare Animatable::LiveCount() with a baseline,
 * so a leaked or wrongly freed object shows as a number. The makers are counted as well, so it
 * matters whether the baseline is taken before or after they are built.
 */
#include <gtest/gtest.h>

#include "host/core/hold.h"
#include "test_objects.h"

using namespace kvtest;

TEST(References, ReplaceRegistersDependentAndDeletesUnreferencedOldTarget) {
  long live = Animatable::LiveCount();
  {
    Maker m;
    auto* a = new ValueTarget(1);
    auto* b = new ValueTarget(2);
    m.ReplaceReference(0, a);
    ASSERT_EQ(a->Dependents().size(), 1u);
    EXPECT_EQ(a->Dependents()[0], &m);
    m.ReplaceReference(0, b);  // a has no other dependent: deleted
    EXPECT_EQ(m.refs[0], b);
    EXPECT_EQ(Animatable::LiveCount(), live + 2);  // m and b
    m.DeleteAllRefsFromMe();
    EXPECT_EQ(Animatable::LiveCount(), live + 1);
  }
  EXPECT_EQ(Animatable::LiveCount(), live);
}

TEST(References, SharedTargetLivesUntilItsLastReferenceGoes) {
  // Taken before the makers exist, so live + 3 is m1, m2 and t, and live + 2 is the two makers
  // alone.
  long live = Animatable::LiveCount();
  Maker m1, m2;
  auto* t = new ValueTarget();
  m1.ReplaceReference(0, t);
  m2.ReplaceReference(1, t);
  m1.DeleteReference(0);
  EXPECT_EQ(t->Dependents().size(), 1u);
  EXPECT_EQ(Animatable::LiveCount(), live + 3);
  m2.DeleteReference(1);
  EXPECT_EQ(Animatable::LiveCount(), live + 2);
}

TEST(References, OneMakerTwiceOnOneTargetCountsTwice) {
  long live = Animatable::LiveCount();
  Maker m;
  auto* t = new ValueTarget();
  m.ReplaceReference(0, t);
  m.ReplaceReference(2, t);
  // Slot 2 still points at t. If this dropped m as a dependent altogether, t would be freed while
  // slot 2 still held it.
  m.DeleteReference(0);
  EXPECT_EQ(m.refs[2], t);
  EXPECT_EQ(Animatable::LiveCount(), live + 2);
  m.DeleteReference(2);
  EXPECT_EQ(Animatable::LiveCount(), live + 1);
}

// a <- b <- maker: what b answers decides whether the maker hears a's change.
struct PropagationCase {
  RefResult middleAnswer;
  // FALSE ends the message at the direct dependents, even when b answers REF_SUCCEED.
  BOOL propagate;
  bool reachesTop;
};

class Propagation : public ::testing::TestWithParam<PropagationCase> {};

TEST_P(Propagation, OnlySucceedPassesChangesOn) {
  const PropagationCase& c = GetParam();
  Maker top;
  auto* b = new LinkTarget();
  auto* a = new ValueTarget();
  top.ReplaceReference(0, b);
  b->ReplaceReference(0, a);
  b->answer = c.middleAnswer;
  a->NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE, NOTIFY_ALL, c.propagate);
  // b hears the change in all four cases; the answer and the flag decide only what happens above
  // it.
  ASSERT_EQ(b->received.size(), 1u);
  EXPECT_EQ(top.received.size(), c.reachesTop ? 1u : 0u);
  top.DeleteAllRefsFromMe();
}

INSTANTIATE_TEST_SUITE_P(Answers, Propagation,
                         ::testing::Values(PropagationCase{REF_SUCCEED, TRUE, true},
                                           PropagationCase{REF_DONTCARE, TRUE, false},
                                           PropagationCase{REF_STOP, TRUE, false},
                                           PropagationCase{REF_SUCCEED, FALSE, false}));

TEST(References, DisabledMessagesReachNobody) {
  Maker m;
  auto* t = new ValueTarget();
  m.ReplaceReference(0, t);
  // The switch is not tied to one target, so it must be turned on again or later notifications
  // would be lost too. A message sent meanwhile is dropped, not queued: the count below is 1, not
  // 2.
  DisableRefMsgs();
  t->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  EnableRefMsgs();
  EXPECT_TRUE(m.received.empty());
  t->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  EXPECT_EQ(m.received.size(), 1u);
  m.DeleteAllRefsFromMe();
}

TEST(References, ReferenceLoopDoesNotRecurseForever) {
  Maker top;
  auto* a = new LinkTarget();
  auto* b = new LinkTarget();
  top.ReplaceReference(0, a);
  a->ReplaceReference(0, b);
  b->ReplaceReference(0, a);  // a <-> b
  // a and b depend on each other, so a walk without a guard could circle between them. One message
  // must reach b and top once each.
  a->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  EXPECT_EQ(b->received.size(), 1u);
  EXPECT_EQ(top.received.size(), 1u);
  // While b refers to a, a keeps a dependent even after top lets go, and neither would be freed.
  b->DeleteReference(0);  // the loop broken, dropping top's reference frees both
  // Taken with top, a and b alive, so live - 2 means both targets went and top remains.
  long live = Animatable::LiveCount();
  top.DeleteAllRefsFromMe();
  EXPECT_EQ(Animatable::LiveCount(), live - 2);
}

TEST(References, DeleteMeTellsDependentsAndClearsTheirSlots) {
  long live = Animatable::LiveCount();
  Maker m1, m2;
  auto* t = new ValueTarget();
  m1.ReplaceReference(0, t);
  m2.ReplaceReference(2, t);
  // Deletes t although it still has dependents, so the slots must be emptied or they would point
  // at freed memory.
  t->DeleteMe();
  EXPECT_EQ(m1.refs[0], nullptr);
  EXPECT_EQ(m2.refs[2], nullptr);
  ASSERT_EQ(m1.received.size(), 1u);
  EXPECT_EQ(m1.received[0], REFMSG_TARGET_DELETED);
  EXPECT_EQ(Animatable::LiveCount(), live + 2);
}

TEST(References, MakerFreedDirectlyLeavesNoDanglingDependent) {
  auto* t = new ValueTarget();
  // Keeps t alive when its last dependent goes; without it the end of m's scope would free t
  // before the check below reads it.
  t->SetRefRoot(true);
  {
    Maker m;
    m.ReplaceReference(0, t);
    EXPECT_EQ(t->Dependents().size(), 1u);
  }
  EXPECT_TRUE(t->Dependents().empty());
  t->SetRefRoot(false);
  // No further reference will be dropped to free t, so it is deleted by hand.
  t->DeleteMe();
}

TEST(References, CloneCopiesASharedTargetOnce) {
  auto* shared = new ValueTarget(7);
  auto* x = new LinkTarget();
  auto* y = new LinkTarget();
  Maker holder;
  x->ReplaceReference(0, shared);
  y->ReplaceReference(0, shared);
  holder.ReplaceReference(0, x);
  holder.ReplaceReference(1, y);
  // One RemapDir serves both calls, because it remembers what it has already cloned. The second
  // call then finds the copy of shared made by the first.
  RemapDir remap;
  auto* cx = static_cast<LinkTarget*>(remap.CloneRef(x));
  auto* cy = static_cast<LinkTarget*>(remap.CloneRef(y));
  ASSERT_NE(cx->ref, nullptr);
  EXPECT_EQ(cx->ref, cy->ref);
  EXPECT_NE(cx->ref, shared);
  EXPECT_EQ(static_cast<ValueTarget*>(cx->ref)->value, 7);
  // The clones begin without a dependent. Giving them a holder lets the usual dropping of
  // references free them and the copied target.
  Maker cloneHolder;
  cloneHolder.ReplaceReference(0, cx);
  cloneHolder.ReplaceReference(1, cy);
  cloneHolder.DeleteAllRefsFromMe();
  holder.DeleteAllRefsFromMe();
}

TEST(References, EnumDependentsVisitsEachOnceAndHalts) {
  struct Count : DependentEnumProc {
    // The count is 1 at the first visit, so a haltAt of -1 is never met and the walk runs to its
    // end.
    int n = 0, haltAt = -1;
    int proc(ReferenceMaker*) override { return ++n == haltAt ? DEP_ENUM_HALT : DEP_ENUM_CONTINUE; }
  };
  Maker top;
  auto* b = new LinkTarget();
  auto* a = new ValueTarget();
  top.ReplaceReference(0, b);
  top.ReplaceReference(1, a);
  b->ReplaceReference(0, a);
  Count all;
  // Returns 0 after a full walk and 1 after a halt. A dependent is visited once for each path that
  // leads to it.
  EXPECT_EQ(a->DoEnumDependents(&all), 0);
  EXPECT_EQ(all.n, 3);  // top (directly), b, top (through b)
  Count halt;
  halt.haltAt = 1;
  EXPECT_EQ(a->DoEnumDependents(&halt), 1);
  EXPECT_EQ(halt.n, 1);
  top.DeleteAllRefsFromMe();
}

namespace {

// A node whose object is the second node's object makes a loop with it; a
// dependency test marks the nodes that depend on the sender.
TEST(References, LoopAndDependencyTests) {
  Interface* ip = GetCOREInterface();
  auto* shared = new PointsObject();
  INode* a = ip->CreateObjectNode(shared);
  INode* b = ip->CreateObjectNode(new PointsObject());
  EXPECT_EQ(a->TestForLoop(FOREVER, shared), REF_FAIL);  // a refers to the object
  EXPECT_EQ(b->TestForLoop(FOREVER, shared), REF_SUCCEED);
  EXPECT_EQ(shared->TestForLoop(FOREVER, shared), REF_FAIL);
  // Cleared first, so that a flag found set afterwards can only come from the message.
  a->ClearAFlag(A_DEPENDENCY_TEST);
  b->ClearAFlag(A_DEPENDENCY_TEST);
  shared->NotifyDependents(FOREVER, PART_ALL, REFMSG_TEST_DEPENDENCY);
  EXPECT_TRUE(a->TestAFlag(A_DEPENDENCY_TEST));
  EXPECT_FALSE(b->TestAFlag(A_DEPENDENCY_TEST));
  ip->ResetScene();
}

}  // namespace
