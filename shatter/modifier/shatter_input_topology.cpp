/*
 * Builds a temporary polygon mesh from a triangle list and reads its borders, either to find the
 * first open edge or to cap the holes. The input list stays unchanged.
 */
#include "shatter/modifier/shatter_input_topology.h"

#include "host/mnmath/mnmesh.h"

namespace shatter {

namespace {

void Fill(const TriangleList& mesh, MNMesh& poly) {
  poly.setNumVerts(int(mesh.verts.size()));
  for (size_t v = 0; v < mesh.verts.size(); ++v) poly.P(int(v)) = mesh.verts[v];
  const int n = int(mesh.verts.size());
  for (const auto& f : mesh.faces)
    if (f[0] >= 0 && f[1] >= 0 && f[2] >= 0 && f[0] < n && f[1] < n && f[2] < n) poly.AddTri(f[0], f[1], f[2]);
  // Comes after all AddTri calls, since it derives the edges from the faces present.
  poly.FillInMesh();
}

}  // namespace

int FirstOpenEdgeFace(const TriangleList& mesh) {
  MNMesh poly;
  Fill(mesh, poly);
  poly.Triangulate();
  if (poly.ENum() == 0) return kNoEdges;
  for (int e = 0; e < poly.ENum(); ++e) {
    const MNEdge* edge = poly.E(e);
    // A negative f1 or f2 means that side has no face.
    if (edge->GetFlag(MN_DEAD) || (edge->f1 >= 0 && edge->f2 >= 0)) continue;
    return edge->f1 >= 0 ? edge->f1 : edge->f2;
  }
  return kClosed;
}

std::vector<std::array<int, 3>> BorderCapTriangles(const TriangleList& mesh) {
  MNMesh poly;
  Fill(mesh, poly);
  const int before = poly.FNum();
  std::vector<std::array<int, 3>> caps;
  if (poly.FillInBorders() == 0) return caps;
  // The count is fixed before splitting, so only the border polygons are triangulated. The next
  // loop reads FNum again to include faces the splitting added.
  const int made = poly.FNum();
  for (int f = before; f < made; ++f) poly.TriangulateFace(f);
  for (int f = before; f < poly.FNum(); ++f) {
    const MNFace* face = poly.F(f);
    if (face->GetFlag(MN_DEAD) || face->deg != 3) continue;
    caps.push_back({face->vtx[0], face->vtx[1], face->vtx[2]});
  }
  return caps;
}

}  // namespace shatter
