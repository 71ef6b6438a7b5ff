// Create Shape: a spline shape node over the trace from the interior's
// outlines, corner or smooth knots, one undo step, nothing without an
// interior.
#include <cmath>
#include <set>

#include "host/core/mtl.h"
#include "host/core/splshape.h"
#include "host/kvhost/scene_file.h"
#include "host/win/user_input.h"
#include "trace/object/trace_controls.h"
#include "trace/object/trace_pblock.h"
#include "trace_scene_fixture.h"

namespace {

using namespace trace;
using kvtest::TraceScene;

struct CreateShape : TraceScene {
  ~CreateShape() override {
    kv::ResetKeys();
    ip->EndEditing();
  }
  // A 10 x 10 image, dark where pixel(x, y) says, traced at 100 x 100.
  template <typename Dark>
  void Trace(Dark dark) {
    ASSERT_TRUE(kvtest::WriteTestPng(File("img.png"), 10, 10,
                                     [&](int x, int y) { return dark(x, y) ? RGB(0, 0, 0) : RGB(255, 255, 255); }));
    Set(kWidth, 100.f);
    Set(kLength, 100.f);
    SetBitmap(File("img.png"));
  }
  // Presses Create Shape as a user would (SHIFT held when smooth).
  void Press(bool smooth = false) {
    ip->BeginEditing(obj);
    if (smooth) kv::PressKey(VK_SHIFT);
    std::wstring error;
    EXPECT_TRUE(kv::Click(GetDlgItem(obj->RolloutWindow(kMapInterior), IDC_CREATE_SHAPE), &error))
        << kv::ToUTF8(error);
    kv::ReleaseKey(VK_SHIFT);
    ip->EndEditing();
  }
  std::vector<INode*> Shapes() {
    std::vector<INode*> out;
    for (INode* n : ip->AllNodes())
      if (n->GetObjectRef() && n->GetObjectRef()->ClassID() == splineShapeClassID) out.push_back(n);
    return out;
  }
  static SplineShape* ShapeOf(INode* n) { return dynamic_cast<SplineShape*>(n->GetObjectRef()); }
};

// One interior pixel (4, 5): its 10 x 10 square, x -10..0 and y -10..0.
TEST_F(CreateShape, OnePixelGivesOneClosedSquare) {
  Trace([](int x, int y) { return x == 4 && y == 5; });
  Set(kRelax, 0);
  node->SetNodeTM(0, TransMatrix(Point3(5, 6, 7)));
  auto* red = new StdMat();
  red->SetName(L"red");
  node->SetMtl(red);
  theHold.Reset();
  Press();
  const std::vector<INode*> shapes = Shapes();
  ASSERT_EQ(shapes.size(), 1u);
  INode* s = shapes[0];
  BezierShape& bs = ShapeOf(s)->shape;
  ASSERT_EQ(bs.SplineCount(), 1);
  Spline3D* sp = bs.GetSpline(0);
  EXPECT_TRUE(sp->Closed());
  ASSERT_EQ(sp->KnotCount(), 4);
  std::set<std::pair<float, float>> at;
  for (int k = 0; k < 4; ++k) {
    const SplineKnot knot = sp->GetKnot(k);
    EXPECT_EQ(knot.Ktype(), KTYPE_CORNER);
    EXPECT_EQ(knot.Ltype(), LTYPE_LINE);
    EXPECT_EQ(knot.InVec(), knot.Knot());
    EXPECT_EQ(knot.OutVec(), knot.Knot());
    EXPECT_EQ(knot.GetMatID(), -1);
    at.insert({std::round(knot.Knot().x * 1e4f) / 1e4f, std::round(knot.Knot().y * 1e4f) / 1e4f});
  }
  EXPECT_EQ(at, (std::set<std::pair<float, float>>{{-10, 0}, {-10, -10}, {0, -10}, {0, 0}}));
  // Over the trace: its transform and material; selected alone.
  EXPECT_EQ(s->GetNodeTM(0).GetTrans(), Point3(5, 6, 7));
  EXPECT_EQ(s->GetMtl(), red);
  EXPECT_TRUE(s->Selected());
  EXPECT_FALSE(node->Selected());
  EXPECT_EQ(ip->GetSelNodeCount(), 1);
  // One undo step, which takes the node away again; redo brings it back.
  EXPECT_EQ(theHold.NumUndoSteps(), 1);
  EXPECT_EQ(std::wstring(theHold.UndoName().str()), L"Create Shape");
  ASSERT_TRUE(theHold.Undo());
  EXPECT_TRUE(Shapes().empty());
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(Shapes().size(), 1u);
}

// With SHIFT: Bezier knots whose handles run along the direction from the
// previous knot to the next, a third of each neighbour's distance long.
TEST_F(CreateShape, ShiftGivesSmoothKnots) {
  Trace([](int x, int y) { return x == 4 && y == 5; });
  Set(kRelax, 0);
  Press(true);
  ASSERT_EQ(Shapes().size(), 1u);
  Spline3D* sp = ShapeOf(Shapes()[0])->shape.GetSpline(0);
  ASSERT_EQ(sp->KnotCount(), 4);
  for (int k = 0; k < 4; ++k) {
    const SplineKnot knot = sp->GetKnot(k);
    const Point3 p = knot.Knot(), prev = sp->GetKnot((k + 3) % 4).Knot(), next = sp->GetKnot((k + 1) % 4).Knot();
    EXPECT_EQ(knot.Ktype(), KTYPE_BEZIER);
    EXPECT_EQ(knot.Ltype(), LTYPE_CURVE);
    const Point3 d = (next - prev).Normalize();
    EXPECT_TRUE(knot.InVec().Equals(p - d * (10.f * 0.33333334f), 1e-4f)) << k;
    EXPECT_TRUE(knot.OutVec().Equals(p + d * (10.f * 0.33333334f), 1e-4f)) << k;
  }
}

// Straight outline runs give no knots in between; relaxed outlines keep
// their relaxed places.
TEST_F(CreateShape, KnotsFollowTheOptimisedAndRelaxedOutline) {
  Trace([](int x, int y) { return x >= 2 && x < 7 && y >= 3 && y < 6; });
  Set(kRelax, 0);
  Press();
  ASSERT_EQ(Shapes().size(), 1u);
  EXPECT_EQ(ShapeOf(Shapes()[0])->shape.GetSpline(0)->KnotCount(), 4);
  Set(kRelax, 1);
  Press();
  ASSERT_EQ(Shapes().size(), 2u);
  Spline3D* relaxed = ShapeOf(Shapes()[1])->shape.GetSpline(0);
  EXPECT_GT(relaxed->KnotCount(), 4);
  bool offGrid = false;
  for (int k = 0; k < relaxed->KnotCount(); ++k) {
    const Point3 p = relaxed->GetKnot(k).Knot();
    offGrid |= std::fmod(std::fabs(p.x), 10.f) > 1e-3f && std::fmod(std::fabs(p.x), 10.f) < 10 - 1e-3f;
  }
  EXPECT_TRUE(offGrid);
}

TEST_F(CreateShape, NothingToShapeMakesNoUndoStep) {
  struct Case {
    const char* what;
    bool interior;
    bool removeInterior;
  } cases[] = {{"no interior pixel", false, false}, {"interior removed", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Trace([&](int x, int y) { return c.interior && x == 3 && y == 3; });
    Set(kRemoveInterior, c.removeInterior ? 1 : 0);
    theHold.Reset();
    // The button is disabled with the interior removed; the command itself
    // does nothing either.
    obj->CreateShapeFromInterior();
    EXPECT_TRUE(Shapes().empty());
    EXPECT_EQ(theHold.NumUndoSteps(), 0);
  }
}

// A host that makes no spline shape: nothing is made, no step is left and
// the prompt line says why.
TEST_F(CreateShape, NoShapeClassLeavesNothingBehind) {
  Trace([](int x, int y) { return x == 4 && y == 5; });
  ClassDirectory::Instance().Remove(GetSplineShapeDesc());
  theHold.Reset();
  ip->ClearPromptHistory();
  obj->CreateShapeFromInterior();
  ClassDirectory::Instance().Add(GetSplineShapeDesc());
  EXPECT_TRUE(Shapes().empty());
  EXPECT_EQ(theHold.NumUndoSteps(), 0);
  EXPECT_FALSE(theHold.Holding());
  ASSERT_FALSE(ip->PromptHistory().empty());
  EXPECT_NE(ip->PromptHistory().back().text.find(L"spline shape"), std::wstring::npos);
  EXPECT_EQ(ip->AllNodes().size(), 1u);
}

// A scene saved with the shape loads it back.
TEST_F(CreateShape, TheShapeIsSavedWithTheScene) {
  Trace([](int x, int y) { return x == 4 && y == 5; });
  Set(kRelax, 0);
  Press();
  ASSERT_EQ(Shapes().size(), 1u);
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(kvhost::SaveSceneBytes(bytes, error)) << error;
  ip->ResetScene();
  ASSERT_TRUE(kvhost::LoadSceneBytes(bytes, error)) << error;
  ASSERT_EQ(Shapes().size(), 1u);
  EXPECT_EQ(ShapeOf(Shapes()[0])->shape.GetSpline(0)->KnotCount(), 4);
}

}  // namespace
