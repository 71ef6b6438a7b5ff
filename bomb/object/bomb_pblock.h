#pragma once
// The bomb's parameter block "params" and the reading of what its drawing
// needs at one time.
#include "bomb/engine/bomb_gizmo.h"
#include "host/paramblk2/paramblock2.h"

namespace bomb {

// The descriptor (registered with the class descriptor when first asked).
ParamBlockDesc2* BombBlockDesc();

// The drawing's parameters at t, each read narrowing valid.
BombShape ReadShape(IParamBlock2* pb, TimeValue t, Interval& valid);

}  // namespace bomb
