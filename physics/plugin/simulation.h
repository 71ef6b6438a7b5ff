#pragma once
// The simulate call: kinematic nodes sampled inside the frame, one world
// step, and the stepped poses written to the static, dynamic and sleeping
// nodes (never to kinematic ones).
#include <string>
#include <vector>

#include "host/core/inode.h"
#include "host/util/tab.h"
#include "physics/engine/bullet_world.h"
#include "physics/plugin/node_registry.h"

namespace kvbp {

// The time a kinematic node is sampled at for pass of numPass passes per
// frame: t + (ticksPerFrame / numPass) * pass, integer division first; a
// numPass that is not positive means one pass at t.
TimeValue KinematicSampleTime(TimeValue t, int ticksPerFrame, int pass, int numPass);

// Tells the listener when the sub-step bound cut the call, when it could not
// step, and how many nodes kept their transform because the new one was not
// finite.
void Simulate(float val, int pass, int numPass);
// Sets the node transform of every listed node that is still in the scene
// and has a stepped pose: its object offset times that pose. A transform
// that is not finite is never set; returns how many were refused.
int WriteBackTransforms(const SteppedTransforms& stepped, const Tab<INode*>& nodes, const LiveNodes& live);
// The listener lines for a step's report and the nodes it left unmoved.
std::vector<std::string> StepReportLines(const StepReport& report, int unmoved);

}  // namespace kvbp
