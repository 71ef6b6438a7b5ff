// The lattice build through its owner's interface: what it reads, when it
// fits, the prompt, the empty box, refused types and Esc.
#include <gtest/gtest.h>

#include "fake_lattice_host.h"
#include "host/geom/quat.h"

namespace {

using kvtest::FakeLatticeHost;

// The count of 1 sets the cell size, 2 / 1, 4 / 1 and 6 / 1, not the number of cells. Cell corners
// meet at the middle of the box, so two cells are needed along each axis to cover it: 2 x 2 x 2 =
// 8 cells with 3 x 3 x 3 = 27 points.
TEST(LatticeBuild, UnfittedCubeBuildUsesTheObjectBoxAsOneCell) {
  FakeLatticeHost host;
  LatticeData grid;
  const LatticeBuildResult r = BuildLattice(host, grid);
  EXPECT_EQ(r.status, LatticeBuildStatus::Built);
  EXPECT_FALSE(r.cancelled);
  EXPECT_EQ(r.cellSize, Point3(2, 4, 6));
  EXPECT_EQ(r.frame.gizmoBox.pmin, Point3(0, 0, 0));
  EXPECT_EQ(r.frame.gizmoBox.pmax, Point3(2, 4, 6));
  EXPECT_EQ(grid.CellCount(), 8u);
  EXPECT_EQ(grid.points.size(), 27u);
  // The push must be matched by one pop in the same build, or the host would go on showing the
  // text.
  EXPECT_EQ(host.prompts, (std::vector<std::wstring>{L"+Build Lattice...[Hold Esc to cancel the process]", L"-"}));
}

// The seed is read just when the noise scale is not zero, so the first build must leave no trace
// of it in the log.
TEST(LatticeBuild, NoNoiseReadsNoSeed) {
  FakeLatticeHost host;
  LatticeData grid;
  BuildLattice(host, grid);
  EXPECT_FALSE(host.WasRead(lattice_param::kFragmentSeed));
  host.params[lattice_param::kNoiseScale] = 100;
  // The log adds up over builds; emptying it ties the next check to the second build.
  host.reads.clear();
  BuildLattice(host, grid);
  EXPECT_TRUE(host.WasRead(lattice_param::kFragmentSeed));
}

// With counts of 1 the cell is the whole 2 x 4 x 6 box, so x has the smallest edge and bounds the
// noise on all three axes: 0.3 * 2 = 0.6 for type 0 and 0.2 * 2 = 0.4 for type 1.
TEST(LatticeBuild, JitterAmplitudeIsAShareOfTheSmallestCellEdge) {
  for (int type : {0, 1}) {
    FakeLatticeHost host;
    host.params[lattice_param::kFragmentType] = type;
    host.params[lattice_param::kNoiseScale] = 100;
    host.params[lattice_param::kDensityX] = 1;
    host.params[lattice_param::kDensityX + 1] = 1;
    host.params[lattice_param::kDensityX + 2] = 1;
    // Copied after the type and counts are set, so that the two hosts differ in the noise scale
    // alone and point n means the same corner in both lattices.
    FakeLatticeHost still = host;
    still.params[lattice_param::kNoiseScale] = 0;
    LatticeData jittered, plain;
    BuildLattice(host, jittered);
    BuildLattice(still, plain);
    ASSERT_EQ(jittered.points.size(), plain.points.size());
    const float a = (type == 0 ? 0.3f : 0.2f) * 2.0f;  // smallest cell edge is 2
    float largest = 0;
    for (size_t n = 0; n < plain.points.size(); ++n) {
      const Point3 d = jittered.points[n].latticePos - plain.points[n].latticePos;
      for (int c = 0; c < 3; ++c) {
        // The factor leaves room for rounding, as d is the difference of two rounded positions.
        EXPECT_LE(std::fabs(d[c]), a * 1.0001f);
        largest = std::max(largest, std::fabs(d[c]));
      }
    }
    // Without a lower bound a build that ignored the noise would pass too; for type 0 some
    // coordinate must move by more than 0.3.
    EXPECT_GT(largest, a * 0.5f) << "type " << type;
  }
}

// An owner without fragment types gets the cube lattice whatever its type parameter holds, and
// neither stretching nor prompt is applied.
TEST(LatticeBuild, VersionOneKnowsCubesOnly) {
  FakeLatticeHost host;
  host.typed = false;
  host.params[lattice_param::kFragmentType] = 1;
  // Had this been applied, x would be stretched from 2 to 2 / (1 - 0.5) = 4; the frame below must
  // still say 2.
  host.params[lattice_param::kStretching[0]] = 50;
  LatticeData grid;
  const LatticeBuildResult r = BuildLattice(host, grid);
  EXPECT_EQ(grid.fragmentType, 0);
  EXPECT_EQ(grid.CellCount(), 8u);
  EXPECT_EQ(r.frame.stretched, Point3(2, 4, 6));
  EXPECT_FALSE(host.WasRead(lattice_param::kFragmentType));
  EXPECT_FALSE(host.WasRead(lattice_param::kDensityX));
  EXPECT_TRUE(host.prompts.empty());
}

// An empty box ends the build before the grid is touched and before a prompt is pushed, unlike a
// refused type, which clears the grid.
TEST(LatticeBuild, EmptyObjectBoxKeepsThePreviousLattice) {
  FakeLatticeHost host;
  LatticeData grid;
  BuildLattice(host, grid);
  const size_t points = grid.points.size();
  host.objectBox = Box3();
  const LatticeBuildResult r = BuildLattice(host, grid);
  EXPECT_EQ(r.status, LatticeBuildStatus::EmptyBox);
  EXPECT_EQ(grid.points.size(), points);
  EXPECT_EQ(host.prompts.size(), 2u);  // only the first build showed its prompt
}

// The values sit just below, just above and far above the known types 0 and 1. The first build
// fills the grid, so finding it empty afterwards proves that the refusal cleared it.
TEST(LatticeBuild, UnknownFragmentTypeBuildsNoLatticeAndReturns) {
  for (int type : {-1, 2, 99}) {
    FakeLatticeHost host;
    LatticeData grid;
    BuildLattice(host, grid);
    // Fitting is switched off in this host, so its FitGizmos returns before it would index the two
    // fitted marks with such a type.
    host.params[lattice_param::kFragmentType] = type;
    const LatticeBuildResult r = BuildLattice(host, grid);
    EXPECT_EQ(r.status, LatticeBuildStatus::RefusedType);
    EXPECT_TRUE(grid.points.empty());
    EXPECT_TRUE(grid.cells.empty());
    EXPECT_EQ(host.fits, 0);
  }
}

TEST(LatticeBuild, EscCancelsKeepingTheUsersCountsAndLeavesTheGridEmpty) {
  FakeLatticeHost host;
  host.fitWhenUnfitted = true;
  LatticeData grid;
  BuildLattice(host, grid);  // the first build fits: no Esc check at all
  EXPECT_EQ(host.escPolls, 0);
  EXPECT_EQ(host.fits, 1);

  // Set after the fit, which has marked type 0 as fitted. A second fit would write its own counts
  // over the 40.
  host.params[lattice_param::kNumCubesX] = 40;  // the user's counts
  host.escFromPoll = 3;
  const LatticeBuildResult r = BuildLattice(host, grid);
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(r.fitted);
  EXPECT_EQ(host.escPolls, 3);
  EXPECT_EQ(host.fits, 1);  // no refit
  EXPECT_EQ(host.params[lattice_param::kNumCubesX], 40);
  // GrowLattice by itself leaves the cells finished before a cancel in the grid; the build has to
  // clear them.
  EXPECT_EQ(grid.CellCount(), 0u);  // no half-grown lattice
  EXPECT_TRUE(grid.points.empty());
  // The mark outlives the cleared lattice, so the next build does not fit again and replace the
  // user's counts.
  EXPECT_EQ(grid.gizmoFitted[0], 1);
  EXPECT_EQ(host.escInits, 1 + 2);  // primed again after the cancel
  const std::wstring push = std::wstring(L"+") + kBuildLatticePrompt;
  EXPECT_EQ(host.prompts, (std::vector<std::wstring>{push, L"-", push, L"-"}));
}

// The counts' product of cells is the least a lattice can have: over the
// tetrahedron limit nothing is grown (and no earlier lattice kept).
TEST(LatticeBuild, CountsOverTheLimitGrowNothing) {
  struct Case {
    int type, x, limit;
    bool refused;
  };
  // The other two counts are 3, so the cells number x * 9. 2000000000 * 9 is 18000000000, too
  // large for 32 bits. 5000 * 9 = 45000 cells lies below 200000, yet is refused, because the limit
  // is on tetrahedra and a type 1 cell has several. 4 * 9 = 36 passes for both types.
  for (const Case& c : {Case{0, 100000, 200000, true}, Case{0, 2000000000, 9000000, true},
                        Case{1, 5000, 200000, true}, Case{0, 4, 200000, false}, Case{1, 4, 200000, false}}) {
    FakeLatticeHost host;
    host.params[lattice_param::kFragmentType] = c.type;
    const int first = lattice_param::CountIds(c.type);
    host.params[first] = c.x;
    host.params[first + 1] = host.params[first + 2] = 3;
    host.params[lattice_param::kMaxTetAmount] = c.limit;
    LatticeData grid;
    grid.points.emplace_back(0, Point3());  // an earlier lattice
    const LatticeBuildResult r = BuildLattice(host, grid);
    EXPECT_EQ(r.status == LatticeBuildStatus::OverLimit, c.refused) << c.x;
    EXPECT_EQ(grid.points.empty(), c.refused) << c.x;
    // The product is kept when the build is refused, 45000 for the type 1 case, and stays 0 when a
    // lattice was grown.
    EXPECT_EQ(grid.requestedCells, c.refused ? int64_t(c.x) * 9 : 0) << c.x;
    EXPECT_EQ(grid.CellCount() > 0, !c.refused) << c.x;
  }
}

// Of the gizmo's matrix just the rotation reaches the points. They are laid out about the origin,
// so moving or scaling the gizmo must leave them exactly equal.
TEST(LatticeBuild, TurnedGizmoTurnsTheLatticeMovedGizmoDoesNot) {
  FakeLatticeHost host;
  LatticeData plain, moved, turned;
  BuildLattice(host, plain);
  host.gizmo.SetTrans(Point3(10, 20, 30));
  host.gizmo.Scale(Point3(2, 2, 2));
  BuildLattice(host, moved);
  ASSERT_EQ(moved.points.size(), plain.points.size());
  for (size_t n = 0; n < plain.points.size(); ++n) EXPECT_EQ(moved.points[n].latticePos, plain.points[n].latticePos);
  host.gizmo = Matrix3();
  host.gizmo.SetRotateX(0.5f);
  BuildLattice(host, turned);
  Matrix3 rot;
  rot.SetRotateX(0.5f);
  // Point 6 is the far corner (2, 4, 6) of the first cell. It lies off the x axis, so the turn
  // shows; point 0 at the origin would not move.
  EXPECT_TRUE(turned.points[6].latticePos.Equals(plain.points[6].latticePos * rot, 1e-5f));
}

}  // namespace
