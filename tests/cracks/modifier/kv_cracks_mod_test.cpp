// The modifier class on a node's stack: what it passes up (selection level,
// display flags, selection, validity), its face cache across parameter
// changes and gizmo moves, input objects of every kind, its references and
// sub-object level, its rollout's enabled controls, and cloning.
#include <gtest/gtest.h>

#include <numbers>

#include "cracks/engine/cracks_data.h"
#include "cracks/modifier/cracks_ids.h"
#include "cracks/modifier/cracks_strings.h"
#include "cracks/modifier/kv_cracks_mod.h"
#include "host/core/hold.h"
#include "host/core/inode.h"
#include "host/mesh/primitive_objects.h"
#include "host/mesh/triobject.h"
#include "host/mnmath/polyobj.h"
#include "host/win/window.h"
#include "tests/cracks/engine/crack_fixtures.h"

namespace {

using namespace cracks;

// Two touching unit boxes as a triangle mesh, every face selected.
Mesh TouchingBoxes() {
  // The boxes keep their own corners where they touch, so the row has 2 x 8 = 16 vertices and 2 x
  // 6 = 12 quads, which OutToTri turns into 24 triangles. The counts expected below start from
  // these numbers.
  MNMesh m = crackstest::BoxRow(2);
  crackstest::SelectAll(m);
  Mesh out;
  m.OutToTri(out);
  return out;
}

// The members are initialised in the order they stand here: base must exist before dobj wraps it.
// The constructor body then fills base's mesh and puts the modifier on the stack, so each test
// starts with one modifier, at context index 0.
struct CracksScene : ::testing::Test {
  Interface* ip = GetCOREInterface();
  HINSTANCE module = kv::CreateModuleHandle(CracksResources());
  TriObject* base = CreateNewTriObject();
  IDerivedObject* dobj = CreateDerivedObject(base);
  kvCracks_mod* mod = new kvCracks_mod();
  INode* node = nullptr;

