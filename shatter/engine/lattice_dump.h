#pragma once
// Human-readable dumps of a lattice for review: a text table of points and
// cells, and a Wavefront OBJ of the points joined by cell edges (lines).
// Cells are written in grid order, so equal lattices give equal files.
#include <ostream>
#include <string>

#include "shatter/engine/lattice.h"

void WriteLatticeTable(const LatticeData& grid, std::ostream& out);
// Vertices are the lattice positions; with `world` the fragment stage's world
// positions instead.
void WriteLatticeObj(const LatticeData& grid, std::ostream& out, bool world = false);
// Both files at once; false when one cannot be written.
bool WriteLatticeFiles(const LatticeData& grid, const std::string& tablePath, const std::string& objPath);
