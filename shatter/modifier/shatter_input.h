#pragma once
// The input step's mesh checks: whether a triangle mesh is closed, and its
// repair by welding near vertices and capping holes.
#include "host/mesh/mesh.h"

namespace shatter {

// True when every edge has a face on both sides. At the first open edge the
// face beside it is selected in the mesh's face selection. A mesh without
// edges is not closed.
bool IsMeshClosed(Mesh& mesh);

// Welds every pair of vertices closer than threshold; true when anything changed.
bool WeldMeshVertices(Mesh& mesh, float threshold);
// Caps each closed border loop with new triangles; true when any was made.
bool CapMeshHoles(Mesh& mesh);

struct InputRepair {
  bool enabled = true;  // mesh_pre_shatter
  bool weld = true;     // mesh_pre_weld
  float weldThreshold = 0.1f;
  bool cap = true;      // mesh_pre_cap
};
// Welds, then caps, as long as the mesh is open and a repair is left. True
// when the mesh is closed at the end or the checks are off.
bool RepairInputMesh(Mesh& mesh, const InputRepair& repair);

}  // namespace shatter
