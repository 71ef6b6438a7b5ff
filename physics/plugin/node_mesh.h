#pragma once
// Fetching a node's triangle mesh for a collision shape.
#include <memory>

#include "host/core/inode.h"
#include "host/mesh/mesh.h"

namespace kvbp {

// A node and an owned copy of its mesh (null when it has none).
struct NodeMeshHolder {
  INode* node = nullptr;
  std::unique_ptr<Mesh> mesh;
};

// The node's mesh at t as the host's GetNodeMeshCopy gives it (render mesh
// when useRenderMesh is set, shapes by their switches), into the holder.
// False, and no mesh, when there is none.
bool GetNodeRenderMesh(INode* node, NodeMeshHolder* holder, TimeValue t, bool useRenderMesh);

}  // namespace kvbp
