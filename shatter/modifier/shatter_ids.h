#pragma once
// Identity of the shatter modifier and what its two versions differ in.
#include "host/util/ids.h"

namespace shatter {

inline const Class_ID kShatterClassID(0x3012699e, 0x1542316c);
inline constexpr const MCHAR* kShatterInternalName = L"KestrovShatter";

#ifdef KV_SHATTER_V100
// Version 1.00: cubes only, no Map gizmo, no clustering by texture map.
inline constexpr bool kHasFragmentTypes = false;
inline constexpr bool kHasTextureClusters = false;
inline constexpr int kNumReferences = 6;
inline constexpr int kNumGizmoLevels = 5;
inline constexpr const MCHAR* kVersionText = L"Version 1.00";
#else
inline constexpr bool kHasFragmentTypes = true;
inline constexpr bool kHasTextureClusters = true;
inline constexpr int kNumReferences = 7;
inline constexpr int kNumGizmoLevels = 6;
inline constexpr const MCHAR* kVersionText = L"Version 1.1";
#endif

}  // namespace shatter
