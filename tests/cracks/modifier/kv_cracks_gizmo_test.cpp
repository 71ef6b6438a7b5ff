// The centre gizmo in a viewport: what Display draws and in which colour,
// what a click hits, and the world box of the circles.
#include <gtest/gtest.h>

#include "cracks/modifier/cracks_ids.h"
#include "cracks/modifier/cracks_strings.h"
#include "cracks/modifier/kv_cracks_mod.h"
#include "host/core/hold.h"
#include "host/core/inode.h"
#include "host/gfx/viewexp.h"
#include "host/mesh/primitives.h"
#include "host/mesh/triobject.h"

namespace {

using namespace cracks;

// A top view of the square -10..10: 10 pixels a unit, the origin at
// pixel (200, 200), +y up the picture.
ViewExp TopView() {
  PictureCamera c;
  NamedViewCamera(L"top", Box3(Point3(-10, -10, 0), Point3(10, 10, 0)), 400, 400, c);
  c.orthoWidth = 40.f;
  return ViewExp(c, 400, 400, L"top");
}

struct GizmoScene : ::testing::Test {
  Interface* ip = GetCOREInterface();
  HINSTANCE module = kv::CreateModuleHandle(CracksResources());
  TriObject* base = CreateNewTriObject();
  IDerivedObject* dobj = CreateDerivedObject(base);
  kvCracks_mod* mod = new kvCracks_mod();
  INode* node = nullptr;
  GizmoScene() {
    SetModuleInstance(module);
    BuildBoxMesh(base->GetMesh(), 4, 4, 4);
    node = ip->CreateObjectNode(dobj);
    dobj->AddModifier(mod);
    theHold.Reset();
  }
  ~GizmoScene() override {
    ip->EndEditing();
    theHold.Reset();
    ip->ResetScene();
    SetModuleInstance(nullptr);
    kv::DestroyModuleHandle(module);
  }
  ModContext* Context() { return dobj->GetModContext(0); }
  void MoveCentre(const Point3& by) {
    Matrix3 partm, axis;
    Point3 v = by;
    mod->Move(0, partm, axis, v);
  }
};

TEST_F(GizmoScene, DrawsItsCirclesAndCentreMarkInTheGizmoColours) {
  mod->pblock->SetValue(kRadius, 0, 2.f);
  MoveCentre(Point3(1, 0, 0));
  struct Case {
    bool edited;
    int level;
    int colour;
  };
  const Case cases[] = {{false, 0, COLOR_GIZMOS}, {true, 0, COLOR_GIZMOS}, {true, 1, COLOR_SEL_GIZMOS}};
  for (const Case& c : cases) {
    if (c.edited) {
      ip->BeginEditing(mod);
      ASSERT_TRUE(ip->SetSubObjectLevel(c.level));
    }
    ViewExp vpt = TopView();
    const DWORD limits = vpt.getGW()->getRndLimits();
    EXPECT_EQ(mod->Display(0, node, &vpt, 0, Context()), 0);
    EXPECT_EQ(vpt.getGW()->getRndLimits(), limits);
    const auto& prims = vpt.getGW()->Primitives();
    ASSERT_EQ(prims.size(), 48u + 3u);
    for (const auto& p : prims) {
      EXPECT_EQ(p.pts.size(), 2u);
      EXPECT_FALSE(p.closed);
      EXPECT_EQ(p.color, Color(GetUIColor(c.colour))) << c.edited << " " << c.level;
      EXPECT_FALSE(p.limits & GW_ILLUM);
    }
    // In world space: the first circle starts at the centre plus (r, 0, 0);
    // the centre mark runs r / 2 to each side.
    EXPECT_LT((prims[0].pts[0] - Point3(3, 0, 0)).Length(), 1e-5f);
    EXPECT_LT((prims[48].pts[0] - Point3(0, 0, 0)).Length(), 1e-5f);
    EXPECT_LT((prims[48].pts[1] - Point3(2, 0, 0)).Length(), 1e-5f);
  }
}

TEST_F(GizmoScene, AClickOnACircleHitsTheGizmo) {
  mod->pblock->SetValue(kRadius, 0, 5.f);
  ip->BeginEditing(mod);
  ip->SetSubObjectLevel(1);
  struct Click {
    int x, y;
    bool hit;
  };
  // The XY circle of radius 5 passes pixel (250, 200); seen from the top,
  // the YZ and XZ circles lie edge-on along the lines through the centre,
  // so a click near one of those lines hits too; clicks between the lines
  // and the circle, or outside it, miss.
  const Click clicks[] = {{250, 200, true}, {252, 201, true}, {220, 220, false}, {258, 200, false},
                          {200, 150, true}, {203, 230, true}, {230, 232, false}};
  for (const Click& c : clicks) {
    ViewExp vpt = TopView();
    IPoint2 p{c.x, c.y};
    const DWORD limits = vpt.getGW()->getRndLimits();
    EXPECT_EQ(mod->HitTest(0, node, HITTYPE_POINT, 0, 0, &p, &vpt, Context()) != 0, c.hit) << c.x << " " << c.y;
    EXPECT_EQ(vpt.HitCount(), c.hit ? 1 : 0);
    EXPECT_EQ(vpt.getGW()->getRndLimits(), limits);
    if (c.hit) {
      EXPECT_EQ(vpt.GetSubObjHitList().First()->modContext, Context());
      EXPECT_EQ(vpt.GetSubObjHitList().First()->nodeRef, node);
    }
  }
}

TEST_F(GizmoScene, TheWorldBoxHoldsTheCirclesOnly) {
  struct Case {
    float radius;
    Point3 centre, lo, hi;
  };
  const Case cases[] = {
      {5.f, Point3(1, 2, 3), Point3(-4, -3, -2), Point3(6, 7, 8)},
      {0.f, Point3(1, 2, 3), Point3(1, 2, 3), Point3(1, 2, 3)},  // a new gizmo's: its centre
      {-3.f, Point3(0, 0, 0), Point3(0, 0, 0), Point3(0, 0, 0)},  // a radius below its range counts as 0
  };
  for (const Case& c : cases) {
    mod->pblock->SetValue(kRadius, 0, c.radius);
    Matrix3 partm, axis;
    Point3 to = c.centre - mod->GetGizmoTM(0, nullptr, nullptr).GetTrans();
    mod->Move(0, partm, axis, to);
    Box3 box;
    mod->GetWorldBoundBox(0, node, nullptr, box, Context());
    EXPECT_LT((box.pmin - c.lo).Length(), 1e-4f) << c.radius;
    EXPECT_LT((box.pmax - c.hi).Length(), 1e-4f) << c.radius;
  }
  // The node's transform carries the box into world space.
  node->SetNodeTM(0, TransMatrix(Point3(10, 0, 0)));
  mod->pblock->SetValue(kRadius, 0, 1.f);
  Box3 box;
  mod->GetWorldBoundBox(0, node, nullptr, box, Context());
  EXPECT_LT((box.Center() - Point3(10, 0, 0)).Length(), 1e-4f);
}

}  // namespace
