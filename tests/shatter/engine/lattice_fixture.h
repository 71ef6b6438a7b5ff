#pragma once
// Small lattices built in code: a block of cube cells or density cells with
// the lattice's corner numbering, points shared between cells by location.
// World positions equal lattice positions scaled by `scale`.
#include <array>
#include <map>
#include <tuple>

#include "shatter/engine/lattice.h"

namespace kvtest {

// Corner locations in cell units; cube corners of odd cells are the even
// ones turned a quarter turn about z.
inline constexpr int kCubeEven[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                        {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
inline constexpr int kCubeOdd[8][3] = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                       {1, 0, 1}, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}};
// Density corners and grid offsets in 1/35 cell units (fifths and sevenths exact).
inline constexpr int kDensity35[12][3] = {{0, 7, 15},  {7, 21, 10}, {0, 35, 15}, {0, 28, 35},
                                          {7, 14, 30}, {0, 0, 35},  {28, 0, 5},  {35, 14, 0},
                                          {28, 28, 5}, {35, 35, 20}, {28, 21, 25}, {35, 7, 20}};

inline LatticeData MakeLattice(int type, int nx, int ny, int nz, const Point3& scale = {1, 1, 1},
                               const Point3& origin = {0, 0, 0}) {
  LatticeData L;
  L.fragmentType = type;
  std::map<std::tuple<int, int, int>, int32_t> byLocation;
  const float unit = type == 0 ? 1.0f : 1.0f / 35.0f;
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j)
      for (int k = 0; k < nz; ++k) {
        std::vector<int32_t>& corners = L.cells[i][j][k];
        const int n = type == 0 ? 8 : 12;
        for (int s = 0; s < n; ++s) {
          std::array<int, 3> loc{};
          if (type == 0) {
            const int(&c)[3] = ((i + j + k) % 2 == 0) ? kCubeEven[s] : kCubeOdd[s];
            loc = {i + c[0], j + c[1], k + c[2]};
          } else {
            loc = {28 * i + kDensity35[s][0], 28 * j - 7 * i - 7 * k + kDensity35[s][1],
                   20 * k - 10 * i + kDensity35[s][2]};
          }
          auto key = std::make_tuple(loc[0], loc[1], loc[2]);
          auto it = byLocation.find(key);
          if (it == byLocation.end()) {
            const int32_t idx = int32_t(L.points.size());
            const Point3 p = Point3(float(loc[0]) * unit, float(loc[1]) * unit, float(loc[2]) * unit) * scale;
            L.points.emplace_back(idx, p);
            L.points.back().worldPos = p + origin;
            it = byLocation.emplace(key, idx).first;
          }
          corners.push_back(it->second);
        }
      }
  return L;
}

}  // namespace kvtest
