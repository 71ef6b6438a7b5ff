// Slice options, map channels through cutting and triangulation, and the
// numerically awkward planes: through vertices, within tolerance, coplanar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "host/mnmath/mnmesh.h"
#include "host/mnmath/polygon_triangulate.h"
#include "mn_fixtures.h"

using namespace mntest;

namespace {

// Being linear, this mapping survives interpolation: a vertex cut into an edge must carry UvOf of
// its own position, so expected values need no record of the original edge.
UVVert UvOf(const Point3& p) { return UVVert(0.5f * p.x + 0.25f, -0.5f * p.y + 1.f, 2.f * p.z); }

// Map channel 1 holds a linear function of position, one map vertex per
// face corner (so every face has its own map vertices: seams everywhere).
void MapEveryCorner(MNMesh& m) {
  m.InitMap(1);
  MNMap* mp = m.M(1);
  // Discards the shared vertices from InitMap but keeps the map faces, whose corners are then all
  // pointed at fresh vertices.
  mp->setNumVerts(0);
  for (int i = 0; i < m.FNum(); ++i)
    for (int c = 0; c < m.F(i)->deg; ++c) mp->F(i)->tv[c] = mp->NewVert(UvOf(m.P(m.F(i)->vtx[c])));
}

// An ASSERT here leaves just this helper; the calling test carries on with its next line.
void ExpectMapFollowsPositions(const MNMesh& m) {
  const MNMap* mp = m.M(1);
  // Map faces are matched to mesh faces by index, so the counts must agree even while dead faces
  // are still in place.
  ASSERT_EQ(mp->FNum(), m.FNum());
  for (int i = 0; i < m.FNum(); ++i) {
    if (m.F(i)->GetFlag(MN_DEAD)) continue;
    ASSERT_EQ(mp->F(i)->deg, m.F(i)->deg);
    for (int c = 0; c < m.F(i)->deg; ++c) {
      UVVert want = UvOf(m.P(m.F(i)->vtx[c])), got = mp->V(mp->F(i)->tv[c]);
      EXPECT_TRUE(got.Equals(want, 1e-5f)) << "face " << i << " corner " << c;
    }
  }
}

double PolygonArea(const MNMesh& m, int face) {
  const MNFace& f = *m.F(face);
  Point3 sum;
  // Adds the fan's cross products as vectors before taking the length, so parts outside a concave
  // outline cancel. The lower L cap, fanned from (0,2), gives -1 + 1 - 2 - 4 = -6 along z, hence
  // an area of 3.
  for (int c = 1; c + 1 < f.deg; ++c) sum += (m.P(f.vtx[c]) - m.P(f.vtx[0])) ^ (m.P(f.vtx[c + 1]) - m.P(f.vtx[0]));
  return 0.5 * sum.Length();
}

// An L-shaped prism of polygons: non-convex hexagon caps and quad sides, with
// face, vertex and edge selections and a material id naming each polygon.
TEST(MNMeshTriangulate, SelectionsMaterialsAndMapsFollowTheirPolygons) {
  const std::vector<Point3> outline{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
  std::vector<Point3> pts;
  for (float z : {0.f, 1.f})
    for (const Point3& p : outline) pts.emplace_back(p.x, p.y, z);
  std::vector<std::vector<int>> polys{{5, 4, 3, 2, 1, 0}, {6, 7, 8, 9, 10, 11}};
  for (int i = 0; i < 6; ++i) polys.push_back({i, (i + 1) % 6, 6 + (i + 1) % 6, 6 + i});
  MNMesh m = FromPolys(pts, polys);
  MapEveryCorner(m);
  std::vector<double> area;
  for (int i = 0; i < m.FNum(); ++i) {
    // Triangulating may renumber faces, so the material id serves as the way back from a triangle
    // to its source polygon.
    m.F(i)->SetMatID(MtlID(i));
    if (i % 3 == 0) m.F(i)->SetFlag(MN_SEL);
    area.push_back(PolygonArea(m, i));
  }
  for (int i = 0; i < m.VNum(); i += 2) m.V(i)->SetFlag(MN_SEL);
  std::map<std::pair<int, int>, bool> edgeSel;  // original edges by their ends
  for (int i = 0; i < m.ENum(); ++i) {
    if (i % 4 == 0) m.E(i)->SetFlag(MN_SEL);
    // Edges are looked up by their sorted ends because neither their index nor their direction
    // needs to survive triangulation.
    const auto [a, b] = std::minmax(m.E(i)->v1, m.E(i)->v2);
    edgeSel[{a, b}] = m.E(i)->GetFlag(MN_SEL);
  }
  const std::vector<std::vector<int>> before = polys;

  m.Triangulate();
  EXPECT_EQ(m.CheckTopology(), "");
  EXPECT_TRUE(IsClosed(m));
  ExpectMapFollowsPositions(m);
  std::vector<double> areaAfter(before.size(), 0.0);
  for (int i = 0; i < m.FNum(); ++i) {
    const MNFace& f = *m.F(i);
    if (f.GetFlag(MN_DEAD)) continue;
    ASSERT_EQ(f.deg, 3);
    const int src = f.GetMatID();
    ASSERT_LT(size_t(src), before.size());
    EXPECT_EQ(f.GetFlag(MN_SEL), src % 3 == 0) << "triangle " << i;
    // Triangles may use only corners of their source polygon, so no vertex is added and the
    // selection check by vertex index below still holds.
    for (int c = 0; c < 3; ++c)
      EXPECT_NE(std::find(before[size_t(src)].begin(), before[size_t(src)].end(), f.vtx[c]), before[size_t(src)].end());
    areaAfter[size_t(src)] += PolygonArea(m, i);
  }
  for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(areaAfter[i], area[i], 1e-6) << "polygon " << i;
  for (int i = 0; i < m.VNum(); ++i) EXPECT_EQ(m.V(i)->GetFlag(MN_SEL), i % 2 == 0);
  for (int i = 0; i < m.ENum(); ++i) {
    const MNEdge& e = *m.E(i);
    // The prism's 18 edges are found in the map. Its two hexagons need 3 diagonals each and its
    // six quads one each, so 12 further edges take the other branch.
    const auto it = edgeSel.find(std::minmax(e.v1, e.v2));
    if (it != edgeSel.end()) {
      EXPECT_EQ(e.GetFlag(MN_SEL), it->second) << "edge " << e.v1 << "-" << e.v2;
      EXPECT_FALSE(e.GetFlag(MN_EDGE_INVIS));
    } else {  // a diagonal inside a polygon
      EXPECT_FALSE(e.GetFlag(MN_SEL));
      EXPECT_TRUE(e.GetFlag(MN_EDGE_INVIS));
    }
  }
}

TEST(MNMeshSliceMaps, CutAndTriangulatedFacesKeepTheirMapping) {
  for (MNMesh m : {Sphere(1.f, 16), Torus(), LShape()}) {
    MapEveryCorner(m);
    ASSERT_TRUE(m.Slice(Point3(0.3f, 0.2f, 1.f), 0.2f, 1e-7f, false, true));
    // Has to come before FillInBorders: the cap faces it adds don't follow UvOf and would fail
    // this check.
    ExpectMapFollowsPositions(m);
    m.FillInBorders();
    // Removes the dead faces left by the slice, since the loops below read every face without
    // testing MN_DEAD.
    m.CollapseDeadStructs();
    m.Triangulate();
    EXPECT_EQ(m.CheckTopology(), "");
    int polys = 0;
    for (int i = 0; i < m.FNum(); ++i) polys += m.F(i)->deg != 3;
    EXPECT_EQ(polys, 0);
    // Cap faces have no mapping of their own; all other faces keep theirs.
    const MNMap* mp = m.M(1);
    for (int i = 0; i < m.FNum(); ++i) {
      UVVert a = mp->V(mp->F(i)->tv[0]);
      // A zero coordinate at the first corner is taken as the sign of a cap face. UvOf itself
      // gives zero only at (-0.5, 2, 0).
      if (a == UVVert(0.f, 0.f, 0.f)) continue;
      for (int c = 0; c < 3; ++c) EXPECT_TRUE(mp->V(mp->F(i)->tv[c]).Equals(UvOf(m.P(m.F(i)->vtx[c])), 1e-5f));
    }
  }
}

TEST(MNMeshSliceMaps, SharedMapVerticesStayShared) {
  MNMesh m = Sphere(1.f, 16);
  m.InitMap(1);  // one map vertex per vertex, shared like the vertices
  ASSERT_TRUE(m.Slice(Point3(0.f, 1.f, 0.f), 0.1f, 1e-7f, false, true));
  m.CollapseDeadStructs();
  // Unused map vertices have to go before counting. If the two faces at a cut edge each made their
  // own map vertex, the map would then hold more vertices than the mesh.
  m.EliminateIsoMapVerts();
  // A cut edge's new vertex has one map vertex for both of its faces.
  EXPECT_EQ(m.M(1)->VNum(), m.VNum());
}

TEST(MNMeshSliceOptions, WithoutRemovalBothSidesStayJoined) {
  MNMesh m = Sphere(1.f, 16);
  double area = Area(m), vol = Volume(m);
  // With neither splitting nor removal the cut merely adds vertices and edges to the surface, so
  // area and volume must stay the same and no border may open.
  ASSERT_TRUE(m.Slice(Point3(0.2f, 0.1f, 1.f), 0.1f, 1e-7f, false, false));
  EXPECT_EQ(m.CheckTopology(), "");
  EXPECT_TRUE(IsClosed(m));
  EXPECT_NEAR(Area(m), area, 1e-5 * area);
  EXPECT_NEAR(Volume(m), vol, 1e-5 * vol);
  MNMeshBorder b;
  m.GetBorder(b);
  EXPECT_EQ(b.Num(), 0);
}

TEST(MNMeshSliceOptions, SplitSeparatesTheSides) {
  MNMesh m = Sphere(1.f, 16);
  double area = Area(m);
  // Sphere(1, 16) has 8 bands, which puts ring 4 exactly at z = 0. The plane therefore runs along
  // existing vertices and edges, and these have to be doubled to part the halves.
  ASSERT_TRUE(m.Slice(Point3(0.f, 0.f, 1.f), 0.f, 1e-7f, true, false));
  EXPECT_EQ(m.CheckTopology(), "");
  EXPECT_NEAR(Area(m), area, 1e-5 * area);
  MNMeshBorder b;
  m.GetBorder(b);
  EXPECT_EQ(b.Num(), 2) << "one open border on each side of the cut";
  // The area was compared before this call, because the two caps add to it.
  EXPECT_EQ(m.FillInBorders(), 2);
  EXPECT_TRUE(IsClosed(m));
}

TEST(MNMeshSliceOptions, OnlyFlaggedFacesAreCutWithoutCracks) {
  MNMesh m = Cube(2.f, 2);
  for (int i = 0; i < m.FNum(); ++i)
    if (m.GetFaceNormal(i, true).x > 0.5f) m.F(i)->SetFlag(MN_USER);
  // The last argument limits the cut to faces carrying MN_USER, here those on the +x side.
  ASSERT_TRUE(m.Slice(Point3(0.f, 0.3f, 1.f), 0.31f, 1e-7f, false, false, false, MN_USER));
  EXPECT_EQ(m.CheckTopology(), "");
  EXPECT_TRUE(IsClosed(m)) << "unflagged neighbours take the cut vertices on their edges";
  EXPECT_NEAR(Volume(m), 8.0, 1e-5);
}

TEST(MNMeshSliceRobust, TolerancePlanesNearVertexRowsLeaveNoSlivers) {
  // Planes just off a row of grid vertices, inside and outside the tolerance.
  const float tol = 1e-4f;
  // With size 2 and 4 segments, vertex rows lie at z = -1, -0.5, 0, 0.5 and 1. The offsets put the
  // plane on the 0.5 row, within tolerance of it, or half a tolerance beyond.
  for (float off : {0.f, 0.5f * tol, tol, -tol, 1.5f * tol, -1.5f * tol}) {
    MNMesh m = Cube(2.f, 4);
    ASSERT_TRUE(m.Slice(Point3(0.f, 0.f, 1.f), 0.5f + off, tol, false, true)) << off;
    EXPECT_EQ(m.CheckTopology(), "") << off;
    MNMeshBorder b;
    m.GetBorder(b);
    EXPECT_EQ(b.Num(), 1) << off;
    // Dead edges must be gone first, as the loop below measures every record in m.e.
    m.CollapseDeadStructs();
    float minEdge = 1e30f;
    for (auto& e : m.e) minEdge = std::min(minEdge, (m.P(e.v1) - m.P(e.v2)).Length());
    EXPECT_GT(minEdge, tol) << "no edge shorter than the tolerance, offset " << off;
    EXPECT_EQ(m.FillInBorders(), 1);
    EXPECT_TRUE(IsClosed(m));
    // The kept part is a 2 x 2 column from the plane up to z = 1, so offset 0 gives 4 * 0.5 = 2.
    double want = 4.0 * (1.0 - (0.5 + off));
    // Snapping to a vertex row may move the cut; the margin is the base area 4 times a shift of
    // two tolerances, 8e-4.
    EXPECT_NEAR(Volume(m), want, 4 * 2 * tol) << off;
  }
}

TEST(MNMeshSliceRobust, RepeatedCutsOfOnePieceStayClosed) {
  // Four cuts in a row, capping each, like a tetrahedron's faces.
  MNMesh m = Sphere(1.f, 24);
  Point3 planes[4] = {{0.f, 0.f, 1.f}, {0.9f, 0.f, -0.3f}, {-0.5f, 0.8f, -0.3f}, {-0.5f, -0.8f, -0.3f}};
  for (auto& n : planes) {
    // Each plane keeps the side holding the origin, as 0 >= -0.4, so the four cuts can't use up
    // the piece and the final volume must be positive.
    ASSERT_TRUE(m.Slice(n.Normalize(), -0.4f, 1e-6f, false, true));
    // Capping inside the loop makes the next cut pass through earlier cap polygons as well as
    // sphere triangles, and it needs a closed mesh to start from.
    m.FillInBorders();
    ASSERT_EQ(m.CheckTopology(), "");
    ASSERT_TRUE(IsClosed(m));
  }
  m.CollapseDeadStructs();
  m.Triangulate();
  EXPECT_TRUE(IsClosed(m));
  EXPECT_GT(Volume(m), 0.0);
}

TEST(MNMeshSliceRobust, PlanesMissingOrRejected) {
  MNMesh m = Cube();
  int nf = m.FNum();
  // The side with N·X >= offset is kept. Here that is the whole cube, so nothing changes and the
  // call reports false.
  EXPECT_FALSE(m.Slice(Point3(0.f, 0.f, 1.f), -5.f, 1e-6f, false, true)) << "plane below everything";
  EXPECT_EQ(m.FNum(), nf);
  EXPECT_FALSE(m.Slice(Point3(0.f, 0.f, 0.f), 0.f, 1e-6f, false, true)) << "no normal";
  EXPECT_FALSE(m.Slice(Point3(NAN, 0.f, 1.f), 0.f, 1e-6f, false, true)) << "NaN normal";
  EXPECT_FALSE(m.Slice(Point3(0.f, 0.f, 1.f), NAN, 1e-6f, false, true)) << "NaN offset";
  EXPECT_EQ(m.CheckTopology(), "");
  // The opposite case: the entire cube lies on the removed side. That counts as a change, so the
  // result is true, and the faces vanish once collapsed.
  EXPECT_TRUE(m.Slice(Point3(0.f, 0.f, 1.f), 5.f, 1e-6f, false, true)) << "plane above everything";
  m.CollapseDeadStructs();
  EXPECT_EQ(m.FNum(), 0);
}

TEST(MNMeshSliceRobust, NonFiniteVerticesDoNotSpreadOrCrash) {
  MNMesh m = Sphere(1.f, 16);
  // Vertex 5 sits on the lowest ring, on the removed side. A vertex interpolated along one of its
  // edges would become NaN too, which the loop below looks for.
  m.P(5) = Point3(NAN, 0.f, 0.f);
  m.Slice(Point3(0.f, 0.f, 1.f), 0.1f, 1e-6f, false, true);
  EXPECT_EQ(m.CheckTopology(), "");
  // Dead records are skipped instead of collapsed, so index 5 still names the damaged vertex.
  for (int i = 0; i < m.VNum(); ++i) {
    bool check = i != 5 && !m.V(i)->GetFlag(MN_DEAD);
    EXPECT_TRUE(!check || IsFinite(m.P(i))) << i;
  }
}

TEST(PolygonTriangulate, CoversNonConvexAndCollinearOutlines) {
  // An area of 0 means no expected value is given, and that outline gets just the count and
  // winding checks. The bridged hole repeats two points on purpose and covers 9 - 1 = 8.
  struct Case { const char* name; std::vector<Point3> pts; double area; } cases[] = {
      {"L", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, 3.0},
      {"collinear", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {0, 1, 0}}, 3.0},
      {"comb", {{0, 0, 0}, {5, 0, 0}, {5, 3, 0}, {4, 3, 0}, {4, 1, 0}, {3, 1, 0}, {3, 3, 0}, {2, 3, 0},
                {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}}, 11.0},
      {"tilted", {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, {0, 1, 0}}, 0.0},
      // A square with a square hole, joined along a bridge from (0,0) to (1,1).
      {"bridged_hole", {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {0, 0, 0},
                        {1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}, {1, 1, 0}}, 8.0},
  };
  for (auto& c : cases) {
    std::vector<int> tris;
    int n = int(c.pts.size());
    TriangulatePolygon(c.pts.data(), n, tris);
    // An outline of n corners always needs n - 2 triangles, collinear or repeated corners
    // included: the L's 6 corners give 4, the bridged hole's 10 give 8.
    ASSERT_EQ(int(tris.size()), 3 * (n - 2)) << c.name;
    Point3 sum;
    for (size_t t = 0; t < tris.size(); t += 3) {
      Point3 a = c.pts[size_t(tris[t])], b = c.pts[size_t(tris[t + 1])], d = c.pts[size_t(tris[t + 2])];
      sum += (b - a) ^ (d - a);
    }
    // Every triangle winds the polygon's way, so the areas add without cancelling.
    double total = 0;
    for (size_t t = 0; t < tris.size(); t += 3) {
      Point3 a = c.pts[size_t(tris[t])], b = c.pts[size_t(tris[t + 1])], d = c.pts[size_t(tris[t + 2])];
      total += ((b - a) ^ (d - a)).Length() / 2;
    }
    // The vector sum is as long as the separate lengths added up only if no triangle is flipped; a
    // reversed one would shorten sum but still lengthen total.
    EXPECT_NEAR(total, sum.Length() / 2, 1e-5) << c.name;
    if (c.area > 0) {
      EXPECT_NEAR(total, c.area, 1e-5) << c.name;
    }
  }
}

}  // namespace
