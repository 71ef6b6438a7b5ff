#pragma once
// Shells and offsets: the shell stage copies a face set as back faces,
// joins front and back along every open border with wall faces (their own
// material ids and map coordinates on channel 1) and records, per element,
// which vertices are its front and which its back; the offsets stage then
// gives each element its thickness and a vertical offset, each varied by a
// draw of its own from the seeded generator.
#include <array>
#include <cstdint>
#include <vector>

#include "host/mesh/mesh.h"
#include "host/util/bitarray.h"
#include "trace/engine/trace_escape.h"
#include "trace/engine/trace_extend.h"
#include "trace/engine/trace_state.h"
#include "trace/engine/trace_workdata.h"

namespace trace {

// The ids a BuildShell call gives its new faces (extension fronts 2..5 get
// the backs 10, 12, 14, 16 whatever backId says).
struct ShellIds {
  MtlID backId = 8, wallId = 9;
  DWORD backSmooth = 0, wallSmooth = 0;
};

// The exterior shell's view of the extension: the outer corner vertices
// (-1 for none) and their back copies, which the walls fill in.
struct ShellCorners {
  const std::array<int32_t, 4>& outer;
  std::array<int32_t, 4>& back;
  std::vector<std::array<int32_t, 5>>& wallMaps;
  const BitArray& frameVerts;  // the extension's frame vertices
};

// Shells the faces of set in m: back faces, walls along the set's open
// visible borders, and one region per shelled element (front and back
// vertex sets) in regions; every wall end's map vertices go into pairs.
// Walls at the extension's outer corners (with corners) get the frame
// side's ids and are recorded for the corner placement. Esc is polled
// after each wall and region: false when it aborted (m then has the back
// faces but no walls, and the build ends).
bool BuildShell(Mesh& m, const BitArray& set, std::vector<TraceRegion>& regions,
                std::vector<std::array<int32_t, 4>>& pairs, const ExtendAmounts& amounts, const ShellIds& ids,
                ShellCorners* corners, TraceEscapeState& esc);

// The shell stage on m (a copy of the extension's mesh) with the options
// in force: the exterior (ids 1 to 5) and the interior (0) shells as
// wanted, then the final material ids. False when Esc aborted it.
bool ShellStage(Mesh& m, TraceWorkData& work, const TraceSettings& s, TraceEscapeState& esc);

// The offsets stage on the shelled mesh in place: per region a thickness
// and an offset (offsetMask bit 1 the interior's, bit 2 the exterior's),
// and the walls' map v from their height over shellMapSize. Sets every
// height afresh, so running it again changes nothing.
void ApplyShellOffsets(Mesh& m, const TraceWorkData& work, const TraceSettings& s, int offsetMask);

}  // namespace trace
