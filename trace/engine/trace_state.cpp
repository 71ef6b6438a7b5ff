/*
 * Reduces the trace parameters to the options that really act and works out which build stages a
 * changed parameter makes stale. ComputeEffectiveState comes first; DirtyMaskForParam reads its
 * result beside the settings it came from and the masks of earlier builds, so the caller must
 * refresh the effective state before asking. No function here keeps state: the dirty word and the
 * earlier masks belong to the caller. OptionsInForce and SelectionBitOfMaterial serve the build
 * itself, the latter with the same bits as selectionMask.
 */
#include "trace/engine/trace_state.h"

#include "trace/engine/trace_param_ids.h"

namespace trace {

namespace {

// Kept in build order, so the bits fall from entry to entry; the reload flag and the unused bit
// get no entry.
constexpr TraceStageInfo kStages[] = {
    {kStageSource, "source"},     {kStageClassify, "classify"}, {kStageRelax, "relax"},
    {kStageFracture, "fracture"}, {kStageOptimize, "optimize"}, {kStageExtend, "extend"},
    {kStageShell, "shell"},       {kStageOffsets, "offsets"},   {kStageOutput, "output"},
    {kStageSelection, "selection"},
};

bool On(int v) { return v != 0; }

}  // namespace

std::span<const TraceStageInfo> TraceStages() { return kStages; }

TraceEffectiveState ComputeEffectiveState(const TraceSettings& s) {
  TraceEffectiveState e;
  if (On(s.extend)) {
    // Top 5 and left 2 with the rest 0 give 1 | 8 = 9; an amount of 0 or less leaves its side out.
    e.sidesMask = (s.extendTop > 0 ? 1 : 0) | (s.extendRight > 0 ? 2 : 0) | (s.extendBottom > 0 ? 4 : 0) |
                  (s.extendLeft > 0 ? 8 : 0);
  }
  const bool interior = !On(s.removeInterior), exterior = !On(s.removeExterior);
  e.keptMask = (interior ? 1 : 0) | (exterior ? 2 : 0);
  e.optimizeMask = (interior && On(s.optimizeInterior) ? 1 : 0) | (exterior && On(s.optimizeExterior) ? 2 : 0);
  // An extended side counts as exterior, so the exterior shell stays available after the exterior
  // itself is removed.
  e.shellKeptMask = (interior ? 1 : 0) | (exterior || e.sidesMask != 0 ? 2 : 0);
  // With the lock on, the interior shell follows the exterior's values.
  const float ia = s.shellLock == 1 ? s.shellExteriorAmount : s.shellInteriorAmount;
  const float iv = s.shellLock == 1 ? s.shellExteriorVar : s.shellInteriorVar;
  // Variation alone is enough for a shell: amount 0 with variation 0.5 still sets the bit.
  if (interior && s.shellInterior == 1 && (ia != 0 || iv != 0)) e.shellMask |= 1;
  if ((e.shellKeptMask & 2) && s.shellExterior == 1 && (s.shellExteriorAmount != 0 || s.shellExteriorVar != 0))
    e.shellMask |= 2;
  if ((e.shellMask & 1) && (s.offsetInterior != 0 || s.offsetInteriorVar != 0)) e.offsetMask |= 1;
  if ((e.shellMask & 2) && (s.offsetExterior != 0 || s.offsetExteriorVar != 0)) e.offsetMask |= 2;
  e.selectionKeptMask = e.shellKeptMask;
  if (interior) {
    // Fronts exist without a shell, while sides and backs come from the shell stage and so need
    // its bit.
    if (On(s.selectInteriorFront)) e.selectionMask |= 1;
    if ((e.shellMask & 1) && On(s.selectInteriorSide)) e.selectionMask |= 2;
    if ((e.shellMask & 1) && On(s.selectInteriorBack)) e.selectionMask |= 4;
  }
  if (e.selectionKeptMask & 2) {
    if (On(s.selectExteriorFront)) e.selectionMask |= 8;
    if ((e.shellMask & 2) && On(s.selectExteriorSide)) e.selectionMask |= 0x10;
    if ((e.shellMask & 2) && On(s.selectExteriorBack)) e.selectionMask |= 0x20;
  }
  e.interiorKept = interior;
  e.fractureActive = interior && On(s.fractureInterior);
  return e;
}

// Each mask is an unbroken run of low bits, so marking a stage also marks the ones after it: 0x1F
// covers shell, offsets, output and selection. A parameter whose option has no effect at present
// adds 0, and ids without a case leave dirty as it was.
uint32_t DirtyMaskForParam(int id, uint32_t dirty, const TraceSettings& s, const TraceEffectiveState& e,
                           const TracePreviousState& prev) {
  const uint32_t sides = uint32_t(e.sidesMask), shell = uint32_t(e.shellMask);
  const bool sidesChanged = sides != prev.sidesMask;
  auto shellBitChanged = [&](uint32_t bit) { return (shell & bit) != (prev.shellMask & bit); };
  const bool selectionChanged = uint32_t(e.selectionMask) != prev.selectionMask;
  uint32_t mask = 0;
  switch (id) {
    case kAutoUpdate: case kBitmap: case kBitmapAutoReload: case kEnabled: case kMode: case kTextureMap:
    case kTexmapHeight: case kTexmapSize: case kTexmapWidth:
      mask = 0xFFF;
      break;
    case kColor: case kColorThresholdH: case kColorThresholdS: case kColorThresholdV: case kUseColorThresholdH:
    case kUseColorThresholdS:
      mask = 0x7FF;
      break;
    case kRelax: mask = 0x3FF; break;
    case kRelaxIterations: mask = On(s.relax) ? 0x3FF : 0; break;
    case kFractureInterior: mask = e.interiorKept ? 0x1FF : 0; break;
    case kFractureCount: case kFractureCountVar: mask = e.fractureActive ? 0x1FF : 0; break;
    // The seed feeds the fracture as well as the shell's draws; without a fracture, redoing the
    // offsets stage and what follows (0xF) is enough.
    case kSeed: mask = e.fractureActive ? 0x1FF : (e.shellMask != 0 || e.offsetMask != 0) ? 0xF : 0; break;
    case kRemoveInterior: mask = 0x1FF; break;
    case kOptimizeAutoEdge: case kOptimizeBias: case kOptimizeRemoveCollinear:
      mask = e.optimizeMask != 0 ? 0x7F : 0;
      break;
    case kRemoveExterior: mask = 0x7F; break;
    case kOptimizeInterior: mask = (e.keptMask & 1) ? 0x7F : 0; break;
    case kOptimizeExterior: mask = (e.keptMask & 2) ? 0x7F : 0; break;
    case kExtendMode: mask = e.sidesMask > 0 ? 0x3F : 0; break;
    case kExtend: mask = sidesChanged ? 0x3F : 0; break;
    case kExtendBottom: case kExtendLeft: case kExtendRight: case kExtendTop:
      mask = On(s.extend) ? (sidesChanged ? 0x3F : 0x3) : 0;
      break;
    case kShellExterior: mask = (e.shellKeptMask & 2) ? 0x1F : 0; break;
    case kShellInterior: mask = (e.shellKeptMask & 1) ? 0x1F : 0; break;
    case kShellExteriorAmount: case kShellExteriorVar:
      // Going from amount 0 to 2 with variation 0 flips the shell bit, so the shell must be built
      // (0x1F); 2 to 3 keeps the same faces and the offsets stage (0xF) just sets new heights.
      mask = (e.shellKeptMask & 2) && On(s.shellExterior) ? (shellBitChanged(2) ? 0x1F : 0xF) : 0;
      break;
    case kShellInteriorAmount: case kShellInteriorVar:
      mask = (e.shellKeptMask & 1) && On(s.shellInterior) ? (shellBitChanged(1) ? 0x1F : 0xF) : 0;
      break;
    case kShellLock: case kShellMapSize:
      mask = e.shellMask != 0 ? (shell == prev.shellMask ? 0xF : 0x1F) : 0;
      break;
    case kOffsetExterior: case kOffsetExteriorVar: mask = (e.shellMask & 2) ? 0xF : 0; break;
    case kOffsetInterior: case kOffsetInteriorVar: mask = (e.shellMask & 1) ? 0xF : 0; break;
    case kLength: case kWidth: mask = 0x7; break;
    case kSelectExteriorBack: case kSelectExteriorFront: case kSelectExteriorSide:
      // Compares the resulting classes, so ticking the side or back of an unshelled exterior marks
      // nothing.
      mask = (e.selectionKeptMask & 2) && selectionChanged ? 0x1 : 0;
      break;
    case kSelectInteriorBack: case kSelectInteriorFront: case kSelectInteriorSide:
      mask = (e.selectionKeptMask & 1) && selectionChanged ? 0x1 : 0;
      break;
    default: break;  // the demolition pair and unknown ids touch no stage
  }
  return dirty | mask;
}

TraceSettings OptionsInForce(TraceSettings s) {
  if (On(s.removeInterior)) s.fractureInterior = s.shellInterior = s.optimizeInterior = 0;
  if (On(s.removeExterior)) {
    s.optimizeExterior = 0;
    s.extendMode = 0;
  }
  if (!On(s.enabled)) s.fractureInterior = s.shellInterior = s.removeInterior = s.optimizeInterior = s.optimizeExterior = 0;
  // Locked, the interior shell takes the exterior's amount and variation, as
  // the effective state reads them (the block normally holds them already).
  if (s.shellLock == 1) {
    s.shellInteriorAmount = s.shellExteriorAmount;
    s.shellInteriorVar = s.shellExteriorVar;
  }
  return s;
}

int SelectionBitOfMaterial(MtlID id) {
  static constexpr int kBits[] = {1, 4, 2, 8, 0x20, 0x10, 8, 0x20, 0x10};
  // Ids 0 to 2 are the interior's front, back and side, 3 to 5 the exterior's, and 6 to 8 repeat
  // the exterior's bits: id 4 gives 0x20, id 9 gives 0.
  return id < sizeof kBits / sizeof kBits[0] ? kBits[id] : 0;
}

}  // namespace trace
