#pragma once
// The fracture of the traced interior into pieces of about `count` pixels
// (varied by countVar percent), each made an element of its own. Pieces
// grow from seed pixels taken in a shuffled order, layer by layer through
// the eight neighbours of each pixel; the result depends only on the
// generator's seed (crt_srand) and the image.
#include <cstdint>

#include "host/mesh/mesh.h"
#include "trace/engine/trace_escape.h"
#include "trace/engine/trace_workdata.h"

namespace trace {

// A draw of 0 .. n - 1 from crt_rand, without bias: as many 15-bit draws as
// the range needs are joined, and values beyond the last whole multiple of
// n are drawn again.
uint64_t UniformDraw(uint64_t n);

// The size a new piece aims at: count, or with a variation of at least 1 %
// count plus a rounded draw within +-countVar percent of it (one crt_rand
// draw), at least 1.
int64_t FractureTarget(int count, int countVar);

// Fractures the interior pixels of work (interiorFaces over its grid) in
// mesh, whose faces are still the grid's: sets every pixel's pieceId and
// detaches each piece. Esc is polled after every seed candidate; false
// when it aborted (nothing is detached then).
bool FractureInterior(TraceWorkData& work, Mesh& mesh, int count, int countVar, TraceEscapeState& esc);

}  // namespace trace
