#pragma once
// The extension's globals: the single physics world and the node registry
// beside it. Both live from load to unload; nothing is saved with the scene.
#include "physics/engine/bullet_world.h"
#include "physics/plugin/node_registry.h"

namespace kvbp {

BulletWorld& GetWorld();
NodeRegistry& GetRegistry();

}  // namespace kvbp
