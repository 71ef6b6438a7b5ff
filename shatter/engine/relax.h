#pragma once
// The relax pass of the finishing chain and the vertex-neighbourhood cache it
// keeps per modifier context: vertices of inner faces move towards the
// average of the neighbours they share a visible edge with.
#include <cstdint>
#include <vector>

#include "host/geom/interval.h"
#include "host/mesh/mesh.h"
#include "host/util/tab.h"
#include "shatter/engine/tetrahedron.h"

struct RelaxCache {
  std::vector<Tab<int32_t>> neighbours;  // per vertex: joined vertices, each once, in meeting order
  std::vector<BitArray> visibleEdges;    // bit j: some face shows the edge to neighbour j
  std::vector<int32_t> faceCounts;       // face corners at the vertex
  BitArray selection;                    // the mesh's vertex selection at build time
  int32_t vertexCount = 0;
  Interval validity = NEVER;
  int32_t faceCount = -1;

  // Reallocates the three per-vertex arrays (empty) when n differs.
  void SetSize(int32_t n);
  // Frees the per-vertex arrays; vertexCount and selection stay.
  void Free();
  void Build(const Mesh& mesh);
};

// Two Jacobi passes over the selected (or soft-selected) vertices, by the
// size of the cluster of `level` that each selected face's tetrahedron
// belongs to: one-tetrahedron clusters never move, clusters of 2 to 19 move
// once at half the factor, larger ones twice at the full factor; vertices on
// open borders and those joined only by invisible edges stay. A selected
// face whose tetrahedron id is out of range or has no cluster at the level
// marks nothing. True when the factor is 0 or above 1 (nothing done) or
// after relaxing; false without the face data channel or vertices. The
// cache is rebuilt when its interval does not hold t or the counts differ.
bool RelaxInnerFaces(Mesh& mesh, uint32_t level, float factor, const TetrahedronVector& tets, RelaxCache& cache,
                     TimeValue t);
