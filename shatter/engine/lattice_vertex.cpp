/*
 * Counts and looks up cells in the nested i, j, k maps; lookups go through find at each level, so
 * asking for an absent cell inserts nothing.
 */
#include "shatter/engine/lattice_vertex.h"

size_t CountCells(const LatticeCells& cells) {
  size_t n = 0;
  for (const auto& [i, byJ] : cells)
    for (const auto& [j, byK] : byJ) n += byK.size();
  return n;
}

const LatticeCorners* FindCell(const LatticeCells& cells, int32_t i, int32_t j, int32_t k) {
  auto a = cells.find(i);
  if (a == cells.end()) return nullptr;
  auto b = a->second.find(j);
  if (b == a->second.end()) return nullptr;
  auto c = b->second.find(k);
  return c == b->second.end() ? nullptr : &c->second;
}
