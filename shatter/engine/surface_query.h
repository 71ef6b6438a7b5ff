#pragma once
// What the classification asks of the input mesh: its bounding box and the
// nearest hit of a ray on a face turned towards the ray (faces seen from
// behind are not hit). The fragment stage answers it from the input mesh.
// Ray queries are serialised by the caller unless the query says it may be
// called concurrently.
#include "host/geom/box3.h"
#include "host/geom/ray.h"

class SurfaceQuery {
 public:
  virtual ~SurfaceQuery() = default;
  virtual Box3 Bounds() const = 0;
  // Distance along the unit ray.dir to the nearest front-facing hit.
  virtual bool FrontHit(const Ray& ray, float& at) const = 0;
  // Whether some face reaches into the tetrahedron (corners V0..V3). Safe to
  // call concurrently; the default knows of no face.
  virtual bool ConcurrentRays() const { return false; }
  virtual bool ReachesInto(const Point3 (&tet)[4]) const { return false; }
};