  CracksScene() {
    SetModuleInstance(module);
    base->GetMesh() = TouchingBoxes();
    node = ip->CreateObjectNode(dobj);
    dobj->AddModifier(mod);
    // Drops whatever undo records the setup left, so each test begins with an empty hold.
    theHold.Reset();
  }
  ~CracksScene() override {
    // Teardown order matters: editing ends while the modifier and its rollout's resources still
    // exist, then the undo records and the scene go. The module instance is cleared before its
    // handle is destroyed, so it does not keep pointing at a dead handle.
    ip->EndEditing();
    theHold.Reset();
    ip->ResetScene();
    SetModuleInstance(nullptr);
    kv::DestroyModuleHandle(module);
  }
  // The stack's result at t.
  Mesh& Result(TimeValue t = 0) {
    // The cast gives null when the stack's result is not a triangle mesh. The test is then marked
    // as failed and gets an empty mesh to read, instead of crashing. On success the caller holds a
    // reference into the evaluated object, not a copy.
    auto* tri = dynamic_cast<TriObject*>(node->EvalWorldState(t).obj);
    EXPECT_NE(tri, nullptr);
    static Mesh none;
    return tri ? tri->GetMesh() : none;
  }
  // Null while the context has no local data. Tests that read the cache therefore call Result()
  // first, since evaluating the stack is what fills it.
  kvCracksData* Data() { return dynamic_cast<kvCracksData*>(dobj->GetModContext(0)->localData); }
  // The value's type picks the overload: 0.3f goes in as a float, 1 as an int. A plain 0.3 is a
  // double and would not compile, as both conversions are equally good.
  void Set(ParamID id, float v) { mod->pblock->SetValue(id, 0, v); }
  void Set(ParamID id, int v) { mod->pblock->SetValue(id, 0, v); }
  void MoveCentre(const Point3& by) {
    Matrix3 partm, axis;
    // Move takes its vector by non-const reference, so it is given a copy. With the two matrices
    // left at their defaults the centre shifts by exactly this vector.
    Point3 v = by;
    mod->Move(0, partm, axis, v);
  }
};

TEST_F(CracksScene, PassesUpTheSurvivingScopeAtTheChosenLevel) {
  struct Level {
    int stackSelection;
    DWORD selLevel, dispFlags;
  };
  // Each row gives the stack selection, then the selection level and the exact display flags
  // expected on the resulting mesh. Level 0 expects no flags at all.
  const Level levels[] = {{0, MESH_OBJECT, 0}, {1, MESH_VERTEX, 0x401}, {2, MESH_EDGE, 0x1000}, {3, MESH_FACE, 0x800}};
  for (const Level& l : levels) {
    Set(kStackSelection, l.stackSelection);
    Mesh& out = Result();
    EXPECT_EQ(out.selLevel, l.selLevel) << l.stackSelection;
    EXPECT_EQ(out.dispFlags, l.dispFlags) << l.stackSelection;
    // The seam's two quads are gone: ten quads, twenty triangles, all of
    // them still selected (the selection is kept at object level too).
    EXPECT_EQ(out.getNumFaces(), 20);
    EXPECT_EQ(out.faceSel.NumberSet(), 20);
    // All 2 x 8 corners remain: each corner of a removed quad still belongs to other faces of its
    // box, and welding is off by default, so the seam's corners are not merged.
    EXPECT_EQ(out.vertSel.NumberSet(), 16);
  }
}

TEST_F(CracksScene, TheSelectionTypeAboveFollowsTheStackSelection) {
  const wchar_t* names[] = {nullptr, L"Vertex", L"Edge", L"Polygon"};
  for (int level = 0; level < 4; ++level) {
    Set(kStackSelection, level);
    // Index -1 asks for the type passed up the stack, which depends on the parameter. Indices from
    // 0 count the modifier's own levels, so 0 is the centre whatever the selection is, and 1 is
    // past the end.
    ISubObjType* type = mod->GetSubObjType(-1);
    if (!names[level]) {
      EXPECT_EQ(type, nullptr);
      continue;
    }
    // An assertion that stops the test, because the next line dereferences the pointer.
    ASSERT_NE(type, nullptr) << level;
    EXPECT_STREQ(type->GetName(), names[level]);
  }
  ASSERT_NE(mod->GetSubObjType(0), nullptr);
  EXPECT_STREQ(mod->GetSubObjType(0)->GetName(), L"Center");
  EXPECT_EQ(mod->GetSubObjType(0)->GetImageIndex(), 15);
  EXPECT_EQ(mod->GetSubObjType(1), nullptr);
}

TEST_F(CracksScene, TheFaceCacheSurvivesParameterChangesAndGizmoMoves) {
  Result();
  ASSERT_NE(Data(), nullptr);
  EXPECT_EQ(Data()->rebuilds, 1);
  // The evaluation count is taken as well as the rebuild count: it proves that the modifier really
  // ran again, so an unchanged rebuild count means its cache was reused and not that the stack
  // skipped it.
  const int evals = dobj->EvalCount(0);
  Set(kRadius, 0.3f);
  Result();
  MoveCentre(Point3(1, 0.5f, 0.5f));
  Result();
  Set(kThreshold, 0.02f);
  Set(kWeld, 1);
  Result();
  // Three evaluations, one for each Result() call after a change. Threshold and weld are set one
  // after the other before a single call, so together they add one.
  EXPECT_EQ(dobj->EvalCount(0), evals + 3);
  EXPECT_EQ(Data()->rebuilds, 1);
  // The gizmo now sits on the seam with a radius over it: the seam stays.
  EXPECT_EQ(Result().getNumFaces(), 24);

  // A change of the input's geometry: the centres are made again.
  base->GetMesh().verts[0] += Point3(0, 0, -0.5f);
  // The vertex was written straight into the mesh, which tells nobody. Without this message the
  // stack would not learn that its input changed.
  base->NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
  Result();
  EXPECT_EQ(Data()->rebuilds, 2);
  // A change of the counts.
  base->GetMesh() = TouchingBoxes();
  // TRUE keeps the existing vertices. The added one belongs to no face, so the vertex count
  // changes while the face count stays at 24.
  base->GetMesh().setNumVerts(base->GetMesh().getNumVerts() + 1, TRUE);
  base->NotifyDependents(FOREVER, PART_TOPO, REFMSG_CHANGE);
  Result();
  EXPECT_EQ(Data()->rebuilds, 3);
  // A display-only change below leaves the cache alone.
  base->NotifyDependents(FOREVER, PART_DISPLAY, REFMSG_CHANGE);
  Result();
  EXPECT_EQ(Data()->rebuilds, 3);
}

TEST_F(CracksScene, ACopiedContextMakesItsCacheAgain) {
  Result();
  std::unique_ptr<LocalModData> copy(Data()->Clone());
  auto* data = dynamic_cast<kvCracksData*>(copy.get());
  ASSERT_NE(data, nullptr);
  // An empty interval contains no time, so the copy cannot pass for valid at any time and has to
  // compute its own centres on first use.
  EXPECT_TRUE(data->validity.Empty());
  EXPECT_TRUE(data->centres.empty());
}

TEST_F(CracksScene, ValidityFollowsAnimatedParametersAndTheEdit) {
  EXPECT_TRUE(mod->GetValidity(0) == FOREVER);
  EXPECT_TRUE(mod->LocalValidity(0) == FOREVER);
  // An animated radius: keys at 0 and 100 frames.
  AnimateOn();
  // With animation on, the two SetValue calls make keys. Frame 50 lies between them, where the
  // radius is changing, so the validity must contain that time yet be shorter than FOREVER.
  mod->pblock->SetValue(kRadius, 0, 1.f);
  mod->pblock->SetValue(kRadius, 100 * GetTicksPerFrame(), 5.f);
  AnimateOff();
  const TimeValue mid = 50 * GetTicksPerFrame();
  EXPECT_TRUE(mod->GetValidity(mid).InInterval(mid));
  EXPECT_FALSE(mod->GetValidity(mid) == FOREVER);
  // frame and detachByElement do not enter it.
  mod->pblock->SetValue(kFrame, 0, 7);
  ip->BeginEditing(mod);
  // An empty validity during editing is the usual 3ds Max convention: it makes the stack keep a
  // cache just below the modifier, so that changing a parameter does not evaluate everything under
  // it again.
  EXPECT_TRUE(mod->LocalValidity(0).Empty());
  ip->EndEditing();
  EXPECT_FALSE(mod->LocalValidity(0).Empty());
}

TEST_F(CracksScene, TakesObjectsOfEveryKindAndPassesOnATriangleMesh) {
  // A polygon-mesh object.
  PolyObject* poly = CreateEditablePolyObject();
  poly->GetMesh().SetFromTri(TouchingBoxes());
  // Joins the triangles back into polygons across their invisible edges, so the modifier receives
  // quads here. The result must match the triangle input: 24 - 4 = 20 triangles.
  poly->GetMesh().MakePolyMesh();
  dobj->ReferenceObject(poly);
  EXPECT_EQ(Result().getNumFaces(), 20);
  // A procedural box: nothing is selected, nothing goes.
  RegisterPrimitiveClasses();
  auto* box = static_cast<Object*>(GetPrimitiveDesc(PrimitiveKind::Box)->Create(FALSE));
  dobj->ReferenceObject(box);
  Object* out = node->EvalWorldState(0).obj;
  ASSERT_NE(dynamic_cast<TriObject*>(out), nullptr);
  // Six sides of two triangles each.
  EXPECT_EQ(static_cast<TriObject*>(out)->GetMesh().getNumFaces(), 12);
  EXPECT_EQ(static_cast<TriObject*>(out)->GetMesh().faceSel.NumberSet(), 0);
}

// A helper: no mesh to make of it.
class Marker : public HelperObject {
 public:
  // An id of its own lets the test recognise the object at the top of the stack. The class is
  // compared there, not the pointer, so the check holds even if the stack hands on a copy.
  Class_ID ClassID() override { return Class_ID(0x6b7c0001, 0x1); }
  ReferenceTarget* Clone(RemapDir&) override { return new Marker(); }
};

TEST_F(CracksScene, AnObjectThatIsNoMeshPassesUnchanged) {
  auto* marker = new Marker();
  dobj->ReferenceObject(marker);
  Object* out = node->EvalWorldState(0).obj;
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->ClassID(), marker->ClassID());
  // No face cache was attached to the context for an object that yields no mesh.
  EXPECT_EQ(Data(), nullptr);
}

