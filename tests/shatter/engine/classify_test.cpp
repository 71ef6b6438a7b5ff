/*
 * Checks how lattice points, edges and tetrahedra are judged against a closed triangle shape.
 * ShapeQuery answers the ray queries and counts them. Points are inside or outside; edges and
 * tetrahedra give 1 for inside, -1 for outside and 0 for crossing. The levels build on one
 * another, and finished results are marked by flags on the vertex or edge, so these objects carry
 * state from one call to the next.
 */
#include <gtest/gtest.h>

#include "shatter/damage/cluster_level.h"
#include "shatter/engine/classify.h"
#include "shatter/engine/tetra_build.h"
#include "tests/shatter/engine/lattice_fixture.h"
#include "tests/shatter/engine/shape_fixture.h"

namespace {

using kvtest::ShapeQuery;
using kvtest::TriShape;

LatticeVertex Point(const Point3& p) {
  LatticeVertex v(0, p);
  // This vertex belongs to no lattice, so its world position is set by hand.
  v.worldPos = p;
  return v;
}

struct PointCase {
  const char* name;
  Point3 p;
  float tolerance;
  bool inside;
};
void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }

// A 4-unit cube with a 2-unit cavity in its middle (inner shell turned inward).
TriShape HollowCube() {
  TriShape s = kvtest::Cube({0, 0, 0}, 4);
  // The cavity spans 1 to 3 on every axis, which leaves a wall one unit thick.
  s.Append(kvtest::Cube({1, 1, 1}, 2).Inverted());
  return s;
}

class PointClassification : public ::testing::TestWithParam<PointCase> {};

TEST_P(PointClassification, CountsFacesAlongBothWalks) {
  const TriShape shape = HollowCube();
  ShapeQuery q(shape);
  LatticeVertex v = Point(GetParam().p);
  EXPECT_EQ(ClassifyLatticePoint(v, q, GetParam().tolerance), GetParam().inside);
  // The tested flag is set for outside points too, so a clear inside flag can be told from a point
  // not yet judged.
  EXPECT_TRUE(v.flags & POINT_TESTED);
  EXPECT_EQ((v.flags & POINT_INSIDE) != 0, GetParam().inside);
}

