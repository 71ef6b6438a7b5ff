#pragma once
// The trace object's parameter block "params" (block id 0, version 1,
// reference 0 of the object, eight rollouts) and the layout of the older
// version-0 block that scenes saved before it hold.
#include <span>

#include "host/core/iparamb.h"
#include "host/paramblk2/plcb.h"
#include "host/paramblk2/paramblock2.h"

namespace trace {

inline constexpr BlockID kTraceBlockID = 0;
inline constexpr int kTraceBlockFlags = P_AUTO_CONSTRUCT | P_AUTO_UI | P_MULTIMAP | P_VERSION;  // 0x226
inline constexpr int kTraceBlockVersion = 1;

// Rollout (parameter map) ids.
enum TraceMap : int {
  kMapMain = 0,
  kMapSource = 1,
  kMapInterior = 2,
  kMapExterior = 3,
  kMapProcess = 4,
  kMapSelection = 5,
  kMapAdvanced = 6,
  kMapKestrov = 7,
};

ParamBlockDesc2* TraceBlockDesc();

// The version-0 block: 54 parameters by index, with the ids of the current
// block (id 48 only there; ids 1, 49 and 56 only in the current one).
std::span<const ParamBlockDescID> LegacyTraceLayout();
const ParamVersionDesc* LegacyTraceVersions();
inline constexpr int kLegacyTraceVersionCount = 1;

}  // namespace trace
