#pragma once
// What explode cuts out of a mesh: the faces of each piece of a cluster
// (the whole cluster, or each face-connected part of it), read through the
// mesh's face data channel, and where a piece goes so that it stays where
// it was in the scene with its pivot at the centre of its box.
#include <vector>

#include "host/geom/matrix3.h"
#include "host/mesh/mesh.h"
#include "host/util/bitarray.h"
#include "shatter/engine/tetrahedron.h"

class Cluster;
class FaceDataChanel;

namespace shatter {

// One face set (a bit per face of the mesh) per piece of cluster c: one set
// for the whole cluster, or with byElements one per face-connected part.
// A face belongs to a piece when its record's tetrahedron does; records
// naming no tetrahedron of the lattice belong to none. Pieces come in the
// order of their first member.
std::vector<BitArray> PieceFaceSets(const Mesh& mesh, const FaceDataChanel& channel, const TetrahedronVector& tets,
                                    const Cluster& c, bool byElements);

// The selection of the faces of `set` in `from`, renumbered in order: face
// k of the piece is the k-th face of the set.
BitArray PieceSelection(const Mesh& from, const BitArray& set, int pieceFaces);

// Places a piece cut from an object whose object transform is objectTM:
// moves its vertices by -c (c the centre of its box) and returns the node
// transform Translate(c) x objectTM, so every vertex keeps its world
// position and the pivot sits at the box centre.
Matrix3 CentrePiece(Mesh& piece, const Matrix3& objectTM);

// The wire colour from three draws of the run-time library's 15-bit
// generator, taken as blue, green and red: each draw scaled to 0..255.
DWORD RandomWireColor();

}  // namespace shatter
