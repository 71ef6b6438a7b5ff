#pragma once
// The parameter block "params" of the cracks modifier, and the settings of
// one evaluation read from it.
#include <span>

#include "cracks/engine/crack_settings.h"
#include "host/paramblk2/paramblock2.h"
#include "host/paramblk2/plcb.h"

namespace cracks {

ParamBlockDesc2* CracksBlockDesc();

// The two older layouts scenes may hold (versions 0 and 1: parameters 0 to
// 14, and 0 to 15 with hideEdges), converted into the block after loading.
inline constexpr int kOlderCracksVersionCount = 2;
const ParamVersionDesc* OlderCracksVersions();

// The values at t, each read narrowing valid, in the order the modifier's
// evaluation reads them.
CrackSettings ReadSettings(IParamBlock2* pb, TimeValue t, Interval& valid, int& stackSelection);

}  // namespace cracks
