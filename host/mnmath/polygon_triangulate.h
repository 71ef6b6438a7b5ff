#pragma once
// Ear clipping of one polygon in its own best-fit plane. Handles collinear
// corners, non-convex outlines and bridged holes (a corner repeated along a
// bridge). Writes n-2 triangles as corner positions in the polygon's winding.
#include <vector>

#include "host/geom/point.h"

void TriangulatePolygon(const Point3* pts, int n, std::vector<int>& tris);

// One corner of a region's loops: loop number and position in that loop.
struct LoopCorner {
  int loop = 0, index = 0;
  bool operator==(const LoopCorner&) const = default;
};

// Triangulates a planar region: loops[0] its outline, counter-clockwise
// seen from the side normal points to, and the other loops its holes,
// clockwise, all in the plane and none crossing another (loops may touch at
// a corner). Each hole is bridged into the outline at a corner it can see,
// and the joined polygon is ear-clipped. order receives the joined
// polygon's corners (a bridged corner appears twice), tris the triangles as
// positions in order, in the outline's winding: order.size() - 2 of them.
// False, with nothing written, when a hole cannot be bridged.
bool TriangulateLoops(const std::vector<std::vector<Point3>>& loops, const Point3& normal,
                      std::vector<LoopCorner>& order, std::vector<int>& tris);
