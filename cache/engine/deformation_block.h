#pragma once
// The deformation block of a version-3 cache file: sampled vertex positions of
// the deforming nodes (the first D elements) at the analysed instants that a
// straight line between their neighbours cannot reproduce.
//   i32 T, K, P, D; i32 counts[D]; i32 kept[K]; f32 positions[K][P][3]
#include <string>
#include <vector>

#include "cache/engine/byte_order.h"
#include "cache/engine/cache_base.h"
#include "host/geom/point.h"

namespace KestrovTools {

struct DeformationInstant {
  int32_t index = 0;  // 0..T-1 among the analysed instants
  std::vector<Point3> positions;
  bool kept = false;
};

// Empty when there are no instants. Every kept instant is written with exactly
// P positions (those of the first instant), so the block stays aligned.
Bytes SerializeDeformationBlock(const std::vector<int32_t>& deformingVertexCounts,
                                const std::vector<DeformationInstant>& instants);

// Appends the block at the end of a version-2 cache file and only then patches
// the header (offsets 46 and 50, then the version byte 7 to 3), so a failed or
// cancelled append leaves the valid version-2 file. Every step is checked.
// The block is written in pieces, the callback getting (bytes written, block
// size) after each. Returns a cache error code: 0 done, 1 the file cannot be
// opened, 6 not a version-2 cache file, 4 a failed write or a result beyond
// the format's 32-bit offsets, 7 cancelled.
int AppendDeformationBlock(const std::wstring& path, const Bytes& block, ProgressCallback progress = nullptr,
                           void* user = nullptr);

// True when the first min(a, b) points are exactly equal (NaN never is).
bool SamePositions(const std::vector<Point3>& a, const std::vector<Point3>& b);

}  // namespace KestrovTools
