// Lattice sizes from the object box, and the counts fitted to its proportions.
#include <gtest/gtest.h>

#include <climits>

#include "shatter/engine/lattice_frame.h"

namespace {

// 5 percent of the longest edge, 100, is 5, and each axis grows by that much in total, 2.5 on
// either side. The gizmo box stays around the object's centre, the lattice box around the origin.
TEST(LatticeFrame, OffsetGrowsEveryAxisByAShareOfTheLongest) {
  const LatticeFrame f = ComputeLatticeFrame(Box3({0, 0, 0}, {100, 50, 20}), 5, {0, 0, 0});
  EXPECT_FLOAT_EQ(f.growth, 5.0f);
  EXPECT_EQ(f.size, Point3(105, 55, 25));
  EXPECT_EQ(f.centre, Point3(50, 25, 10));
  EXPECT_EQ(f.stretched, f.size);
  EXPECT_EQ(f.gizmoBox.pmin, Point3(50 - 52.5f, 25 - 27.5f, 10 - 12.5f));
  EXPECT_EQ(f.latticeBox.pmax, Point3(52.5f, 27.5f, 12.5f));
}

// The size is divided by 1 - stretch, so a full 1 would divide by zero; the cap of 0.99 limits the
// growth to about a hundredfold.
TEST(LatticeFrame, StretchingOfAHundredPercentActsAsNinetyNine) {
  const LatticeFrame f = ComputeLatticeFrame(Box3({0, 0, 0}, {1, 1, 1}), 0, {100, 50, 0});
  EXPECT_FLOAT_EQ(f.stretch.x, 0.99f);
  // Kept as an expression because 0.99f is a little above 0.99: the quotient is about 100.0001,
  // too far from 100 for this comparison.
  EXPECT_FLOAT_EQ(f.stretched.x, 1.0f / (1.0f - 0.99f));
  EXPECT_FLOAT_EQ(f.stretched.y, 2.0f);
  EXPECT_FLOAT_EQ(f.stretched.z, 1.0f);
  // Cells divide the stretched size: S / n.
  const Point3 cell = LatticeCellSize(f, {2, 4, 5});
  EXPECT_FLOAT_EQ(cell.x, f.stretched.x / 2);
  EXPECT_FLOAT_EQ(cell.y, 0.5f);
  EXPECT_FLOAT_EQ(cell.z, 0.2f);
}

TEST(LatticeFrame, FlatAndEmptyBoxesGetTheSmallestNormalSize) {
  const LatticeFrame flat = ComputeLatticeFrame(Box3({0, 0, 3}, {4, 2, 3}), 0, {0, 0, 0});
  EXPECT_EQ(flat.size, Point3(4, 2, kLatticeTinySize));
  const LatticeFrame empty = ComputeLatticeFrame(Box3(), 5, {0, 0, 0});
  EXPECT_EQ(empty.size, Point3(kLatticeTinySize, kLatticeTinySize, kLatticeTinySize));
  EXPECT_EQ(empty.centre, Point3(0, 0, 0));
}

// The cube rows fit ten times the axis' share of the longest edge, plus one: 10 * 50 / 100 + 1 =
// 6. The last row has its longest edge on y.
TEST(LatticeFrame, FittedCountsFollowTheBoxProportions) {
  struct Case { int type; Point3 size; std::array<int, 3> want; };
  const Case cases[] = {
      {0, {100, 100, 100}, {11, 11, 11}},
      {0, {100, 50, 20}, {11, 6, 3}},
      {1, {100, 50, 20}, {8, 2, 2}},
      {0, {20, 100, 50}, {3, 11, 6}},
  };
  for (const Case& c : cases) EXPECT_EQ(FitLatticeCounts(c.type, c.size), c.want) << c.type;
}

// Converting a float beyond int's range is undefined, so extreme proportions must be bounded
// first. At least 1 is needed because the cell size divides by the count.
TEST(LatticeFrame, FittedCountsNeverOverflow) {
  const auto counts = FitLatticeCounts(0, {1e30f, kLatticeTinySize, 1.0f});
  for (int n : counts) {
    EXPECT_GE(n, 1);
    EXPECT_LT(n, INT_MAX);
  }
  const LatticeFrame empty = ComputeLatticeFrame(Box3(), 0, {0, 0, 0});
  for (int n : FitLatticeCounts(1, empty.size)) EXPECT_GE(n, 1);
}

}  // namespace
