// The viewports' graphics window: what Display draws is recorded in order
// with its colours, hit tests find points and boxes by region with the
// nearest distance, and the viewport's camera, snapping and screen scale.
#include <gtest/gtest.h>

#include <functional>

#include "host/gfx/graphics_window.h"
#include "host/gfx/viewexp.h"
#include "host/mesh/mesh.h"
#include "host/mesh/primitives.h"

namespace {

// A top view of the square -10..10: 10 pixels per unit, the origin at the
// picture's centre (200, 200), +y up.
ViewExp TopView() {
  PictureCamera c;
  NamedViewCamera(L"top", Box3(Point3(-10, -10, 0), Point3(10, 10, 0)), 400, 400, c);
  c.orthoWidth = 40.f;
  return ViewExp(c, 400, 400, L"top");
}

TEST(GraphicsWindow, RecordsPrimitivesInOrderInWorldSpaceWithTheirColours) {
  ViewExp vpt = TopView();
  GraphicsWindow* gw = vpt.getGW();
  gw->setTransform(TransMatrix(Point3(5, 0, 0)));
  gw->setColor(LINE_COLOR, 1.f, 0.f, 0.f);
  Point3 line[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  gw->polyline(3, line, nullptr, TRUE);
  gw->setColor(LINE_COLOR, GetUIColor(COLOR_GIZMOS));
  Point3 p(2, 2, 2);
  gw->marker(&p, X_MRKR);
  gw->text(&p, L"label");
  int vis[2] = {1, 0};
  gw->polyline(3, line, nullptr, FALSE, vis);  // the second segment is hidden
  Mesh box;
  BuildBoxMesh(box, 2, 2, 2);
  gw->setRndLimits(GW_WIREFRAME | GW_Z_BUFFER);
  box.render(gw, nullptr, nullptr, COMP_ALL);

  const auto& prims = gw->Primitives();
  ASSERT_EQ(prims.size(), 5u);
  EXPECT_EQ(prims[0].kind, GraphicsWindow::Primitive::Polyline);
  EXPECT_TRUE(prims[0].closed);
  EXPECT_EQ(prims[0].pts, (std::vector<Point3>{{5, 0, 0}, {6, 0, 0}, {6, 1, 0}}));
  EXPECT_EQ(prims[0].color, Color(1, 0, 0));
  EXPECT_EQ(prims[1].kind, GraphicsWindow::Primitive::Marker);
  EXPECT_EQ(prims[1].marker, X_MRKR);
  EXPECT_EQ(prims[1].pts[0], Point3(7, 2, 2));
  EXPECT_EQ(prims[1].color, Color(GetUIColor(COLOR_GIZMOS)));
  EXPECT_EQ(prims[2].text, L"label");
  EXPECT_EQ(prims[3].pts, (std::vector<Point3>{{5, 0, 0}, {6, 0, 0}}));
  EXPECT_EQ(prims[4].kind, GraphicsWindow::Primitive::MeshRender);
  EXPECT_EQ(prims[4].faces, 12);
  EXPECT_EQ(prims[4].pts.size(), 2u * 24u);  // two visible edges of each triangle (the diagonals hidden)
  EXPECT_TRUE(prims[4].limits & GW_WIREFRAME);
}

// Points and lines drawn in pick mode against regions made as a hit test
// makes them; each case: region, what is drawn, hit and distance.
TEST(GraphicsWindow, HitRegionsFindPointsAndLinesWithTheNearestDistance) {
  struct Case {
    const char* name;
    int type, crossing;
    std::vector<IPoint2> mouse;
    std::function<void(GraphicsWindow*)> draw;
    bool hit;
    DWORD distance;
  };
  // Screen: x = 200 + 10 wx, y = 200 - 10 wy.
  auto segment = [](GraphicsWindow* gw) {
    Point3 s[2] = {{0, 0, 0}, {5, 0, 0}};  // pixels (200, 200) to (250, 200)
    gw->polyline(2, s, nullptr, FALSE);
  };
  auto twoMarkers = [](GraphicsWindow* gw) {
    Point3 a(1, 1, 0), b(3, 0, 0);  // pixels (210, 190), (230, 200)
    gw->marker(&a, DIAMOND_MRKR);
    gw->marker(&b, DIAMOND_MRKR);
  };
  auto square = [](GraphicsWindow* gw) {
    Point3 s[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};  // pixels 190..210
    gw->polygon(4, s, nullptr, nullptr);
  };
  const std::vector<Case> cases = {
      {"point on the line", HITTYPE_POINT, 0, {{225, 200}}, segment, true, 0},
      {"point 3 pixels off", HITTYPE_POINT, 0, {{225, 203}}, segment, true, 3},
      {"point 5 pixels off", HITTYPE_POINT, 0, {{225, 205}}, segment, false, 0},
      {"point past the end", HITTYPE_POINT, 0, {{253, 200}}, segment, true, 3},
      {"the nearer of two markers", HITTYPE_POINT, 0, {{228, 199}}, twoMarkers, true, 2},
      {"window around the line", HITTYPE_BOX, 0, {{190, 190}, {260, 210}}, segment, true, 0},
      {"window over half the line", HITTYPE_BOX, 0, {{220, 190}, {260, 210}}, segment, false, 0},
      {"crossing over half the line", HITTYPE_BOX, 1, {{220, 190}, {260, 210}}, segment, true, 0},
      {"crossing past the line", HITTYPE_BOX, 1, {{255, 190}, {260, 210}}, segment, false, 0},
      {"crossing cut by the line only", HITTYPE_BOX, 1, {{220, 195}, {230, 205}}, segment, true, 0},
      {"window holding one marker", HITTYPE_BOX, 0, {{205, 185}, {215, 195}}, twoMarkers, true, 0},
      {"inside a filled polygon", HITTYPE_POINT, 0, {{200, 200}}, square, true, 0},
      {"circle around the line", HITTYPE_CIRCLE, 0, {{225, 200}, {255, 200}}, segment, true, 0},
      {"circle over half, crossing", HITTYPE_CIRCLE, 1, {{250, 200}, {260, 200}}, segment, true, 0},
  };
  for (const Case& c : cases) {
    ViewExp vpt = TopView();
    GraphicsWindow* gw = vpt.getGW();
    HitRegion hr;
    std::vector<IPoint2> m = c.mouse;
    MakeHitRegion(hr, c.type, c.crossing, 4, m.data());
    gw->setRndLimits(GW_PICK);
    gw->setHitRegion(&hr);
    gw->clearHitCode();
    c.draw(gw);
    EXPECT_EQ(gw->checkHitCode() != 0, c.hit) << c.name;
    if (c.hit) {
      EXPECT_EQ(gw->getHitDistance(), c.distance) << c.name;
    }
    EXPECT_TRUE(gw->Primitives().empty()) << c.name;  // picking draws nothing
  }
}

TEST(GraphicsWindow, MeshSelectHitsFacesAndWindowsHoldingTheWholeMesh) {
  ViewExp vpt = TopView();
  GraphicsWindow* gw = vpt.getGW();
  Mesh box;
  BuildBoxMesh(box, 4, 4, 4);  // x, y -2..2: pixels 180..220
  struct Case {
    int type, crossing;
    std::vector<IPoint2> mouse;
    bool hit;
  };
  const Case cases[] = {
      {HITTYPE_POINT, 0, {{200, 200}}, true},
      {HITTYPE_POINT, 0, {{223, 200}}, true},   // 3 pixels off an edge
      {HITTYPE_POINT, 0, {{230, 200}}, false},
      {HITTYPE_BOX, 0, {{170, 170}, {230, 230}}, true},
      {HITTYPE_BOX, 0, {{190, 170}, {230, 230}}, false},
      {HITTYPE_BOX, 1, {{210, 210}, {230, 230}}, true},
  };
  for (const Case& c : cases) {
    HitRegion hr;
    std::vector<IPoint2> m = c.mouse;
    MakeHitRegion(hr, c.type, c.crossing, 4, m.data());
    gw->setRndLimits(GW_PICK);
    gw->clearHitCode();
    EXPECT_EQ(box.select(gw, nullptr, &hr) != 0, c.hit) << c.mouse[0].x;
  }
}

TEST(ViewExp, HitsSnappingScaleAndTheNamedViews) {
  ViewExp vpt = TopView();
  EXPECT_FALSE(vpt.IsPerspView());
  // Top: +x right, +y up.
  IPoint2 s = vpt.ToScreen(Point3(5, 5, 3));
  EXPECT_EQ(s.x, 250);
  EXPECT_EQ(s.y, 150);
  IPoint2 out;
  Point3 on = vpt.SnapPoint(IPoint2{250, 150}, out);
  EXPECT_NEAR(on.x, 5.05f, 1e-3);  // the pixel's centre on the XY plane
  EXPECT_NEAR(on.z, 0.f, 1e-4);
  vpt.SetSnapOverride(IPoint2{250, 150}, Point3(5, 5, 0));
  EXPECT_EQ(vpt.SnapPoint(IPoint2{250, 150}, out), Point3(5, 5, 0));
  EXPECT_FLOAT_EQ(vpt.GetScreenScaleFactor(Point3(0, 0, 0)), 40.f);  // the world width shown

  vpt.LogHit(nullptr, nullptr, 3, 7);
  vpt.LogHit(nullptr, nullptr, 1, 8);
  vpt.LogHit(nullptr, nullptr, 1, 9);
  EXPECT_EQ(vpt.HitCount(), 3);
  EXPECT_EQ(vpt.GetSubObjHitList().ClosestHit()->hitInfo, 8u);  // the first of the nearest
  vpt.ClearHitList();
  EXPECT_EQ(vpt.HitCount(), 0);

  const Box3 box(Point3(-1, -2, -3), Point3(1, 2, 3));
  struct Case {
    const wchar_t* name;
    Point3 world;
    int dx, dy;  // the screen direction a +unit step along the axis goes
  };
  const Case cases[] = {{L"front", {1, 0, 0}, 1, 0}, {L"front", {0, 0, 1}, 0, -1},
                        {L"left", {0, -1, 0}, 1, 0}, {L"left", {0, 0, 1}, 0, -1},
                        {L"top", {0, 1, 0}, 0, -1}};
  for (const Case& c : cases) {
    PictureCamera cam;
    ASSERT_TRUE(NamedViewCamera(c.name, box, 400, 400, cam));
    ViewProjection v = MakeViewProjection(cam, 400, 400);
    Point3 a = v.Project(Point3(0, 0, 0)), b = v.Project(c.world);
    EXPECT_EQ((b.x > a.x + 0.5f) - (b.x < a.x - 0.5f), c.dx) << kv::ToUTF8(c.name);
    EXPECT_EQ((b.y > a.y + 0.5f) - (b.y < a.y - 0.5f), c.dy) << kv::ToUTF8(c.name);
  }
  PictureCamera cam;
  EXPECT_FALSE(NamedViewCamera(L"bottom", box, 400, 400, cam));
  ViewExp persp(DefaultCamera(box), 400, 300);
  EXPECT_TRUE(persp.IsPerspView());
  // Perspective: the width shown grows with the distance from the eye.
  Point3 near = persp.Camera().target, far = near + (near - persp.Camera().eye);
  EXPECT_NEAR(persp.GetScreenScaleFactor(far), 2.f * persp.GetScreenScaleFactor(near), 1e-3f);
}

TEST(LineProcs, DrawCollectAndCentreMark) {
  ViewExp vpt = TopView();
  DrawLineProc draw(vpt.getGW());
  Point3 loop[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
  draw.proc(loop, 5);  // the last repeats the first: closed
  draw.proc(loop, 2);  // a two-point line
  ASSERT_EQ(vpt.getGW()->Primitives().size(), 2u);
  EXPECT_TRUE(vpt.getGW()->Primitives()[0].closed);
  EXPECT_EQ(vpt.getGW()->Primitives()[0].pts.size(), 4u);
  EXPECT_FALSE(vpt.getGW()->Primitives()[1].closed);

  Matrix3 shift = TransMatrix(Point3(10, 0, 0));
  BoxLineProc collect(&shift);
  Box3 box(Point3(-2, -2, -2), Point3(2, 2, 2));
  DrawCenterMark(collect, box);
  EXPECT_EQ(collect.Box().pmin, Point3(8, -2, -2));
  EXPECT_EQ(collect.Box().pmax, Point3(12, 2, 2));
}

}  // namespace
