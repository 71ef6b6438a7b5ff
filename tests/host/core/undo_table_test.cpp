// Each edit, done inside a named hold, is undone and redone; the scene must
// read exactly as before the edit after undo, and as after it after redo.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "../../fixtures/params/param_fixture.h"
#include "host/core/hold.h"
#include "scene_dump.h"
#include "test_objects.h"

using namespace kvtest;
using namespace kvfixture;

namespace {

// The edit runs inside a hold that the test has already opened, so it must not begin or accept one
// itself. The name also becomes the test's name, so it must be unique and made of letters, digits
// and spaces.
struct EditCase {
  const char* name;
  std::function<void(Interface*)> edit;
};

class UndoTable : public ::testing::TestWithParam<EditCase> {};

// A scene of two fixtures (one referencing the other's node), one stacked points object.
void BuildScene(Interface* ip) {
  INode* a = ip->CreateObjectNode(new ParamFixture(), L"A");
  INode* b = ip->CreateObjectNode(new ParamFixture(), L"B");
  // Gives A a reference to B, so that replacing or clearing it, or deleting B, has a link to
  // restore on undo.
  static_cast<ParamFixture*>(a->GetObjectRef())->pblock->SetValue(pf_node, 0, b);
  IDerivedObject* d = CreateDerivedObject(new PointsObject());
  ip->CreateObjectNode(d, L"P");
  // The modifier on P is there for the edit that deletes one.
  d->AddModifier(new OffsetModifier());
}

// Only for A and B: the cast is unchecked, and P's object is a derived object, not a ParamFixture.
// Nodes are looked up by name because the edits receive nothing but the interface.
IParamBlock2* BlockOf(Interface* ip, const MCHAR* name) {
  return static_cast<ParamFixture*>(ip->GetINodeByName(name)->GetObjectRef())->pblock;
}

TEST_P(UndoTable, UndoRestoresAndRedoRepeats) {
  SceneGuard guard;
  Interface* ip = GetCOREInterface();
  // Built before the hold begins, so undo goes back to this scene and not to an empty one.
  BuildScene(ip);
  std::string before = Dump();
  theHold.Begin();
  GetParam().edit(ip);
  theHold.Accept(L"Edit");
  std::string after = Dump();
  // An edit without effect would pass every comparison below, so it is treated as a mistake in the
  // table.
  ASSERT_NE(before, after) << GetParam().name << ": the edit changed nothing";
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(Dump(), before) << GetParam().name;
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(Dump(), after) << GetParam().name;
  // The second undo shows that redo leaves the step in a state from which it can be undone again.
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(Dump(), before) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Edits, UndoTable,
    ::testing::Values(
        EditCase{"int parameter", [](Interface* ip) { BlockOf(ip, L"A")->SetValue(pf_int, 0, 42); }},
        EditCase{"several parameters", [](Interface* ip) {
                   // Two values in one hold form a single step, so one undo has to restore both.
                   BlockOf(ip, L"A")->SetValue(pf_float, 0, 9.5f);
                   BlockOf(ip, L"A")->SetValue(pf_string, 0, L"changed");
                 }},
        EditCase{"table resize", [](Interface* ip) { BlockOf(ip, L"A")->SetCount(pf_int_tab, 5); }},
        EditCase{"animated parameter key", [](Interface* ip) {
                   // While animation is on, setting a value at time 160 creates a key there. It is
                   // switched off again so that later edits don't create keys as well.
                   AnimateOn();
                   BlockOf(ip, L"A")->SetValue(pf_anim_float, 160, 3.f);
                   AnimateOff();
                 }},
        EditCase{"node reference replaced", [](Interface* ip) { BlockOf(ip, L"A")->SetValue(pf_node, 0, ip->GetINodeByName(L"P")); }},
        EditCase{"node reference cleared", [](Interface* ip) { BlockOf(ip, L"A")->SetValue(pf_node, 0, (ReferenceTarget*)nullptr); }},
        EditCase{"colour with alpha", [](Interface* ip) { BlockOf(ip, L"A")->SetValue(pf_frgba, 0, AColor(1, 1, 1, 0.9f)); }},
        EditCase{"node table grown then filled", [](Interface* ip) {
                   IParamBlock2* pb = BlockOf(ip, L"A");
                   pb->SetCount(pf_node_tab, 2);
                   // P goes into entry 1. Deleting entry 0 then moves it down to 0, and growing to
                   // 3 adds entries after it. Undo has to reverse these steps in the opposite
                   // order, or P would return to the wrong entry.
                   pb->SetValue(pf_node_tab, 0, ip->GetINodeByName(L"P"), 1);
                   pb->Delete(pf_node_tab, 0, 1);
                   pb->SetCount(pf_node_tab, 3);
                 }},
        EditCase{"node created", [](Interface* ip) { ip->CreateObjectNode(new PointsObject(), L"New"); }},
        EditCase{"node deleted", [](Interface* ip) { ip->DeleteNode(ip->GetINodeByName(L"B")); }},
        EditCase{"node moved", [](Interface* ip) { ip->GetINodeByName(L"P")->SetNodeTM(0, TransMatrix(Point3(1, 2, 3))); }},
        EditCase{"node renamed and recoloured", [](Interface* ip) {
                   INode* n = ip->GetINodeByName(L"P");
                   // Name, colour and object offset are separate properties of the node, restored
                   // together by one undo.
                   n->SetName(L"Q");
                   n->SetWireColor(0x123456);
                   n->SetObjOffsetPos(Point3(0, 0, 4));
                 }},
        EditCase{"node linked", [](Interface* ip) { ip->GetINodeByName(L"A")->AttachChild(ip->GetINodeByName(L"P")); }},
        EditCase{"modifier added", [](Interface* ip) {
                   static_cast<IDerivedObject*>(ip->GetINodeByName(L"P")->GetObjectRef())->AddModifier(new OffsetModifier());
                 }},
        EditCase{"modifier deleted", [](Interface* ip) {
                   // Index 0 is the top of the stack, here the one modifier that BuildScene added.
                   static_cast<IDerivedObject*>(ip->GetINodeByName(L"P")->GetObjectRef())->DeleteModifier(0);
                 }}),
    [](const ::testing::TestParamInfo<EditCase>& i) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "int parameter"
      // becomes "int_parameter".
      std::string s = i.param.name;
      for (char& c : s)
        if (c == ' ') c = '_';
      return s;
    });

TEST(UndoNodes, DeletedNodeIsFreedWhenItsUndoStepGoes) {
  SceneGuard guard;
  Interface* ip = GetCOREInterface();
  long live = Animatable::LiveCount();
  theHold.Begin();
  INode* n = ip->CreateObjectNode(new PointsObject());
  theHold.Accept(L"Create");
  theHold.Undo();
  // After the undo the node is out of the scene but still alive, held for a redo, which is why n
  // can still be asked for its handle. Once the history is reset, n must not be used.
  EXPECT_EQ(ip->GetINodeByHandle(n->GetHandle()), nullptr);
  theHold.Reset();  // the node only lived for redo
  EXPECT_EQ(Animatable::LiveCount(), live);
}

TEST(UndoNodes, CancelledCreationLeavesNothing) {
  SceneGuard guard;
  Interface* ip = GetCOREInterface();
  long live = Animatable::LiveCount();
  theHold.Begin();
  ip->CreateObjectNode(new PointsObject());
  // Unlike undo, cancelling keeps nothing for a redo: the new objects are freed at once, without a
  // reset of the history.
  theHold.Cancel();
  EXPECT_TRUE(ip->AllNodes().empty());
  EXPECT_EQ(Animatable::LiveCount(), live);
}

}  // namespace
