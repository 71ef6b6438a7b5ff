/*
 * Checks a mesh for open edges and repairs it in place. Meshes are copied into plain triangle
 * lists for the topology functions, whose face numbers and cap triangles are then written back to
 * the mesh. RepairInputMesh drives the other functions and lets the closed check decide after each
 * repair.
 */
#include "shatter/modifier/shatter_input.h"

#include "host/mesh/meshdelta.h"
#include "host/util/bitarray.h"
#include "shatter/modifier/shatter_input_topology.h"

namespace shatter {

namespace {

TriangleList TrianglesOf(const Mesh& mesh) {
  TriangleList list;
  list.verts = mesh.verts;
  list.faces.reserve(mesh.faces.size());
  for (const Face& f : mesh.faces) list.faces.push_back({int(f.v[0]), int(f.v[1]), int(f.v[2])});
  return list;
}

}  // namespace

bool IsMeshClosed(Mesh& mesh) {
  const int face = FirstOpenEdgeFace(TrianglesOf(mesh));
  if (face == kClosed) return true;
  // kNoEdges fails this test, so a mesh without edges is reported open with no face marked.
  if (face >= 0 && face < mesh.getNumFaces()) {
    if (mesh.faceSel.GetSize() != mesh.getNumFaces()) mesh.faceSel.SetSize(mesh.getNumFaces(), true);
    mesh.faceSel.Set(face);
  }
  return false;
}

bool WeldMeshVertices(Mesh& mesh, float threshold) {
  BitArray all(mesh.getNumVerts());
  all.SetAll();
  MeshDelta delta(mesh);
  if (!delta.WeldByThreshold(mesh, all, threshold)) return false;
  delta.Apply(mesh);
  return true;
}

bool CapMeshHoles(Mesh& mesh) {
  const std::vector<std::array<int, 3>> caps = BorderCapTriangles(TrianglesOf(mesh));
  if (caps.empty()) return false;
  // The caps are added behind the mesh's own faces, which stay as they are.
  const int first = mesh.getNumFaces();
  mesh.setNumFaces(first + int(caps.size()), true);
  for (size_t n = 0; n < caps.size(); ++n) {
    // With 12 faces before and 2 caps, the caps become faces 12 and 13.
    Face& out = mesh.faces[size_t(first) + n];
    out.setVerts(caps[n][0], caps[n][1], caps[n][2]);
    out.setEdgeVisFlags(1, 1, 1);
  }
  return true;
}

bool RepairInputMesh(Mesh& mesh, const InputRepair& repair) {
  if (!repair.enabled) return true;
  bool weldPending = repair.weld, capPending = repair.cap;
  // Each pass uses up one pending repair, so there are at most three checks. Welding goes first so
  // that seams between near vertices close before caps are made.
  while (!IsMeshClosed(mesh)) {
    if (weldPending) {
      WeldMeshVertices(mesh, repair.weldThreshold);
      weldPending = false;
    } else if (capPending) {
      CapMeshHoles(mesh);
      capPending = false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace shatter
