#pragma once
// The lattice record of one modifier context: the grid of the lattice build
// plus the tetrahedra, edges and faces the fragment stage builds on its points.
// Edges and faces sit in lists so their addresses never move.
#include "shatter/engine/lattice_grid.h"
#include "shatter/engine/tetrahedron.h"

struct LatticeData : LatticeGrid {
  TetEdgeList edgeList;
  TetFaceList faceList;
  TetrahedronVector tetrahedra;
};
