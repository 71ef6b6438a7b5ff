// The damage methods on tetrahedra cut from a sphere: what each selects,
// that counts are met while candidates last, that every index can be drawn,
// that the result does not depend on the thread count, and the combination,
// smoothing and damage clusters built from the marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include <tbb/global_control.h>

#include "shatter/damage/cluster_level.h"
#include "shatter/damage/damage_methods.h"
#include "shatter/damage/damage_stage.h"
#include "shatter/damage/fast_noise.h"
#include "tests/shatter/engine/fragmented_fixture.h"

namespace {

using kvtest::Fragmented;

// Drops order and repeats, so tests that care about duplicates also compare sizes.
std::set<int32_t> AsSet(const std::vector<int32_t>& v) { return {v.begin(), v.end()}; }

struct SphereDamage : ::testing::Test {
  // Must stay the first member: tets and surface are bound to its data when the fixture is built.
  Fragmented run{kvtest::Sphere(Point3(2, 2, 2), 1.8f, 16, 24), 4, 1.0f};
  TetrahedronVector& tets = run.tets();
  const std::vector<int32_t>& surface = run.surface();
};

TEST_F(SphereDamage, RandomTakesTheShareAskedOfDistinctSurfaceTetrahedra) {
  ASSERT_GT(surface.size(), 20u);
  EXPECT_EQ(AsSet(RandomDamage(surface, 100, 7)), AsSet(surface));
  const std::vector<int32_t> ten(surface.begin(), surface.begin() + 10);
  // 50 per cent of ten candidates is five draws; list and set both holding five shows that none
  // was drawn twice.
  const std::vector<int32_t> half = RandomDamage(ten, 50, 7);
  EXPECT_EQ(half.size(), 5u);
  EXPECT_EQ(AsSet(half).size(), 5u);
  for (int32_t i : half) EXPECT_TRUE(AsSet(ten).count(i));
  EXPECT_EQ(RandomDamage(ten, 50, 7), half);  // the seed repeats the draws
  EXPECT_NE(RandomDamage(surface, 50, 7), RandomDamage(surface, 50, 8));
  EXPECT_TRUE(RandomDamage(surface, 0, 7).empty());
  EXPECT_TRUE(RandomDamage({}, 100, 7).empty());
}

// With more candidates than the generator's range, draws reach them all.
TEST(RandomDamage, ReachesCandidatesBeyondTheGeneratorsRange) {
  std::vector<int32_t> many(100000);
  std::iota(many.begin(), many.end(), 0);
  const std::vector<int32_t> picks = RandomDamage(many, 10, 3);
  ASSERT_EQ(picks.size(), 10000u);
  EXPECT_EQ(AsSet(picks).size(), picks.size());
  EXPECT_GT(*std::max_element(picks.begin(), picks.end()), 90000);
  // Even draws put about 5000 of the 10000 picks in the upper half, with a spread of some 50, so
  // the limit of 4000 leaves ample room.
  const auto high = std::count_if(picks.begin(), picks.end(), [](int32_t i) { return i >= 50000; });
  EXPECT_GT(high, 4000);  // about half
}

TEST_F(SphereDamage, BySizeSelectsUpToTheShareOfTheLargestSurfaceTetrahedron) {
  EXPECT_TRUE(DamageBySize(tets, surface, 0, run.result.maxTetVolume).empty());
  EXPECT_EQ(DamageBySize(tets, surface, 100, run.result.maxTetVolume), surface);
  const float max = run.result.maxTetVolume;
  for (int32_t i : DamageBySize(tets, surface, 30, max)) EXPECT_LE(tets[size_t(i)].size, 0.3f * max + 1e-6f);
  const auto some = DamageBySize(tets, surface, 30, max);
  // Without these two checks the loop above could pass on an empty result, or the limit could
  // exclude nothing.
  EXPECT_GT(some.size(), 0u);
  EXPECT_LT(some.size(), surface.size());
}

struct CountCase {
  int32_t count;
  size_t candidates, seeds;
};

// Dents and scratches place as many as asked while candidates last.
TEST_F(SphereDamage, DentsAndScratchesPlaceTheirCountWhileCandidatesLast) {
  // Expected seeds are the smaller of count and candidates: 8 of 10 gives 8, 20 of 10 gives 10,
  // and 5 of 0 gives none.
  const CountCase cases[] = {{8, 10, 8}, {10, 10, 10}, {20, 10, 10}, {1, 10, 1}, {0, 10, 0}, {5, 0, 0}};
  for (const CountCase& c : cases) {
    const std::vector<int32_t> cand(surface.begin(), surface.begin() + std::ptrdiff_t(c.candidates));
    ScratchSettings s;
    s.count = c.count;
    std::vector<int32_t> seeds;
    const auto records = DrawScratches(cand, s, tets.size(), &seeds);
    EXPECT_EQ(records.size(), c.seeds) << c.count << " of " << c.candidates;
    EXPECT_EQ(AsSet(seeds).size(), c.seeds);
    for (int32_t i : seeds) EXPECT_TRUE(AsSet(cand).count(i));
    // Dents without growth: the seeds alone.
    DentSettings d;
    d.count = c.count;
    d.size = 0;
    const auto dents = DentDamage(tets, cand, d);
    EXPECT_EQ(dents.size(), c.seeds) << c.count << " of " << c.candidates;
    EXPECT_EQ(AsSet(dents).size(), c.seeds);
  }
  // Never more than there are tetrahedra, whatever the count says.
  ScratchSettings s;
  // The third argument caps the records at 3, though count and surface would both allow more; with
  // no seed list wanted, null is passed.
  s.count = 2147483647;
  EXPECT_EQ(DrawScratches(surface, s, 3, nullptr).size(), 3u);
}

TEST_F(SphereDamage, ScratchDrawsFollowTheirSettings) {
  ScratchSettings s;
  s.count = 12;
  s.length = 10;
  s.width = 2;
  // Variation is a percentage either way: 50 turns length 10 into 5 to 15 and width 2 into 1 to 3.
  s.variation = 50;
  s.bend = 0.25f;
  for (const ScratchRecord& r : DrawScratches(surface, s, tets.size())) {
    EXPECT_GE(r.length, 5.0f);
    EXPECT_LE(r.length, 15.0f);
    EXPECT_GE(r.width, 1.0f);
    EXPECT_LE(r.width, 3.0f);
    EXPECT_NEAR(r.direction.Length(), 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(r.bendLimit, 0.5f);
  }
}

TEST_F(SphereDamage, DentsGrowOverSharedEdgesWithinTheirRadius) {
  DentSettings d;
  d.count = 3;
  d.size = 1.2f;
  const std::vector<int32_t> dents = DentDamage(tets, surface, d);
  ASSERT_GT(dents.size(), 3u);
  const std::vector<int32_t> seeds(dents.begin(), dents.begin() + 3);
  for (size_t k = 3; k < dents.size(); ++k) {
    const Tetrahedron& t = tets[size_t(dents[k])];
    EXPECT_FALSE(t.HasFlags(TET_EMPTY));
    float nearest = 1e30f;
    // The list does not tell which seed a tetrahedron grew from, so the nearest of the three is
    // measured. Centre distances count, with a small margin for rounding.
    for (int32_t s : seeds) nearest = std::min(nearest, (t.centre - tets[size_t(s)].centre).Length());
    EXPECT_LE(nearest, d.size + 1e-5f) << "grown past every radius";
  }
  d.onlySurface = true;
  for (int32_t i : DentDamage(tets, surface, d)) EXPECT_TRUE(tets[size_t(i)].HasFlags(TET_SURFACE));
  // A radius reaching every tetrahedron: the whole connected lattice.
  d = DentSettings();
  d.count = 1;
  d.size = 100;
  std::set<int32_t> all;
  for (size_t i = 0; i < tets.size(); ++i)
    if (!tets[i].HasFlags(TET_EMPTY)) all.insert(int32_t(i));
  EXPECT_EQ(AsSet(DentDamage(tets, surface, d)), all);
}

TEST_F(SphereDamage, ScratchPathsAreChainsOfFaceNeighbours) {
  ScratchSettings s;
  s.count = 4;
  s.length = 3;
  s.width = 0;  // no widening: seed and path only
  for (float bend : {0.0f, 1.0f}) {
    s.bend = bend;
    std::vector<int32_t> seeds;
    // Draws with the same settings repeat, so this yields the seeds that ScratchDamage puts at the
    // front of its own list.
    DrawScratches(surface, s, tets.size(), &seeds);
    const std::vector<int32_t> all = ScratchDamage(tets, surface, s);
    ASSERT_GE(all.size(), seeds.size());
    EXPECT_TRUE(std::equal(seeds.begin(), seeds.end(), all.begin()));
    // Every drawn tetrahedron touches an earlier one of the scratch by a face.
    std::set<int32_t> reached(seeds.begin(), seeds.end());
    // Order matters: each index is tested against those before it and only then added. The set
    // starts with all four seeds, because the paths of different scratches share one list.
    for (size_t k = seeds.size(); k < all.size(); ++k) {
      const Tetrahedron& t = tets[size_t(all[k])];
      bool touches = false;
      // Ids serve as indices into tets, and outer faces have no neighbour, hence the null test
      // before the id is read.
      for (int f = 0; f < 4; ++f) touches |= t.GetNeighbour(f) && reached.count(int32_t(t.GetNeighbour(f)->id));
      EXPECT_TRUE(touches) << bend;
      reached.insert(all[k]);
    }
    EXPECT_GT(all.size(), seeds.size()) << bend;
  }
  s.length = 0;
  EXPECT_EQ(ScratchDamage(tets, surface, s).size(), 4u);
}

// Radii past the lattice's span take everything they can reach, however
// many dents and scratches ask for it: the same set just inside that span.
TEST_F(SphereDamage, RadiiAcrossTheWholeLatticeTakeWhatTheyReach) {
  Box3 box;
  for (const Tetrahedron& t : tets)
    if (!t.HasFlags(TET_EMPTY)) box += t.centre;
  // The diagonal of the box around all centres: no two centres lie further apart, so a radius
  // beyond it excludes nothing by distance.
  const float span = box.Width().Length();
  // The radii sit just inside the diagonal, just past it, and so far out that squaring in float
  // overflows to infinity (1e30 squared is 1e60, float ends near 3.4e38).
  for (const float r : {span * 0.9995f, span * 1.01f, 1e30f}) {
    DentSettings d;
    d.count = 2147483647;
    d.size = r;
    ScratchSettings s;
    s.count = 300;
    s.length = 1e30f;
    s.width = r;
    const std::set<int32_t> dents = AsSet(DentDamage(tets, surface, d)), scratches = AsSet(ScratchDamage(tets, surface, s));
    std::set<int32_t> all;
    for (size_t i = 0; i < tets.size(); ++i)
      if (!tets[i].HasFlags(TET_EMPTY)) all.insert(int32_t(i));
    EXPECT_EQ(dents, all) << r;
    EXPECT_EQ(scratches, all) << r;
  }
}

TEST_F(SphereDamage, NoiseSelectsOutsideItsBand) {
  NoiseDamageSettings n;
  EXPECT_TRUE(NoiseDamage(tets, surface, run.inner(), n).empty());  // type 0
  n.type = 3;
  n.frequency = 60;  // several features across the sphere
  const FastNoise lookup(1337);
  // The test rebuilds the noise from the same settings and evaluates it at each centre, so the
  // expected choice is known per tetrahedron.
  const FastNoise noise = DamageNoise(n, &lookup);
  for (bool onlySurface : {false, true}) {
    n.onlySurface = onlySurface;
    const std::set<int32_t> picked = AsSet(NoiseDamage(tets, surface, run.inner(), n));
    std::vector<int32_t> cand = surface;
    if (!onlySurface) cand.insert(cand.end(), run.inner().begin(), run.inner().end());
    int inBand = 0;
    for (int32_t i : cand) {
      const Point3 c = tets[size_t(i)].centre;
      const float v = noise.GetNoise(c.x, c.y, c.z);
      // The band from -0.2 to 0.2 includes its ends: a value of exactly 0.2 is not picked.
      EXPECT_EQ(picked.count(i) == 1, v < -0.2f || v > 0.2f) << i;
      inBand += v >= -0.2f && v <= 0.2f;
    }
    EXPECT_GT(picked.size(), 0u);
    EXPECT_GT(inBand, 0);
    // The loop above looks at candidates only; this catches an index picked from elsewhere, such
    // as an inner one when onlySurface is set.
    for (int32_t i : picked) EXPECT_TRUE(std::count(cand.begin(), cand.end(), i)) << i;
  }
}

TEST_F(SphereDamage, EveryMethodGivesTheSameListOnOneThreadAndOnMany) {
  const auto all = [&] {
    DentSettings d;
    d.count = 5;
    d.size = 0.9f;
    ScratchSettings s;
    s.count = 5;
    s.length = 4;
    s.width = 0.8f;
    NoiseDamageSettings n;
    n.type = 4;
    return std::vector<std::vector<int32_t>>{DamageBySize(tets, surface, 40, run.result.maxTetVolume),
                                             DentDamage(tets, surface, d), ScratchDamage(tets, surface, s),
                                             NoiseDamage(tets, surface, run.inner(), n)};
  };
  std::vector<std::vector<int32_t>> one;
  {
    // The limit holds only while this object lives, so the comparison after the block runs with
    // the default number of threads. Lists are compared, hence order counts too.
    tbb::global_control only(tbb::global_control::max_allowed_parallelism, 1);
    one = all();
  }
  EXPECT_EQ(all(), one);
}

// Marks on a 2 x 2 x 2 box whose tetrahedra are all whole.
struct BoxMarks : ::testing::Test {
  Fragmented run{kvtest::Cells({{0, 0, 0}}, Point3(-1, -1, -1), 4), 2, 1.0f};
  TetrahedronVector& tets = run.tets();
  DamageCombineSettings everywhere;  // a gizmo box holding the whole lattice
  // Scales and then shifts: a coordinate of 0 to 2 becomes -0.2 to 0.2, well within the gizmo box,
  // which ends at 0.5 on either side.
  BoxMarks() { everywhere.toGizmo = ScaleMatrix(Point3(0.2f, 0.2f, 0.2f)) * TransMatrix(Point3(-0.2f, -0.2f, -0.2f)); }
  std::set<int32_t> Damaged() const {
    std::set<int32_t> d;
    for (size_t i = 0; i < tets.size(); ++i)
      if (tets[i].HasFlags(TET_DAMAGED)) d.insert(int32_t(i));
    return d;
  }
  int OddFaces(const Tetrahedron& t) const {
    int n = 0;
    for (int f = 0; f < 4; ++f) {
      const Tetrahedron* nb = t.GetNeighbour(f);
      n += !nb || nb->HasFlags(TET_EMPTY) || nb->HasFlags(TET_DAMAGED) != t.HasFlags(TET_DAMAGED);
    }
    return n;
  }
};

TEST_F(BoxMarks, SmoothingReleasesALoneMark) {
  // An inside tetrahedron with four undamaged neighbours is released.
  int32_t lone = -1;
  for (size_t i = 0; i < tets.size() && lone < 0; ++i) {
    bool inside = true;
    for (int f = 0; f < 4; ++f) inside &= tets[i].GetNeighbour(f) != nullptr;
    if (inside) lone = int32_t(i);
  }
  ASSERT_GE(lone, 0);
  // The index is passed in without its flag set; CombineDamage sets marks from the list and then
  // smooths, and all four faces meet unmarked neighbours.
  const auto result = CombineDamage(tets, {lone}, run.empty(), everywhere);
  EXPECT_FALSE(tets[size_t(lone)].HasFlags(TET_DAMAGED));
  EXPECT_FALSE(AsSet(result).count(lone));
  // Smoothing may also mark other tetrahedra, such as those facing nothing, so the list is
  // compared with the flags and not with an empty set.
  EXPECT_EQ(AsSet(result), Damaged());
}

// A tetrahedron with three faces on missing or empty neighbours changes
// state in every pass it is looked at on the kept side of the gizmo: the
// corner pieces of a single cube cell.
TEST(SmoothDamageBorder, APassFlipsATetrahedronMostlyFacingNothing) {
  Fragmented run(kvtest::Cells({{0, 0, 0}}, Point3(-1, -1, -1), 3), 1, 1.0f);
  TetrahedronVector& tets = run.tets();
  const Tetrahedron* edge = nullptr;
  for (const Tetrahedron& t : tets) {
    if (t.HasFlags(TET_EMPTY)) continue;
    int nothing = 0;
    for (int f = 0; f < 4; ++f) nothing += !t.GetNeighbour(f) || t.GetNeighbour(f)->HasFlags(TET_EMPTY);
    if (nothing >= 3) edge = &t;
  }
  ASSERT_NE(edge, nullptr);
  DamageCombineSettings kept;
  kept.toGizmo = ScaleMatrix(Point3(0.1f, 0.1f, 0.1f)) * TransMatrix(Point3(-0.2f, -0.2f, -0.2f));
  std::vector<int32_t> damaged;
  SmoothDamageBorder(tets, kept, damaged);
  EXPECT_TRUE(edge->HasFlags(TET_DAMAGED));
  EXPECT_TRUE(AsSet(damaged).count(int32_t(edge->id)));
  // The faces on nothing count against either state: the mark set by the first pass is taken back
  // by the second.
  SmoothDamageBorder(tets, kept, damaged);
  EXPECT_FALSE(edge->HasFlags(TET_DAMAGED));
  // On the excluded side an unmarked one is left alone.
  DamageCombineSettings away = kept;
  // Inverting puts the whole lattice on the excluded side; the marks are cleared before the pass
  // so that a new one would show.
  away.invertGizmo = true;
  for (Tetrahedron& t : tets) t.ClearFlags(TET_DAMAGED);
  SmoothDamageBorder(tets, away, damaged);
  EXPECT_FALSE(edge->HasFlags(TET_DAMAGED));
}

TEST_F(BoxMarks, InvertingNothingSelectsEveryNonEmptyTetrahedronEvenOutsideTheGizmo) {
  DamageCombineSettings s;
  s.invert = true;
  // The shift moves the whole lattice out of the gizmo; the inverted selection must not be cut
  // down by it.
  s.toGizmo = TransMatrix(Point3(100, 0, 0));  // the gizmo holds none of them
  const auto result = CombineDamage(tets, {}, run.empty(), s);
  std::set<int32_t> expected;
  for (size_t i = 0; i < tets.size(); ++i)
    if (!tets[i].HasFlags(TET_EMPTY)) expected.insert(int32_t(i));
  EXPECT_EQ(AsSet(result), expected);
}

TEST_F(BoxMarks, TheGizmoKeepsTheSideItIsSetTo) {
  // The box x < 1 half of the lattice lies inside the gizmo.
  DamageCombineSettings half;
  // Shift first, then scale: x from 0 to 1 maps to -0.5 to 0.5 and fills the gizmo, while y and z
  // from 0 to 2 map to -0.25 to 0.25. A centre at x = 1.6 lands at 1.1, outside.
  half.toGizmo = TransMatrix(Point3(-0.5f, -1, -1)) * ScaleMatrix(Point3(1, 0.25f, 0.25f));
  for (bool invertGizmo : {false, true}) {
    // Flags live in the shared lattice, so marks of the first round would leak into the second.
    for (Tetrahedron& t : tets) t.ClearFlags(TET_DAMAGED);
    half.invertGizmo = invertGizmo;
    std::vector<int32_t> all;
    for (size_t i = 0; i < tets.size(); ++i) all.push_back(int32_t(i));
    CombineDamage(tets, all, run.empty(), half);
    // Smoothing can move marks at the border only: the far ends are decided.
    for (const Tetrahedron& t : tets) {
      if (t.centre.x < 0.4f) {
        EXPECT_EQ(t.HasFlags(TET_DAMAGED), !invertGizmo) << t.id;
      }
      if (t.centre.x > 1.6f) {
        EXPECT_EQ(t.HasFlags(TET_DAMAGED), invertGizmo) << t.id;
      }
    }
  }
}

// An undamaged island of k tetrahedra (grown face by face) in a damaged rest.
std::vector<int32_t> MarkAllButIsland(TetrahedronVector& tets, size_t k) {
  // The island doubles as the queue of a breadth-first walk from tetrahedron 0. Both loops test
  // the size, so growth stops at exactly k, or earlier if no new neighbour is left.
  std::vector<int32_t> island{0};
  std::set<int32_t> in{0};
  for (size_t w = 0; w < island.size() && island.size() < k; ++w)
    for (int f = 0; f < 4 && island.size() < k; ++f)
      if (const Tetrahedron* nb = tets[size_t(island[w])].GetNeighbour(f); nb && !in.count(int32_t(nb->id))) {
        island.push_back(int32_t(nb->id));
        in.insert(int32_t(nb->id));
      }
  // Marks everything anew, so flags from an earlier round do not survive.
  for (Tetrahedron& t : tets) t.SetFlags(TET_DAMAGED);
  for (int32_t i : island) tets[size_t(i)].ClearFlags(TET_DAMAGED);
  return island;
}

TEST_F(BoxMarks, IslandsBelowTheMinimumAreDamagedAndTheRestGlued) {
  // Sizes either side of the minimum of 10: 9 is below it and gets damaged, 10 is not below it and
  // is glued.
  for (size_t k : {9u, 10u}) {
    const auto island = MarkAllButIsland(tets, k);
    ASSERT_EQ(island.size(), k);
    DamageClusters dc = BuildDamageClusters(run.root, tets, true, 10);
    ASSERT_NE(dc.level, nullptr);
    EXPECT_EQ(dc.level->GetLevel(), 3u);
    EXPECT_EQ(dc.level->GetParent(), &run.root);
    const Cluster* c = tets[size_t(island[0])].GetCluster(3);
    ASSERT_NE(c, nullptr);
    // A small island keeps its own cluster when it is marked damaged; it is not merged into the
    // damaged rest around it.
    EXPECT_EQ(c->NumTetras(), int32_t(k));
    const bool removed = k < 10;
    EXPECT_EQ(c->HasFlag(CLUSTER_DAMAGED), removed) << k;
    EXPECT_EQ(std::count(dc.remove.begin(), dc.remove.end(), c), removed ? 1 : 0);
    EXPECT_EQ(std::count(dc.glue.begin(), dc.glue.end(), c), removed ? 0 : 1);
    for (int32_t i : island) EXPECT_EQ(tets[size_t(i)].HasFlags(TET_DAMAGED), removed);
  }
}

TEST_F(BoxMarks, DamageClustersAreUniformFaceConnectedGroupsOnLevelThree) {
  MarkAllButIsland(tets, 12);
  for (bool glue : {true, false}) {
    // A minimum of 0 leaves the island of 12 undamaged, so both kinds of cluster are present.
    DamageClusters dc = BuildDamageClusters(run.root, tets, glue, 0);
    std::set<const Cluster*> seen;
    for (const Tetrahedron& t : tets) {
      const Cluster* c = t.GetCluster(3);
      if (t.HasFlags(TET_EMPTY)) {
        EXPECT_EQ(c, nullptr);
        continue;
      }
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->HasFlag(CLUSTER_DAMAGED), t.HasFlags(TET_DAMAGED));
      seen.insert(c);
      // Neighbours with the same mark are in the same cluster.
      for (int f = 0; f < 4; ++f)
        if (const Tetrahedron* nb = t.GetNeighbour(f);
            nb && !nb->HasFlags(TET_EMPTY) && nb->HasFlags(TET_DAMAGED) == t.HasFlags(TET_DAMAGED)) {
          EXPECT_EQ(nb->GetCluster(3), c);
        }
    }
    // Every cluster on the level was met through a tetrahedron, so none is empty.
    EXPECT_EQ(seen.size(), size_t(dc.level->NumClusters()));
    const auto damaged = std::count_if(seen.begin(), seen.end(), [](const Cluster* c) { return c->HasFlag(CLUSTER_DAMAGED); });
    EXPECT_EQ(dc.remove.size(), size_t(damaged));
    // Without glue, undamaged clusters still exist on the level but are not listed.
    EXPECT_EQ(dc.glue.size(), glue ? seen.size() - size_t(damaged) : 0u);
    if (!glue) {
      EXPECT_TRUE(dc.glue.empty());
    }
    for (const Cluster* c : dc.remove) EXPECT_TRUE(c->HasFlag(CLUSTER_DAMAGED));
  }
}

}  // namespace
