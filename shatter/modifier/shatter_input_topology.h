#pragma once
// Border analysis of the input step on plain triangle lists, done with the
// host's polygon mesh.
#include <array>
#include <vector>

#include "host/geom/point.h"

namespace shatter {

struct TriangleList {
  std::vector<Point3> verts;
  std::vector<std::array<int, 3>> faces;
};

inline constexpr int kNoEdges = -2;
inline constexpr int kClosed = -1;
// The face beside the first open edge of the polygon mesh built from the
// triangles; kClosed when every edge has a face on both sides, kNoEdges for
// a mesh without edges.
int FirstOpenEdgeFace(const TriangleList& mesh);

// Triangles capping every closed border loop of the mesh, on its vertices.
std::vector<std::array<int, 3>> BorderCapTriangles(const TriangleList& mesh);

}  // namespace shatter
