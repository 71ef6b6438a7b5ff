#pragma once
// The simulate call: kinematic nodes sampled inside the frame, one world
// step, and the stepped poses written to the static, dynamic and sleeping
// nodes (never to kinematic ones).
#include "host/core/inode.h"
#include "host/util/tab.h"
#include "physics/engine/bullet_world.h"
#include "physics/plugin/node_registry.h"

namespace kvbp {

// The time a kinematic node is sampled at for pass of numPass passes per
// frame: t + (ticksPerFrame / numPass) * pass, integer division first; a
// numPass that is not positive means one pass at t.
TimeValue KinematicSampleTime(TimeValue t, int ticksPerFrame, int pass, int numPass);

void Simulate(float val, int pass, int numPass);
// Sets the node transform of every listed node that is still in the scene
// and has a stepped pose: its object offset times that pose.
void WriteBackTransforms(const SteppedTransforms& stepped, const Tab<INode*>& nodes,
                         const LiveNodes& live);

}  // namespace kvbp
