/*
 * Exercises scene nodes through the interface: names and handles, transforms under parents, undo,
 * deletion, and the broadcasts sent when nodes leave the scene. The later tests cover the
 * interface's prompt line, units, time callbacks and pick mode. Expected names such as Points001
 * and checks for an empty node list rely on a scene without leftovers, which is why the fixture
 * holds a scene guard. SceneEvents records each broadcast with the state of the scene at that
 * moment, and it listens from its construction to its destruction, so a test creates it just
 * before the action it watches.
 */
#include <gtest/gtest.h>

#include "host/core/hold.h"
#include "host/geom/decomp.h"
#include "test_objects.h"

using namespace kvtest;

namespace {

struct NodeTest : ::testing::Test {
  SceneGuard guard;
  Interface* ip = GetCOREInterface();
};

TEST_F(NodeTest, NewNodesGetNumberedNamesAndUniqueHandles) {
  INode* a = ip->CreateObjectNode(new PointsObject());
  INode* b = ip->CreateObjectNode(new PointsObject());
  EXPECT_STREQ(a->GetName(), L"Points001");
  EXPECT_STREQ(b->GetName(), L"Points002");
  EXPECT_NE(a->GetHandle(), b->GetHandle());
  EXPECT_EQ(ip->GetINodeByName(L"Points002"), b);
  EXPECT_EQ(ip->GetINodeByHandle(a->GetHandle()), a);
  EXPECT_EQ(ip->GetINodeByName(L"Nothing"), nullptr);
  MSTR n(L"Points001");
  // Points001 and Points002 are taken, so the number moves on to 003. A name nobody uses, like
  // Fresh below, comes back without a number.
  ip->MakeNameUnique(n);
  EXPECT_EQ(n, MSTR(L"Points003"));
  MSTR free(L"Fresh");
  ip->MakeNameUnique(free);
  EXPECT_EQ(free, MSTR(L"Fresh"));
}

// An object asks its dependents for its node's handle; the node answers
// through the ULONG the part id points to, also under a modifier stack.
TEST_F(NodeTest, ObjectsFindTheirNodesHandleThroughTheirDependents) {
  auto* plain = new PointsObject();
  INode* a = ip->CreateObjectNode(plain);
  ULONG handle = 0;
  // The part id carries the address of the local variable. The node that depends on the object
  // writes its handle there, so the variable must outlive the call.
  plain->NotifyDependents(FOREVER, reinterpret_cast<PartID>(&handle), REFMSG_GET_NODE_HANDLE);
  EXPECT_EQ(handle, a->GetHandle());
  EXPECT_NE(handle, 0u);

  auto* stacked = new PointsObject();
  IDerivedObject* derived = CreateDerivedObject(stacked);
  derived->AddModifier(new OffsetModifier());
  INode* b = ip->CreateObjectNode(derived);
  handle = 0;
  // Here the node depends on the derived object and not on the points object, so the message has
  // to travel one level further to reach it.
  stacked->NotifyDependents(FOREVER, reinterpret_cast<PartID>(&handle), REFMSG_GET_NODE_HANDLE);
  EXPECT_EQ(handle, b->GetHandle());

  // Without a node nothing answers.
  auto* loose = new PointsObject();
  // Nothing refers to this object, so the pin keeps it alive during the call, until the matching
  // unpin.
  loose->Pin();
  handle = 0;
  loose->NotifyDependents(FOREVER, reinterpret_cast<PartID>(&handle), REFMSG_GET_NODE_HANDLE);
  EXPECT_EQ(handle, 0u);
  loose->Unpin();
}

// A new node takes the lowest number free among the nodes in the scene,
// children included: a rename or a delete frees a name, an undo takes it
// again, a reset frees them all.
TEST_F(NodeTest, NewNamesTakeTheLowestNumberFreeInTheScene) {
  auto make = [&] { return ip->CreateObjectNode(new PointsObject()); };
  auto name = [](INode* n) { return std::wstring(n->GetName()); };
  INode* a = make();
  INode* b = make();
  make();
  b->SetName(L"Renamed");
  // Numbers 1 to 3 were given out, and the rename freed 2.
  INode* d = make();
  EXPECT_EQ(name(d), L"Points002");
  // As a child, d is no longer directly under the root, but its name still counts. With 1, 2 and 3
  // in use the next node gets 4.
  a->AttachChild(d, 0);
  EXPECT_EQ(name(make()), L"Points004");
  theHold.Begin();
  ip->DeleteNode(a);
  theHold.Accept(L"Delete");
  // The deleted node lives on in the undo step, yet its name is free for a new node.
  INode* f = make();
  EXPECT_EQ(name(f), L"Points001");
  theHold.Undo();  // a is back, under the same name as f
  f->SetName(L"F");
  EXPECT_EQ(ip->GetINodeByName(L"Points001"), a);
  // Names 1 to 4 are in use again now that the undo has brought a back.
  EXPECT_EQ(name(make()), L"Points005");
  MSTR taken(L"Points001"), dropped(L"Renamed");
  ip->MakeNameUnique(taken);
  EXPECT_EQ(taken, MSTR(L"Points006"));
  // Frees Renamed for the check below.
  b->SetName(L"Points1000");
  ip->MakeNameUnique(dropped);
  EXPECT_EQ(dropped, MSTR(L"Renamed"));
  EXPECT_EQ(ip->GetINodeByName(L"Renamed"), nullptr);
  ip->ResetScene();
  EXPECT_EQ(ip->GetINodeByName(L"Points001"), nullptr);
  EXPECT_EQ(name(make()), L"Points001");
}

// A loop of transform changes in one hold (a script line stepping a
// simulation) keeps one undo record per controller however many steps it
// takes; undo gives the state before the hold, redo the last one, with
// animation off and with keys. A cancelled hold leaves no controller marked
// as held, so the next hold records again.
TEST_F(NodeTest, TransformsSetManyTimesInOneHoldKeepOneRecordPerController) {
  // Reads at time 160, the time the loop writes to, so with animation on it sees the key set
  // there.
  auto x = [](INode* n) { return n->GetNodeTM(160).GetTrans().x; };
  for (bool animate : {false, true}) {
    SCOPED_TRACE(animate ? "animate on" : "animate off");
    INode* a = ip->CreateObjectNode(new PointsObject());
    INode* b = ip->CreateObjectNode(new PointsObject());
    // Done before the hold, so undo has to lead back to x = -1, a value that the steps do not
    // produce.
    a->SetNodeTM(160, TransMatrix(Point3(-1, 0, 0)));
    if (animate) AnimateOn();
    theHold.Begin();
    int records = 0;
    for (int step = 1; step <= 500; ++step) {
      // Turns as well as moves, so that the rotation is changed in each step along with the
      // position.
      a->SetNodeTM(160, RotateZMatrix(0.01f * float(step)) * TransMatrix(Point3(float(step), 0, 0)));
      b->SetNodeTM(160, TransMatrix(Point3(0, float(step), 0)));
      // The first step touches every controller involved, so its record count is the measure for
      // the other 499 steps.
      if (step == 1) records = theHold.NumHeldRecords();
    }
    EXPECT_EQ(theHold.NumHeldRecords(), records);
    // At most three records for each of the two nodes, where a record per step would give
    // hundreds.
    EXPECT_LE(records, 6);
    theHold.Accept(L"Steps");
    // Switched off before the checks, so the next pass of the loop also starts with animation off.
    AnimateOff();
    ASSERT_TRUE(theHold.Undo());
    EXPECT_FLOAT_EQ(x(a), -1.f);
    EXPECT_FLOAT_EQ(b->GetNodeTM(160).GetTrans().y, 0.f);
    ASSERT_TRUE(theHold.Redo());
    EXPECT_NEAR(x(a), 500.f, 1e-3);
    EXPECT_FLOAT_EQ(b->GetNodeTM(160).GetTrans().y, 500.f);

    theHold.Begin();
    a->SetNodeTM(160, TransMatrix(Point3(3, 0, 0)));
    theHold.Cancel();
    EXPECT_NEAR(x(a), 500.f, 1e-3);
    // Had the cancelled hold left a's controller marked as held, this hold would record nothing
    // and the undo below would leave x at 7 instead of 500.
    theHold.Begin();
    a->SetNodeTM(160, TransMatrix(Point3(7, 0, 0)));
    theHold.Accept(L"Move");
    ASSERT_TRUE(theHold.Undo());
    EXPECT_NEAR(x(a), 500.f, 1e-3);
  }
}

TEST_F(NodeTest, ObjectTransformIsOffsetThenNodeThenParent) {
  INode* parent = ip->CreateObjectNode(new PointsObject());
  INode* child = ip->CreateObjectNode(new PointsObject());
  parent->SetNodeTM(0, TransMatrix(Point3(10, 0, 0)));
  parent->AttachChild(child, 0);
  // Given in world space: with the parent at x = 10, the child's own offset from it becomes (0, 5,
  // 0).
  child->SetNodeTM(0, TransMatrix(Point3(10, 5, 0)));  // world
  EXPECT_TRUE(child->GetNodeTM(0).Equals(TransMatrix(Point3(10, 5, 0)), 1e-5f));
  child->SetObjOffsetPos(Point3(0, 0, 2));
  child->SetObjOffsetScale(ScaleValue(Point3(2, 2, 2)));
  // The offset scale comes before the offset position: (1, 0, 0) becomes (2, 0, 0), then (2, 0,
  // 2), then (12, 5, 2). In the other order the raise would be doubled too and z would be 4.
  Point3 p = Point3(1, 0, 0) * child->GetObjectTM(0);
  EXPECT_NEAR(p.x, 12.f, 1e-5);  // scaled by 2, raised by 2, then placed at (10, 5, 0)
  EXPECT_NEAR(p.y, 5.f, 1e-5);
  EXPECT_NEAR(p.z, 2.f, 1e-5);
  // The child follows its parent.
  parent->SetNodeTM(0, TransMatrix(Point3(20, 0, 0)));
  // The child's own x offset is 0, so it lands on the parent's new x.
  EXPECT_NEAR(child->GetNodeTM(0).GetTrans().x, 20.f, 1e-5);
}

TEST_F(NodeTest, AttachingKeepsTheWorldTransformWhenAsked) {
  INode* parent = ip->CreateObjectNode(new PointsObject());
  INode* child = ip->CreateObjectNode(new PointsObject());
  parent->SetNodeTM(0, TransMatrix(Point3(0, 7, 0)));
  child->SetNodeTM(0, TransMatrix(Point3(1, 1, 1)));
  // The 1 asks to keep the world position. The parent is at y = 7, so the child's position
  // relative to it becomes (1, -6, 1).
  parent->AttachChild(child, 1);
  EXPECT_TRUE(child->GetNodeTM(0).Equals(TransMatrix(Point3(1, 1, 1)), 1e-5f));
  EXPECT_EQ(child->GetParentNode(), parent);
  parent->AttachChild(parent, 1);  // no loops
  child->AttachChild(parent, 1);
  // Both attempts were refused, so the parent is still directly under the root.
  EXPECT_EQ(parent->GetParentNode(), ip->GetRootNode());
}

TEST_F(NodeTest, DeletingANodeFreesItAndItsObject) {
  long live = Animatable::LiveCount();
  INode* n = ip->CreateObjectNode(new PointsObject());
  // No hold is open, so no undo record keeps the node and the live count drops back at once.
  ip->DeleteNode(n);
  EXPECT_EQ(Animatable::LiveCount(), live);
  EXPECT_TRUE(ip->AllNodes().empty());
}

TEST_F(NodeTest, DeletingAParentKeepsChildrenInPlace) {
  INode* parent = ip->CreateObjectNode(new PointsObject());
  INode* child = ip->CreateObjectNode(new PointsObject());
  parent->SetNodeTM(0, TransMatrix(Point3(3, 0, 0)));
  // With 0 the child keeps its local transform, so attaching moves it from the origin to the
  // parent's x = 3. That is the place it must hold when the parent goes.
  parent->AttachChild(child, 0);
  ip->DeleteNode(parent);
  EXPECT_EQ(child->GetParentNode(), ip->GetRootNode());
  EXPECT_NEAR(child->GetNodeTM(0).GetTrans().x, 3.f, 1e-5);
}

// Every way a node leaves the scene tells the registered plug-ins first,
// with the node while it is still in the scene; a reset tells them before
// and after it empties the scene.
struct SceneEvents {
  struct Event {
    int code;
    INode* node;
    bool inScene;
    size_t nodesInScene;
  };
  std::vector<Event> events;
  // One list for registering and unregistering, so the two cannot drift apart.
  static constexpr int kCodes[] = {NOTIFY_SCENE_PRE_DELETED_NODE, NOTIFY_SYSTEM_PRE_RESET,
                                   NOTIFY_SYSTEM_POST_RESET};
  static void Proc(void* param, NotifyInfo* info) {
    auto* node = static_cast<INode*>(info->callParam);
    Interface* ip = GetCOREInterface();
    // Looks the node up by its handle and compares pointers, so inScene is true only while the
    // scene still finds this very node. A broadcast without a node gives false.
    static_cast<SceneEvents*>(param)->events.push_back(
        {info->intcode, node, node && ip->GetINodeByHandle(node->GetHandle()) == node, ip->AllNodes().size()});
  }
  SceneEvents() {
    // The object's address is registered as the callback parameter, so it must stay where it is
    // until the destructor unregisters it.
    for (int c : kCodes) RegisterNotification(Proc, this, c);
  }
  ~SceneEvents() {
    for (int c : kCodes) UnRegisterNotification(Proc, this, c);
  }
};

TEST_F(NodeTest, NodesLeavingTheSceneAreBroadcastWhileStillInIt) {
  // Each case is one way for the node to leave the scene. The lambdas capture nothing, so they fit
  // a plain function pointer.
  struct Case {
    const char* what;
    void (*leave)(Interface* ip, INode* n);
  } cases[] = {
      {"deleted", [](Interface* ip, INode* n) { ip->DeleteNode(n); }},
      {"deleted under a hold",
       [](Interface* ip, INode* n) {
         theHold.Begin();
         ip->DeleteNode(n);
         theHold.Accept(L"Delete");
       }},
      {"its creation undone",
       [](Interface*, INode*) { theHold.Undo(); }},
      {"its deletion redone",
       [](Interface* ip, INode* n) {
         theHold.Begin();
         ip->DeleteNode(n);
         theHold.Accept(L"Delete");
         // The node comes back and leaves again. The delete has already been broadcast once, so
         // the event checked below is the one from the redo.
         theHold.Undo();
         theHold.Redo();
       }},
  };
  for (const Case& c : cases) {
    // Creation gets a step of its own, which is what the creation case undoes.
    theHold.Begin();
    INode* n = ip->CreateObjectNode(new PointsObject());
    theHold.Accept(L"Create");
    SceneEvents seen;
    c.leave(ip, n);
    ASSERT_FALSE(seen.events.empty()) << c.what;
    // Some cases broadcast more than once; the last event belongs to the final departure.
    const SceneEvents::Event& last = seen.events.back();
    EXPECT_EQ(last.code, NOTIFY_SCENE_PRE_DELETED_NODE) << c.what;
    EXPECT_EQ(last.node, n) << c.what;
    EXPECT_TRUE(last.inScene) << c.what;
    EXPECT_TRUE(ip->AllNodes().empty()) << c.what;
    // Clears the scene and the numbering for the next case. The reset is itself broadcast while
    // seen is listening, which can move the stored events, so last must not be used after this.
    ip->ResetScene();
  }
}

TEST_F(NodeTest, AResetIsBroadcastBeforeAndAfterTheSceneEmpties) {
  ip->CreateObjectNode(new PointsObject());
  ip->CreateObjectNode(new PointsObject());
  SceneEvents seen;
  ip->ResetScene();
  // Node deletions are listened for too, so exactly two events means the reset does not announce
  // the nodes one by one.
  ASSERT_EQ(seen.events.size(), 2u);
  EXPECT_EQ(seen.events[0].code, NOTIFY_SYSTEM_PRE_RESET);
  EXPECT_EQ(seen.events[0].nodesInScene, 2u);
  EXPECT_EQ(seen.events[1].code, NOTIFY_SYSTEM_POST_RESET);
  EXPECT_EQ(seen.events[1].nodesInScene, 0u);
}

TEST_F(NodeTest, PromptLineKeepsAHistory) {
  ip->PushPrompt(L"Building");
  ip->ReplacePrompt(L"Building 50%");
  ip->DisplayTempPrompt(L"Done", 2000);
  EXPECT_EQ(ip->CurrentPrompt(), L"Done");
  ip->RemoveTempPrompt();
  ip->PopPrompt();
  EXPECT_EQ(ip->CurrentPrompt(), L"");
  const auto& h = ip->PromptHistory();
  // One entry for each of the five calls: push, replace, temporary, remove and pop. Removing a
  // prompt is recorded as well, so index 2 is the temporary one.
  ASSERT_EQ(h.size(), 5u);
  EXPECT_EQ(h[1].text, L"Building 50%");
  EXPECT_EQ(h[2].kind, PromptEvent::Temp);
  EXPECT_EQ(h[2].msec, 2000);
}

TEST_F(NodeTest, MasterScaleFollowsTheSystemUnit) {
  EXPECT_DOUBLE_EQ(ip->GetMasterScale(UNITS_INCHES), 1.0);
  ip->SetMasterUnitInfo(UNITS_CENTIMETERS, 1.f);
  // The tolerance asks for the rounded factor 0.393701 itself; 1 / 2.54 = 0.3937008 would be too
  // far off.
  EXPECT_NEAR(ip->GetMasterScale(UNITS_INCHES), 0.393701, 1e-9);
  // A scale that is not positive rejects the whole call, so the unit type stays at centimeters
  // too.
  ip->SetMasterUnitInfo(UNITS_METERS, -1.f);  // refused
  int type;
  float scale;
  ip->GetMasterUnitInfo(&type, &scale);
  EXPECT_EQ(type, UNITS_CENTIMETERS);
}

TEST_F(NodeTest, TimeChangesReachCallbacks) {
  struct Cb : TimeChangeCallback {
    TimeValue last = -1;
    void TimeChanged(TimeValue t) override { last = t; }
  } cb;
  ip->RegisterTimeChangeCallback(&cb);
  ip->SetTime(320);
  // The callback is a local object, so it has to be unregistered before it goes out of scope; the
  // second time change must no longer reach it.
  ip->UnRegisterTimeChangeCallback(&cb);
  ip->SetTime(640);
  EXPECT_EQ(cb.last, 320);
  EXPECT_EQ(ip->GetTime(), 640);
}

TEST_F(NodeTest, PickModeFiltersAndEnds) {
  // Serves as both the pick mode and its own node filter, so one object records everything the
  // pick does.
  struct Picker : PickModeCallback, PickNodeCallback {
    INode* got = nullptr;
    int entered = 0, exited = 0;
    BOOL HitTest(IObjParam*, HWND, ViewExp*, IPoint2, int) override { return TRUE; }
    // Returning TRUE ends the mode, which is why one exit is counted and no mode is current
    // afterwards.
    BOOL Pick(IObjParam* ip, ViewExp*) override { got = ip->PickedNode(); return TRUE; }
    void EnterMode(IObjParam*) override { ++entered; }
    void ExitMode(IObjParam*) override { ++exited; }
    PickNodeCallback* GetFilter() override { return this; }
    BOOL Filter(INode* n) override { return std::wstring_view(n->GetName()) != L"Points001"; }
  } pick;
  INode* a = ip->CreateObjectNode(new PointsObject());
  INode* b = ip->CreateObjectNode(new PointsObject());
  ip->SetPickMode(&pick);
  // The filter turns Points001 down before Pick is reached, and the mode stays on for the next
  // attempt.
  EXPECT_FALSE(ip->SimulatePick(a));
  EXPECT_TRUE(ip->SimulatePick(b));
  EXPECT_EQ(pick.got, b);
  EXPECT_EQ(pick.entered, 1);
  EXPECT_EQ(pick.exited, 1);
  EXPECT_EQ(ip->GetCurPickMode(), nullptr);
}

}  // namespace
