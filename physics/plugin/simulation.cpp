#include "physics/plugin/simulation.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "host/core/interface.h"
#include "physics/plugin/extension_state.h"

namespace kvbp {

TimeValue KinematicSampleTime(TimeValue t, int ticksPerFrame, int pass, int numPass) {
  if (numPass <= 0) {
    numPass = 1;
    pass = 0;
  }
  // In 64 bits and clamped, so that a huge pass from a script cannot overflow.
  const int64_t ts = int64_t(t) + int64_t(ticksPerFrame / numPass) * pass;
  return TimeValue(std::clamp<int64_t>(ts, INT_MIN, INT_MAX));
}

void Simulate(float val, int pass, int numPass) {
  Interface* ip = GetCOREInterface();
  BulletWorld& world = GetWorld();
  const NodeRegistry& reg = GetRegistry();
  const TimeValue t = ip->GetTime();
  const TimeValue ts = KinematicSampleTime(t, GetTicksPerFrame(), pass, numPass);

  const LiveNodes live(reg);
  std::vector<KinematicSample> samples;
  samples.reserve(size_t(reg.KinematicNodes.Count()));
  for (INode* listed : reg.KinematicNodes) {
    INode* node = live.Check(listed);
    if (!node) continue;
    samples.push_back(world.MakeKinematicSample(node->GetHandle(), RowsOf(node->GetObjectTM(ts))));
  }
  world.SetKinematicTransforms(samples);
  ip->SetTime(t, TRUE);

  SteppedTransforms stepped;
  world.StepSimulation(stepped, val);
  WriteBackTransforms(stepped, reg.SimulatedNodes, live);
}

void WriteBackTransforms(const SteppedTransforms& stepped, const Tab<INode*>& nodes,
                         const LiveNodes& live) {
  const NodeRegistry& reg = GetRegistry();
  const TimeValue t = GetCOREInterface()->GetTime();
  for (INode* listed : nodes) {
    INode* node = live.Check(listed);
    if (!node) continue;
    const ULONG h = node->GetHandle();
    const Matrix3* pose = FindStepped(stepped, h);
    auto offset = reg.ObjectOffsetMap.find(h);
    if (!pose || offset == reg.ObjectOffsetMap.end()) continue;
    node->SetNodeTM(t, offset->second * *pose);
  }
}

}  // namespace kvbp
