#pragma once
// The cache object's parameter block "params": its eight rollouts and 52
// parameters (ids, script names, types, defaults, ranges and the rollout
// controls they bind to), the accessor that names each group's frame track
// and keeps ranged values inside their ranges, and the unit table behind
// scaleUnits.
#include "cache/object/cache_ids.h"
#include "host/paramblk2/paramblock2.h"

namespace kvcache {

// elementFrames entry i is named after group i ("<identifier>_Frame"); every
// parameter with a range reads and stores its value clamped to it, so a
// script or a loaded scene cannot hand the playback a zero frame rate or a
// material id outside 1..99.
class kvCache_obj_PBAccessor : public PBAccessor {
 public:
  void Get(PB2Value& v, ReferenceMaker* owner, ParamID id, int tabIndex, TimeValue t, Interval& valid) override;
  void Set(PB2Value& v, ReferenceMaker* owner, ParamID id, int tabIndex, TimeValue t) override;
  MSTR GetLocalName(ReferenceMaker* owner, ParamID id, int tabIndex) override;
};

// The block descriptor, built once after the class descriptor.
ParamBlockDesc2* GetCacheBlockDesc();

// Inches per unit of the seven units of the scale combos (Inches, Feet,
// Miles, Milimeters, Centimeters, Meters, Kilometers); 1 outside 0..6.
double InchesPerUnit(int unit);
// inches(to) / inches(from).
float UnitScale(int from, int to);

}  // namespace kvcache
