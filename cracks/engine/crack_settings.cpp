#include "cracks/engine/crack_settings.h"

#include <algorithm>
#include <cmath>

namespace cracks {

namespace {
float InRange(float v, float lo, float hi) { return v >= lo ? std::min(v, hi) : lo; }  // NaN -> lo
}  // namespace

CrackLimits DeriveLimits(const CrackSettings& s) {
  CrackLimits l;
  l.radius = InRange(s.radius, 0.f, kMaxDistance);
  l.probabilityLimit = 1.f - InRange(s.probability, 0.f, 100.f) * 0.01f;
  const float threshold = InRange(s.threshold, 0.f, kMaxDistance);
  l.t2 = threshold * threshold;
  l.angleLimit = 1.f - std::cos(InRange(s.filterAngle, 0.f, float(std::numbers::pi / 2)));
  l.areaLimit = 2.f * InRange(s.faceArea, 0.f, kMaxDistance);
  l.weldThreshold = InRange(s.weldThreshold, 0.f, kMaxDistance);
  return l;
}

}  // namespace cracks
