/*
 * Turns a point into UVW by moving it into gizmo space, projecting it by type and, for a box, by
 * the normal, then flipping and tiling. MapPoint drives the other methods and returns a zero
 * point, with nan set, when no finite result exists.
 */
#include "host/mesh/uvwmapper.h"

#include <cmath>

#include "host/mesh/mesh.h"

UVWMapper::UVWMapper(int type_, const Matrix3& tm_, int cap_, float ut, float vt, float wt, int uf, int vf,
                     int wf)
    : type(type_), cap(cap_), utile(ut), vtile(vt), wtile(wt), uflip(uf), vflip(vf), wflip(wf), tm(tm_) {}

int UVWMapper::MainAxis(const Point3& n) const {
  float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  // The >= tests settle ties: (1, -1, 0) gives side 0 and (0, -1, 1) gives side 3.
  if (ax >= ay && ax >= az) return n.x >= 0 ? 0 : 1;
  if (ay >= az) return n.y >= 0 ? 2 : 3;
  return n.z >= 0 ? 4 : 5;
}

Point3 UVWMapper::Tile(Point3 uvw) const {
  // Flipping comes before tiling: a flipped u of 0.25 with utile 2 becomes 0.75, then 1.5.
  if (uflip) uvw.x = 1 - uvw.x;
  if (vflip) uvw.y = 1 - uvw.y;
  if (wflip) uvw.z = 1 - uvw.z;
  return {uvw.x * utile, uvw.y * vtile, uvw.z * wtile};
}

Point3 UVWMapper::MapPoint(Point3 p, const Point3& norm, int* nan) const {
  if (nan) *nan = 0;
  Point3 q = p * tm;
  auto half = [](float a) { return (a + 1.f) * 0.5f; };
  Point3 uvw;
  if (type == MAP_BOX) {
    Point3 n = tm.VectorTransform(norm);
    // Written as !(x > 0) so that a NaN length fails too.
    if (!(n.LengthSquared() > 0) || !std::isfinite(n.LengthSquared())) {
      if (nan) *nan = 1;
      return Point3();
    }
    // Each side is seen from outside: u runs to the viewer's right, v up.
    switch (MainAxis(n)) {
      case 0: uvw = {half(q.y), half(q.z), half(q.x)}; break;
      case 1: uvw = {half(-q.y), half(q.z), half(-q.x)}; break;
      case 2: uvw = {half(-q.x), half(q.z), half(q.y)}; break;
      case 3: uvw = {half(q.x), half(q.z), half(-q.y)}; break;
      case 4: uvw = {half(q.x), half(q.y), half(q.z)}; break;
      default: uvw = {half(-q.x), half(q.y), half(-q.z)}; break;
    }
  } else {
    // Every type but MAP_BOX lands here and ignores the normal.
    uvw = {half(q.x), half(q.y), 0.f};  // planar
  }
  if (!std::isfinite(uvw.x) || !std::isfinite(uvw.y) || !std::isfinite(uvw.z)) {
    if (nan) *nan = 1;
    return Point3();
  }
  return Tile(uvw);
}
