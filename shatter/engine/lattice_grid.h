#pragma once
// The part of a context's lattice that the lattice build writes: the fragment
// type it was built for, the per-type fitting marks, the hull faces, the
// cells and the points.
#include <array>

#include "shatter/engine/lattice_vertex.h"

struct LatticeGrid {
  int32_t fragmentType = 0;                 // 0 cubes, 1 density
  std::array<uint8_t, 2> gizmoFitted{0, 0};  // by fragment type
  std::vector<BoundaryFace> boundaryFaces;
  LatticeCells cells;
  std::vector<LatticeVertex> points;  // a point's place is its index

  size_t CellCount() const { return CountCells(cells); }
  // Forgets the points, cells and hull; the type and the fitting marks stay.
  void ClearGeometry() {
    points.clear();
    cells.clear();
    boundaryFaces.clear();
  }
};
