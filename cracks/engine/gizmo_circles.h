#pragma once
// The centre gizmo's drawing: three circles of radius r around the origin
// (in the XY, YZ and XZ planes), each of 16 segments, as 48 two-point lines.
#include <array>

#include "host/geom/point.h"

namespace cracks {

using GizmoSegment = std::array<Point3, 2>;
using GizmoCircles = std::array<GizmoSegment, 48>;

// Segment k of circle c (k = 0..15) runs from angle k pi/8 to (k + 1) pi/8:
// XY (r cos a, r sin a, 0) from (r, 0, 0); YZ (0, r cos a, r sin a) from
// (0, r, 0); XZ (r sin a, 0, r cos a) from (0, 0, r).
GizmoCircles MakeGizmoCircles(float r);

}  // namespace cracks
