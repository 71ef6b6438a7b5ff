// The cache object in the viewports: the icon mesh, the gizmo circles, the
// element selection operations with undo, the element centres and the
// picture of the icon, the gizmo and the played mesh.
#include <gtest/gtest.h>

#include <cmath>

#include "cache/object/cache_icon.h"
#include "cache/object/cache_pblock.h"
#include "cache_scene_fixture.h"
#include "host/core/subobject.h"
#include "host/gfx/graphics_window.h"
#include "host/gfx/picture.h"
#include "host/gfx/viewexp.h"
#include "host/gfx/viewport.h"

using namespace kvcache;
using kvtest::CacheScene;
using kvtest::kTpf;

namespace {

// The tolerance holds for each axis separately, not for the distance between the points.
void ExpectNear(const Point3& a, const Point3& b, float tol = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(CacheIcon, CountsTellingRowsAndBounds) {
  Mesh m;
  BuildIconMesh(1, m);
  // The ranges used below are vertices 0 to 21 for the emblem, 26 to 99 for the lettering, and two
  // groups of four at 22 and 100. The emblem's 22 vertices and 40 faces fit a closed triangulated
  // solid without holes: 2 * 22 - 4 = 40.
  ASSERT_EQ(m.getNumVerts(), 104);
  ASSERT_EQ(m.getNumFaces(), 114);
  struct Vert {
    int i;
    Point3 p;
  };
  for (const Vert& v : {Vert{0, {-0.134764f, 0.169883f, 0.171256f}}, Vert{1, {-0.075532f, 0.169883f, 0.171256f}},
                        Vert{4, {-0.134764f, -0.179998f, -0.434755f}}, Vert{22, {0.426364f, 0.426364f, 0}},
                        Vert{100, {0.49983f, 0.49983f, 0}}})
    ExpectNear(m.verts[size_t(v.i)], v.p);
  struct Tri {
    int f, a, b, c;
    DWORD edges;
  };
  // Bit k of the mask stands for the edge from corner k to the next. Faces 40 (24, 25, 22) and 41
  // (23, 24, 22) share the diagonal 22-24: it is the third edge of one, leaving 0x3, and the
  // second of the other, leaving 0x5. The diagonals inside flat areas thus stay hidden.
  for (const Tri& t : {Tri{0, 0, 1, 12, 0x3}, Tri{1, 0, 12, 11, 0x6}, Tri{40, 24, 25, 22, 0x3}, Tri{41, 23, 24, 22, 0x5},
                       Tri{112, 102, 103, 100, 0x3}, Tri{113, 101, 102, 100, 0x5}}) {
    const Face& f = m.faces[size_t(t.f)];
    EXPECT_EQ(f.v[0], DWORD(t.a)) << t.f;
    EXPECT_EQ(f.v[1], DWORD(t.b)) << t.f;
    EXPECT_EQ(f.v[2], DWORD(t.c)) << t.f;
    EXPECT_EQ(f.flags & EDGE_ALL, t.edges) << t.f;
  }
  for (const Face& f : m.faces) {
    EXPECT_EQ(f.getSmGroup(), 0u);
    EXPECT_EQ(f.getMatID(), 0);
    for (DWORD v : f.v) EXPECT_LT(v, 104u);
  }
  // The parts' bounds: the whole, the emblem, the lettering in the plane.
  auto bounds = [&](int from, int to) {
    // The box starts empty and grows by each vertex; from is included, to is not.
    Box3 b;
    for (int i = from; i < to; ++i) b += m.verts[size_t(i)];
    return b;
  };
  const Box3 all = bounds(0, 104), emblem = bounds(0, 22), letters = bounds(26, 100);
  ExpectNear(all.pmin, Point3(-0.5f, -1.02992f, -0.434755f), 1e-4f);
  ExpectNear(all.pmax, Point3(0.5f, 0.49983f, 0.434755f), 1e-4f);
  ExpectNear(emblem.pmin, Point3(-0.134764f, -0.28651f, -0.434755f), 1e-4f);
  ExpectNear(emblem.pmax, Point3(0.134764f, 0.28651f, 0.434755f), 1e-4f);
  EXPECT_NEAR(letters.pmin.y, -1.02992f, 1e-4f);
  EXPECT_NEAR(letters.pmax.y, -0.643533f, 1e-4f);
  // Compared exactly, because the lettering must lie in the plane z = 0 and scaling cannot disturb
  // a zero.
  EXPECT_EQ(letters.pmin.z, 0.f);
  EXPECT_EQ(letters.pmax.z, 0.f);
  // Every edge of the emblem's solid is shared by two of its faces.
  std::map<std::pair<DWORD, DWORD>, int> edges;
  // Edges are stored with their direction. Face 0 gives 0-1, 1-12 and 12-0, and face 1 begins with
  // 0-12, the reverse of the last. An edge without its reverse would mean a gap in the solid or a
  // face wound the wrong way.
  for (int f = 0; f < 40; ++f)
    for (int k = 0; k < 3; ++k) edges[{m.faces[size_t(f)].v[k], m.faces[size_t(f)].v[(k + 1) % 3]}] += 1;
  for (const auto& [e, n] : edges) EXPECT_EQ(edges.count({e.second, e.first}), 1u) << e.first << "-" << e.second;
  // Size 10: 10 units across, about 15.3 down; a negative size: nothing.
  BuildIconMesh(10, m);
  // The unit icon runs in y from -1.02992 to 0.49983, a height of 1.52975, which size 10 turns
  // into 15.2975.
  const Box3 big = m.getBoundingBox();
  EXPECT_NEAR(big.pmax.x - big.pmin.x, 10.f, 1e-3f);
  EXPECT_NEAR(big.pmax.y - big.pmin.y, 15.2975f, 1e-3f);
  // The mesh still holds the size 10 icon here, so the zero counts show that a negative size
  // clears it instead of leaving it as it was.
  BuildIconMesh(-1, m);
  EXPECT_EQ(m.getNumVerts(), 0);
  EXPECT_EQ(m.getNumFaces(), 0);
}

TEST(CacheIcon, GizmoCircles) {
  const auto circles = CacheGizmoCircles(40);
  ASSERT_EQ(circles.size(), 3u);
  // A full turn in 16 segments makes each step 22.5 degrees, or pi / 8. At radius 40 the second
  // point lies about 36.96 along the starting axis and 15.31 along the next.
  const float s = 40 * std::sin(float(M_PI) / 8), c = 40 * std::cos(float(M_PI) / 8);
  ExpectNear(circles[0][0], Point3(40, 0, 0));
  ExpectNear(circles[0][1], Point3(c, s, 0));
  ExpectNear(circles[1][0], Point3(0, 40, 0));
  ExpectNear(circles[1][1], Point3(0, c, s));
  ExpectNear(circles[2][0], Point3(0, 0, 40));
  ExpectNear(circles[2][1], Point3(s, 0, c));
  for (const auto& circle : circles) {
    // Sixteen segments need 17 points, as the last repeats the first to close the circle. The two
    // are compared with a tolerance since the closing point may differ by rounding.
    ASSERT_EQ(circle.size(), 17u);
    ExpectNear(circle.back(), circle.front(), 1e-4f);
    for (const Point3& p : circle) EXPECT_NEAR(Length(p), 40.f, 1e-4f);
  }
}

// Five 10-unit boxes in a row along x, 20 apart, recorded still over 10
// frames; the cache node stands moved and turned.
struct Shown : CacheScene {
  // The order of these members matters. NewCache fills cacheNode through its address, so cacheNode
  // has to be initialised first, or its own nullptr would overwrite the node; pb in turn needs
  // cache.
  INode* cacheNode = nullptr;
  kvCache_obj* cache = NewCache(&cacheNode);
  IParamBlock2* pb = cache->GetParamBlock(0);
  std::vector<INode*> boxes;
  Shown() {
    for (int i = 0; i < 5; ++i) {
      boxes.push_back(Box(L"B", Point3(20.f * float(i), 0, 0)));
      ReferenceTarget* r = boxes.back();
      pb->Append(pb_nodes, 1, &r);
    }
    pb->SetValue(pb_recEnd, 0, 10);
    pb->SetValue(pb_recClearNodeList, 0, 0);
    EXPECT_TRUE(cache->Record(dir.Path("shown.kvc").c_str(), true));
    // The node is moved only after the recording, so the cache's space and the world differ. Tests
    // that expect world positions have to multiply by the node's object transform.
    cacheNode->SetNodeTM(0, RotateZMatrix(0.5f) * TransMatrix(Point3(3, 4, 5)));
    cache->UpdateMesh(0);
    // Drops the undo steps of the setup, so that Undo in a test reaches only the steps the test
    // made itself.
    theHold.Reset();
  }
  static ViewExp TopView() {
    PictureCamera c;
    NamedViewCamera(L"top", Box3(Point3(-100, -100, 0), Point3(100, 100, 0)), 400, 400, c);
    // Set after NamedViewCamera, which fills the camera and could overwrite a width given earlier.
    c.orthoWidth = 300.f;
    return ViewExp(c, 400, 400, L"top");
  }
  // Each call draws into a new view, so the list holds the primitives of this one drawing and
  // nothing from earlier calls.
  std::vector<GraphicsWindow::Primitive> Drawn() {
    ViewExp vpt = TopView();
    cache->Display(0, cacheNode, &vpt, 0);
    return vpt.getGW()->Primitives();
  }
};

TEST_F(Shown, SelectAllAndInvertWithUndo) {
  // Set outside Begin and Accept, so it is the starting state and not an undo step. Inverting
  // covers elements 0 to 4 only: 1 and 3 go out, 0, 2 and 4 come in, and 7 is dropped.
  cache->SetElementSelection({1, 3, 7});  // 7 is no element
  theHold.Begin();
  cache->InvertSelection(1);
  theHold.Accept(L"Invert");
  EXPECT_EQ(cache->Selection(), (ElementSet{0, 2, 4}));
  theHold.Begin();
  cache->SelectAll(1);
  theHold.Accept(L"All");
  EXPECT_EQ(cache->Selection(), (ElementSet{0, 1, 2, 3, 4}));
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(cache->Selection(), (ElementSet{0, 2, 4}));
  ASSERT_TRUE(theHold.Undo());
  // The 7 is back, so undo restores the stored set. Inverting {0, 2, 4} a second time would give
  // only {1, 3}.
  EXPECT_EQ(cache->Selection(), (ElementSet{1, 3, 7}));
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(cache->Selection(), (ElementSet{0, 2, 4}));
  cache->ClearSelection(1);
  EXPECT_TRUE(cache->Selection().empty());
  // Without a cache file nothing can be selected, and inverting empties.
  cache->SetElementSelection({1});
  pb->SetValue(pb_fileName, 0, L"");
  // Selected again after the file name is emptied, so the empty set below is the work of SelectAll
  // and not of the change of file.
  cache->SetElementSelection({1});
  cache->SelectAll(1);
  EXPECT_TRUE(cache->Selection().empty());
  cache->SetElementSelection({1});
  cache->InvertSelection(1);
  EXPECT_TRUE(cache->Selection().empty());
}

// Gathers what the object reports through the callbacks; the index passed with each is ignored.
struct Centres : SubObjAxisCallback {
  std::vector<Point3> centres;
  std::vector<Matrix3> tms;
  void Center(Point3 c, int) override { centres.push_back(c); }
  void TM(Matrix3 tm, int) override { tms.push_back(tm); }
};

TEST_F(Shown, TheCentreOfTheSelectedElementsAndOfTheGizmo) {
  XFormModes modes;
  cache->ActivateSubobjSel(1, modes);
  EXPECT_NE(modes.select, nullptr);
  EXPECT_EQ(modes.move, nullptr);
  Centres none;
  cache->GetSubObjectCenters(&none, 0, cacheNode, nullptr);
  // With no element selected the callback must not be called at all, rather than be given a
  // default point.
  EXPECT_TRUE(none.centres.empty());
  cache->SetElementSelection({0, 1, 9});
  Centres cb;
  cache->GetSubObjectCenters(&cb, 0, cacheNode, nullptr);
  cache->GetSubObjectTMs(&cb, 0, cacheNode, nullptr);
  // The boxes centre at (0, 0, 5) and (20, 0, 5) in the cache's space.
  const Matrix3 tm = cacheNode->GetObjectTM(0);
  // The whole selection has one centre, not one for each element. Index 9 does not exist and adds
  // nothing, so x is (0 + 20) / 2 = 10.
  ASSERT_EQ(cb.centres.size(), 1u);
  ExpectNear(cb.centres[0], Point3(10, 0, 5) * tm, 1e-3f);
  ASSERT_EQ(cb.tms.size(), 1u);
  ExpectNear(cb.tms[0].GetTrans(), Point3(10, 0, 5) * tm, 1e-3f);
  // The reported transform takes its position from the selection but its axes from the node.
  ExpectNear(cb.tms[0].GetRow(0), tm.GetRow(0));
  // The gizmo level: the gizmo's own place, moved by Move.
  cache->ActivateSubobjSel(2, modes);
  EXPECT_NE(modes.rotate, nullptr);
  EXPECT_EQ(modes.select, nullptr);
  Matrix3 parent = tm, axis = tm;
  Point3 by(0, 0, 10);
  cache->Move(0, parent, axis, by);
  Centres gizmo;
  cache->GetSubObjectCenters(&gizmo, 0, cacheNode, nullptr);
  ASSERT_EQ(gizmo.centres.size(), 1u);
  // The gizmo starts at the node's origin, so a move of 10 leaves it 10 away. Only the distance is
  // checked, not the direction.
  EXPECT_NEAR(Length(gizmo.centres[0] - tm.GetTrans()), 10.f, 1e-3f);
  // An index of -1 asks for the active level, which is the gizmo here. Types count from 0 while
  // ActivateSubobjSel counts from 1, so level 1 is type 0 and index 2 is past the end.
  EXPECT_STREQ(cache->GetSubObjType(-1)->GetName(), L"Gizmo");
  EXPECT_STREQ(cache->GetSubObjType(0)->GetName(), L"Elements");
  EXPECT_EQ(cache->GetSubObjType(2), nullptr);
}

TEST_F(Shown, WhatEachLevelDraws) {
  using Prim = GraphicsWindow::Primitive;
  // Primitives are told apart by their face count: 12 for one box, 60 for all five together and
  // 114 for the icon. A count of -1 matches any.
  auto count = [](const std::vector<Prim>& prims, Prim::Kind kind, int faces = -1) {
    return std::count_if(prims.begin(), prims.end(),
                         [&](const Prim& p) { return p.kind == kind && (faces < 0 || p.faces == faces); });
  };
  // The object level: the cache mesh (5 boxes, 60 faces) and the icon.
  std::vector<Prim> prims = Drawn();
  EXPECT_EQ(count(prims, Prim::MeshRender, 60), 1);
  EXPECT_EQ(count(prims, Prim::MeshRender, 114), 1);
  pb->SetValue(pb_vpDisplayIcon, 0, 0);
  EXPECT_EQ(count(Drawn(), Prim::MeshRender, 114), 0);
  // The elements: five boxes, the selected ones in the selection colour.
  XFormModes modes;
  cache->ActivateSubobjSel(1, modes);
  cache->SetElementSelection({2});
  prims = Drawn();
  // At this level each element is drawn by itself, giving five meshes of 12 faces in place of one
  // of 60.
  EXPECT_EQ(count(prims, Prim::MeshRender, 12), 5);
  const Color sel(GetUIColor(0));
  EXPECT_EQ(std::count_if(prims.begin(), prims.end(),
                          [&](const Prim& p) { return p.faces == 12 && p.color == sel; }),
            1);
  // The gizmo: three circles of 16 segments.
  cache->ActivateSubobjSel(2, modes);
  prims = Drawn();
  EXPECT_EQ(count(prims, Prim::Polyline), 3);
  // Element 2 is still selected, yet the gizmo level draws no single elements.
  EXPECT_EQ(count(prims, Prim::MeshRender, 12), 0);
}

TEST_F(Shown, ElementHitsLogTheirIndex) {
  XFormModes modes;
  cache->ActivateSubobjSel(1, modes);
  ViewExp vpt = TopView();
  // The screen point of element 3's centre.
  const Point3 at = vpt.getGW()->ToScreen(Point3(60, 0, 5) * cacheNode->GetObjectTM(0));
  IPoint2 p(int(at.x), int(at.y));
  cache->HitTest(0, cacheNode, HITTYPE_POINT, 0, 0, &p, &vpt, nullptr);
  ASSERT_NE(vpt.GetClosestHit(), nullptr);
  std::vector<int> hit;
  // Walks the whole list and not just the closest hit, so a neighbouring box reported by mistake
  // would fail the test too.
  for (HitRecord* h = vpt.GetSubObjHitList().First(); h; h = h->Next()) hit.push_back(int(h->hitInfo));
  EXPECT_EQ(hit, (std::vector<int>{3}));
}

}  // namespace