TEST_F(CracksScene, OnlyTheCentreTakesAController) {
  IParamBlock2* block = mod->pblock;
  Control* centre = mod->center;
  for (Control* refused : {NewDefaultPositionController(), NewDefaultFloatController()}) {
    // Each controller goes to a slot that must refuse it: the position controller to slot 0, the
    // parameter block, and the float controller to slot 1, the centre, where the kind is wrong.
    const int sub = refused->ControlKind() == Control::Kind::Position ? 0 : 1;
    EXPECT_FALSE(mod->AssignController(refused, sub));
    // A refused controller has gained no owner, so the test has to dispose of it.
    refused->MaybeAutoDelete();
  }
  EXPECT_EQ(mod->pblock, block);
  EXPECT_EQ(mod->center, centre);
  Control* next = NewDefaultPositionController();
  EXPECT_TRUE(mod->AssignController(next, 1));
  EXPECT_EQ(mod->center, next);
  EXPECT_EQ(mod->SubAnim(1), next);
  EXPECT_EQ(mod->SubNumToRefNum(0), -1);
  EXPECT_EQ(mod->SubNumToRefNum(1), 1);
  EXPECT_EQ(mod->SubAnimName(1), MSTR(L"Center"));
  EXPECT_EQ(mod->SubAnimName(0), MSTR());
}

