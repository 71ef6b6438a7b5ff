// Face creation, welding, vertex removal and clean-up keep the topology whole.
#include <gtest/gtest.h>

#include "host/mnmath/mnmesh.h"
#include "mn_fixtures.h"

using namespace mntest;

namespace {

// Open box: a cube without its top (+Z) face pair.
MNMesh OpenBox() {
  MNMesh m = Cube();
  for (int i = 0; i < m.FNum(); ++i)
    if (m.GetFaceNormal(i, true).z > 0.5f) m.F(i)->SetFlag(MN_USER);
  m.DeleteFlaggedFaces(MN_USER);
  m.CollapseDeadStructs();
  return m;
}

std::vector<int> LoopVerts(const MNMesh& m, const Tab<int>& loop, bool reversed) {
  std::vector<int> out;
  for (int k = 0; k < loop.Count(); ++k) out.push_back(m.E(loop[k])->v1);
  if (reversed) std::reverse(out.begin(), out.end());
  return out;
}

TEST(MNMeshCreateFace, ClosesAHoleOnlyInTheOrientationThatFits) {
  MNMesh m = OpenBox();
  ASSERT_EQ(m.CheckTopology(), "");
  MNMeshBorder b;
  m.GetBorder(b);
  ASSERT_EQ(b.Num(), 1);
  std::vector<int> same = LoopVerts(m, *b.Loop(0), false);
  EXPECT_LT(m.CreateFace(int(same.size()), same.data()), 0) << "runs the border's own way";
  std::vector<int> rev = LoopVerts(m, *b.Loop(0), true);
  int fi = m.CreateFace(int(rev.size()), rev.data());
  EXPECT_GE(fi, 0);
  EXPECT_EQ(m.CheckTopology(), "");
  EXPECT_TRUE(IsClosed(m));
  EXPECT_NEAR(Volume(m), 8.0, 1e-5);
  EXPECT_LT(m.CreateFace(int(rev.size()), rev.data()), 0) << "edges already have two faces";
}

TEST(MNMeshCreateFace, RefusesBadInput) {
  MNMesh m = OpenBox();
  int nf = m.FNum();
  struct Bad { std::vector<int> v; const char* why; } cases[] = {
      {{0, 1}, "two vertices"},
      {{0, 1, 99}, "index out of range"},
      {{0, 0, 1}, "repeated neighbour"},
      {{0, -1, 2}, "negative index"},
  };
  for (auto& c : cases) EXPECT_LT(m.CreateFace(int(c.v.size()), c.v.data()), 0) << c.why;
  EXPECT_EQ(m.FNum(), nf);
  EXPECT_EQ(m.CheckTopology(), "");
}

// A ring-shaped opening capped with one bridged polygon, the way holes are
// joined to their outer loop: outer loop, bridge in, hole loop, bridge out.
TEST(MNMeshCreateFace, BridgedPolygonCapsARing) {
  MNMesh m = Torus(2.f, 0.6f, 16, 8);
  Clipped ref = ClipReference(Triangles(m), Point3(0.f, 0.f, -1.f), -0.05f);
  ASSERT_TRUE(m.Slice(Point3(0.f, 0.f, -1.f), -0.05f, 1e-7f, false, true));
  MNMeshBorder b;
  m.GetBorder(b);
  ASSERT_EQ(b.Num(), 2);
  // The cap runs against both loops; join them at their closest points.
  std::vector<int> l0 = LoopVerts(m, *b.Loop(0), true), l1 = LoopVerts(m, *b.Loop(1), true);
  size_t bi = 0, bj = 0;
  float best = 1e30f;
  for (size_t i = 0; i < l0.size(); ++i)
    for (size_t j = 0; j < l1.size(); ++j) {
      float dd = (m.P(l0[i]) - m.P(l1[j])).LengthSquared();
      if (dd < best) { best = dd; bi = i; bj = j; }
    }
  std::vector<int> poly;
  for (size_t k = 0; k <= l0.size(); ++k) poly.push_back(l0[(bi + k) % l0.size()]);
  for (size_t k = 0; k <= l1.size(); ++k) poly.push_back(l1[(bj + k) % l1.size()]);
  int fi = m.CreateFace(int(poly.size()), poly.data());
  ASSERT_GE(fi, 0);
  EXPECT_EQ(m.CheckTopology(), "");
  EXPECT_TRUE(IsClosed(m));
  EXPECT_NEAR(Volume(m), ref.volume, 1e-5 * std::fabs(ref.volume));
  m.Triangulate();
  EXPECT_EQ(m.CheckTopology(), "");
  EXPECT_TRUE(IsClosed(m));
  EXPECT_NEAR(Volume(m), ref.volume, 1e-5 * std::fabs(ref.volume));
}

TEST(MNMeshWeld, OpposingEdgesJoinFlaggedOpenPairs) {
  // Two triangles sharing the edge 1-2 but made as separate edges.
  MNMesh m = FromPolys({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}});
  m.F(0)->SetDeg(3);
  MNFace other;
  other.SetDeg(3);
  other.vtx[0] = 1; other.vtx[1] = 3; other.vtx[2] = 2;
  m.f.Append(other);
  // Edges of face 1 made by hand, all open.
  for (int c = 0; c < 3; ++c) {
    MNEdge e;
    e.v1 = other.vtx[c]; e.v2 = other.vtx[(c + 1) % 3]; e.f1 = 1;
    m.F(1)->edg[c] = m.e.Append(e);
  }
  m.InvalidateTopoCache();
  int openBefore = 0;
  for (auto& e : m.e) openBefore += e.f2 < 0;
  EXPECT_EQ(openBefore, 6);
  EXPECT_FALSE(m.WeldOpposingEdges(MN_USER)) << "no edge carries the flag";
  for (auto& e : m.e) e.SetFlag(MN_USER);
  EXPECT_TRUE(m.WeldOpposingEdges(MN_USER));
  m.CollapseDeadStructs();
  EXPECT_EQ(m.ENum(), 5);
  EXPECT_EQ(m.CheckTopology(), "");
}

