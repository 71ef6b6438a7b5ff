#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <numbers>

#include "shatter/damage/cluster_split.h"
#include "shatter/engine/lattice_vertex.h"
#include "tests/shatter/damage/cluster_fixture.h"

namespace {

using kvtest::TetBlock;

constexpr float kPi = std::numbers::pi_v<float>;
const Box3 kEverywhere(Point3(-1e4f, -1e4f, -1e4f), Point3(1e4f, 1e4f, 1e4f));

// A flat plane of the given size facing +x at x = at, its centre at (at, y, z).
SplitPlane PlaneFacingX(float at, float size, float y = 1, float z = 1) {
  const SplitPlane base(size, size, 1);
  Matrix3 tm;
  tm.SetRotateY(kPi / 2);
  tm.Translate(Point3(at, y, z));
  SplitPlane p = SplitPlane::Place(base, kEverywhere, MakePlaneNoise(1, 1, Point3()), tm);
  // The grid's faces look against its normal; the normal is kept pointing +x.
  if (p.normal.x < 0) {
    for (Face& f : p.mesh.faces) std::swap(f.v[0], f.v[2]);
    p.mesh.InvalidateTopologyCache();
    p.normal = -p.normal;
  }
  return p;
}

// A level below the root holding one copy of the root's cluster.
struct OneClusterLevel {
  TetBlock block;
  ClusterLevel* level;
  Cluster* src;
  OneClusterLevel(int32_t method, int nx, int ny, int nz) : block(nx, ny, nz) {
    level = block.root.FindLevel(uint32_t(1 | method), true);
    src = level->AddCluster(nullptr);
    src->Assign(block.all());
  }
};

TEST(ClusterSplit, AFullPlaneCutsABlockInTwo) {
  OneClusterLevel f(CLUSTER_METHOD_HALF, 4, 2, 2);
  f.src->SetFlags(CLUSTER_DAMAGED);
  const SplitPlane plane = PlaneFacingX(2.0f, 10.0f);
  const ClusterIter first = BuildClustersFromTetras(*f.src, SplitSurface(plane, false), *f.level);
  ASSERT_NE(first, f.level->GetClusters().end());
  ASSERT_EQ(f.level->NumClusters(), 3);  // src stays in the list; its slots moved
  int pieces = 0;
  for (ClusterIter it = first; it != f.level->GetClusters().end(); ++it, ++pieces) {
    EXPECT_EQ(it->NumTetras(), 40);
    EXPECT_EQ(it->GetSource(), f.src);
    EXPECT_TRUE(it->HasFlag(CLUSTER_DAMAGED));
    const bool low = it->GetTetra(0)->centre.x < 2;
    for (const Tetrahedron* t : it->Tetras()) {
      EXPECT_EQ(t->centre.x < 2, low);
      EXPECT_EQ(t->GetCluster(f.level->GetLevel()), &*it);
    }
  }
  EXPECT_EQ(pieces, 2);
  EXPECT_EQ(f.src->NumTetras(), 80);
}

TEST(ClusterSplit, ForLevelKeepsTheCutClusterAsTheLastPiece) {
  OneClusterLevel f(CLUSTER_METHOD_HALF, 4, 2, 2);
  f.src->splitIndex = 2;
  std::vector<Cluster*> created;
  const SplitPlane plane = PlaneFacingX(2.0f, 10.0f);
  ASSERT_NE(BuildClustersForLevel(*f.src, SplitSurface(plane, false), *f.level, 5, created),
            f.level->GetClusters().end());
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(f.level->NumClusters(), 2);
  EXPECT_EQ(created[0]->splitIndex, 5);
  EXPECT_EQ(f.src->splitIndex, 2);
  EXPECT_EQ(f.src->NumTetras(), 40);
  EXPECT_EQ(created[0]->NumTetras(), 40);
  EXPECT_NE(f.src->GetTetra(0)->centre.x < 2, created[0]->GetTetra(0)->centre.x < 2);
  EXPECT_TRUE(kvtest::SlotsAgree(*f.level));
  // The box is the piece's own.
  EXPECT_LE(f.src->BBox().Width().x, 2.0f);
}

TEST(ClusterSplit, NoSplitLeavesTheClusterAsItWas) {
  OneClusterLevel f(CLUSTER_METHOD_HALF, 4, 2, 2);
  std::vector<Tetrahedron*> reversed(f.src->Tetras().rbegin(), f.src->Tetras().rend());
  f.src->ReorderTetras(reversed);
  const Box3 box = f.src->BBox();

  // Every box corner below a plane beyond the block: untouched, order kept.
  const SplitPlane beyond = PlaneFacingX(9.0f, 40.0f);
  EXPECT_EQ(BuildClustersFromTetras(*f.src, SplitSurface(beyond, false), *f.level), f.level->GetClusters().end());
  EXPECT_EQ(f.src->Tetras(), reversed);

  // A plane beside the block: every ray misses, one region, members by id.
  const SplitPlane beside = PlaneFacingX(2.0f, 3.0f, 30.0f);
  EXPECT_EQ(BuildClustersFromTetras(*f.src, SplitSurface(beside, false), *f.level), f.level->GetClusters().end());
  EXPECT_EQ(f.level->NumClusters(), 1);
  EXPECT_TRUE(std::is_sorted(f.src->Tetras().begin(), f.src->Tetras().end(),
                             [](const Tetrahedron* a, const Tetrahedron* b) { return a->id < b->id; }));
  EXPECT_EQ(f.src->NumTetras(), 80);
  EXPECT_EQ(f.src->BBox().Min(), box.Min());
  EXPECT_TRUE(kvtest::SlotsAgree(*f.level));
}

TEST(ClusterSplit, RadialRegionsOffThePlaneJoinAPiece) {
  OneClusterLevel f(CLUSTER_METHOD_RADIAL, 4, 2, 2);
  // The plane reaches only the row y < 1 (its centre at y = -2, half size 3).
  const SplitPlane plane = PlaneFacingX(2.0f, 6.0f, -2.0f, 1.0f);
  const ClusterIter first = BuildClustersFromTetras(*f.src, SplitSurface(plane, true), *f.level);
  ASSERT_NE(first, f.level->GetClusters().end());
  int pieces = 0;
  for (ClusterIter it = first; it != f.level->GetClusters().end(); ++it, ++pieces)
    EXPECT_FALSE(it->HasFlag(CLUSTER_OFF_SURFACE));
  EXPECT_EQ(pieces, 2);
  // The row the plane does not reach went whole into one piece.
  const Cluster* offRow = nullptr;
  for (const Tetrahedron& t : f.block.tets()) {
    if (t.centre.y < 1) continue;
    if (!offRow) offRow = t.GetCluster(f.level->GetLevel());
    EXPECT_EQ(t.GetCluster(f.level->GetLevel()), offRow);
  }
  EXPECT_NE(offRow, f.src);
  EXPECT_GE(offRow->NumTetras(), 50);
}

// Tetrahedra joined face to face as a test asks: every corner at one point,
// faces shared through records of their own.
struct Graph {
  LatticeVertex point;
  TetrahedronVector tets;
  std::list<TetFace> faces;
  explicit Graph(size_t n) : tets(n) {
    for (size_t i = 0; i < n; ++i) {
      tets[i].id = uint32_t(i);
      tets[i].owner = &tets;
      tets[i].corners.fill(&point);
    }
  }
  void Link(size_t a, int fa, size_t b, int fb) {
    TetFace& f = faces.emplace_back();
    f.first = &tets[a];
    f.second = &tets[b];
    tets[a].faces[size_t(fa)] = &f;
    tets[b].faces[size_t(fb)] = &f;
  }
  Tetrahedron* T(size_t i) { return &tets[i]; }
};

struct SmoothCase {
  const char* name;
  // Face f of tetrahedron 0: 'c' a member of its cluster, 'x' or 'y' one of
  // two other clusters, 'h' the hull.
  const char* faces;
  int fillers;  // further members of tetrahedron 0's cluster
  bool moves;
};

class BorderSmoothing : public ::testing::TestWithParam<SmoothCase> {};

TEST_P(BorderSmoothing, MovesAMemberOnlyWhenItsScanQualifies) {
  const SmoothCase& c = GetParam();
  Graph g(size_t(1 + c.fillers + 8));
  ClusterLevel level(CLUSTER_METHOD_RADIAL, 9, nullptr);
  Cluster* home = level.AddCluster(nullptr);
  Cluster* x = level.AddCluster(nullptr);
  Cluster* y = level.AddCluster(nullptr);
  home->AddTetra(g.T(0));
  for (int i = 0; i < c.fillers; ++i) home->AddTetra(g.T(size_t(1 + i)));
  size_t next = size_t(1 + c.fillers);
  int filler = 0;
  for (int f = 0; f < 4; ++f) {
    const char k = c.faces[f];
    if (k == 'h') continue;
    size_t other = next++;
    if (k == 'c') other = size_t(1 + filler++);
    else (k == 'x' ? x : y)->AddTetra(g.T(other));
    g.Link(0, f, other, 0);
  }
  SmoothClusterBorders(std::vector<Cluster*>{home}, 1);
  EXPECT_EQ(g.T(0)->GetCluster(9), c.moves ? x : home);
  EXPECT_EQ(home->NumTetras(), 1 + c.fillers - (c.moves ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BorderSmoothing,
    ::testing::Values(SmoothCase{"ThreeFacesOnOneCluster", "xxxc", 3, true},
                      SmoothCase{"TwoOnItThenTheHull", "xxhh", 3, true},
                      SmoothCase{"TheHullFirstStopsTheScan", "hhxx", 3, false},
                      SmoothCase{"OneHullFaceThenTwoOnIt", "hxxc", 3, true},
                      SmoothCase{"ASecondClusterStopsTheScanEarly", "xyxx", 3, false},
                      SmoothCase{"TwoGatheredBeforeTheSecondClusterWithoutAFreeFace", "xxyc", 3, false},
                      SmoothCase{"TwoGatheredBeforeTheSecondClusterWithAFreeFace", "hxxy", 3, true},
                      SmoothCase{"AClusterOfThreeIsNeverSmoothed", "xxxh", 2, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BorderSmoothingPass, StopsWhenTheClusterIsDownToFour) {
  Graph g(6 + 3 * 3);
  ClusterLevel level(CLUSTER_METHOD_RADIAL, 9, nullptr);
  Cluster* home = level.AddCluster(nullptr);
  Cluster* other = level.AddCluster(nullptr);
  for (size_t i = 0; i < 6; ++i) home->AddTetra(g.T(i));
  // Members 0, 1 and 2 each have three faces on the other cluster.
  size_t next = 6;
  for (size_t m = 0; m < 3; ++m)
    for (int f = 0; f < 3; ++f) {
      other->AddTetra(g.T(next));
      g.Link(m, f, next++, 0);
    }
  SmoothClusterBorders(std::vector<Cluster*>{home}, 1);
  EXPECT_EQ(home->NumTetras(), 4);
  EXPECT_EQ(g.T(0)->GetCluster(9), other);
  EXPECT_EQ(g.T(1)->GetCluster(9), other);
  EXPECT_EQ(g.T(2)->GetCluster(9), home);
  // The next pass may take it to three; a cluster of three is never smoothed.
  SmoothClusterBorders(std::vector<Cluster*>{home}, 2);
  EXPECT_EQ(home->NumTetras(), 3);
  EXPECT_EQ(g.T(2)->GetCluster(9), other);
}

}  // namespace
