#pragma once
// The stage driver of the trace: runs, in their fixed order, the stages
// whose bits are set in the dirty word, each from the kept result of the
// stage before, clearing each bit as its stage finishes. Esc in a stage ends
// the build with the two-face rectangle as output; the bits of that stage
// and the later ones stay set, so the next build starts there again.
#include <cstdint>
#include <functional>

#include "host/mesh/mesh.h"
#include "trace/engine/trace_escape.h"
#include "trace/engine/trace_state.h"
#include "trace/engine/trace_workdata.h"

namespace trace {

enum class SourceLoad { Loaded, Failed, Aborted };
// Loads the image the object's source names into the work data's grid
// (through BuildPixelGrid): Failed when there is none or it is unusable.
using TraceSourceLoader = std::function<SourceLoad(TraceWorkData&, TraceEscapeState&)>;

// The pipeline's state kept by the object between builds.
struct TracePipeline {
  uint32_t dirty = kAllStages;
  TracePreviousState prev;
  TraceEffectiveState effective;  // as last computed from the parameters
  uint32_t ran = 0;               // the stages run since this was last cleared
};

// Runs the dirty stages for the settings s read at the build's time (with
// p.effective as last computed). False when Esc aborted the build.
bool RunTracePipeline(TracePipeline& p, const TraceSettings& s, TraceWorkData& work, Mesh& output,
                      TraceEscapeState& esc, const TraceSourceLoader& load);

// The final material ids after the shell stage: classified exterior 1 → 3,
// extension fronts 2..5 → 6, shell backs and walls to their classes.
void RemapFinalMaterialIds(Mesh& m);

// Selects the faces of the classes in selectionMask (by final material id)
// at face level, or nothing at object level when the mask is 0.
void SelectOutputFaces(Mesh& m, int selectionMask);

// The output: a copy of the last stage's mesh with x scaled by width and y
// by length.
void ScaleToOutput(const Mesh& stage, Mesh& out, float width, float length);

}  // namespace trace
