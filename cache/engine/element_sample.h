#pragma once
// Which sample an element shows at its cache time: index, fraction towards the
// next sample, and whether it lies before or after the recorded range, with
// the out-of-range modes folding time by Hold, Loop, Ping-Pong or Hide.
#include "cache/engine/playback_state.h"
#include "host/geom/matrix3.h"

namespace KestrovTools {

struct SampleModes {
  int ortBefore = kOrtHold;
  int ortAfter = kOrtHold;
  bool reverse = false;
  bool interpolate = false;
};

// Fills e's sample fields from e.cacheTime for a file of `last` + 1 samples
// `step` ticks apart. A single-sample file (last 0) has nothing to fold over:
// Loop and Ping-Pong then behave as Hold.
void ComputeElementSample(ElementState& e, int step, int last, const SampleModes& modes);

// The transform between two samples: translation, scale and sign interpolated
// linearly, the rotation and stretch rotation by spherical interpolation.
Matrix3 InterpolateTM(const Matrix3& a, const Matrix3& b, float f);

}  // namespace KestrovTools
