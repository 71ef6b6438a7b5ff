#pragma once
// Geometry of one lattice cell: the corner tables of both fragment types, the
// grid offset of a cell and the exact grid location of a corner, used to
// share corners between neighbouring cells.
#include <array>
#include <cstdint>

#include "host/geom/matrix3.h"
#include "host/geom/random.h"
#include "shatter/engine/lattice.h"

// Corners per cell for a fragment type: 8 for cubes, 12 for density cells,
// 0 for any other type (such a lattice is never grown).
constexpr int LatticeCornerCount(int32_t fragmentType) {
  return fragmentType == 0 ? 8 : fragmentType == 1 ? 12 : 0;
}

// Corner s of a cell, in cell units. Cube cells of odd parity (i + j + k odd)
// use the even numbering turned a quarter turn about z.
Point3 LatticeCorner(int32_t fragmentType, bool evenCell, int slot);

// Grid offset of cell (i, j, k) for the lattice's type, scaled component-wise
// by `scale`, then multiplied by m in the matrix-first form.
Point3 LatticeCellOffset(const LatticeData& lattice, float i, float j, float k, const Matrix3& m,
                         const Point3& scale);

// Exact location of corner s of cell (i, j, k): cube cells in cell units,
// density cells in 1/35 of a cell (their fifths and sevenths are integers there).
using LatticeLocation = std::array<int64_t, 3>;
LatticeLocation LatticeCornerLocation(int32_t fragmentType, int32_t i, int32_t j, int32_t k, int slot);

// u * (a - b) + b with u uniform in [0, 1): one draw of the host's generator.
float RandomRange(Random& random, float a, float b);
