#pragma once
// The lattice record of one modifier context: the fragment type it was built
// for, its cells and points, the tetrahedra, edges and faces the fragment
// stage builds on the points (edges and faces in lists, so their addresses
// never move), the per-type fitting marks and the hull faces. The first six
// fields keep the order the fragment engine has read them in from the start.
#include <array>

#include "shatter/engine/lattice_vertex.h"
#include "shatter/engine/tetrahedron.h"

struct LatticeData {
  int32_t fragmentType = 0;  // 0 cubes, 1 density
  LatticeCells cells;
  std::vector<LatticeVertex> points;  // a point's place is its index
  TetEdgeList edgeList;
  TetFaceList faceList;
  TetrahedronVector tetrahedra;
  std::array<uint8_t, 2> gizmoFitted{0, 0};  // by fragment type
  std::vector<BoundaryFace> boundaryFaces;
  // Cells the counts ask for (at least) when the last build was refused for
  // the tetrahedron limit; 0 after any other build.
  int64_t requestedCells = 0;

  size_t CellCount() const { return CountCells(cells); }
  // Forgets the points, cells and hull; the type and the fitting marks stay.
  // Tetrahedra, edges and faces are the fragment stage's to clear.
  void ClearGeometry() {
    points.clear();
    cells.clear();
    boundaryFaces.clear();
  }
};
