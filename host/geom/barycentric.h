#pragma once
// BaryCoords: the barycentric coordinates of p in the triangle p0 p1 p2,
// taken in the triangle's plane (p is projected onto it first). They sum to
// 1 and reproduce p's projection as b0*p0 + b1*p1 + b2*p2; outside the
// triangle some are negative. A degenerate triangle (no area) gives
// (1/3, 1/3, 1/3), the stand-in's choice.
#include "host/geom/point.h"

inline Point3 BaryCoords(const Point3& p0, const Point3& p1, const Point3& p2, const Point3& p) {
  const Point3 n = (p1 - p0) ^ (p2 - p0);
  const double area2 = double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z;
  if (!(area2 > 0)) return {1.0f / 3, 1.0f / 3, 1.0f / 3};
  const auto sub = [&](const Point3& a, const Point3& b) {
    const Point3 c = (a - p) ^ (b - p);
    return (double(c.x) * n.x + double(c.y) * n.y + double(c.z) * n.z) / area2;
  };
  const double b0 = sub(p1, p2), b1 = sub(p2, p0);
  return {float(b0), float(b1), float(1.0 - b0 - b1)};
}
