#pragma once
// How a lattice cell splits into tetrahedra: rows of corner positions in the
// cell's corner vector, (V0, V1, V2, V3) each.
#include <cstdint>
#include <span>

// Cube cell (8 corners): four corner tetrahedra around the central one (row 4).
inline constexpr int CubeTetraCorners[5][4] = {
    {0, 5, 7, 4}, {7, 5, 2, 6}, {0, 7, 2, 3}, {0, 2, 5, 1}, {2, 5, 7, 0}};

// Density cell (12 corners).
inline constexpr int DensityTetraCorners[12][4] = {
    {0, 4, 11, 5}, {0, 11, 7, 6}, {4, 11, 10, 1}, {0, 4, 1, 11}, {1, 4, 3, 10}, {7, 8, 10, 1},
    {10, 9, 3, 2}, {8, 9, 10, 2}, {1, 3, 2, 10}, {1, 2, 8, 10}, {0, 1, 7, 11}, {7, 10, 11, 1}};

// 5 for cubes, 12 for density cells, 0 for any other fragment type.
constexpr int TetrahedraPerCell(int32_t fragmentType) {
  return fragmentType == 0 ? 5 : fragmentType == 1 ? 12 : 0;
}

// The corner rows of a fragment type (empty for an unknown type).
inline std::span<const int[4]> CellTetraTable(int32_t fragmentType) {
  if (fragmentType == 0) return CubeTetraCorners;
  if (fragmentType == 1) return DensityTetraCorners;
  return {};
}
