#pragma once
// Cuts the input mesh by one tetrahedron: four plane cuts, each capped, the
// piece triangulated and its records written (tetrahedron id on every face,
// the tetrahedron face number on caps). Each cut works on its own copy of the
// input polygon mesh, so cuts run in parallel.
#include <memory>
#include <vector>

#include "host/geom/point.h"
#include "host/mesh/face.h"
#include "shatter/engine/fragment_pieces.h"
#include "shatter/engine/parallel_slice.h"

// The input triangles (vertices, faces with material and smoothing, map
// channels) become the polygon mesh the cuts copy. The tetrahedra (at their
// world positions) choose the closed slabs of the input worth preparing.
std::unique_ptr<PieceCutter<FragmentPieces>> MakePieceCutter(const std::vector<Point3>& verts,
                                                             const std::vector<Face>& faces,
                                                             const std::vector<PieceMapChannel>& maps,
                                                             const TetrahedronVector& tets, float tolerance);
