// Sub-object levels of the edited object and the transform tools' drags
// on them, with cancel and undo; the select-by-name dialog.
#include <gtest/gtest.h>

#include <numbers>

#include "host/core/hold.h"
#include "host/core/subobject.h"
#include "host/core/xform.h"
#include "host/mesh/primitive_objects.h"
#include "host/win/dialog.h"
#include "tests/fixtures/ui/ui_fixture.h"
#include "tests/fixtures/ui/ui_scene.h"

namespace {

using namespace kvuifix;

constexpr float kQuarter = float(std::numbers::pi / 2);

// Compares all four rows, translation included, with a tolerance, since matrices built through
// quaternions carry rounding errors.
bool Near(const Matrix3& a, const Matrix3& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c)
      if (std::fabs(a[r][c] - b[r][c]) > 1e-4f) return false;
  return true;
}

std::string Show(const Matrix3& m) {
  std::string s;
  for (int r = 0; r < 4; ++r)
    s += "[" + std::to_string(m[r][0]) + "," + std::to_string(m[r][1]) + "," + std::to_string(m[r][2]) + "]";
  return s;
}

// The box stands at x = 100.
class SubObjects : public UIScene {
 protected:
  SubObjects() : UIScene(Point3(100, 0, 0)) {}
  // CTRL_RELATIVE applies the controller's value to the matrix passed in, so starting from the
  // identity yields the gizmo's own matrix in node space. The interval starts at FOREVER because
  // the controller can only narrow it.
  Matrix3 Gizmo() {
    Matrix3 m;
    Interval iv = FOREVER;
    mod_->gizmo->GetValue(0, &m, iv, CTRL_RELATIVE);
    return m;
  }
  // Move reads v as a distance and Scale as a factor per axis, so an unscaled axis needs 1, not 0.
  // Rotate takes q and is given an empty v. With local set, the drag follows the gizmo's own axes
  // instead of the world's.
  static kv::TransformDrag Drag(kv::Tool tool, Point3 v, Quat q = Quat(), bool local = false) {
    kv::TransformDrag d;
    d.tool = tool;
    d.vector = v;
    d.rotation = q;
    d.local = local;
    return d;
  }
};

// Level 1 offers move and rotate but no select, while level 2 offers select but no rotate. The
// current command mode therefore depends on both the chosen tool and the level.
TEST_F(SubObjects, LevelsOfferTheirModesAndRefuseOthers) {
  EXPECT_EQ(ip_->GetSubObjectLevel(), 0);
  ASSERT_TRUE(ip_->SetSubObjectLevel(1));
  EXPECT_EQ(mod_->level, 1);
  EXPECT_EQ(ip_->GetXFormMode(MOVE_COMMAND)->Class(), MOVE_COMMAND);
  EXPECT_NE(ip_->GetXFormMode(ROTATE_COMMAND), nullptr);
  EXPECT_EQ(ip_->GetXFormMode(SELECT_COMMAND), nullptr);
  // The select tool is current; the level offers no select mode, so move.
  EXPECT_EQ(ip_->GetCommandMode()->Class(), MOVE_COMMAND);
  ASSERT_TRUE(ip_->SetSubObjectLevel(2));
  EXPECT_EQ(ip_->GetXFormMode(ROTATE_COMMAND), nullptr);
  // The select tool is still current, and this level has a mode for it, so no fallback to move is
  // needed.
  EXPECT_EQ(ip_->GetCommandMode()->Class(), SELECT_COMMAND);
  EXPECT_FALSE(ip_->SetSubObjectLevel(3));  // the fixture has two levels
  EXPECT_FALSE(ip_->SetSubObjectLevel(-1));
  // A refused level leaves the current one in place.
  EXPECT_EQ(ip_->GetSubObjectLevel(), 2);
  std::wstring error;
  EXPECT_FALSE(kv::TransformSubObjects(ip_, Drag(kv::Tool::Rotate, {}, Quat(AngAxis(0, 0, 1, 1.f))), 0, &error));
  EXPECT_EQ(error, L"sub-object level 2 offers no Rotate");
  ip_->EndEditing();  // leaving the panel returns to the object level
  EXPECT_EQ(mod_->level, 0);
  // Nothing is being edited any more, so even a level that was accepted before is refused.
  EXPECT_FALSE(ip_->SetSubObjectLevel(1));
}

