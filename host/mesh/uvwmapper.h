#pragma once
// A mapping gizmo: maps object-space points to UVW. The gizmo spans -1..1 on
// each of its axes in gizmo space (the space tm maps points into, p * tm),
// which maps to 0..1 before tiling. Box mapping projects onto the gizmo side
// the normal faces most (ties: X before Y before Z), mirrored on the
// negative sides so the picture reads the right way round from outside.
#include "host/geom/matrix3.h"
#include "host/geom/point.h"

class UVWMapper {
 public:
  int type = 4;  // MAP_BOX
  int cap = 0;
  float utile = 1, vtile = 1, wtile = 1;
  int uflip = 0, vflip = 0, wflip = 0;
  Matrix3 tm;

  UVWMapper() = default;
  UVWMapper(int type, const Matrix3& tm, int cap = 0, float utile = 1, float vtile = 1, float wtile = 1,
            int uflip = 0, int vflip = 0, int wflip = 0);
  // nan (when given) is set true when the point cannot be mapped (a normal
  // of zero length with box mapping; a NaN input).
  Point3 MapPoint(Point3 p, const Point3& norm, int* nan = nullptr) const;
  // The box side (0 +X,1 -X,2 +Y,3 -Y,4 +Z,5 -Z) chosen for a normal.
  int MainAxis(const Point3& n) const;

 private:
  Point3 Tile(Point3 uvw) const;
};
