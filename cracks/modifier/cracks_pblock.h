#pragma once
// The parameter block "params" of the cracks modifier, and the settings of
// one evaluation read from it.
#include "cracks/engine/crack_settings.h"
#include "host/paramblk2/paramblock2.h"

namespace cracks {

ParamBlockDesc2* CracksBlockDesc();

// The values at t, each read narrowing valid, in the order the modifier's
// evaluation reads them.
CrackSettings ReadSettings(IParamBlock2* pb, TimeValue t, Interval& valid, int& stackSelection);

}  // namespace cracks
