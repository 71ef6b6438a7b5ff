#pragma once
// The outlines of the traced interior: boundary loops between the interior
// faces (material id 0) and the rest, their relaxation along the loop, and
// the detaching of a face set into an element of its own.
//
// A boundary edge is a visible edge between an interior face and a face of
// any other material, or a visible open edge of an interior face. A loop
// lists mesh vertices in walking order; a closed loop repeats its first
// vertex at the end, so a loop around one pixel has five entries. Loops of
// fewer than four entries are dropped.
#include <vector>

#include "host/mesh/adjacency.h"
#include "host/mesh/mesh.h"
#include "host/util/bitarray.h"
#include "trace/engine/trace_escape.h"
#include "trace/engine/trace_workdata.h"

namespace trace {

using BoundaryLoops = std::vector<std::vector<int>>;

// Empties loops and fills it with the boundary loops of m, in the order the
// walk finds them: edges in index order start loops, and at each vertex the
// walk follows the first unused boundary edge of the vertex's edge list
// (so regions touching only at a corner may come out as one loop). Without
// an adjacency one is made for the call. Returns the number of loops.
int ExtractBoundaryLoops(const Mesh& m, BoundaryLoops& loops, const AdjEdgeList* adjacency = nullptr);

// The loops ExtractBoundaryLoops finds on the classified pixel grid of work
// (the same loops, in the same order and walking direction), found from the
// pixels' classes alone: no edge adjacency of the grid is built.
int GridBoundaryLoops(const TraceWorkData& work, BoundaryLoops& loops);

// Moves every loop vertex not in fixed to a quarter of each neighbour along
// the loop plus half of itself, loop after loop, iterations times; moved
// positions count at once (a closed loop's first vertex moves twice a
// pass). Esc is polled after each loop and each pass: false when it
// aborted.
bool RelaxBoundaries(Mesh& m, const BoundaryLoops& loops, const BitArray& fixed, int iterations,
                     TraceEscapeState& esc);

// Makes the faces of set an element of its own: they keep their indices
// and material ids, and the vertices they shared with other faces are
// duplicated. An empty set changes nothing.
void DetachFaceSet(Mesh& m, const BitArray& set);

}  // namespace trace