TEST(MNMeshWeld, BorderVertsMergeAcrossASeamAndReportChange) {
  // Two unit squares side by side with separate vertices along x = 1.
  MNMesh m = FromPolys({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                        {1.00001f, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1.00001f, 1, 0}},
                       {{0, 1, 2, 3}, {4, 5, 6, 7}});
  for (auto& v : m.v) v.SetFlag(MN_USER);
  EXPECT_FALSE(m.WeldBorderVerts(1e-6f, MN_USER)) << "gap wider than the tolerance";
  EXPECT_TRUE(m.WeldBorderVerts(1e-3f, MN_USER));
  m.CollapseDeadStructs();
  EXPECT_EQ(m.VNum(), 6);
  EXPECT_EQ(m.CheckTopology(), "");
  int inner = 0;
  for (auto& e : m.e) inner += e.f2 >= 0;
  EXPECT_EQ(inner, 1);
  EXPECT_FALSE(m.WeldBorderVerts(1e-3f, MN_USER)) << "nothing left to weld";
}

TEST(MNMeshRemoveVertex, MergesTheFanIntoOnePolygon) {
  MNMesh m = Cube(2.f, 2);
  float area = float(Area(m));
  int centre = -1;
  for (int i = 0; i < m.VNum(); ++i)
    if (m.P(i) == Point3(0.f, 0.f, 1.f)) centre = i;
  ASSERT_GE(centre, 0);
  int before = 0;
  for (int i = 0; i < m.FNum(); ++i) before += !m.F(i)->GetFlag(MN_DEAD);
  int fan = m.vfac(centre).Count();
  ASSERT_GT(fan, 3);
  ASSERT_TRUE(m.RemoveVertex(centre));
  EXPECT_EQ(m.CheckTopology(), "");
  EXPECT_TRUE(IsClosed(m));
  m.CollapseDeadStructs();
  EXPECT_EQ(m.CheckTopology(), "");
  EXPECT_NEAR(Area(m), area, 1e-5);
  EXPECT_NEAR(Volume(m), 8.0, 1e-5);
  EXPECT_EQ(m.FNum(), before - fan + 1);
  m.Triangulate();
  EXPECT_TRUE(IsClosed(m));
  EXPECT_NEAR(Volume(m), 8.0, 1e-5);
}

