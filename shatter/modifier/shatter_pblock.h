#pragma once
// The modifier's parameter block descriptor, built at load from the parameter
// table, and the accessor that clamps every read of the clamped parameters.
#include "host/paramblk2/paramblock2.h"

namespace shatter {

inline constexpr BlockID kShatterBlockId = 0;

// Clamps what a reader gets; the stored value stays as it was set. Before a
// count or density is stored, the modifier keeps its lock ratios.
class ShatterPBAccessor : public PBAccessor {
 public:
  void Get(PB2Value& v, ReferenceMaker* owner, ParamID id, int tabIndex, TimeValue t, Interval& valid) override;
  void Set(PB2Value& v, ReferenceMaker* owner, ParamID id, int tabIndex, TimeValue t) override;
};

// The block descriptor of this build (version 1.00 leaves out the
// parameters it does not know). Registered with the class descriptor.
ParamBlockDesc2* GetShatterBlockDesc();

}  // namespace shatter
