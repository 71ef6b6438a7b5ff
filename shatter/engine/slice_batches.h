#pragma once
// The slicing runs in up to 100 batches of about equal size, so progress can
// be shown and Esc honoured between batches while each batch runs in parallel.
#include <algorithm>
#include <cstdint>

struct SliceBatchPlan {
  int32_t count = 0;   // B
  int32_t stride = 0;  // S

  // n tetrahedra: B = n / 4 clamped to 1..100, S = n / B.
  static SliceBatchPlan For(int32_t n) {
    SliceBatchPlan p;
    p.count = std::clamp(int32_t(double(n) * 0.25), 1, 100);
    p.stride = int32_t(double(n) / double(p.count));
    return p;
  }
  int32_t Begin(int32_t b) const { return b * stride; }
  // The last batch takes the remainder.
  int32_t End(int32_t b, int32_t n) const { return b == count - 1 ? n : b * stride + stride; }
  // Shown after batch b: 100 b / B.
  int32_t Percent(int32_t b) const { return 100 * b / count; }
};
