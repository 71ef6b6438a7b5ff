// The bomb in a viewport: what Display draws (where, in which colour, at
// which size), what the hit test finds, and the two bound boxes.
#include <gtest/gtest.h>

#include "bomb/engine/bomb_gizmo.h"
#include "bomb/object/bomb_pblock.h"
#include "host/gfx/graphics_window.h"
#include "tests/bomb/object/bomb_scene.h"

namespace {

using namespace bomb;
using bombtest::BombScene;
using bombtest::TopView;
using Prim = GraphicsWindow::Primitive;

struct BombDisplay : BombScene {
  BombDisplay() {
    Matrix3 tm = RotateZMatrix(0.5f);
    tm.SetTrans(Point3(30, -10, 5));
    node->SetNodeTM(0, tm);
  }
  // The world points of everything drawn.
  static std::vector<Point3> Points(const std::vector<Prim>& prims) {
    std::vector<Point3> out;
    for (const Prim& p : prims) out.insert(out.end(), p.pts.begin(), p.pts.end());
    return out;
  }
  std::vector<Prim> Drawn(ViewExp& vpt) {
    vpt.getGW()->ClearPrimitives();
    EXPECT_EQ(bomb->Display(0, node, &vpt, 0), 0);
    return vpt.getGW()->Primitives();
  }
  // The pixel of a point of the bomb's object space.
  IPoint2 Pixel(ViewExp& vpt, const Point3& local) { return vpt.ToScreen(local * node->GetObjectTM(0)); }
  int Hit(ViewExp& vpt, IPoint2 p, int type = HITTYPE_POINT, int crossing = 0, IPoint2* second = nullptr) {
    IPoint2 pts[2] = {p, second ? *second : p};
    return bomb->HitTest(0, node, type, crossing, 0, pts, &vpt);
  }
};

TEST_F(BombDisplay, DrawsTheRangeGizmoThenTheIconInWorldSpace) {
  ViewExp vpt = TopView();
  const std::vector<Prim> prims = Drawn(vpt);
  Interval ignored = FOREVER;
  const BombShape shape = ReadShape(pb(), 0, ignored);
  Polylines expected = RangeGizmo(shape);
  const Polylines icon = Icon(shape);
  expected.insert(expected.end(), icon.begin(), icon.end());
  ASSERT_EQ(prims.size(), expected.size());
  ASSERT_EQ(prims.size(), 111u + 32u);
  const Matrix3 tm = node->GetObjectTM(0);
  for (size_t i = 0; i < prims.size(); ++i) {
    EXPECT_EQ(prims[i].kind, Prim::Polyline);
    EXPECT_FALSE(prims[i].closed);
    ASSERT_EQ(prims[i].pts.size(), expected[i].size()) << i;
    for (size_t k = 0; k < expected[i].size(); ++k) {
      const Point3 d = prims[i].pts[k] - expected[i][k] * tm;
      EXPECT_LT(d.Length(), 1e-3f) << i << " " << k;
    }
  }
  // The plane's square repeats its first point: it is drawn closed.
  pb()->SetValue(kIconType, 0, 1);
  const std::vector<Prim> plane = Drawn(vpt);
  ASSERT_EQ(plane.size(), 4u + 32u);
  EXPECT_TRUE(plane[0].closed);
  EXPECT_EQ(plane[0].pts.size(), 4u);
}

TEST_F(BombDisplay, ColoursBySelectionAndFreezing) {
  ViewExp vpt = TopView();
  node->SetWireColor(RGB(200, 100, 50));
  struct Case {
    bool selected, frozen;
    Color expected;
  };
  const Color before(0.1f, 0.2f, 0.3f);
  const Case cases[] = {
      {false, false, Color(RGB(200, 100, 50))},
      {true, false, Color(GetUIColor(COLOR_SELECTION))},
      {true, true, Color(GetUIColor(COLOR_SELECTION))},
      {false, true, before},  // the window's colour is left as it was
  };
  for (const Case& c : cases) {
    node->SetSelected(c.selected);
    node->Freeze(c.frozen);
    vpt.getGW()->setColor(LINE_COLOR, before.r, before.g, before.b);
    for (const Prim& p : Drawn(vpt)) {
      EXPECT_NEAR(p.color.r, c.expected.r, 1e-6f) << c.selected << c.frozen;
      EXPECT_NEAR(p.color.g, c.expected.g, 1e-6f) << c.selected << c.frozen;
      EXPECT_NEAR(p.color.b, c.expected.b, 1e-6f) << c.selected << c.frozen;
    }
  }
}

TEST_F(BombDisplay, TheRenderLimitsAreRestored) {
  ViewExp vpt = TopView();
  GraphicsWindow* gw = vpt.getGW();
  gw->setRndLimits(GW_WIREFRAME | GW_Z_BUFFER | GW_ILLUM);
  Drawn(vpt);
  EXPECT_EQ(gw->getRndLimits(), GW_WIREFRAME | GW_Z_BUFFER | GW_ILLUM);
  Hit(vpt, Pixel(vpt, Point3(20, 0, 0)));
  EXPECT_EQ(gw->getRndLimits(), GW_WIREFRAME | GW_Z_BUFFER | GW_ILLUM);
}

TEST_F(BombDisplay, HitsItsLinesOnlyAndRecordsNothingWhilePicking) {
  ViewExp vpt = TopView();  // half a unit per pixel
  GraphicsWindow* gw = vpt.getGW();
  gw->ClearPrimitives();
  // On the equator, on an icon stick's rim, near the rim within the pick
  // size; not inside the sphere between its lines, nor outside it.
  EXPECT_TRUE(Hit(vpt, Pixel(vpt, Point3(20, 0, 0))));
  EXPECT_TRUE(Hit(vpt, Pixel(vpt, Point3(0, -20.f - 1.5f, 0))));
  const float stick = 20.f / 7.f, w = stick * 0.9239978f;
  EXPECT_TRUE(Hit(vpt, Pixel(vpt, Point3(w + stick * 0.9238795f, w + stick * 0.38268346f, 0))));
  EXPECT_FALSE(Hit(vpt, Pixel(vpt, Point3(12, 12, 0))));
  EXPECT_FALSE(Hit(vpt, Pixel(vpt, Point3(28, 0, 0))));
  EXPECT_TRUE(gw->Primitives().empty());
  // A window round the whole bomb holds it; one over half of it holds it
  // only when crossing.
  IPoint2 a = Pixel(vpt, Point3(-25, -25, 0)), b = Pixel(vpt, Point3(25, 25, 0)), c = Pixel(vpt, Point3(0, 25, 0));
  EXPECT_TRUE(Hit(vpt, a, HITTYPE_BOX, 0, &b));
  EXPECT_FALSE(Hit(vpt, a, HITTYPE_BOX, 0, &c));
  EXPECT_TRUE(Hit(vpt, a, HITTYPE_BOX, 1, &c));
}

TEST_F(BombDisplay, NothingShownDrawsNothingHitsNothingAndHasNoBox) {
  ViewExp vpt = TopView();
  pb()->SetValue(kShowIcon, 0, 0);
  pb()->SetValue(kShowRange, 0, 0);
  EXPECT_TRUE(Drawn(vpt).empty());
  for (const Point3& p : {Point3(20, 0, 0), Point3(0, 0, 0), Point3(2.64f, 2.64f, 0)})
    EXPECT_FALSE(Hit(vpt, Pixel(vpt, p)));
  Box3 local, world;
  bomb->GetLocalBoundBox(0, node, &vpt, local);
  bomb->GetWorldBoundBox(0, node, &vpt, world);
  EXPECT_TRUE(local.IsEmpty());
  EXPECT_TRUE(world.IsEmpty());
}

TEST_F(BombDisplay, TheWorldBoxIsTheLocalBoxMovedWithTheNodeAndHoldsTheDrawing) {
  ViewExp vpt = TopView();
  for (int iconType = 0; iconType < 3; ++iconType)
    for (int showRange = 0; showRange < 2; ++showRange) {
      pb()->SetValue(kIconType, 0, iconType);
      pb()->SetValue(kShowRange, 0, showRange);
      Box3 local, world;
      bomb->GetLocalBoundBox(0, node, &vpt, local);
      bomb->GetWorldBoundBox(0, node, &vpt, world);
      Box3 expected = local * node->GetObjectTM(0);
      EXPECT_LT((world.pmin - expected.pmin).Length(), 1e-4f);
      EXPECT_LT((world.pmax - expected.pmax).Length(), 1e-4f);
      world.EnlargeBy(1e-3f);
      for (const Point3& p : Points(Drawn(vpt))) EXPECT_TRUE(world.Contains(p)) << iconType << showRange;
    }
}

TEST_F(BombDisplay, AtConstantScreenSizeTheIconKeepsItsPixelsAsTheViewZooms) {
  pb()->SetValue(kConstantScreenSize, 0, 1);
  struct View {
    float width;
    std::vector<Prim> prims;
    Box3 local;
  };
  View views[] = {{100.f, {}, {}}, {400.f, {}, {}}};
  for (View& v : views) {
    ViewExp vpt = TopView(v.width);
    v.prims = Drawn(vpt);
    bomb->GetLocalBoundBox(0, node, &vpt, v.local);
    ASSERT_EQ(v.prims.size(), 143u);
  }
  const Point3 centre = node->GetObjectTM(0).GetTrans();
  // The range gizmo (the first 111 lines) keeps its world size; the icon is
  // iconSize times 0.005 of the width shown, so four times as large in the
  // view showing four times as much.
  for (size_t i = 0; i < 143; ++i)
    for (size_t k = 0; k < views[0].prims[i].pts.size(); ++k) {
      const Point3 a = views[0].prims[i].pts[k] - centre, b = views[1].prims[i].pts[k] - centre;
      const Point3 d = i < 111 ? b - a : b - a * 4.f;
      EXPECT_LT(d.Length(), 1e-3f) << i;
    }
  // The icon's height: 20 x 0.5 in the first view, 20 x 2 in the second.
  EXPECT_NEAR(views[0].prims[111].pts[2].z - views[0].prims[111].pts[1].z, 10.f, 1e-3f);
  EXPECT_NEAR(views[1].prims[111].pts[2].z - views[1].prims[111].pts[1].z, 40.f, 1e-3f);
  // The box follows: the range's cube in the first, the larger icon (z to
  // half of 40) in the second.
  EXPECT_NEAR(views[0].local.pmax.z, 20.f, 1e-3f);
  EXPECT_NEAR(views[1].local.pmax.z, 20.f, 1e-3f);
  pb()->SetValue(kShowRange, 0, 0);
  ViewExp far = TopView(400.f);
  Box3 iconOnly;
  bomb->GetLocalBoundBox(0, node, &far, iconOnly);
  EXPECT_NEAR(iconOnly.pmax.z, 20.f, 1e-3f);
  EXPECT_NEAR(iconOnly.pmin.z, -20.f, 1e-3f);
  // Without a viewport the box is at the icon's own size.
  Box3 none;
  bomb->GetLocalBoundBox(0, node, nullptr, none);
  EXPECT_NEAR(none.pmax.z, 10.f, 1e-3f);
}

TEST_F(BombDisplay, TheBlastParametersChangeNothingInTheViewport) {
  ViewExp vpt = TopView();
  const std::vector<Point3> before = Points(Drawn(vpt));
  Box3 boxBefore;
  bomb->GetWorldBoundBox(0, node, &vpt, boxBefore);
  pb()->SetValue(kFrame, 0, 99);
  pb()->SetValue(kStrength, 0, -50.f);
  pb()->SetValue(kChaos, 0, 1000);
  pb()->SetValue(kSpin, 0, 3.f);
  pb()->SetValue(kShockwave, 0, 500.f);
  EXPECT_EQ(Points(Drawn(vpt)), before);
  Box3 boxAfter;
  bomb->GetWorldBoundBox(0, node, &vpt, boxAfter);
  EXPECT_EQ(boxAfter.pmin, boxBefore.pmin);
  EXPECT_EQ(boxAfter.pmax, boxBefore.pmax);
}

}  // namespace
