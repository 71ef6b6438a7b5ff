/*
 * Builds the centre gizmo's three circles as line segments, filling one segment of each circle per
 * step.
 */
#include "cracks/engine/gizmo_circles.h"

#include <cmath>

namespace cracks {

namespace {
constexpr float kStep = 0.3926991f;  // pi / 8
}  // namespace

GizmoCircles MakeGizmoCircles(float r) {
  GizmoCircles out;
  const auto xy = [r](float a) { return Point3(r * std::cos(a), r * std::sin(a), 0.f); };
  const auto yz = [r](float a) { return Point3(0.f, r * std::cos(a), r * std::sin(a)); };
  const auto xz = [r](float a) { return Point3(r * std::sin(a), 0.f, r * std::cos(a)); };
  for (int k = 0; k < 16; ++k) {
    // Each end angle is computed just as the next segment's start angle is, so neighbouring
    // segments meet exactly; 16 steps of pi/8 close the circle.
    const float a0 = float(k) * kStep, a1 = float(k + 1) * kStep;
    out[size_t(k)] = {xy(a0), xy(a1)};
    out[size_t(16 + k)] = {yz(a0), yz(a1)};
    out[size_t(32 + k)] = {xz(a0), xz(a1)};
  }
  return out;
}

}  // namespace cracks