// The gizmo lives in the node's space (the node stands at x = 100); the
// tools drag in world space about the gizmo's centre.
TEST_F(SubObjects, DragsGiveTheGizmoTheExpectedMatrix) {
  // Drags run in order on one gizmo that starts at the identity. The gizmo field is the matrix
  // expected afterwards, in the node's space.
  struct Case {
    const char* name;
    Matrix3 nodeTM;
    std::vector<kv::TransformDrag> drags;
    Matrix3 gizmo;
  };
  Matrix3 rotZ = Quat(AngAxis(0, 0, 1, kQuarter)).ToMatrix();
  // Matrices apply from left to right: the node is turned first and then moved to x = 100.
  Matrix3 nodeTurned = rotZ * TransMatrix(Point3(100, 0, 0));
  // In the local move, the quarter turn has pointed the gizmo's x axis along y, so 10 units end at
  // (0, 10, 0). In the last case the node itself is turned: world x is its negative y axis, so a
  // world move of (10, 0, 0) becomes (0, -10, 0) in node space.
  const std::vector<Case> cases = {
      {"move", TransMatrix(Point3(100, 0, 0)), {Drag(kv::Tool::Move, {10, 0, 0})}, TransMatrix(Point3(10, 0, 0))},
      {"rotate about its centre", TransMatrix(Point3(100, 0, 0)),
       {Drag(kv::Tool::Move, {10, 0, 0}), Drag(kv::Tool::Rotate, {}, Quat(AngAxis(0, 0, 1, kQuarter)))},
       rotZ * TransMatrix(Point3(10, 0, 0))},
      {"scale from its centre", TransMatrix(Point3(100, 0, 0)),
       {Drag(kv::Tool::Move, {0, 0, 4}), Drag(kv::Tool::Scale, {2, 3, 1})},
       ScaleMatrix(Point3(2, 3, 1)) * TransMatrix(Point3(0, 0, 4))},
      {"move along its own axes", TransMatrix(Point3(100, 0, 0)),
       {Drag(kv::Tool::Rotate, {}, Quat(AngAxis(0, 0, 1, kQuarter))), Drag(kv::Tool::Move, {10, 0, 0}, Quat(), true)},
       rotZ * TransMatrix(Point3(0, 10, 0))},
      {"world move of a turned node", nodeTurned, {Drag(kv::Tool::Move, {10, 0, 0})},
       TransMatrix(Point3(0, -10, 0))},
  };
  for (const Case& c : cases) {
    // Each case starts with an empty history, because the undo steps are compared with the number
    // of its own drags.
    theHold.Reset();
    node_->SetNodeTM(0, c.nodeTM);
    SetXFormPacket reset{Matrix3()};
    mod_->gizmo->SetValue(0, &reset, TRUE, CTRL_ABSOLUTE);
    ASSERT_TRUE(ip_->SetSubObjectLevel(1, TRUE));
    // Only calls made by the drags may count: each one logs an entry when it starts and another
    // when it ends.
    mod_->transformLog.clear();
    for (const kv::TransformDrag& d : c.drags) {
      std::wstring error;
      ASSERT_TRUE(kv::TransformSubObjects(ip_, d, 0, &error)) << c.name << ": " << kv::ToUTF8(error);
    }
    EXPECT_TRUE(Near(Gizmo(), c.gizmo)) << c.name << "\n" << Show(Gizmo()) << "\n" << Show(c.gizmo);
    EXPECT_EQ(theHold.NumUndoSteps(), int(c.drags.size())) << c.name;
    EXPECT_EQ(mod_->transformLog.size(), 2 * c.drags.size()) << c.name;
  }
}

TEST_F(SubObjects, ACancelledDragRestoresAndCallsTransformCancel) {
  ASSERT_TRUE(ip_->SetSubObjectLevel(1));
  // A completed drag first moves the gizmo off the identity, so a cancel that merely reset the
  // matrix would be noticed.
  ASSERT_TRUE(kv::TransformSubObjects(ip_, Drag(kv::Tool::Move, {5, 0, 0}), 0));
  Matrix3 before = Gizmo();
  int steps = theHold.NumUndoSteps();
  mod_->transformLog.clear();
  for (kv::Tool tool : {kv::Tool::Move, kv::Tool::Rotate, kv::Tool::Scale}) {
    // The same values serve all three tools, each using the vector or the rotation as it needs.
    kv::TransformDrag d = Drag(tool, {3, 3, 3}, Quat(AngAxis(1, 0, 0, 0.5f)));
    d.cancel = true;
    ASSERT_TRUE(kv::TransformSubObjects(ip_, d, 0));
    EXPECT_TRUE(Near(Gizmo(), before));
  }
  EXPECT_EQ(mod_->transformLog,
            (std::vector<std::wstring>{L"start", L"cancel", L"start", L"cancel", L"start", L"cancel"}));
  // A cancelled drag leaves no undo step behind; the one from the completed move remains.
  EXPECT_EQ(theHold.NumUndoSteps(), steps);
}

