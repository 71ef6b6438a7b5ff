#pragma once
// The writer's snapshot of a scene node: its name, a copy of its render mesh
// at the snapshot time (isolated vertices and map vertices removed), and a
// sampler of its object transform after world-space modifiers and of its
// visibility (local visibility when the node inherits visibility).
#include "cache/engine/node_snapshot.h"

class INode;

namespace KestrovTools {

// The mesh as the host's GetNodeMeshCopy takes it with the render mesh:
// geometry by its render mesh; a shape by its switches (converted when it
// follows its viewport settings and displays its render mesh, nothing when
// it does not display it; its render mesh when it follows its render
// settings and is renderable, converted otherwise). False when there is no
// usable mesh.
bool SnapshotNode(INode* node, TimeValue t, NodeSnapshot& out);

}  // namespace KestrovTools
