#pragma once
// The trace object's class identity.
#include "host/util/ids.h"

namespace trace {

inline const Class_ID kTraceClassID(0x74c6104b, 0x2b39de85);

}  // namespace trace