// Seen along z, a point in the cavity has two faces above it (z = 3 and 4) and two below (1 and
// 0), so it is outside. From z = 3.5 there is one face above and three below, both odd, so it is
// inside. A zero or negative tolerance must neither change these counts nor leave the walk stuck
// on a face.
INSTANTIATE_TEST_SUITE_P(
    Table, PointClassification,
    ::testing::Values(PointCase{"InWall", {0.5f, 0.5f, 0.5f}, 0.001f, true},
                      PointCase{"AboveCavity", {2.1f, 2.2f, 3.5f}, 0.001f, true},
                      PointCase{"InCavity", {2.1f, 2.2f, 2.0f}, 0.001f, false},
                      // With no tolerance the walk must still step past each face.
                      PointCase{"AboveCavityNoTolerance", {2.1f, 2.2f, 3.5f}, 0.0f, true},
                      PointCase{"BelowCavityNoTolerance", {2.1f, 2.2f, 0.5f}, 0.0f, true},
                      PointCase{"InCavityNoTolerance", {2.1f, 2.2f, 2.0f}, 0.0f, false},
                      PointCase{"InCavityNegativeTolerance", {2.1f, 2.2f, 2.0f}, -1.0f, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PointClassification, OutsideTheBoxNeedsNoRay) {
  const TriShape shape = kvtest::Cube({0, 0, 0}, 1);
  ShapeQuery q(shape);
  LatticeVertex v = Point({0.5f, 0.5f, 1.5f});
  // A stale inside flag is set beforehand; the final flags must be exactly POINT_TESTED, so it has
  // to be cleared.
  v.flags = POINT_INSIDE;
  EXPECT_FALSE(ClassifyLatticePoint(v, q, 0.001f));
  // The point at z = 1.5 lies above the unit cube, so the bounding box settles it without a single
  // query.
  EXPECT_EQ(q.queries, 0);
  EXPECT_EQ(v.flags, POINT_TESTED);
}

TEST(EdgeClassification, NotchBetweenTwoInsideEndsIsCrossing) {
  // An L seen from the side: cells (0,0,0), (1,0,0), (0,0,1); the notch is (1,0,1).
  const TriShape shape = kvtest::Cells({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 0, 0}, 1);
  ShapeQuery q(shape);
  // The line from a to b leaves the solid at (1, 0.5, 1.3) and enters it again at (1.3, 0.5, 1).
  // Both ends are inside, so testing the ends alone would miss the notch. The line from a to c
  // stays in the two stacked cells.
  LatticeVertex a = Point({0.5f, 0.5f, 1.8f}), b = Point({1.8f, 0.5f, 0.5f}), c = Point({0.5f, 0.5f, 0.2f});
  TetEdge notch, straight, half;
  notch.ends = {&a, &b};
  straight.ends = {&a, &c};
  EXPECT_EQ(ClassifyEdge(notch, q, 0.001f), 0);
  EXPECT_EQ(ClassifyEdge(straight, q, 0.001f), 1);
  EXPECT_TRUE(notch.flags & EDGE_CLASSIFIED);
  // This end lies in the notch, so the edge has one end inside and one outside.
  LatticeVertex out = Point({1.5f, 0.5f, 1.5f});
  half.ends = {&a, &out};
  EXPECT_EQ(ClassifyEdge(half, q, 0.001f), 0);
}

struct TetCase {
  const char* name;
  Point3 origin;  // of a one-cube lattice of edge 1
  int expected;   // for every one of its five tetrahedra
};
void PrintTo(const TetCase& c, std::ostream* os) { *os << c.name; }

class TetraClassification : public ::testing::TestWithParam<TetCase> {};

TEST_P(TetraClassification, AgreesOverAllSixEdges) {
  // A 6-unit cube with a tiny cavity that touches no lattice edge.
  TriShape shape = kvtest::Cube({0, 0, 0}, 6);
  shape.Append(kvtest::Cube({2.4f, 2.45f, 2.5f}, 0.05f).Inverted());
  ShapeQuery q(shape);
  LatticeData L = kvtest::MakeLattice(0, 1, 1, 1, {1, 1, 1}, GetParam().origin);
  ClusterLevel root;
  // Must come before the classification, since it creates the tetrahedra and the edges they refer
  // to.
  ASSERT_TRUE(BuildLatticeTetrahedra(L, root, 1, nullptr));
  for (Tetrahedron& t : L.tetrahedra) EXPECT_EQ(ClassifyTetrahedron(t, q, 0.001f), GetParam().expected) << t.id;
}

// Inside covers 3.51 to 4.51 in x, clear of both the cavity and the outer faces. Outside begins at
// 7.1, past the cube's side at 6. The straddling cube runs from 5.5 to 6.5, and its five
// tetrahedra all have corners on both sides of x = 6.
INSTANTIATE_TEST_SUITE_P(Table, TetraClassification,
                         ::testing::Values(TetCase{"Inside", {3.51f, 3.52f, 3.53f}, 1},
                                           TetCase{"Outside", {7.1f, 0.5f, 0.5f}, -1},
                                           TetCase{"StraddlingAFace", {5.5f, 2.1f, 2.2f}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TetraClassification, CavityInsideATetrahedronMakesItCrossing) {
  // The cavity touches no lattice edge: only the tetrahedron holding it is cut.
  TriShape shape = kvtest::Cube({0, 0, 0}, 6);
  shape.Append(kvtest::Cube({2.4f, 2.45f, 2.5f}, 0.05f).Inverted());
  ShapeQuery q(shape);
  // The lattice cube spans about 2 to 3, so the cavity sits near its middle, in the central
  // tetrahedron; the other four fill corners. All the edges lie in solid material, so edges alone
  // would call this tetrahedron inside as well.
  LatticeData L = kvtest::MakeLattice(0, 1, 1, 1, {1, 1, 1}, {2.01f, 2.02f, 2.03f});
  ClusterLevel root;
  ASSERT_TRUE(BuildLatticeTetrahedra(L, root, 1, nullptr));
  int crossing = 0, inside = 0;
  for (Tetrahedron& t : L.tetrahedra) {
    const int side = ClassifyTetrahedron(t, q, 0.001f);
    crossing += side == 0;
    inside += side == 1;
  }
  EXPECT_EQ(crossing, 1);
  EXPECT_EQ(inside, 4);
}

TEST(TetraClassification, MixedEdgesAreCrossing) {
  const TriShape shape = kvtest::Cube({0, 0, 0}, 1);
  ShapeQuery q(shape);
  LatticeData L = kvtest::MakeLattice(0, 1, 1, 1, {1, 1, 1}, {0.2f, 0.2f, 0.2f});
  ClusterLevel root;
  ASSERT_TRUE(BuildLatticeTetrahedra(L, root, 1, nullptr));
  // The edges get their sides preset and marked as classified, as if they had been judged before.
  Tetrahedron& t = L.tetrahedra[0];
  // Force one edge inside and one outside: the tetrahedron crosses.
  for (TetEdge* e : t.edges) { e->side = 1; e->flags = EDGE_CLASSIFIED; }
  t.edges[5]->side = -1;
  EXPECT_EQ(ClassifyTetrahedron(t, q, 0.001f), 0);
}

}  // namespace
