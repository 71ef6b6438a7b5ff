/*
 * Builds the sphere, lattice and settings that Fragment takes, and keeps one finished result for
 * the stages after it. The input mesh is made once and shared read-only, while each MakeLattice
 * call returns a new lattice, because Fragment writes its tetrahedra into it. Scene hands out one
 * mutable object, so changes made by one benchmark are seen by the next.
 */
#pragma once
// The shatter benchmarks' scene: a 20k-triangle unit sphere and a cube
// lattice of 10^3 cells (5,000 tetrahedra) covering it, with the fragment
// settings that cut it, and the sphere so fragmented.
#include <array>
#include <cmath>
#include <vector>

#include "shatter/damage/cluster_level.h"
#include "shatter/engine/fragment.h"
#include "shatter/engine/lattice.h"
#include "shatter/engine/relax.h"

namespace bench_sphere {

// The cell size 0.22 and the offset -1.1 are written out separately below and must change with
// this.
constexpr int kCells = 10;  // 10^3 cube cells: 5,000 tetrahedra
constexpr float kRadius = 1.0f;

inline Mesh SphereMesh() {
  // Rings 0 and 101 are the poles, one vertex each, leaving 100 rings of 100 vertices. The two
  // fans give 200 triangles and the 99 bands between rings 19,800.
  const int rings = 101, segs = 100;  // 2 x 100 x 100 = 20,000 triangles
  Mesh m;
  std::vector<Point3> v{Point3(0, 0, -kRadius)};
  for (int i = 1; i < rings; ++i) {
    const double th = M_PI * i / rings - M_PI / 2;
    for (int j = 0; j < segs; ++j) {
      const double ph = 2 * M_PI * j / segs;
      v.emplace_back(kRadius * std::cos(th) * std::cos(ph), kRadius * std::cos(th) * std::sin(ph), kRadius * std::sin(th));
    }
  }
  v.emplace_back(0, 0, kRadius);
  const int top = int(v.size()) - 1;
  // The modulo closes the seam: at(1, 100) is at(1, 0), vertex 1.
  auto at = [&](int r, int j) { return 1 + (r - 1) * segs + j % segs; };
  std::vector<std::array<int, 3>> f;
  // Fans and bands are all wound counter-clockwise seen from outside, which gives the mesh a
  // positive signed volume.
  for (int j = 0; j < segs; ++j) f.push_back({0, at(1, j + 1), at(1, j)});
  for (int i = 1; i + 1 < rings; ++i)
    for (int j = 0; j < segs; ++j) {
      f.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1)});
      f.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j)});
    }
  for (int j = 0; j < segs; ++j) f.push_back({top, at(rings - 1, j), at(rings - 1, j + 1)});
  m.setNumVerts(int(v.size()));
  m.setNumFaces(int(f.size()));
  for (size_t i = 0; i < v.size(); ++i) m.setVert(int(i), v[i]);
  for (size_t i = 0; i < f.size(); ++i) m.faces[i].setVerts(f[i][0], f[i][1], f[i][2]);
  return m;
}

inline const Mesh& Input() {
  static const Mesh m = SphereMesh();
  return m;
}

// A cube lattice covering the sphere, cells of 0.22 from -1.1.
inline LatticeData MakeLattice() {
  LatticeData L;
  static constexpr int kEven[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                      {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
  // The same corners a quarter turn about z. Cells alternate between the two tables like a
  // chessboard, so that the face diagonals of neighbouring five-tetrahedron cells meet.
  static constexpr int kOdd[8][3] = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                     {1, 0, 1}, {0, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  auto index = [](int x, int y, int z) { return (x * (kCells + 1) + y) * (kCells + 1) + z; };
  L.points.reserve(size_t((kCells + 1) * (kCells + 1) * (kCells + 1)));
  // The loop order must match index(), so that each point's number is also its place in the list:
  // (1, 2, 3) is 146 in both.
  for (int x = 0; x <= kCells; ++x)
    for (int y = 0; y <= kCells; ++y)
      for (int z = 0; z <= kCells; ++z) L.points.emplace_back(index(x, y, z), Point3(x, y, z) * 0.22f);
  for (int i = 0; i < kCells; ++i)
    for (int j = 0; j < kCells; ++j)
      for (int k = 0; k < kCells; ++k) {
        auto& corners = L.cells[i][j][k];
        for (int s = 0; s < 8; ++s) {
          const int(&c)[3] = (i + j + k) % 2 == 0 ? kEven[s] : kOdd[s];
          corners.push_back(index(i + c[0], j + c[1], k + c[2]));
        }
      }
  return L;
}

inline FragmentSettings Settings() {
  FragmentSettings s;
  s.maxTetAmount = 1000000;
  s.tolerance = 0.01f;  // abs_err's default
  s.cellSize = {0.22f, 0.22f, 0.22f};
  // Centres the lattice, whose points run from 0 to 2.2, on the sphere, with 0.1 to spare on each
  // side.
  s.latticeTM.SetTrans(Point3(-1.1f, -1.1f, -1.1f));
  return s;
}

// The fragmented sphere the later stages' benchmarks start from, made once.
struct Fragmented {
  // Members are initialised in the order declared, so lattice and root must stay above result,
  // whose initialiser uses both.
  LatticeData lattice = MakeLattice();
  ClusterLevel root;
  FragmentResult result = Fragment(Settings(), Input(), lattice, root, {});
  RelaxCache relax;
};

inline Fragmented& Scene() {
  static Fragmented f;
  return f;
}

}  // namespace bench_sphere
