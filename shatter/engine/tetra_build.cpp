#include "shatter/engine/tetra_build.h"

#include "host/geom/random.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/engine/cell_tables.h"
#include "shatter/engine/lattice.h"

namespace {

void ClearAll(LatticeData& lattice, ClusterLevel& root) {
  ClearTetrahedra(lattice.points, lattice.tetrahedra, lattice.edgeList, lattice.faceList, &root);
  root.ClearTetras();
  root.Clear();
}

bool CellCorners(const LatticeData& lattice, const std::vector<int32_t>& cellCorners, const int (&row)[4],
                 std::array<LatticeVertex*, 4>& out) {
  for (size_t c = 0; c < 4; ++c) {
    const size_t slot = size_t(row[c]);
    if (slot >= cellCorners.size()) return false;
    const int32_t p = cellCorners[slot];
    if (p < 0 || size_t(p) >= lattice.points.size()) return false;
    out[c] = const_cast<LatticeVertex*>(&lattice.points[size_t(p)]);
  }
  return true;
}

}  // namespace

bool BuildLatticeTetrahedra(LatticeData& lattice, ClusterLevel& root, int32_t fragmentSeed,
                            const std::function<bool()>& cancelled) {
  ClearAll(lattice, root);
  const auto table = CellTetraTable(lattice.fragmentType);
  const uint32_t perCell = uint32_t(table.size());
  AllocateTetrahedra(lattice.CellCount() * perCell, lattice.tetrahedra);
  Random random;
  random.srand(uint32_t(fragmentSeed));
  uint32_t cell = 0;
  for (const auto& [i, plane] : lattice.cells) {
    for (const auto& [j, row] : plane) {
      for (const auto& [k, corners] : row) {
        for (uint32_t r = 0; r < perCell; ++r) {
          std::array<LatticeVertex*, 4> tet{};
          const int32_t seed = random.rand() % (Random::s_rand_max + 1);
          if (!CellCorners(lattice, corners, table[r], tet) ||
              !BuildTetrahedron(lattice.tetrahedra, lattice.edgeList, lattice.faceList, tet, cell * perCell + r,
                                seed)) {
            ClearAll(lattice, root);
            return false;
          }
        }
        ++cell;
        if (cancelled && cancelled()) {
          ClearAll(lattice, root);
          return false;
        }
      }
    }
  }
  return true;
}
