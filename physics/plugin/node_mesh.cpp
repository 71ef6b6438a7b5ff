/*
 * Copies a node's mesh into a holder that owns it, dropping any earlier mesh first so that failure
 * leaves none.
 */
#include "physics/plugin/node_mesh.h"

#include "host/mesh/node_mesh.h"

namespace kvbp {

bool GetNodeRenderMesh(INode* node, NodeMeshHolder* holder, TimeValue t, bool useRenderMesh) {
  holder->node = node;
  holder->mesh.reset();
  Mesh mesh;
  if (!GetNodeMeshCopy(node, t, useRenderMesh, mesh)) return false;
  holder->mesh = std::make_unique<Mesh>(std::move(mesh));
  return true;
}

}  // namespace kvbp
