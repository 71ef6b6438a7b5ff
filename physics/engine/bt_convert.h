#pragma once
// Conversions between the host's geometry types and Bullet's.
#include <LinearMath/btMatrix3x3.h>
#include <LinearMath/btVector3.h>

#include <array>
#include <cmath>

#include "host/geom/matrix3.h"
#include "host/geom/point.h"

namespace kvbp {

// A host transform as four rows: three axes (their lengths are the scale)
// and the translation, each with w = 0.
using TMRows = std::array<btVector3, 4>;

inline btVector3 ToBt(const Point3& p) { return btVector3(p.x, p.y, p.z); }
inline Point3 ToPoint3(const btVector3& v) { return Point3(float(v.x()), float(v.y()), float(v.z())); }

inline TMRows RowsOf(const Matrix3& m) {
  return {ToBt(m.GetRow(0)), ToBt(m.GetRow(1)), ToBt(m.GetRow(2)), ToBt(m.GetRow(3))};
}

inline bool IsFinite(const btVector3& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

}  // namespace kvbp
