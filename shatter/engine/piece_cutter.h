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

// A cutter of the input polygon mesh that can prepare closed slabs of it,
// smaller copies that tetrahedra lying well inside one are cut from.
class SlabPieceCutter : public PieceCutter<FragmentPieces> {
 public:
  // The tetrahedra (at their world positions) choose the slabs worth preparing.
  virtual void PrepareSlabs(const TetrahedronVector& tets) = 0;
};

// The input triangles (vertices, faces with material and smoothing, map
// channels) become the polygon mesh the cuts copy.
std::unique_ptr<SlabPieceCutter> MakePieceCutter(const std::vector<Point3>& verts, const std::vector<Face>& faces,
                                                 const std::vector<PieceMapChannel>& maps, float tolerance);
