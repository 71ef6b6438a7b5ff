/*
 * Checks how closed border loops in a plane are sorted into outer loops with their holes, and how
 * a group is joined into one polygon of vertex ids. OrderBorderLoops must run first: it fills the
 * groups and sets the direction of the loops, and GroupPolygon then works from a group. The tests
 * judge direction and coverage by signed area, in which holes count as negative.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "shatter/engine/cap_loops.h"

namespace {

// A square loop (counter-clockwise unless cw) with vertex ids from firstVertex.
BorderLoop Square(double x0, double y0, double size, int firstVertex, bool cw = false) {
  const double xs[4] = {x0, x0 + size, x0 + size, x0};
  const double ys[4] = {y0, y0, y0 + size, y0 + size};
  BorderLoop l;
  for (int i = 0; i < 4; ++i) {
    // Reversing changes only the order of the walk; an id stays with its corner, so firstVertex +
    // 2 is the far corner either way.
    const int k = cw ? 3 - i : i;
    l.push_back({firstVertex + k, xs[k], ys[k]});
  }
  return l;
}

// Shoelace formula: positive for a counter-clockwise loop, negative for a clockwise one, and 0 for
// an empty one.
double SignedArea(const BorderLoop& l) {
  double a = 0;
  for (size_t i = 0; i < l.size(); ++i) {
    const auto& p = l[i];
    const auto& q = l[(i + 1) % l.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

TEST(PointInLoop, CrossingNumber) {
  const BorderLoop sq = Square(0, 0, 2, 0);
  EXPECT_TRUE(PointInLoop(sq, 1, 1));
  EXPECT_FALSE(PointInLoop(sq, 3, 1));
  // Beside the square a ray crosses either no sides or two, depending on its direction; both are
  // even and mean outside.
  EXPECT_FALSE(PointInLoop(sq, -0.5, 1));
  EXPECT_FALSE(PointInLoop(BorderLoop{}, 0, 0));
}

struct NestCase {
  const char* name;
  std::vector<BorderLoop> loops;
  std::vector<std::vector<uint64_t>> groups;  // loop indices per group, in order
};
void PrintTo(const NestCase& c, std::ostream* os) { *os << c.name; }

class LoopNesting : public ::testing::TestWithParam<NestCase> {};

TEST_P(LoopNesting, GroupsOuterLoopsWithTheirDirectHoles) {
  CapLoops caps;
  caps.loops = GetParam().loops;
  // The result is false when there is nothing to group, as in the case without loops.
  EXPECT_EQ(OrderBorderLoops(caps), !GetParam().groups.empty());
  ASSERT_EQ(caps.groups.size(), GetParam().groups.size());
  for (size_t g = 0; g < caps.groups.size(); ++g) {
    EXPECT_EQ(caps.groups[g].indices, GetParam().groups[g]) << "group " << g;
    for (size_t k = 0; k < caps.groups[g].indices.size(); ++k) {
      // Indices refer to caps.loops, whose loops are turned in place: the Convex case goes in
      // clockwise and must come out counter-clockwise.
      const double area = SignedArea(caps.loops[caps.groups[g].indices[k]]);
      EXPECT_TRUE(k == 0 ? area > 0 : area < 0) << "outer counter-clockwise, holes clockwise";
    }
  }
}

// Nesting depth decides the role: even depth starts a group, odd depth is a hole of the loop
// directly around it. In FourLevels loops 2, 3, 1 and 0 lie at depths 0 to 3, which gives {2, 3}
// and {1, 0}. Squares that merely overlap don't contain one another and form separate groups.
INSTANTIATE_TEST_SUITE_P(
    Table, LoopNesting,
    ::testing::Values(
        NestCase{"Convex", {Square(0, 0, 1, 0, true)}, {{0}}},
        NestCase{"Ring", {Square(4, 4, 2, 10), Square(0, 0, 10, 0, true)}, {{1, 0}}},
        NestCase{"TwoIslands", {Square(0, 0, 1, 0), Square(3, 0, 1, 10)}, {{0}, {1}}},
        NestCase{"IslandInHole", {Square(0, 0, 10, 0), Square(2, 2, 6, 10), Square(4, 4, 2, 20)}, {{0, 1}, {2}}},
        // An island with a hole of its own, inside the hole of an outer loop.
        NestCase{"FourLevels",
                 {Square(4.5, 4.5, 1, 30), Square(3, 3, 4, 20), Square(0, 0, 10, 0), Square(2, 2, 6, 10)},
                 {{2, 3}, {1, 0}}},
        NestCase{"Crossing", {Square(0, 0, 2, 0), Square(1, 1, 2, 10)}, {{0}, {1}}},
        NestCase{"None", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Area enclosed by a polygon of vertex ids, positions from the loops.
double PolygonArea(const std::vector<int>& poly, const std::map<int, LoopPoint>& at) {
  BorderLoop l;
  for (int v : poly) l.push_back(at.at(v));
  return SignedArea(l);
}

// Keyed by vertex id, so loops of one case need separate id ranges, such as 0, 10 and 20; a
// repeated id would overwrite a position.
std::map<int, LoopPoint> Positions(const CapLoops& caps) {
  std::map<int, LoopPoint> at;
  for (const auto& l : caps.loops)
    for (const auto& p : l) at[p.vertex] = p;
  return at;
}

TEST(BridgedLoopPolygon, RingEntersTheHoleAlongTheShortestBridge) {
  CapLoops caps;
  caps.loops = {Square(0, 0, 10, 0), Square(6, 6, 2, 10)};
  ASSERT_TRUE(OrderBorderLoops(caps));
  ASSERT_EQ(caps.groups.size(), 1u);
  const std::vector<int> poly = GroupPolygon(caps.groups[0], false);
  // Both ends of the bridge appear twice, which adds two entries to the eight corners.
  ASSERT_EQ(poly.size(), 4u + 4u + 2u);
  EXPECT_NEAR(PolygonArea(poly, Positions(caps)), 100.0 - 4.0, 1e-9);
  // The bridge joins outer corner (10,10) (vertex 2) and hole corner (8,8) (vertex 12).
  for (size_t i = 0; i + 1 < poly.size(); ++i)
    if (poly[i] < 10 && poly[i + 1] >= 10) {
      // Ids below 10 belong to the outer square, so a step from below 10 to 10 or above is the way
      // into the hole.
      EXPECT_EQ(poly[i], 2);
      EXPECT_EQ(poly[i + 1], 12);
    }
  // With the flag set the polygon has as many vertices as the outer loop alone, and the hole isn't
  // joined.
  EXPECT_EQ(GroupPolygon(caps.groups[0], true).size(), 4u);
}

TEST(BridgedLoopPolygon, SeveralHolesAllJoinedWithTheirAreasRemoved) {
  CapLoops caps;
  // The last hole lies 1 away from the first one but much farther from the outer corners, so a
  // good bridge may start at a hole that is already joined.
  caps.loops = {Square(0, 0, 20, 0), Square(2, 2, 2, 10), Square(2, 14, 3, 20), Square(14, 6, 1, 30),
                Square(5, 2, 2, 40)};
  ASSERT_TRUE(OrderBorderLoops(caps));
  ASSERT_EQ(caps.groups.size(), 1u);
  ASSERT_EQ(caps.groups[0].indices.size(), 5u);
  const std::vector<int> poly = GroupPolygon(caps.groups[0], false);
  std::set<int> seen(poly.begin(), poly.end());
  EXPECT_EQ(seen.size(), 20u);  // every vertex of every loop
  // Two extra entries for each of the four bridges: 20 + 8 = 28.
  EXPECT_EQ(poly.size(), 20u + 2u * 4u);
  EXPECT_NEAR(PolygonArea(poly, Positions(caps)), 400.0 - 4 - 9 - 1 - 4, 1e-9);
}

}  // namespace