TEST(MNMeshRemoveVertex, BorderVertexClosesTheOutline) {
  MNMesh m = Grid(2, 1, false, false, [](int i, int j) { return Point3(float(i), float(j), 0.f); });
  // Remove the middle bottom vertex (1, 0): its two triangles' outline closes.
  ASSERT_TRUE(m.RemoveVertex(1));
  EXPECT_EQ(m.CheckTopology(), "");
  m.CollapseDeadStructs();
  EXPECT_EQ(m.CheckTopology(), "");
  EXPECT_NEAR(Area(m), 2.0, 1e-6);
}

TEST(MNMeshCollinear, DropsVerticesInsideStraightSides) {
  // A square with an extra vertex in the middle of its bottom side.
  MNMesh m = FromPolys({{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3, 4}});
  m.InitMap(1);
  EXPECT_TRUE(m.EliminateCollinearVerts());
  m.CollapseDeadStructs();
  EXPECT_EQ(m.VNum(), 4);
  EXPECT_EQ(m.F(0)->deg, 4);
  EXPECT_EQ(m.CheckTopology(), "");
  EXPECT_FALSE(m.EliminateCollinearVerts());
  m.EliminateIsoMapVerts();
  EXPECT_EQ(m.M(1)->VNum(), 4);
}

TEST(MNMeshFlags, PropagationAnyAndAll) {
  MNMesh m = FromPolys({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
  m.V(0)->SetFlag(MN_SEL);
  m.V(2)->SetFlag(MN_SEL);
  // Edges with both ends selected: only the diagonal 0-2.
  EXPECT_EQ(m.PropegateComponentFlags(MNM_SL_EDGE, MN_USER, MNM_SL_VERTEX, MN_SEL, true, true), 1);
  // Faces touching a selected vertex: both.
  EXPECT_EQ(m.PropegateComponentFlags(MNM_SL_FACE, MN_USER, MNM_SL_VERTEX, MN_SEL, false, true), 2);
  BitArray fs;
  EXPECT_TRUE(m.getFacesByFlag(fs, MN_USER));
  EXPECT_EQ(fs.NumberSet(), 2);
  // Clearing from faces to vertices (any): every vertex.
  EXPECT_EQ(m.PropegateComponentFlags(MNM_SL_VERTEX, MN_SEL, MNM_SL_FACE, MN_USER, false, false), 2);
}

TEST(MNMeshAppend, KeepsTopologyAndMapChannels) {
  MNMesh a = Cube(), b = Cube();
  for (auto& v : b.v) v.p += Point3(5.f, 0.f, 0.f);
  b.InitMap(1);
  a += b;
  EXPECT_EQ(a.CheckTopology(), "");
  EXPECT_TRUE(IsClosed(a));
  EXPECT_NEAR(Volume(a), 16.0, 1e-4);
  ASSERT_TRUE(a.MapSupported(1));
  EXPECT_EQ(a.M(1)->FNum(), a.FNum());
  // The appended faces keep their own map vertices.
  int half = a.FNum() / 2;
  for (int c = 0; c < 3; ++c)
    EXPECT_EQ(a.M(1)->V(a.M(1)->F(half)->tv[c]), a.P(a.F(half)->vtx[c]));
}

TEST(MNMeshCollapse, DeletedFacesTakeTheirEdgesAndVertices) {
  MNMesh m = Cube();
  m.F(0)->SetFlag(MN_USER);
  m.F(1)->SetFlag(MN_USER);
  EXPECT_TRUE(m.DeleteFlaggedFaces(MN_USER));
  m.CollapseDeadStructs();
  EXPECT_EQ(m.FNum(), 10);
  EXPECT_EQ(m.CheckTopology(), "");
  MNMeshBorder b;
  m.GetBorder(b);
  EXPECT_EQ(b.Num(), 1);
  EXPECT_EQ(b.Loop(0)->Count(), 4);
}

}  // namespace

namespace {

TEST(MNMeshBorder, EdgeLevelStartsFromFlaggedEdgesOnly) {
  MNMesh m = OpenBox();
  MNMeshBorder b;
  m.GetBorder(b, MNM_SL_EDGE, MN_USER);
  EXPECT_EQ(b.Num(), 0) << "no open edge carries the flag";
  int flagged = -1;
  for (int i = 0; i < m.ENum() && flagged < 0; ++i)
    if (m.E(i)->f2 < 0) flagged = i;
  m.E(flagged)->SetFlag(MN_USER);
  m.GetBorder(b, MNM_SL_EDGE, MN_USER);
  ASSERT_EQ(b.Num(), 1) << "the whole loop through the flagged edge";
  EXPECT_EQ(b.Loop(0)->Count(), 4);
  EXPECT_EQ((*b.Loop(0))[0], flagged);
  m.GetBorder(b, MNM_SL_OBJECT);
  EXPECT_EQ(b.Num(), 1);
}

TEST(MNMeshBorder, PinchedVertexSplitsIntoTwoLoops) {
  // Two triangles touching only at vertex 0 (a bow tie).
  MNMesh m = FromPolys({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}}, {{0, 1, 2}, {0, 3, 4}});
  MNMeshBorder b;
  m.GetBorder(b);
  ASSERT_EQ(b.Num(), 2);
  EXPECT_EQ(b.Loop(0)->Count(), 3);
  EXPECT_EQ(b.Loop(1)->Count(), 3);
  EXPECT_EQ(m.FillInBorders(), 2);
  EXPECT_TRUE(IsClosed(m));
}

}  // namespace

