/*
 * Writes a lattice as a text table and as an OBJ wireframe. Both list the points in stored order
 * and walk the cells in sorted grid order, so the output does not depend on how the cell
 * containers iterate. The table gives each cell's corner indices, while the wireframe derives
 * edges from the exact corner locations and then translates slots to point indices.
 */
#include "shatter/engine/lattice_dump.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <tuple>
#include <utility>

#include "shatter/engine/lattice_cell.h"

namespace {

// Holds a pointer into the grid's own cells, so the grid must stay unchanged while a sorted list
// is in use.
struct SortedCell {
  std::array<int32_t, 3> key;
  const LatticeCorners* corners;
};

std::vector<SortedCell> CellsInGridOrder(const LatticeData& grid) {
  std::vector<SortedCell> out;
  for (const auto& [i, byJ] : grid.cells)
    for (const auto& [j, byK] : byJ)
      for (const auto& [k, corners] : byK) out.push_back({{i, j, k}, &corners});
  std::sort(out.begin(), out.end(), [](const SortedCell& a, const SortedCell& b) { return a.key < b.key; });
  return out;
}

// Integer arithmetic keeps the comparisons exact; equal distances are then ordered by slot number
// when the pairs are sorted.
int64_t Distance2(const LatticeLocation& a, const LatticeLocation& b) {
  int64_t d = 0;
  for (int c = 0; c < 3; ++c) d += (a[c] - b[c]) * (a[c] - b[c]);
  return d;
}

// Edges of a cell as slot pairs: a cube's twelve unit edges; a density cell's
// corners each joined to their three nearest corners.
std::vector<std::pair<int, int>> CellEdges(int32_t type, const std::array<int32_t, 3>& c) {
  const int n = LatticeCornerCount(type);
  std::vector<LatticeLocation> loc;
  for (int s = 0; s < n; ++s) loc.push_back(LatticeCornerLocation(type, c[0], c[1], c[2], s));
  std::set<std::pair<int, int>> edges;
  for (int s = 0; s < n; ++s) {
    std::vector<std::pair<int64_t, int>> near;
    for (int r = 0; r < n; ++r)
      if (r != s) near.push_back({Distance2(loc[s], loc[r]), r});
    std::sort(near.begin(), near.end());
    const size_t keep = 3;
    // A cube corner's three nearest are its neighbours at squared distance 1. In a density cell
    // slot 0 picks slots 1, 4 and 5, at 270, 323 and 449. The set stores each pair low slot first,
    // so an edge picked from both ends appears once, and a corner can have more than three edges
    // when others pick it.
    for (size_t q = 0; q < keep && q < near.size(); ++q) {
      if (type == 0 && near[q].first != 1) continue;
      edges.insert(std::minmax(s, near[q].second));
    }
  }
  return {edges.begin(), edges.end()};
}

}  // namespace

void WriteLatticeTable(const LatticeData& grid, std::ostream& out) {
  out << "fragment_type " << grid.fragmentType << "\n";
  out << "points " << grid.points.size() << "\n";
  for (const LatticeVertex& p : grid.points)
    out << p.index << " " << p.latticePos.x << " " << p.latticePos.y << " " << p.latticePos.z << "\n";
  const std::vector<SortedCell> cells = CellsInGridOrder(grid);
  out << "cells " << cells.size() << "\n";
  for (const SortedCell& c : cells) {
    out << c.key[0] << " " << c.key[1] << " " << c.key[2] << " :";
    for (int32_t v : *c.corners) out << " " << v;
    out << "\n";
  }
  out << "boundary_faces " << grid.boundaryFaces.size() << "\n";
}

void WriteLatticeObj(const LatticeData& grid, std::ostream& out, bool world) {
  out << "# lattice: " << grid.points.size() << " points, " << grid.CellCount() << " cells\n";
  for (const LatticeVertex& p : grid.points) {
    const Point3& v = world ? p.worldPos : p.latticePos;
    out << "v " << v.x << " " << v.y << " " << v.z << "\n";
  }
  std::set<std::pair<int32_t, int32_t>> written;
  const int32_t count = int32_t(grid.points.size());
  for (const SortedCell& c : CellsInGridOrder(grid)) {
    for (const auto& [s, r] : CellEdges(grid.fragmentType, c.key)) {
      if (size_t(std::max(s, r)) >= c.corners->size()) continue;
      const int32_t a = (*c.corners)[size_t(s)], b = (*c.corners)[size_t(r)];
      // Corners that name no stored point are skipped, since a line to them would refer to a
      // missing vertex.
      if (a < 0 || b < 0 || a >= count || b >= count) continue;
      // Neighbouring cells share edges, so the ordered point pair decides whether a line was
      // already written. OBJ counts vertices from 1, hence the + 1.
      if (written.insert(std::minmax(a, b)).second) out << "l " << a + 1 << " " << b + 1 << "\n";
    }
  }
}

bool WriteLatticeFiles(const LatticeData& grid, const std::string& tablePath, const std::string& objPath) {
  std::ofstream table(tablePath), obj(objPath);
  // Both files are opened before this test, so a false result can still leave one of them created
  // or emptied.
  if (!table || !obj) return false;
  WriteLatticeTable(grid, table);
  WriteLatticeObj(grid, obj);
  return bool(table) && bool(obj);
}
