#pragma once
// ADAPTER (temporary): the lattice point and lattice record the tetrahedra are
// built on, reduced to the fields the fragment engine reads. The lattice
// builder's own header replaces this file once it lands; the field names and
// meanings are the same.
#include <cstdint>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <tbb/spin_mutex.h>

#include "host/geom/point.h"

struct TetEdge;
struct TetFace;
struct Tetrahedron;

struct LatticeVertex {
  int32_t index = 0;
  Point3 latticePos;
  Point3 worldPos;
  std::unordered_set<TetEdge*> edges;
  std::unordered_set<TetFace*> faces;
  std::unordered_set<Tetrahedron*> tetrahedra;
  uint32_t flags = 0;
  tbb::spin_mutex lock;

  LatticeVertex() = default;
  LatticeVertex(int32_t i, const Point3& p) : index(i), latticePos(p) {}
  // A copied point starts with a free lock.
  LatticeVertex(const LatticeVertex& o)
      : index(o.index), latticePos(o.latticePos), worldPos(o.worldPos), edges(o.edges), faces(o.faces),
        tetrahedra(o.tetrahedra), flags(o.flags) {}
  LatticeVertex& operator=(const LatticeVertex& o) {
    index = o.index; latticePos = o.latticePos; worldPos = o.worldPos;
    edges = o.edges; faces = o.faces; tetrahedra = o.tetrahedra; flags = o.flags;
    return *this;
  }
};

using LatticeCells = std::unordered_map<int32_t, std::unordered_map<int32_t, std::unordered_map<int32_t, std::vector<int32_t>>>>;

#include "shatter/engine/tetrahedron.h"

struct LatticeData {
  int32_t fragmentType = 0;
  LatticeCells cells;
  std::vector<LatticeVertex> points;
  TetEdgeList edgeList;
  TetFaceList faceList;
  TetrahedronVector tetrahedra;
};
