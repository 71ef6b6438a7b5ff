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

