#pragma once
// The writer's snapshot of a scene node: its name, a copy of its render mesh
// at the snapshot time (isolated vertices and map vertices removed), and a
// sampler of its object transform after world-space modifiers and of its
// visibility (local visibility when the node inherits visibility).
#include "cache/engine/node_snapshot.h"

class INode;

namespace KestrovTools {

// False when the node's world state has no geometry or its render mesh is
// empty. Shapes are not snapshot yet: the host has no shape objects.
bool SnapshotNode(INode* node, TimeValue t, NodeSnapshot& out);

}  // namespace KestrovTools
