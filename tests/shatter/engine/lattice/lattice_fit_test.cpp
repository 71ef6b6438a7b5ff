// When the gizmos are fitted, when an undo step is recorded, and where the
// fitted gizmos go.
#include <gtest/gtest.h>

#include "host/geom/quat.h"
#include "shatter/engine/lattice_fit.h"

namespace {

TEST(LatticeFit, NewModifierFitsOnceWithoutAnUndoStep) {
  LatticeFitState s;
  LatticeData grid;
  const Box3 box({0, 0, 0}, {1, 1, 1});
  EXPECT_TRUE(ShouldRefreshObjectBox(s, box));
  const FitDecision first = DecideFit(s, grid, 0);
  EXPECT_TRUE(first.fit);
  EXPECT_FALSE(first.record);  // nothing was built before
  FinishFit(s, grid, 0, first.fit);
  EXPECT_FALSE(s.resetPending);
  EXPECT_TRUE(s.latticeBuilt);
  EXPECT_EQ(grid.gizmoFitted[0], 1);
  // The box stays put once a lattice stands.
  EXPECT_FALSE(ShouldRefreshObjectBox(s, box));
  EXPECT_TRUE(ShouldRefreshObjectBox(s, Box3()));
  EXPECT_FALSE(DecideFit(s, grid, 0).fit);
  // A type used for the first time fits, again without an undo step.
  const FitDecision density = DecideFit(s, grid, 1);
  EXPECT_TRUE(density.fit);
  EXPECT_FALSE(density.record);
}

TEST(LatticeFit, ResetRecordsUnlessItIsARedo) {
  LatticeFitState s;
  LatticeData grid;
  FinishFit(s, grid, 0, DecideFit(s, grid, 0).fit);
  s.resetPending = true;  // the reset button
  const FitDecision reset = DecideFit(s, grid, 0);
  EXPECT_TRUE(reset.fit);
  EXPECT_TRUE(reset.record);
  FinishFit(s, grid, 0, true);
  s.resetPending = s.redoReset = true;  // a redo of that reset
  const FitDecision redo = DecideFit(s, grid, 0);
  EXPECT_TRUE(redo.fit);
  EXPECT_FALSE(redo.record);
  EXPECT_FALSE(s.redoReset);
}

TEST(LatticeFit, LoadedModifierKeepsItsGizmosAndMarksBothTypes) {
  LatticeFitState s;
  s.resetPending = false;
  s.loadedFromScene = true;
  LatticeData grid;
  const Box3 box({0, 0, 0}, {1, 2, 3});
  ASSERT_TRUE(ShouldRefreshObjectBox(s, box));
  NoteObjectBoxRefreshed(s, box);
  EXPECT_FALSE(s.resetPending);  // a loaded modifier does not reset on its box
  EXPECT_FALSE(DecideFit(s, grid, 0).fit);
  FinishFit(s, grid, 0, false);
  EXPECT_EQ(grid.gizmoFitted, (std::array<uint8_t, 2>{1, 1}));
  EXPECT_FALSE(s.loadedFromScene);
  EXPECT_FALSE(DecideFit(s, grid, 1).fit);
}

TEST(LatticeFit, FittedGizmoPlacements) {
  const Box3 box({0, 0, 0}, {100, 50, 20});
  const LatticeFrame frame = ComputeLatticeFrame(box, 5, {0, 50, 0});
  const GizmoMatrices g = FittedGizmos(frame, box);
  const Point3 c(50, 25, 10);
  Matrix3 moved;
  moved.SetTranslate(c);
  EXPECT_EQ(g[kLatticeGizmo], moved);
  EXPECT_EQ(g[kMappingGizmo], moved);
  // Damage: S + (g, g, g) with g = 5 and S = (105, 110, 25).
  EXPECT_TRUE((Point3(1, 1, 1) * g[kDamageGizmo]).Equals(c + Point3(110, 115, 30), 1e-3f));
  for (int i : {kClustersGizmo, kCenterGizmo, kMapGizmo}) {
    EXPECT_EQ(g[size_t(i)].GetTrans(), c);
    EXPECT_TRUE((Point3(1, 1, 1) * g[size_t(i)]).Equals(c + Point3(100, 50, 20), 1e-4f)) << i;
  }
}

TEST(LatticeFit, LatticeGizmoIsDrawnWithoutItsRotation) {
  Matrix3 gizmo = ScaleMatrix(Point3(2, 3, 4));
  gizmo.RotateZ(0.7f);
  gizmo.Translate(Point3(5, 6, 7));
  const Matrix3 drawn = LatticeGizmoDrawMatrix(gizmo);
  EXPECT_TRUE(drawn.Equals(Matrix3(Point3(2, 0, 0), Point3(0, 3, 0), Point3(0, 0, 4), Point3(5, 6, 7)), 1e-4f));
}

}  // namespace
