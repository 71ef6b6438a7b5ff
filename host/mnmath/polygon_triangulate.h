#pragma once
// Ear clipping of one polygon in its own best-fit plane. Handles collinear
// corners, non-convex outlines and bridged holes (a corner repeated along a
// bridge). Writes n-2 triangles as corner positions in the polygon's winding.
#include <vector>

#include "host/geom/point.h"

void TriangulatePolygon(const Point3* pts, int n, std::vector<int>& tris);
