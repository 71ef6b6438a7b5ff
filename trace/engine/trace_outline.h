#pragma once
// The outlines Create Shape turns into splines: the interior's boundary
// loops of a stage mesh, scaled to the object's size, as knots with their
// handles.
#include <vector>

#include "host/geom/point.h"
#include "host/mesh/mesh.h"

namespace trace {

struct OutlineKnot {
  Point3 p, in, out;  // the knot and its handles
};

// One closed outline per boundary loop of m (its repeated last vertex left
// out), each loop vertex v at (width v.x, length v.y, 0). Corner knots have
// both handles on the knot. Smooth knots have handles along the direction
// from the previous knot to the next, a third of the distance to the
// previous (in) and to the next (out) knot long; where the two neighbours
// coincide there is no direction and the handles stay on the knot.
std::vector<std::vector<OutlineKnot>> InteriorOutlines(const Mesh& m, float width, float length, bool smooth);

}  // namespace trace
