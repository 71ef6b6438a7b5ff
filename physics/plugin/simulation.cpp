/*
 * Runs one simulate call: poses the kinematic bodies from their nodes, steps the world, writes new
 * transforms back to the simulated nodes and prints a report. One LiveNodes snapshot serves both
 * passes over the lists, so nodes deleted since they were listed are skipped.
 */
#include "physics/plugin/simulation.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "host/core/interface.h"
#include "physics/plugin/extension_state.h"
#include "physics/plugin/listener_print.h"

namespace kvbp {

// With t 1600, 160 ticks per frame and 4 passes, pass 3 gives 1600 + 40 * 3 = 1720. The division
// comes first and drops its remainder. A numPass of zero or less yields t itself.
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
  // Must precede the step, which is to see the new kinematic poses.
  world.SetKinematicTransforms(samples);
  ip->SetTime(t, TRUE);

  SteppedTransforms stepped;
  const StepReport report = world.StepSimulation(stepped, val);
  const int unmoved = report.nonFinite + WriteBackTransforms(stepped, reg.SimulatedNodes, live);
  for (std::string line : StepReportLines(report, unmoved)) PrintToListener(line);
}

std::vector<std::string> StepReportLines(const StepReport& report, int unmoved) {
  std::vector<std::string> lines;
  if (report.tooShort) lines.push_back("kvbp.simulate: no step: its sub-steps are too short");
  if (report.cut) {
    char asked[64];
    // The buffer bounds the text to 63 characters, however large the count.
    std::snprintf(asked, sizeof asked, "%.0f", report.subStepsAsked);
    lines.push_back("kvbp.simulate: ran " + std::to_string(report.subStepsRun) + " of " + asked +
                    " sub-steps (one call runs at most " + std::to_string(kMaxSubStepsPerCall) + ")");
  }
  if (unmoved == 1) lines.push_back("kvbp.simulate: 1 node not moved: its new transform is not finite");
  if (unmoved > 1)
    lines.push_back("kvbp.simulate: " + std::to_string(unmoved) +
                    " nodes not moved: their new transforms are not finite");
  return lines;
}

// Returns how many nodes were refused for a non-finite transform. Nodes without a stepped pose or
// a stored offset are passed over uncounted.
int WriteBackTransforms(const SteppedTransforms& stepped, const Tab<INode*>& nodes, const LiveNodes& live) {
  int refused = 0;
  const NodeRegistry& reg = GetRegistry();
  const TimeValue t = GetCOREInterface()->GetTime();
  for (INode* listed : nodes) {
    INode* node = live.Check(listed);
    if (!node) continue;
    const ULONG h = node->GetHandle();
    const Matrix3* pose = FindStepped(stepped, h);
    auto offset = reg.ObjectOffsetMap.find(h);
    if (!pose || offset == reg.ObjectOffsetMap.end()) continue;
    // Row-vector order: the object offset applies first, then the body's pose.
    const Matrix3 tm = offset->second * *pose;
    if (!IsFinite(tm)) {
      ++refused;
      continue;
    }
    node->SetNodeTM(t, tm);
  }
  return refused;
}

}  // namespace kvbp
