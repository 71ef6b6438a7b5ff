#pragma once
// Turning a scene node into a rigid body of the world.
#include "host/core/inode.h"
#include "host/util/strings.h"
#include "physics/engine/shape_builders.h"

namespace kvbp {

// Parses the two type names; an unknown one prints the rejected-type line
// (the body type is checked first) and creates nothing.
void AddRigidBody(INode* node, WStr rbType, WStr shType);
// Fetches the node's render mesh at the current time, lists the node, takes
// its object offset and builds the body. A node that already has a body, or
// gives no usable mesh or transform, changes nothing. True when a body was made.
bool CreateRigidBody(INode* node, int32_t bodyType, ShapeKind kind);

}  // namespace kvbp
