/*
 * Fills a snapshot from a scene node: the mesh is copied once at t, while transform and visibility
 * are left to a sampler asked later.
 */
#include "cache/engine/node_sampling.h"

#include "cache/engine/mesh_convert.h"
#include "host/core/inode.h"
#include "host/mesh/node_mesh.h"

namespace KestrovTools {

bool SnapshotNode(INode* node, TimeValue t, NodeSnapshot& out) {
  Mesh copy;
  if (!GetNodeMeshCopy(node, t, true, copy)) return false;
  out.name = node->GetName();
  out.mesh = FromHostMesh(copy);
  out.node = node;
  out.materialOffset = 0;
  // The lambda keeps the bare node pointer, so it must not be called after the node is gone.
  out.sample = [node](TimeValue at) {
    NodeSample s;
    s.tm = node->GetObjTMAfterWSM(at);
    s.visibility = node->GetInheritVisibility() ? node->GetLocalVisibility(at) : node->GetVisibility(at);
    return s;
  };
  return true;
}

}  // namespace KestrovTools
