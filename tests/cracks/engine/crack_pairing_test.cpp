// Pairing of coincident faces: the k-d tree's neighbour search against an
// exhaustive one, the vertex match and the orientation test on coincident
// triangles, and the pairing's order rules (pairs tried once, neighbours
// of marked faces marked at once).
#include <gtest/gtest.h>

#include <string>

#include "cracks/engine/crack_pairing.h"
#include "host/geom/random.h"
#include "tests/cracks/engine/crack_fixtures.h"

namespace {

using namespace cracks;
using crackstest::FromPolys;
using crackstest::Crack;

const Point3 P(0, 0, 0), Q(2, 0, 0), R(0, 2, 0);

// Two coincident triangles on vertices of their own: face 0 runs P, Q, R,
// face 1 lists the same corners in the given order.
MNMesh CoincidentTriangles(const std::vector<Point3>& second) {
  MNMesh m = FromPolys({P, Q, R, second[0], second[1], second[2]}, {{0, 1, 2}, {3, 4, 5}});
  crackstest::SelectAll(m);
  return m;
}

struct Orientation {
  const char* name;
  std::vector<Point3> second;
  bool removedWhenOpposite;  // with opposite on; with it off both go in every case
};

// Listed vertex by vertex: which positions of face 0 face 1's positions 0
// and 1 land on decides. Two of the three rotations of the same winding
// stay; the third, (R, P, Q), reads as opposite.
const Orientation kOrientations[] = {
    {"RQP", {R, Q, P}, true},  {"PQR", {P, Q, R}, false}, {"QRP", {Q, R, P}, false},
    {"RPQ", {R, P, Q}, true},  {"QPR", {Q, P, R}, true},  {"PRQ", {P, R, Q}, true},
};

class CoincidentOrientation : public ::testing::TestWithParam<Orientation> {};

TEST_P(CoincidentOrientation, DecidesWhetherThePairIsRemoved) {
  for (bool opposite : {true, false}) {
    MNMesh m = CoincidentTriangles(GetParam().second);
    CrackSettings s;
    s.opposite = opposite;
    const CrackOutcome out = Crack(m, s);
    const bool removed = !opposite || GetParam().removedWhenOpposite;
    EXPECT_EQ(out.removed.NumberSet(), removed ? 2 : 0) << "opposite " << opposite;
    EXPECT_EQ(out.marks != 0, removed);
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, CoincidentOrientation, ::testing::ValuesIn(kOrientations),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Pairing, AQuadBeforeACoincidentTriangleKeepsBoth) {
  // The quad's fourth corner lies on its edge from R to P, so both faces
  // cover the same triangle; their centres are 0.19 apart.
  const Point3 X(0, 1, 0);
  for (bool quadFirst : {true, false}) {
    MNMesh m = quadFirst ? FromPolys({X, R, Q, P, P, Q, R}, {{0, 1, 2, 3}, {4, 5, 6}})
                         : FromPolys({P, Q, R, X, R, Q, P}, {{0, 1, 2}, {3, 4, 5, 6}});
    crackstest::SelectAll(m);
    CrackSettings s;
    s.threshold = 0.3f;
    const CrackOutcome out = Crack(m, s);
    // The quad's vertex match fails (the triangle has too few corners), and
    // the pair, once tried, is not tried the other way round. The triangle
    // matches every corner into the quad; the quad's position 0 has no
    // partner, so p0 counts as deg(a) = 3 against p1 = 2: opposite.
    EXPECT_EQ(out.removed.NumberSet(), quadFirst ? 0 : 2) << "quad first " << quadFirst;
  }
}

TEST(Pairing, AThirdCoincidentFaceGoesWithAMarkedNeighbour) {
  // Faces 0 and 1 run opposite ways; face 2 runs as face 0 and fails the
  // orientation test against it, but meets face 0 marked at its own turn.
  MNMesh m = FromPolys({P, Q, R, R, Q, P, P, Q, R}, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
  crackstest::SelectAll(m);
  const CrackOutcome out = Crack(m, CrackSettings());
  EXPECT_EQ(out.removed.NumberSet(), 3);
}

TEST(Pairing, OrientationReadsTheFirstTwoPositionsOfTheOtherFace) {
  // partnerOf[ia] is b's position for a's position ia.
  struct Case {
    std::vector<int> partnerOf;
    bool opposite;
  };
  const Case cases[] = {
      {{2, 1, 0}, true},      // p0 2, p1 1
      {{0, 1, 2}, false},     // p0 0, p1 1
      {{0, 2, 1}, true},      // p0 0, p1 2
      {{1, 2, 3}, true},      // b's 0 unmatched: p0 3 > p1 0
      {{2, 3, 4}, false},     // neither matched: 3, 3
      {{0, 3, 2, 1}, true},   // quads: p0 0, p1 3
      {{1, 0, 3, 2}, true},   // p0 1 > p1 0
      {{3, 0, 1, 2}, false},  // p0 1, p1 2
  };
  for (const Case& c : cases) EXPECT_EQ(OppositeOrientation(c.partnerOf), c.opposite);
}

TEST(Pairing, VertexMatchTakesTheNearestUnusedVertexWithinTheThreshold) {
  // Face 1's corners: two near P (the nearer second), one near Q, one far.
  MNMesh m = FromPolys({P, Q, R, Point3(0.02f, 0, 0), Point3(0.01f, 0, 0), Point3(2, 0.01f, 0), Point3(9, 9, 0)},
                       {{0, 1, 2}, {3, 4, 5, 6}});
  std::vector<int> partnerOf;
  const float t2 = 0.05f * 0.05f;
  // R has nothing within the threshold.
  EXPECT_FALSE(MatchVertices(m, 0, 1, t2, partnerOf));
  EXPECT_EQ(partnerOf[0], 1);
  EXPECT_EQ(partnerOf[1], 2);
  // A distance equal to the threshold is not below it.
  m.P(6) = R + Point3(0.05f, 0, 0);
  EXPECT_FALSE(MatchVertices(m, 0, 1, (R + Point3(0.05f, 0, 0) - R).LengthSquared(), partnerOf));
  m.P(6) = R + Point3(0.04f, 0, 0);
  ASSERT_TRUE(MatchVertices(m, 0, 1, t2, partnerOf));
  EXPECT_EQ(partnerOf, (std::vector<int>{1, 2, 3}));
  // A used vertex is not taken again: with two corners on P and none near
  // Q, the match fails at Q.
  MNMesh twin = FromPolys({P, Q, R, P, P, R}, {{0, 1, 2}, {3, 4, 5}});
  EXPECT_FALSE(MatchVertices(twin, 0, 1, t2, partnerOf));
}

// Every candidate within the distance, nearest first, ties in candidate order.
std::vector<Neighbour> Exhaustive(std::span<const CrackCandidate> c, const Point3& q, float t2) {
  std::vector<Neighbour> out;
  for (uint32_t i = 0; i < c.size(); ++i) {
    const float dx = q.x - c[i].centre.x, dy = q.y - c[i].centre.y, dz = q.z - c[i].centre.z;
    const float d = dx * dx + dy * dy + dz * dz;
    if (d < t2) out.push_back({i, d});
  }
  std::stable_sort(out.begin(), out.end(), [](const Neighbour& a, const Neighbour& b) { return a.dist2 < b.dist2; });
  return out;
}

bool Same(const std::vector<Neighbour>& a, const std::vector<Neighbour>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].index != b[i].index || a[i].dist2 != b[i].dist2) return false;
  return true;
}

TEST(CandidateTree, FindsWhatAnExhaustiveSearchFinds) {
  // Clustered points with exact duplicates (coincident centres), on a
  // lattice whose neighbours lie exactly at the search distance.
  Random rnd;
  rnd.srand(7);
  std::vector<CrackCandidate> c;
  for (int i = 0; i < 3000; ++i) {
    const Point3 p(rnd.getf(10.f), rnd.getf(10.f), rnd.getf(1.f));
    c.push_back({i, p});
    if (i % 3 == 0) c.push_back({i, p});
  }
  for (int x = 0; x < 6; ++x)
    for (int y = 0; y < 6; ++y) c.push_back({int(c.size()), Point3(float(x), float(y), 20.f)});
  const CandidateTree tree(c);
  std::vector<Neighbour> found;
  int compared = 0;
  for (float t : {0.f, 0.05f, 0.3f, 1.f, 2.5f})
    for (size_t i = 0; i < c.size(); i += 7) {
      const float t2 = t * t;
      tree.Within(c[i].centre, t2, found);
      ASSERT_TRUE(Same(found, Exhaustive(c, c[i].centre, t2))) << "query " << i << " distance " << t;
      ++compared;
    }
  // On the lattice, a distance of exactly 1 finds only the point itself.
  tree.Within(Point3(2, 2, 20), 1.f, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].dist2, 0.f);
  EXPECT_GT(compared, 0);
}

TEST(CandidateTree, AnEmptyOrSinglePointTreeAnswers) {
  std::vector<CrackCandidate> none;
  std::vector<Neighbour> found{{3, 1.f}};
  CandidateTree(none).Within(Point3(), 1.f, found);
  EXPECT_TRUE(found.empty());
  const std::vector<CrackCandidate> one{{0, Point3(1, 1, 1)}};
  CandidateTree(one).Within(Point3(1, 1, 1), 0.01f, found);
  EXPECT_EQ(found.size(), 1u);
}

}  // namespace
