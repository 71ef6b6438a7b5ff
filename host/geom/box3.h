/*
 * Grows a box around points or other boxes and answers size, overlap and containment queries. The
 * empty state is an inverted box, so the first point added sets both corners without a special
 * case. Operations that would misread those extreme corners test IsEmpty first.
 */
#pragma once
// Axis-aligned box; a new box is empty (min above max) until a point is added.
#include <algorithm>
#include <cfloat>

#include "host/geom/matrix3.h"

class Box3 {
 public:
  Point3 pmin{FLT_MAX, FLT_MAX, FLT_MAX};
  Point3 pmax{-FLT_MAX, -FLT_MAX, -FLT_MAX};

  Box3() = default;
  // The corners are stored as given, not sorted; a must hold the minima.
  Box3(const Point3& a, const Point3& b) : pmin(a), pmax(b) {}

  void Init() { *this = Box3(); }
  // One inverted axis is enough; a box around a single point is not empty.
  bool IsEmpty() const { return pmin.x > pmax.x || pmin.y > pmax.y || pmin.z > pmax.z; }
  const Point3& Min() const { return pmin; }
  const Point3& Max() const { return pmax; }
  Point3 Center() const { return (pmin + pmax) * 0.5f; }
  Point3 Width() const { return IsEmpty() ? Point3() : pmax - pmin; }
  // Corner i: bit 0 picks x max, bit 1 y max, bit 2 z max.
  Point3 operator[](int i) const {
    return {(i & 1) ? pmax.x : pmin.x, (i & 2) ? pmax.y : pmin.y, (i & 4) ? pmax.z : pmin.z};
  }
  Box3& operator+=(const Point3& p) {
    pmin = {std::min(pmin.x, p.x), std::min(pmin.y, p.y), std::min(pmin.z, p.z)};
    pmax = {std::max(pmax.x, p.x), std::max(pmax.y, p.y), std::max(pmax.z, p.z)};
    return *this;
  }
  Box3& operator+=(const Box3& b) {
    // Adding an empty box's corners would stretch this one to the float limits.
    if (!b.IsEmpty()) { *this += b.pmin; *this += b.pmax; }
    return *this;
  }
  Box3 operator+(const Box3& b) const { Box3 r = *this; return r += b; }
  // The box of this box's eight corners transformed by m.
  Box3 operator*(const Matrix3& m) const {
    Box3 r;
    if (IsEmpty()) return r;
    for (int i = 0; i < 8; ++i) r += (*this)[i] * m;
    return r;
  }
  void Scale(float s) {
    Point3 c = Center();
    pmin = c + (pmin - c) * s;
    pmax = c + (pmax - c) * s;
  }
  void EnlargeBy(float d) {
    // Each side moves by d, so widths grow by 2d. A negative d can invert the box: 0..2 with -2
    // becomes empty.
    pmin -= Point3(d, d, d);
    pmax += Point3(d, d, d);
  }
  bool Contains(const Point3& p) const {
    return p.x >= pmin.x && p.x <= pmax.x && p.y >= pmin.y && p.y <= pmax.y && p.z >= pmin.z && p.z <= pmax.z;
  }
  bool Intersects(const Box3& b) const {
    // Touching faces count as overlap. The empty tests matter, since an inverted 3..1 would pass
    // against 0..5.
    return !IsEmpty() && !b.IsEmpty() && pmin.x <= b.pmax.x && b.pmin.x <= pmax.x && pmin.y <= b.pmax.y &&
           b.pmin.y <= pmax.y && pmin.z <= b.pmax.z && b.pmin.z <= pmax.z;
  }
};
