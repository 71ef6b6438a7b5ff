// Lattice growth: cells, corner sharing and point order against positions
// worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "host/geom/quat.h"
#include "shatter/engine/cell_tables.h"
#include "shatter/engine/lattice_cell.h"
#include "shatter/engine/lattice_grow.h"

namespace {

// Growth takes a box, not counts, so the counts are turned into one about the origin: cell (1, 2,
// 3) with counts (2, 3, 2) gives half extents (1, 3, 3).
LatticeGrowth UnitGrowth(int type, const Point3& cell, const Point3& counts) {
  LatticeGrowth g;
  g.fragmentType = type;
  g.cellSize = cell;
  const Point3 half = cell * counts * 0.5f;
  g.latticeBox = Box3(-half, half);
  return g;
}

// Flattens the nested i, j, k maps into one ordered set. A key is included even if its corner list
// is empty.
std::set<std::tuple<int, int, int>> CellKeys(const LatticeData& grid) {
  std::set<std::tuple<int, int, int>> keys;
  for (const auto& [i, byJ] : grid.cells)
    for (const auto& [j, byK] : byJ)
      for (const auto& [k, corners] : byK) keys.insert({i, j, k});
  return keys;
}

// Along x the box runs from -1 to 1 while cell 0 spans 0 to 2 and cell -1 spans -2 to 0, so both
// are needed.
TEST(LatticeGrow, OneCubeCountBuildsEightCellsOnAThreeByThreeGrid) {
  const Point3 cell(2, 4, 6);
  LatticeData grid;
  ASSERT_TRUE(GrowLattice(UnitGrowth(0, cell, {1, 1, 1}), grid));
  std::set<std::tuple<int, int, int>> expected;
  for (int i = -1; i <= 0; ++i)
    for (int j = -1; j <= 0; ++j)
      for (int k = -1; k <= 0; ++k) expected.insert({i, j, k});
  EXPECT_EQ(CellKeys(grid), expected);
  ASSERT_EQ(grid.points.size(), 27u);
  std::set<std::tuple<float, float, float>> distinct;
  // Eight cells have 64 corners between them; they come down to 27 points if each cell finds the
  // corners its neighbours made. The index must equal the position in the vector, since cells
  // refer to points by it.
  for (const LatticeVertex& p : grid.points) {
    distinct.insert({p.latticePos.x, p.latticePos.y, p.latticePos.z});
    EXPECT_EQ(p.index, &p - grid.points.data());
  }
  EXPECT_EQ(distinct.size(), 27u);  // every shared corner was found
}

// Cell (0, 0, 0) is grown first and takes points 0 to 7 in slot order: around the z = 0 face, then
// around z = 1 in the same turn.
TEST(LatticeGrow, FirstEightPointsFollowTheEvenCellNumbering) {
  const Point3 cell(2, 4, 6);
  LatticeData grid;
  ASSERT_TRUE(GrowLattice(UnitGrowth(0, cell, {1, 1, 1}), grid));
  const Point3 expected[8] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                              {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
  for (int s = 0; s < 8; ++s) EXPECT_EQ(grid.points[size_t(s)].latticePos, expected[s] * cell) << s;
  EXPECT_EQ(*FindCell(grid.cells, 0, 0, 0), (LatticeCorners{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(LatticeGrow, EveryCornerSitsAtItsCellsLocation) {
  for (int type : {0, 1}) {
    const Point3 cell(1, 2, 3);
    LatticeData grid;
    ASSERT_TRUE(GrowLattice(UnitGrowth(type, cell, {2, 3, 2}), grid));
    for (const auto& [i, byJ] : grid.cells)
      for (const auto& [j, byK] : byJ)
        for (const auto& [k, corners] : byK) {
          ASSERT_EQ(corners.size(), size_t(LatticeCornerCount(type)));
          // Neighbouring cells alternate between two corner numberings by the parity of i + j + k.
          // The bit test also works below zero: -3 & 1 is 1, where -3 % 2 would be -1.
          const bool even = ((i + j + k) & 1) == 0;
          const Point3 origin = LatticeCellOffset(grid, float(i), float(j), float(k), Matrix3(), cell);
          for (int s = 0; s < int(corners.size()); ++s) {
            const Point3 want = origin + cell * LatticeCorner(type, even, s);
            EXPECT_TRUE(grid.points[size_t(corners[size_t(s)])].latticePos.Equals(want, 1e-4f))
                << "type " << type << " cell " << i << "," << j << "," << k << " slot " << s;
          }
        }
  }
}

// Slots 6, 7, 8, 10 and 11 of a cell must be the very points in slots 0 to 4 of the cell at i + 1,
// the same indices and not just equal places.
TEST(LatticeGrow, DensityCellsShareCornersWithTheirXNeighbour) {
  LatticeData grid;
  ASSERT_TRUE(GrowLattice(UnitGrowth(1, {1, 1, 1}, {3, 3, 3}), grid));
  int pairs = 0;
  for (const auto& [i, byJ] : grid.cells)
    for (const auto& [j, byK] : byJ)
      for (const auto& [k, corners] : byK) {
        const LatticeCorners* next = FindCell(grid.cells, i + 1, j, k);
        // Cells at the upper x end have no such neighbour; the count of pairs makes sure that not
        // all were skipped.
        if (!next) continue;
        ++pairs;
        const int mine[5] = {6, 7, 8, 10, 11};
        for (int s = 0; s < 5; ++s) EXPECT_EQ(corners[size_t(mine[s])], (*next)[size_t(s)]);
      }
  EXPECT_GT(pairs, 0);
  // Shared means shared: no two points at one place.
  std::map<std::tuple<long, long, long>, int> seen;
  for (const LatticeVertex& p : grid.points) {
    // Positions are rounded to steps of 0.0001, so that one place reached by different sums gives
    // one key. A failed emplace leaves the first point's index in the map for the message.
    auto key = std::make_tuple(std::lround(p.latticePos.x * 1e4f), std::lround(p.latticePos.y * 1e4f), std::lround(p.latticePos.z * 1e4f));
    EXPECT_TRUE(seen.emplace(key, p.index).second) << "point " << p.index << " duplicates " << seen[key];
  }
}

TEST(LatticeGrow, DensityCellOffsetsFollowTheShearedGrid) {
  LatticeData grid;
  grid.fragmentType = 1;
  struct Case { float i, j, k; Point3 want; };
  // One step in i moves a cell by (0.8, -0.2, -0.2857), in j by (0, 0.8, 0) and in k by (0, -0.2,
  // 0.5714). The last row adds them up: x = 1.6, y = 2.4 - 0.4 + 0.2 = 2.2, z = -0.5714 - 0.5714 =
  // -1.1429.
  const Case cases[] = {
      {0, 0, 0, {0, 0, 0}},
      {1, 0, 0, {0.8f, -0.2f, -70.0f * 0.0040816325f}},
      {0, 1, 0, {0, 0.8f, 0}},
      {0, 0, 1, {0, -0.2f, 140.0f * 0.0040816325f}},
      {2, 3, -1, {1.6f, 0.8f * 3 - 0.2f * 2 + 0.2f, (-140.0f - 140.0f) * 0.0040816325f}},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(LatticeCellOffset(grid, c.i, c.j, c.k, Matrix3(), {1, 1, 1}).Equals(c.want, 1e-6f))
        << c.i << "," << c.j << "," << c.k;
  // Scale applies before the matrix; the matrix is the left operand.
  Matrix3 rot;
  rot.SetRotateZ(float(M_PI / 2));
  // The scale differs per axis so that the order shows: turning first would carry the x step of
  // 0.8 onto y and multiply it by 3 instead of 2.
  const Point3 scaled = LatticeCellOffset(grid, 1, 0, 0, Matrix3(), {2, 3, 4});
  EXPECT_TRUE(scaled.Equals({1.6f, -0.6f, -0.2857143f * 4}, 1e-5f));
  EXPECT_TRUE(LatticeCellOffset(grid, 1, 0, 0, rot, {2, 3, 4}).Equals(rot * scaled, 1e-5f));
  grid.fragmentType = 5;
  EXPECT_EQ(LatticeCellOffset(grid, 3, 4, 5, Matrix3(), {1, 1, 1}), Point3(0, 0, 0));
}

// Three cells of edge 1 make a box from -1.5 to 1.5, but cell borders lie on whole numbers. The
// ends cut through cells -2 and 1, which are kept whole.
TEST(LatticeGrow, OddCountsCutThroughCellsEvenCountsFollowTheHostsBoxTest) {
  LatticeData grid;
  ASSERT_TRUE(GrowLattice(UnitGrowth(0, {1, 1, 1}, {3, 1, 1}), grid));
  std::set<int> is;
  for (const auto& [i, byJ] : grid.cells) is.insert(i);
  EXPECT_EQ(is, (std::set<int>{-2, -1, 0, 1}));  // count 3 gives 4 cells
}

TEST(LatticeGrow, HullFacesPointOutOfTheLattice) {
  LatticeData grid;
  ASSERT_TRUE(GrowLattice(UnitGrowth(0, {1, 1, 1}, {1, 1, 1}), grid));
  // 2x2x2 cells: four faces on each of the six sides.
  ASSERT_EQ(grid.boundaryFaces.size(), 24u);
  // A face names its cell and a unit step along one axis. The step must lead from a cell that
  // exists to one that does not, so the 12 faces between cells are not listed.
  for (const BoundaryFace& f : grid.boundaryFaces) {
    EXPECT_EQ(std::abs(f.dx) + std::abs(f.dy) + std::abs(f.dz), 1);
    EXPECT_NE(FindCell(grid.cells, f.i, f.j, f.k), nullptr);
    EXPECT_EQ(FindCell(grid.cells, f.i + f.dx, f.j + f.dy, f.k + f.dz), nullptr);
  }
}

// The same growth run twice must give equal points, so the random sequence starts afresh from the
// seed on each call. For another seed one differing point is enough.
TEST(LatticeGrow, JitterRepeatsBySeedAndStaysWithinTheAmplitude) {
  LatticeGrowth g = UnitGrowth(0, {1, 1, 1}, {2, 2, 2});
  LatticeData plain, a, b, other;
  ASSERT_TRUE(GrowLattice(g, plain));
  g.jitter = true;
  g.amplitude = 0.3f;
  g.seed = 7;
  ASSERT_TRUE(GrowLattice(g, a));
  ASSERT_TRUE(GrowLattice(g, b));
  g.seed = 8;
  ASSERT_TRUE(GrowLattice(g, other));
  ASSERT_EQ(a.points.size(), plain.points.size());
  bool differs = false;
  for (size_t n = 0; n < a.points.size(); ++n) {
    EXPECT_EQ(a.points[n].latticePos, b.points[n].latticePos);
    const Point3 d = a.points[n].latticePos - plain.points[n].latticePos;
    EXPECT_LE(std::fabs(d.x), 0.3f);
    EXPECT_LE(std::fabs(d.y), 0.3f);
    EXPECT_LE(std::fabs(d.z), 0.3f);
    differs |= !(a.points[n].latticePos == other.points[n].latticePos);
  }
  EXPECT_TRUE(differs);
}

// Full jitter can carry a corner through the opposite face of one of its
// tetrahedra; the lattice would then fold over itself and the fragments of the
// neighbours overlap. Every tetrahedron keeps its cell table's orientation.
TEST(LatticeGrow, FullJitterTurnsNoTetrahedronInsideOut) {
  for (int type : {0, 1}) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
      LatticeGrowth g = UnitGrowth(type, {1, 1, 1}, {6, 6, 6});
      g.jitter = true;
      // At this amplitude the two ends of a unit cube edge can close in on each other by at most
      // 0.6 along an axis.
      g.amplitude = type == 0 ? 0.3f : 0.2f;  // noise_scale 100
      g.seed = seed;
      LatticeData grid;
      ASSERT_TRUE(GrowLattice(g, grid));
      int inverted = 0;
      for (const auto& [i, byJ] : grid.cells)
        for (const auto& [j, byK] : byJ)
          for (const auto& [k, corners] : byK)
            for (const int(&row)[4] : CellTetraTable(type)) {
              Point3 v[4];
              // Three lookups: the table row gives a slot, the cell's corner list turns it into a
              // point index, and the point holds the position.
              for (int c = 0; c < 4; ++c) v[c] = grid.points[size_t(corners[size_t(row[c])])].latticePos;
              // Cross product, then dot product: six times the signed volume, negative for the
              // tables' orientation. Edges (0, 1, 0), (1, 0, 0) and (0, 0, 1) give (0, 0, -1) and
              // then -1, which is right; zero, a flat tetrahedron, counts as inverted.
              inverted += ((v[1] - v[0]) ^ (v[2] - v[0])) % (v[3] - v[0]) >= 0;
            }
      EXPECT_EQ(inverted, 0) << "type " << type << " seed " << seed;
    }
  }
}

TEST(LatticeGrow, JitterDrawsGoToZThenYThenX) {
  LatticeGrowth g = UnitGrowth(0, {1, 1, 1}, {1, 1, 1});
  g.jitter = true;
  g.amplitude = 0.25f;
  g.seed = 42;
  LatticeData grid;
  ASSERT_TRUE(GrowLattice(g, grid));
  Random r(42);
  // Declarators are evaluated from left to right, so r1 is the first draw. As arguments of one
  // call the order of the draws would be unspecified.
  const float r1 = RandomRange(r, 0.25f, -0.25f), r2 = RandomRange(r, 0.25f, -0.25f),
              r3 = RandomRange(r, 0.25f, -0.25f);
  // Point 0 lies at the origin without jitter, so its position is the offset itself and shows
  // which draw went to which axis.
  EXPECT_EQ(grid.points[0].latticePos, Point3(r3, r2, r1));
  EXPECT_NE(r1, r3);
}

// Both generators start from one seed, so b reveals the draw that a will use. A u of 0 maps to the
// second bound, -2, and 0.5 to the middle, 0.
TEST(LatticeGrow, RandomRangeMapsTheDrawOntoTheRange) {
  Random a(3), b(3);
  const float u = float(b.rand()) / 32768.0f;
  EXPECT_FLOAT_EQ(RandomRange(a, 2.0f, -2.0f), u * 4.0f - 2.0f);
}

TEST(LatticeGrow, TurnedGizmoTurnsThePointsAboutTheCentre) {
  LatticeGrowth g = UnitGrowth(0, {1, 2, 3}, {1, 1, 1});
  LatticeData plain, turned;
  ASSERT_TRUE(GrowLattice(g, plain));
  g.rotation.SetRotateZ(0.3f);
  ASSERT_TRUE(GrowLattice(g, turned));
  ASSERT_GE(turned.points.size(), 8u);
  // Just the first cell is compared: a turned lattice may need other cells to cover the box, so
  // later points need not correspond.
  for (size_t n = 0; n < 8; ++n)
    EXPECT_TRUE(turned.points[n].latticePos.Equals(plain.points[n].latticePos * g.rotation, 1e-5f)) << n;
  // The turned cells still cover the unturned lattice box.
  Box3 covered;
  for (const LatticeVertex& p : turned.points) covered += p.latticePos;
  EXPECT_TRUE(covered.Contains(g.latticeBox.pmin) && covered.Contains(g.latticeBox.pmax));
}

// The first growth gives the second something to clear. The refused type is still written to the
// grid.
TEST(LatticeGrow, UnknownTypeBuildsNothing) {
  LatticeData grid;
  ASSERT_TRUE(GrowLattice(UnitGrowth(0, {1, 1, 1}, {1, 1, 1}), grid));
  EXPECT_FALSE(GrowLattice(UnitGrowth(2, {1, 1, 1}, {1, 1, 1}), grid));
  EXPECT_TRUE(grid.points.empty());
  EXPECT_TRUE(grid.cells.empty());
  EXPECT_EQ(grid.fragmentType, 2);
}

// Cancel is asked once after each cell, so a yes on the second poll leaves two finished cells.
// GrowLattice returns false but does not clear them; that is up to the caller.
TEST(LatticeGrow, CancelStopsAfterTheCurrentCell) {
  LatticeData grid;
  int polls = 0;
  EXPECT_FALSE(GrowLattice(UnitGrowth(0, {1, 1, 1}, {4, 4, 4}), grid, [&] { return ++polls == 2; }));
  EXPECT_EQ(polls, 2);
  size_t builtCells = 0;
  for (const auto& [i, byJ] : grid.cells)
    for (const auto& [j, byK] : byJ)
      for (const auto& [k, corners] : byK) builtCells += corners.empty() ? 0 : 1;
  // Cells without corners were left out of this count, as they have not been built.
  EXPECT_EQ(builtCells, 2u);
}

}  // namespace
