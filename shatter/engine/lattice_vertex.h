#pragma once
// The records of a lattice: its points, its hull faces and its cells on a
// signed integer grid. Plain data; the lattice build fills them and the
// fragment stage builds its tetrahedra on them.
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <tbb/spin_mutex.h>

#include "host/geom/point.h"

struct TetEdge;
struct TetFace;
struct Tetrahedron;

// One lattice point. A copy starts with a free lock. (The point is laid out
// as the fragment engine has always read it.)
struct LatticeVertex {
  int32_t index = 0;
  Point3 latticePos;
  Point3 worldPos;  // written by the fragment stage
  std::unordered_set<TetEdge*> edges;
  std::unordered_set<TetFace*> faces;
  std::unordered_set<Tetrahedron*> tetrahedra;
  uint32_t flags = 0;
  tbb::spin_mutex lock;

  LatticeVertex() = default;
  LatticeVertex(int32_t i, const Point3& p) : index(i), latticePos(p) {}
  LatticeVertex(const LatticeVertex& o)
      : index(o.index), latticePos(o.latticePos), worldPos(o.worldPos), edges(o.edges), faces(o.faces),
        tetrahedra(o.tetrahedra), flags(o.flags) {}
  LatticeVertex& operator=(const LatticeVertex& o) {
    index = o.index; latticePos = o.latticePos; worldPos = o.worldPos;
    edges = o.edges; faces = o.faces; tetrahedra = o.tetrahedra; flags = o.flags;
    return *this;
  }
};

// A face of the lattice's hull: its direction (exactly one component is +-1)
// and the cell that owns it.
struct BoundaryFace {
  int32_t dx = 0, dy = 0, dz = 0;
  int32_t i = 0, j = 0, k = 0;
  bool operator==(const BoundaryFace&) const = default;
};

// Cells by grid coordinates i -> j -> k; each holds its corner indices into
// the points (8 for cubes, 12 for density cells).
using LatticeCorners = std::vector<int32_t>;
using LatticeCells =
    std::unordered_map<int32_t, std::unordered_map<int32_t, std::unordered_map<int32_t, LatticeCorners>>>;

// Number of cells: the entries of the innermost maps.
size_t CountCells(const LatticeCells& cells);
// The corner list of cell (i, j, k), or null when the lattice has no such cell.
const LatticeCorners* FindCell(const LatticeCells& cells, int32_t i, int32_t j, int32_t k);