TEST_F(SubObjects, UndoAndRedoOfADragRestoreExactly) {
  ASSERT_TRUE(ip_->SetSubObjectLevel(1));
  ASSERT_TRUE(kv::TransformSubObjects(ip_, Drag(kv::Tool::Move, {1, 2, 3}), 0));
  Matrix3 a = Gizmo();
  ASSERT_TRUE(kv::TransformSubObjects(ip_, Drag(kv::Tool::Rotate, {}, Quat(AngAxis(0, 1, 0, 0.3f))), 0));
  Matrix3 b = Gizmo();
  EXPECT_EQ(theHold.UndoName(), MSTR(L"Rotate"));
  ASSERT_TRUE(theHold.Undo());
  // Compared exactly, not with Near: undo must bring back the stored value, and applying an
  // inverse rotation would leave rounding errors.
  EXPECT_EQ(Gizmo(), a);
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(Gizmo(), Matrix3());
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(Gizmo(), a);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(Gizmo(), b);
}

TEST_F(SubObjects, SelectionOperationsAreUndoneAndCentresFollowThem) {
  ASSERT_TRUE(ip_->SetSubObjectLevel(2));
  std::wstring error;
  EXPECT_FALSE(kv::TransformSubObjects(ip_, Drag(kv::Tool::Move, {1, 0, 0}), 0, &error));
  EXPECT_EQ(error, L"nothing is selected at this level");
  // The fixture's selection calls are wrapped in a hold here, which makes each of them an undo
  // step of its own.
  theHold.Begin();
  mod_->SelectAll(2);
  theHold.Accept(L"Select");
  EXPECT_EQ(mod_->pointSel.NumberSet(), 4);
  theHold.Begin();
  mod_->InvertSelection(2);
  theHold.Accept(L"Select");
  // Inverting a full selection of four points leaves none. The single undo takes back just the
  // inversion, so all four are selected again.
  EXPECT_EQ(mod_->pointSel.NumberSet(), 0);
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(mod_->pointSel.NumberSet(), 4);
}

// The select-by-name dialog, answered by item texts: the filter decides
// what is listed, and proc gets the chosen nodes.
class AddByName : public HitByNameDlgCallback {
 public:
  const MCHAR* dialogTitle() override { return L"Select objects to add"; }
  const MCHAR* buttonText() override { return L"Add"; }
  BOOL useFilter() override { return TRUE; }
  // Zero keeps a node out of the list. The view makes this a comparison of texts; comparing the
  // raw pointers would compare addresses.
  int filter(INode* n) override { return std::wstring_view(n->GetName()) != L"Box001"; }
  BOOL useProc() override { return TRUE; }
  void proc(INodeTab& nodes) override {
    for (INode* n : nodes) chosen.push_back(n->GetName());
  }
  std::vector<std::wstring> chosen;
};

TEST_F(SubObjects, TheSelectByNameDialogListsFilteredNodesAndHandsOverTheChosen) {
  ip_->CreateObjectNode(new PrimitiveObject(PrimitiveKind::Sphere), L"Ball");
  ip_->CreateObjectNode(new PrimitiveObject(PrimitiveKind::Sphere), L"Rock");
  kv::ClearDialogs();
  kv::DialogAction pick;
  pick.kind = kv::DialogAction::Select;
  pick.control = kHitByNameList;
  pick.names = {L"Rock", L"Ball"};
  kv::DialogAnswer answer = kv::PressAnswer(IDOK);
  // The items must be picked before OK is pressed, since OK closes the dialog.
  answer.insert(answer.begin(), pick);
  kv::QueueDialogAnswer(answer);
  AddByName cb;
  ASSERT_TRUE(ip_->DoHitByNameDialog(&cb));
  // The nodes arrive in the order of the list, not in the order they were picked.
  EXPECT_EQ(cb.chosen, (std::vector<std::wstring>{L"Ball", L"Rock"}));
  ASSERT_EQ(kv::DialogRecords().size(), 1u);
  EXPECT_EQ(kv::DialogRecords()[0].title, L"Select objects to add");

  // Box001 is filtered out: asking for it fails, and the dialog is cancelled.
  kv::ClearDialogs();
  pick.names = {L"Box001"};
  kv::QueueDialogAnswer({pick});
  AddByName refused;
  EXPECT_FALSE(ip_->DoHitByNameDialog(&refused));
  // After a cancel proc is not called, so nothing was collected.
  EXPECT_TRUE(refused.chosen.empty());
  // The dialog itself reports no error to its caller; the failed pick is found in its record.
  EXPECT_EQ(kv::DialogRecords()[0].error, L"control 1000 has no item \"Box001\"");
}

}  // namespace
