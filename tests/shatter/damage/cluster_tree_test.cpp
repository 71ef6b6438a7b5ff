/*
 * Checks the tree of cluster levels and the links between clusters and tetrahedra. FindLevel walks
 * from the root towards a level mask and may add a level on the way; clusters on a level claim
 * tetrahedra, which record their cluster per level and a mask of the levels filled. The lattice
 * tests set up such links, then remove, replace, merge, clear or copy, and check that the slots
 * follow the current owner. Because clusters and tetrahedra refer to each other, the order in
 * which they are destroyed matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "shatter/damage/cluster_level.h"
#include "shatter/damage/cluster_order.h"
#include "shatter/engine/tetra_build.h"
#include "tests/shatter/engine/lattice_fixture.h"

namespace {

// A root as the fragment stage leaves it: method 1, level 1, one cluster.
void MakeFragmentRoot(ClusterLevel& root) {
  root.Clear();
  root.SetMethod(CLUSTER_METHOD_FRAGMENT);
  root.SetLevel(1);
  root.AddCluster(nullptr);
}

TEST(FindLevel, UnsetRootAnswersItselfAndCreatesNothing) {
  ClusterLevel root;
  for (uint32_t mask : {0u, 1u, 3u, 8u, 10u, 255u})
    for (bool create : {false, true}) EXPECT_EQ(root.FindLevel(mask, create), &root);
  EXPECT_TRUE(root.GetChildren().empty());
}

struct WalkCase {
  const char* name;
  std::vector<std::pair<uint32_t, bool>> calls;  // (mask, create) in order
  std::vector<uint32_t> levels;                  // level number each call yields
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }


class FindLevelWalks : public ::testing::TestWithParam<WalkCase> {};

TEST_P(FindLevelWalks, YieldTheLevelsInOrder) {
  // One tree serves the whole call list, so a later call sees the levels that earlier calls added.
  ClusterLevel root;
  MakeFragmentRoot(root);
  const WalkCase& c = GetParam();
  for (size_t i = 0; i < c.calls.size(); ++i) {
    ClusterLevel* l = root.FindLevel(c.calls[i].first, c.calls[i].second);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetLevel(), c.levels[i]) << "call " << i;
  }
}

// Level numbers collect the bits walked so far, lowest first, with at most one new level per call.
// For mask 10 = 2 | 8, the first call creates 1 | 2 = 3, the second 3 | 8 = 11, and the third
// finds 11 in place. Without create, mask 255 stops at the deepest level present, here 3.
INSTANTIATE_TEST_SUITE_P(
    Masks, FindLevelWalks,
    ::testing::Values(WalkCase{"RootForMask0And1", {{0, true}, {1, true}, {1, false}}, {1, 1, 1}},
                      WalkCase{"DamageOnlyWhenCreated", {{3, false}, {3, true}, {3, false}, {3, true}}, {1, 3, 3, 3}},
                      WalkCase{"OneLevelPerCall", {{10, true}, {10, true}, {10, true}, {10, false}}, {3, 11, 11, 11}},
                      WalkCase{"RadialBelowRoot", {{8, true}, {8, false}, {10, true}}, {9, 9, 3}},
                      WalkCase{"DeepestExistingWithoutCreate", {{3, true}, {255, false}, {2 | 16, true}}, {3, 3, 19}}),
    [](const auto& info) { return std::string(info.param.name); });

class ClusterTreeOnLattice : public ::testing::Test {
 protected:
  void SetUp() override {
    lattice = kvtest::MakeLattice(0, 2, 1, 1);
    ASSERT_TRUE(BuildLatticeTetrahedra(lattice, root, 1, nullptr));
    MakeFragmentRoot(root);
  }
  Tetrahedron* T(size_t i) { return &lattice.tetrahedra[i]; }
  // Members are destroyed in reverse order, so root and its clusters go first, while the
  // tetrahedra they refer to still exist.
  LatticeData lattice;
  ClusterLevel root;
};

TEST_F(ClusterTreeOnLattice, RadialLevelBelowRootUsesSlotEight) {
  Cluster& top = root.GetClusters().front();
  top.AddTetra(T(0));
  ClusterLevel* radial = root.FindLevel(8, true);
  radial->AddCluster(nullptr)->AddTetra(T(0));
  EXPECT_EQ(T(0)->clusterSlots[0], &top);
  EXPECT_EQ(T(0)->clusterSlots[8], &radial->GetClusters().front());
  EXPECT_EQ(T(0)->clusterLevelMask, 9u);
  EXPECT_EQ(T(0)->GetCluster(9), &radial->GetClusters().front());
}

TEST_F(ClusterTreeOnLattice, RemovingLevelOneLeavesTheDamageBit) {
  ClusterLevel* damage = root.FindLevel(3, true);
  Cluster* d = damage->AddCluster(nullptr);
  Cluster* r = &root.GetClusters().front();
  T(1)->SetCluster(d);
  T(1)->SetCluster(r);
  // Built for the root's level but never added to it, so it competes for level 1 without being in
  // the slot.
  Cluster foreign(&root, nullptr);
  T(1)->RemoveCluster(&foreign);  // not the one in the slot: nothing changes
  EXPECT_EQ(T(1)->clusterLevelMask, 3u);
  EXPECT_EQ(T(1)->GetCluster(1), r);
  T(1)->RemoveCluster(r);
  EXPECT_EQ(T(1)->clusterLevelMask, 2u);
  EXPECT_FALSE(T(1)->HasCluster(1));
  EXPECT_TRUE(T(1)->IsInCluster(d));
}

TEST_F(ClusterTreeOnLattice, CreateChildReplacesWithAnEmptyLevel) {
  ClusterLevel* damage = root.FindLevel(3, true);
  damage->AddCluster(nullptr)->AddTetra(T(2));
  damage->CreateChild(8)->AddCluster(nullptr);
  // The level 3 child already exists and is thrown away with its own child, so damage must not be
  // used after this call.
  ClusterLevel* fresh = root.CreateChild(2);
  EXPECT_EQ(fresh->NumClusters(), 0);
  EXPECT_TRUE(fresh->GetChildren().empty());
  EXPECT_EQ(fresh->GetParent(), &root);
  EXPECT_FALSE(T(2)->HasCluster(3));  // the replaced level's cluster gave its slot back
}

TEST_F(ClusterTreeOnLattice, DestroyingAMergedAwayClusterKeepsNewSlots) {
  ClusterLevel* damage = root.FindLevel(3, true);
  Cluster* a = damage->AddCluster(nullptr);
  Cluster* b = damage->AddCluster(nullptr);
  a->AddTetra(T(0));
  a->AddTetra(T(1));
  b->AddTetra(T(2));
  b->SetFlags(CLUSTER_NO_SPLIT);
  a->MergeInto(*b);
  // Destroys a after its tetrahedra moved to b; its clean-up may release a slot only if that slot
  // still points to a.
  damage->RemoveCluster(a);
  EXPECT_EQ(damage->NumClusters(), 1);
  for (size_t i : {0u, 1u, 2u}) EXPECT_EQ(T(i)->GetCluster(3), b);
  EXPECT_EQ(b->NumTetras(), 3);
  EXPECT_EQ(b->GetTetra(1), T(0));
  EXPECT_FALSE(b->HasFlag(CLUSTER_NO_SPLIT));
}

TEST_F(ClusterTreeOnLattice, ClearTetrasDetachesBeforeTheTetrahedraGo) {
  ClusterLevel* damage = root.FindLevel(3, true);
  for (size_t i = 0; i < lattice.tetrahedra.size(); ++i) damage->AddCluster(nullptr)->AddTetra(T(i));
  // Called on the root, this also reaches the clusters on the damage level below it.
  root.ClearTetras();
  lattice.tetrahedra.clear();  // destroying the clusters now must not touch them
  root.Clear();
  EXPECT_TRUE(root.GetChildren().empty());
  EXPECT_EQ(root.NumClusters(), 0);
}

TEST_F(ClusterTreeOnLattice, AssignAndCopyTakeOverSlots) {
  Cluster& top = root.GetClusters().front();
  top.AddTetra(T(3));
  top.SetFlags(CLUSTER_DAMAGED);
  ClusterLevel* radial = root.FindLevel(8, true);
  Cluster* c = radial->AddCluster(nullptr);
  c->Assign(top);
  EXPECT_EQ(T(3)->GetCluster(9), c);
  EXPECT_EQ(T(3)->GetCluster(1), &top);
  EXPECT_TRUE(c->HasFlag(CLUSTER_DAMAGED));
  EXPECT_FALSE(c->BBox().IsEmpty());
}

TEST_F(ClusterTreeOnLattice, MarkFacesSkipsIndicesOutsideTheArray) {
  Cluster& top = root.GetClusters().front();
  top.AddTetra(T(0));
  // The second number of each pair is the face to mark: 1 and 3 fit the four bits, 50 does not,
  // and the first numbers 0 and 2 stay unmarked.
  T(0)->faceIndex.emplace(-1, 1);
  T(0)->faceIndex.emplace(2, 3);
  T(0)->faceIndex.emplace(0, 50);
  BitArray faces(4);
  top.MarkFaces(faces);
  EXPECT_TRUE(faces[1] && faces[3]);
  EXPECT_EQ(faces.NumberSet(), 2);
}

TEST(ClusterOrderings, CentreOrderAndSizeAndIds) {
  ClusterLevel level(8, 9, nullptr);
  Cluster* near = level.AddCluster(nullptr);
  Cluster* far = level.AddCluster(nullptr);
  near->IncludeBox(Box3({0, 0, 0}, {1, 1, 1}));
  far->IncludeBox(Box3({9, 0, 0}, {12, 1, 1}));
  ByHalfParams p;
  p.bias = 0.0f;
  EXPECT_TRUE(ClusterCentreOrder{&p}(far, near));  // bias 0: farther first
  p.bias = 0.5f;
  EXPECT_TRUE(ClusterCentreOrder{&p}(near, far));
  EXPECT_TRUE(ClusterSizeGreater{}(far, near));
  Tetrahedron a, b;
  // Read as a signed number this id would be negative and sort before 1.
  a.id = 0x80000000u;
  b.id = 1;
  EXPECT_TRUE(TetraIdLess{}(&b, &a));  // unsigned
}

}  // namespace
