#pragma once
// A stable sort that runs its chunks in parallel: the chunks (a count fixed
// by the length, never by the threads) are stably sorted by tasks, then
// merged pairwise in rounds, so the result equals std::stable_sort's for any
// scheduling, also for elements that compare equal.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "shatter/engine/buckets.h"

template <class T, class Less>
void ParallelStableSort(std::vector<T>& v, Less less) {
  constexpr size_t kSerialBelow = 500, kChunk = 256;
  const size_t n = v.size();
  if (n < kSerialBelow) {
    std::stable_sort(v.begin(), v.end(), less);
    return;
  }
  const size_t chunks = std::min<size_t>(64, (n + kChunk - 1) / kChunk);
  std::vector<size_t> bounds(chunks + 1);
  for (size_t c = 0; c <= chunks; ++c) bounds[c] = n * c / chunks;
  ParallelOver(chunks, [&](size_t c) {
    std::stable_sort(v.begin() + std::ptrdiff_t(bounds[c]), v.begin() + std::ptrdiff_t(bounds[c + 1]), less);
  });
  std::vector<T> buffer(n);
  std::vector<T>* from = &v;
  std::vector<T>* to = &buffer;
  for (size_t width = 1; width < chunks; width *= 2) {
    const size_t pairs = (chunks + 2 * width - 1) / (2 * width);
    ParallelOver(pairs, [&](size_t p) {
      const size_t lo = bounds[std::min(chunks, 2 * width * p)];
      const size_t mid = bounds[std::min(chunks, 2 * width * p + width)];
      const size_t hi = bounds[std::min(chunks, 2 * width * (p + 1))];
      const auto src = from->begin();
      std::merge(src + std::ptrdiff_t(lo), src + std::ptrdiff_t(mid), src + std::ptrdiff_t(mid),
                 src + std::ptrdiff_t(hi), to->begin() + std::ptrdiff_t(lo), less);
    });
    std::swap(from, to);
  }
  if (from != &v) v.swap(*from);
}