TEST_F(CracksScene, ACloneHasACentreOfItsOwn) {
  MoveCentre(Point3(1, 2, 3));
  RemapDir remap;
  auto* clone = static_cast<kvCracks_mod*>(mod->Clone(remap));
  // Nothing in the scene refers to the clone, so the pin keeps it alive until Unpin at the end.
  clone->Pin();
  EXPECT_EQ(clone->GetGizmoTM(0, nullptr, nullptr).GetTrans(), Point3(1, 2, 3));
  Matrix3 partm, axis;
  Point3 by(1, 0, 0);
  clone->Move(0, partm, axis, by);
  EXPECT_EQ(clone->GetGizmoTM(0, nullptr, nullptr).GetTrans(), Point3(2, 2, 3));
  // Moving the clone left the original where it was, so the centre's controller was copied and not
  // shared.
  EXPECT_EQ(mod->GetGizmoTM(0, nullptr, nullptr).GetTrans(), Point3(1, 2, 3));
  EXPECT_NE(clone->pblock, mod->pblock);
  clone->Unpin();
}

TEST_F(CracksScene, TheGizmoMovesInItsContextsSpace) {
  // The context's transform scales by 2: a move of 1 in the context's
  // space is half a unit of the centre's own.
  *dobj->GetModContext(0)->tm = ScaleMatrix(Point3(2, 2, 2));
  // partm is the inverse of the context's transform, a scale by 0.5. Move takes the vector back
  // through it, so (1, 0, 0) becomes (2, 0, 0) in the centre's own value. Asked with the context,
  // GetGizmoTM applies the inverse again and reports (1, 0, 0).
  Matrix3 partm = Inverse(*dobj->GetModContext(0)->tm), axis;
  Point3 by(1, 0, 0);
  mod->Move(0, partm, axis, by);
  EXPECT_EQ(mod->GetGizmoTM(0, nullptr, nullptr).GetTrans(), Point3(2, 0, 0));
  EXPECT_EQ(mod->GetGizmoTM(0, nullptr, dobj->GetModContext(0)).GetTrans(), Point3(1, 0, 0));
}

TEST_F(CracksScene, TheCentreLevelOffersOnlyTheMoveMode) {
  ip->BeginEditing(mod);
  ASSERT_TRUE(ip->SetSubObjectLevel(1));
  ASSERT_NE(ip->GetXFormMode(MOVE_COMMAND), nullptr);
  EXPECT_EQ(ip->GetXFormMode(MOVE_COMMAND)->Class(), MOVE_COMMAND);
  EXPECT_EQ(ip->GetXFormMode(ROTATE_COMMAND), nullptr);
  EXPECT_EQ(ip->GetXFormMode(SCALE_COMMAND), nullptr);
  // Level 0 is the modifier itself and level 1 the centre, so there is no level 2 to enter.
  EXPECT_FALSE(ip->SetSubObjectLevel(2));
  ip->EndEditing();
  EXPECT_FALSE(mod->TestAFlag(A_MOD_BEING_EDITED));
  EXPECT_EQ(mod->rolloutWnd, nullptr);
}

