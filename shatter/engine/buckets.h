#pragma once
// Small building blocks of the parallel passes: a parallel loop whose bodies
// carry the task hand-off marks, and values grouped by bucket in the order
// they came (a stable counting sort), so that per-bucket work can run in
// parallel and still see its values in a fixed order.
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/partitioner.h>

#include "shatter/engine/tsan_sync.h"

template <class Body>
void ParallelOver(size_t n, const Body& body) {
  const auto run = [&](const tbb::blocked_range<size_t>& r) {
    TaskSyncScope sync;
    for (size_t i = r.begin(); i != r.end(); ++i) body(i);
  };
  TaskRelease();
  tbb::parallel_for(tbb::blocked_range<size_t>(0, n), run);
  TaskAcquire();
}

// The same for loops whose bodies are too light to pay for tasks when
// there are few of them: below `serialBelow` items the loop runs here.
template <class Body>
void ParallelOverLarge(size_t n, const Body& body, size_t serialBelow = 256) {
  if (n < serialBelow) {
    for (size_t i = 0; i < n; ++i) body(i);
    return;
  }
  ParallelOver(n, body);
}

// What body(i, out) appends for every i of 0..n-1, joined in index order:
// the result does not depend on how the range is split or scheduled.
template <class T, class Body>
std::vector<T> ParallelCollect(size_t n, const Body& body) {
  struct Part {
    [[no_unique_address]] TaskSyncMark syncMark;
    std::vector<T> items;
  };
  const auto run = [&](const tbb::blocked_range<int>& r, Part part) {
    TaskSyncScope sync;
    for (int i = r.begin(); i != r.end(); ++i) body(size_t(i), part.items);
    return part;
  };
  const auto join = [](Part a, const Part& b) {
    TaskSyncScope sync;
    a.items.insert(a.items.end(), b.items.begin(), b.items.end());
    return a;
  };
  if (n == 0) return {};
  const Part identity;  // made before the hand-off: the workers copy it
  TaskRelease();
  Part all = tbb::parallel_reduce(tbb::blocked_range<int>(0, int(n), 1), identity, run, join, tbb::auto_partitioner());
  TaskAcquire();
  return std::move(all.items);
}

// Values grouped by bucket; within a bucket they keep the order they came in.
struct Buckets {
  std::vector<uint32_t> start, values;
  template <class Each>
  void ForEach(size_t bucket, const Each& each) const {
    for (uint32_t k = start[bucket]; k < start[bucket + 1]; ++k) each(values[k]);
  }
};

inline Buckets Group(size_t buckets, const std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
  Buckets g;
  g.start.assign(buckets + 1, 0);
  for (const auto& [b, v] : pairs) ++g.start[b + 1];
  std::partial_sum(g.start.begin(), g.start.end(), g.start.begin());
  g.values.resize(pairs.size());
  std::vector<uint32_t> fill(g.start.begin(), g.start.end() - 1);
  for (const auto& [b, v] : pairs) g.values[fill[b]++] = v;
  return g;
}

