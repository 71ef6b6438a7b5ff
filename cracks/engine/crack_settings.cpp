/*
 * Turns the raw parameter values into the limits the engine compares against, clamping each one
 * before any arithmetic.
 */
#include "cracks/engine/crack_settings.h"

#include <algorithm>
#include <cmath>

namespace cracks {

namespace {
float InRange(float v, float lo, float hi) { return v >= lo ? std::min(v, hi) : lo; }  // NaN -> lo
}  // namespace

float ClampDistance(float d) { return InRange(d, 0.f, kMaxDistance); }

CrackLimits DeriveLimits(const CrackSettings& s) {
  CrackLimits l;
  l.radius = ClampDistance(s.radius);
  // At 25 percent this gives 1 - 25 * 0.01 = 0.75; at 0 percent it gives 1.
  l.probabilityLimit = 1.f - InRange(s.probability, 0.f, 100.f) * 0.01f;
  const float threshold = ClampDistance(s.threshold);
  l.t2 = threshold * threshold;
  // An angle of pi/3 gives 1 - 0.5 = 0.5.
  l.angleLimit = 1.f - std::cos(InRange(s.filterAngle, 0.f, float(std::numbers::pi / 2)));
  l.areaLimit = 2.f * ClampDistance(s.faceArea);
  l.weldThreshold = ClampDistance(s.weldThreshold);
  return l;
}

}  // namespace cracks