TEST_F(CracksScene, SwitchesEnableTheirControls) {
  ip->BeginEditing(mod);
  HWND w = mod->rolloutWnd;
  ASSERT_NE(w, nullptr);
  const auto enabled = [&](int id) { return IsWindowEnabled(GetDlgItem(w, id)) != 0; };
  // At the defaults: threshold on, weld and face area off.
  EXPECT_TRUE(enabled(IDC_THRESHOLD_SPIN));
  EXPECT_FALSE(enabled(IDC_WELD_THRESHOLD_SPIN));
  EXPECT_FALSE(enabled(IDC_HIDE_EDGES));
  EXPECT_FALSE(enabled(IDC_FACE_AREA_SPIN));
  // The value is set on the parameter block, not through the dialog, so this checks that the open
  // rollout follows changes made from elsewhere. The one switch governs threshold, probability and
  // seed together.
  Set(kUseThreshold, 0);
  for (int id : {IDC_THRESHOLD_SPIN, IDC_PROBABILITY_SPIN, IDC_SEED_SPIN}) EXPECT_FALSE(enabled(id)) << id;
  Set(kWeld, 1);
  EXPECT_TRUE(enabled(IDC_WELD_THRESHOLD_SPIN));
  EXPECT_TRUE(enabled(IDC_HIDE_EDGES));
  Set(kUseFaceArea, 1);
  EXPECT_TRUE(enabled(IDC_FACE_AREA_SPIN));
  Set(kUseThreshold, 1);
  for (int id : {IDC_THRESHOLD_SPIN, IDC_PROBABILITY_SPIN, IDC_SEED_SPIN}) EXPECT_TRUE(enabled(id)) << id;
  ip->EndEditing();
  // Not edited: nothing to enable, and nothing fails.
  Set(kUseThreshold, 0);
}

TEST_F(CracksScene, TheBlockHoldsItsDefaults) {
  IParamBlock2* pb = mod->pblock;
  EXPECT_EQ(pb->GetDesc()->version, 2);
  EXPECT_EQ(pb->GetDesc()->flags, P_AUTO_CONSTRUCT | P_AUTO_UI | P_MULTIMAP | P_VERSION);
  ASSERT_EQ(pb->GetDesc()->maps.size(), 2u);
  EXPECT_EQ(pb->GetDesc()->maps[1].rollupFlags, APPENDROLL_CLOSED);
  struct Default {
    const wchar_t* name;
    ParamID id;
    float value;
  };
  // The rows stand in the descriptor's own order, because the loop expects each name at the index
  // of its row. A parameter that is added or moved needs the same change here.
  const Default defaults[] = {
      {L"radius", kRadius, 0},          {L"probability", kProbability, 100},
      {L"threshold", kThreshold, 0.01f}, {L"useThreshold", kUseThreshold, 1},
      {L"opposite", kOpposite, 1},      {L"seed", kSeed, 0},
      {L"demolitionRadius", kDemolitionRadius, 0}, {L"stackSelection", kStackSelection, 3},
      {L"filterAngle", kFilterAngle, float(std::numbers::pi / 2)}, {L"weld", kWeld, 0},
      {L"weldThreshold", kWeldThreshold, 0.001f}, {L"useFaceArea", kUseFaceArea, 0},
      {L"faceArea", kFaceArea, 0.001f}, {L"frame", kFrame, 0},
      {L"detachByElement", kDetachByElement, 0}, {L"hideEdges", kHideEdges, 0},
  };
  ASSERT_EQ(pb->NumParams(), 16);
  for (int i = 0; i < 16; ++i) {
    const Default& d = defaults[i];
    EXPECT_EQ(pb->GetDesc()->NameToIndex(d.name), i) << kv::ToUTF8(d.name);
    const int type = pb->GetParameterType(d.id);
    // Integer and boolean parameters are read with GetInt and converted, so one float column can
    // hold every default: a stack selection of 3 compares as 3.0.
    const float v = type == TYPE_INT || type == TYPE_BOOL ? float(pb->GetInt(d.id)) : pb->GetFloat(d.id);
    EXPECT_EQ(v, d.value) << kv::ToUTF8(d.name);
  }
  // Strings 12 and 21 are absent: no display names of their own.
  EXPECT_EQ(GetString(IDS_STACK_SELECTION), nullptr);
  EXPECT_EQ(GetString(IDS_WELD_THRESHOLD), nullptr);
  EXPECT_EQ(pb->GetLocalName(kFilterAngle), MSTR(L"Icon/Face Angle"));
}

}  // namespace
