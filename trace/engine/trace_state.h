#pragma once
// The trace pipeline's bookkeeping: the stage bits of the dirty word, the
// parameter values a build and the invalidation read (TraceSettings), the
// effective state derived from them (which options are really in effect),
// and the mask of stages a parameter change invalidates.
#include <cstdint>
#include <span>

#include "host/geom/color.h"
#include "host/mesh/face.h"

namespace trace {

// One bit per stage, in the order a build runs them (highest first). The
// source stage runs only when kStageReload is set with it: every change
// that needs the image read again marks 0xFFF, while a colour or threshold
// change (0x7FF) reclassifies the pixels already read.
enum TraceStage : uint32_t {
  kStageReload = 0x800,
  kStageSource = 0x400,
  kStageClassify = 0x200,
  kStageRelax = 0x100,
  kStageFracture = 0x80,
  kStageOptimize = 0x40,
  kStageExtend = 0x20,
  kStageShell = 0x10,
  kStageOffsets = 0x8,
  kStageOutput = 0x4,
  kStageUnused2 = 0x2,      // never tested
  kStageSelection = 0x1,
};
inline constexpr uint32_t kAllStages = 0xFFF;

struct TraceStageInfo {
  uint32_t bit;
  const char* name;
};
// The stages that run, in build order, with their names.
std::span<const TraceStageInfo> TraceStages();

// Parameter values at one time. Switches keep their stored integer: a few
// rules compare them with 1, the others test them for non-zero.
struct TraceSettings {
  int autoUpdate = 1, enabled = 1, mode = 0;
  float width = 0, length = 0;
  int bitmapAutoReload = 0;
  int texmapWidth = 50, texmapHeight = 50;
  float texmapSize = 3;
  Color color;
  int useColorThresholdH = 0, useColorThresholdS = 0;
  float colorThresholdH = 0.2f, colorThresholdS = 0.2f, colorThresholdV = 0.4f;
  int relax = 1, relaxIterations = 2;
  int removeInterior = 0, fractureInterior = 0, optimizeInterior = 1;
  int fractureCount = 30, fractureCountVar = 30;
  int removeExterior = 0, optimizeExterior = 1;
  int seed = 12345;
  float optimizeBias = 0.1f;
  int optimizeAutoEdge = 1, optimizeRemoveCollinear = 1;
  int extend = 0, extendMode = 0;
  float extendTop = 0, extendRight = 0, extendBottom = 0, extendLeft = 0;
  int shellInterior = 0, shellExterior = 0;
  float shellInteriorAmount = 0, shellInteriorVar = 0, shellExteriorAmount = 0, shellExteriorVar = 0;
  int shellLock = 1;
  float shellMapSize = 10;
  float offsetExterior = 0, offsetExteriorVar = 0, offsetInterior = 0, offsetInteriorVar = 0;
  int selectExteriorFront = 0, selectExteriorSide = 1, selectExteriorBack = 0;
  int selectInteriorFront = 0, selectInteriorSide = 1, selectInteriorBack = 0;
};

// Which options are in effect (bit 1 is the interior, bit 2 the exterior
// where a word has two).
struct TraceEffectiveState {
  int sidesMask = 0;  // 1 top, 2 right, 4 bottom, 8 left: sides extended by more than 0
  int keptMask = 0;
  int optimizeMask = 0;
  int shellKeptMask = 0;
  int shellMask = 0;
  int offsetMask = 0;
  int selectionKeptMask = 0;
  int selectionMask = 0;  // selection classes, see SelectionBitOfMaterial
  bool interiorKept = false;
  bool fractureActive = false;
  bool operator==(const TraceEffectiveState&) const = default;
};
TraceEffectiveState ComputeEffectiveState(const TraceSettings& s);

// The state of earlier builds that a change is compared with.
struct TracePreviousState {
  uint32_t sidesMask = 0;      // of the last completed build
  uint32_t shellMask = 0;      // when the shell or the offsets stage last ran
  uint32_t selectionMask = 0;  // when the output selection last ran
  bool seeded = false;         // set once by the first validity query
};

// dirty with the stages a change of parameter id invalidates added, given
// the settings and effective state after the change.
uint32_t DirtyMaskForParam(int id, uint32_t dirty, const TraceSettings& s, const TraceEffectiveState& e,
                           const TracePreviousState& prev);

// The options a build works with: removing a class switches off what would
// act on it, a disabled object acts on nothing, and a locked interior shell
// takes the exterior's amount and variation.
TraceSettings OptionsInForce(TraceSettings s);

// The selection class (a bit of selectionMask) of a face with the final
// material id, 0 for ids no switch selects.
int SelectionBitOfMaterial(MtlID id);

}  // namespace trace
