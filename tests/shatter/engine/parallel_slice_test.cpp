/*
 * Checks that slicing gives the same outcome however many threads take part, that a cancel request
 * or empty input makes a run fail, and that the batch plan covers its whole range. SliceSphere
 * builds a fresh lattice on each call, runs the batches in ascending order, merges them into one
 * accumulator and copies its lists, pieces and the tetrahedron flags into a Result. Results are
 * compared element by element, so order counts as well as content.
 */
#include <gtest/gtest.h>

#include <atomic>

#include <tbb/global_control.h>

#include "shatter/damage/cluster_level.h"
#include "shatter/engine/parallel_slice.h"
#include "shatter/engine/slice_batches.h"
#include "shatter/engine/tetra_build.h"
#include "tests/shatter/engine/lattice_fixture.h"
#include "tests/shatter/engine/shape_fixture.h"

namespace {

// Pieces stand for the cut meshes: the ids of the tetrahedra, in append order.
struct IdPiece {
  std::vector<uint32_t> ids;
  // Appends the other ids behind its own, so the order of joins shows: {1, 2} += {4} gives {1, 2,
  // 4}, not {4, 1, 2}.
  IdPiece& operator+=(const IdPiece& o) {
    ids.insert(ids.end(), o.ids.begin(), o.ids.end());
    return *this;
  }
};

// Every third crossing tetrahedron vanishes, every other one is caps only.
class RuleCutter : public PieceCutter<IdPiece> {
 public:
  // Depends on the id alone, so the thread doesn't matter. Ids 0, 3 and 6 vanish and add nothing
  // to the piece; 1, 5 and 7 are caps only; 2, 4 and 8 have surface.
  PieceOutcome Cut(const Tetrahedron& t, IdPiece& out) const override {
    if (t.id % 3 == 0) return PieceOutcome::Vanished;
    out.ids.push_back(t.id);
    return t.id % 2 ? PieceOutcome::CapsOnly : PieceOutcome::Surface;
  }
};

struct Result {
  std::vector<uint32_t> pieces;
  std::vector<int32_t> lists[4];
  int32_t count = 0;
  std::vector<uint32_t> flags;
  bool operator==(const Result&) const = default;
};

Result SliceSphere(int threads) {
  // Holds until this function returns. It is a ceiling: 16 allows up to 16 threads but doesn't
  // demand them.
  tbb::global_control limit(tbb::global_control::max_allowed_parallelism, size_t(threads));
  const kvtest::TriShape sphere = kvtest::Sphere({3, 3, 3}, 2.6f, 12, 16);
  kvtest::ShapeQuery query(sphere);
  LatticeData L = kvtest::MakeLattice(0, 6, 6, 6);
  ClusterLevel root;
  EXPECT_TRUE(BuildLatticeTetrahedra(L, root, 3, nullptr));
  RuleCutter cutter;
  SliceControl control;
  const int32_t n = int32_t(L.tetrahedra.size());
  const SliceBatchPlan plan = SliceBatchPlan::For(n);
  // Is never run itself; it only collects the batches, merged in ascending order so that its lists
  // stay sorted.
  ParallelSlice<IdPiece> all(L.tetrahedra, query, cutter, 0.001f, control);
  for (int32_t b = 0; b < plan.count; ++b) {
    ParallelSlice<IdPiece> batch(L.tetrahedra, query, cutter, 0.001f, control);
    EXPECT_TRUE(batch.Run(plan.Begin(b), plan.End(b, n)));
    MergeSliceResult(all, batch);
  }
  Result r{all.mesh.ids, {all.emptyTets, all.surfaceTets, all.insideTets, all.capsOnlyTets}, all.fragmentCount, {}};
  for (const Tetrahedron& t : L.tetrahedra) r.flags.push_back(t.flags);
  return r;
}

TEST(ParallelSlice, SameResultWithOneThreadAndAll) {
  const Result one = SliceSphere(1);
  const Result many = SliceSphere(16);
  EXPECT_EQ(one, many);
  EXPECT_EQ(one, SliceSphere(16));
  // Every tetrahedron is in exactly one list, each list ascending.
  size_t total = 0;
  for (const auto& l : one.lists) {
    EXPECT_TRUE(std::is_sorted(l.begin(), l.end()));
    total += l.size();
  }
  EXPECT_EQ(total, one.flags.size());
  EXPECT_FALSE(one.lists[2].empty());  // the sphere holds whole tetrahedra
  // Empty tetrahedra yield no fragment, so list 0 is left out of the count.
  EXPECT_EQ(size_t(one.count), one.lists[1].size() + one.lists[2].size() + one.lists[3].size());
  for (int32_t i : one.lists[0]) EXPECT_TRUE(one.flags[size_t(i)] & TET_EMPTY);
  for (int32_t i : one.lists[1]) EXPECT_TRUE(one.flags[size_t(i)] & TET_SURFACE);
  for (int32_t i : one.lists[3]) EXPECT_FALSE(one.flags[size_t(i)] & (TET_SURFACE | TET_EMPTY));
  EXPECT_TRUE(std::is_sorted(one.pieces.begin(), one.pieces.end()));
}

TEST(ParallelSlice, EscStopsTheBatchAndRunReportsIt) {
  const kvtest::TriShape cube = kvtest::Cube({0.5f, 0.5f, 0.5f}, 2);
  kvtest::ShapeQuery query(cube);
  LatticeData L = kvtest::MakeLattice(0, 3, 3, 3);
  ClusterLevel root;
  ASSERT_TRUE(BuildLatticeTetrahedra(L, root, 3, nullptr));
  RuleCutter cutter;
  SliceControl control;
  std::atomic<int> polls{0};
  // The first ten polls return false, later ones true. The counter is atomic because worker
  // threads may poll at the same time.
  control.escPressed = [&] { return ++polls > 10; };
  ParallelSlice<IdPiece> body(L.tetrahedra, query, cutter, 0.001f, control);
  EXPECT_FALSE(body.Run(0, int32_t(L.tetrahedra.size())));
  control.escPressed = nullptr;  // a later run starts clean
  ParallelSlice<IdPiece> again(L.tetrahedra, query, cutter, 0.001f, control);
  EXPECT_TRUE(again.Run(0, int32_t(L.tetrahedra.size())));
}

TEST(ParallelSlice, NoTetrahedraIsAFailure) {
  const kvtest::TriShape cube = kvtest::Cube({0, 0, 0}, 1);
  kvtest::ShapeQuery query(cube);
  TetrahedronVector none;
  RuleCutter cutter;
  SliceControl control;
  ParallelSlice<IdPiece> body(none, query, cutter, 0.001f, control);
  EXPECT_FALSE(body.Run(0, 0));
}

struct BatchCase {
  int32_t n, batches, stride, lastEnd;
};

TEST(SliceBatchPlan, QuarterOfTheCountBetweenOneAndHundred) {
  // A quarter of 10 gives 2 batches of 5; a quarter of 1000 would be 250 and is cut to 100. With
  // 1003 the stride stays 10 and the last batch takes the 3 left over.
  for (const BatchCase c : {BatchCase{3, 1, 3, 3}, BatchCase{10, 2, 5, 10}, BatchCase{1000, 100, 10, 1000},
                            BatchCase{1003, 100, 10, 1003}, BatchCase{1, 1, 1, 1}}) {
    const SliceBatchPlan p = SliceBatchPlan::For(c.n);
    EXPECT_EQ(p.count, c.batches) << c.n;
    EXPECT_EQ(p.stride, c.stride) << c.n;
    EXPECT_EQ(p.End(p.count - 1, c.n), c.lastEnd) << c.n;
    EXPECT_EQ(p.Percent(0), 0);
    EXPECT_EQ(p.Percent(p.count - 1), 100 * (p.count - 1) / p.count);
  }
}

}  // namespace