namespace {

// Removing every inner vertex of a flat quad grid one after another leaves one
// polygon; dropping its collinear border vertices leaves the square.
TEST(MNMeshRemoveVertex, RepeatedRemovalThenCollinearCleanup) {
  MNMesh m = Grid(4, 4, false, false, [](int i, int j) { return Point3(float(i), float(j), 0.f); }, false);
  for (int vi = m.VNum() - 1; vi >= 0; --vi) {
    Point3 p = m.P(vi);
    bool inner = p.x > 0 && p.x < 4 && p.y > 0 && p.y < 4;
    if (!inner) continue;
    ASSERT_TRUE(m.RemoveVertex(vi)) << vi;
    ASSERT_EQ(m.CheckTopology(), "") << vi;
    EXPECT_NEAR(Area(m), 16.0, 1e-5);
  }
  m.CollapseDeadStructs();
  ASSERT_EQ(m.FNum(), 1);
  EXPECT_EQ(m.F(0)->deg, 16);
  EXPECT_TRUE(m.EliminateCollinearVerts());
  m.CollapseDeadStructs();
  EXPECT_EQ(m.CheckTopology(), "");
  EXPECT_EQ(m.F(0)->deg, 4);
  EXPECT_NEAR(Area(m), 16.0, 1e-5);
}

TEST(MNMeshRemoveVertex, RefusesWhatItCannotMerge) {
  MNMesh m = Cube();
  EXPECT_FALSE(m.RemoveVertex(-1));
  EXPECT_FALSE(m.RemoveVertex(m.VNum()));
  // A vertex whose faces do not form one fan: the bow tie's shared corner.
  MNMesh bow = FromPolys({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, -1, 0}}, {{0, 1, 2}, {0, 3, 4}});
  EXPECT_FALSE(bow.RemoveVertex(0));
  EXPECT_EQ(bow.CheckTopology(), "");
}

}  // namespace
