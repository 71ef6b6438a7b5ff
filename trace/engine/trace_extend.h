#pragma once
// The side extension: border strips outside the traced image on the chosen
// sides (top, left, bottom, right), built in the unit square with their
// outer corners still on the image corners, and moved outward by the
// extension amounts once the output is scaled (corner placement). The stage
// also gives the whole mesh planar map coordinates on map channel 1, the
// unit square covering 0..1, one map vertex per vertex with its index.
#include <array>
#include <cstdint>

#include "host/mesh/mesh.h"
#include "trace/engine/trace_escape.h"
#include "trace/engine/trace_workdata.h"

namespace trace {

// Side index 0 top, 1 left, 2 bottom, 3 right (counter-clockwise from +Z);
// corner k (0 top-left, 1 bottom-left, 2 bottom-right, 3 top-right) lies
// between side k and side k + 1 (mod 4).
struct ExtendAmounts {
  float top = 0, left = 0, bottom = 0, right = 0;
  float Side(int s) const { return s == 0 ? top : s == 1 ? left : s == 2 ? bottom : right; }
};

// The position of a frame point of the unit square along the frame,
// counter-clockwise from the top-left corner (0) through the bottom-left
// (1), bottom-right (2) and top-right (3) corners.
float PerimeterParam(float x, float y);

// The extension stage on m (a copy of the optimise stage's mesh): strips on
// the sides whose amount is above 0 (nothing when extend is off), their
// outer corners in work.cornerVerts and the frame vertices of the result in
// work.extendFrameVerts. mode 0 makes the strips an element of their own
// (copies of the exterior's border vertices), 1 attaches them.
void ExtendSides(Mesh& m, TraceWorkData& work, bool extend, const ExtendAmounts& amounts, int mode);

// Moves the outer corners of the scaled output (width w, length l), and the
// back copies the exterior shell made of them, out by the amounts, with
// their map coordinates; then sets the map u of the wall ends recorded at
// the corners. Indices the mesh does not have are skipped, and a zero width
// or length leaves the map coordinates that would divide by it as they
// are. Esc is polled after each wall record: false when it aborted.
bool PlaceCorners(Mesh& out, const TraceWorkData& work, float w, float l, const ExtendAmounts& amounts,
                  TraceEscapeState& esc);

}  // namespace trace
