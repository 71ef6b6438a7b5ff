#pragma once
// Whether a triangle of the input mesh reaches into a tetrahedron. The edge
// classification cannot see a corner or edge of the mesh that pokes into a
// tetrahedron without crossing one of its edges; such a tetrahedron is cut,
// not dropped (or kept whole), so no part of the input is lost or added.
#include <array>
#include <vector>

#include "host/geom/box3.h"
#include "host/geom/point.h"

// Separating-axis test; touching within eps counts as apart.
bool TriangleOverlapsTetra(const std::array<Point3, 3>& tri, const std::array<Point3, 4>& tet, float eps);

// The input's triangles binned in a uniform grid, for read-only queries from
// many threads.
class TriangleGrid {
 public:
  TriangleGrid(const std::vector<Point3>& verts, const std::vector<std::array<int, 3>>& tris);
  bool OverlapsTetra(const std::array<Point3, 4>& tet) const;

 private:
  void CellRange(const Box3& b, int lo[3], int hi[3]) const;
  std::vector<std::array<Point3, 3>> tris_;
  std::vector<std::vector<int>> cells_;
  Box3 box_;
  int n_[3] = {1, 1, 1};
  Point3 cell_{1, 1, 1};
  float eps_ = 0;
};
