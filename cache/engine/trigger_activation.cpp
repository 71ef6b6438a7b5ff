/*
 * Finds when a moving trigger first touches each element of a cache. ComputeActivation takes the
 * rest positions from the reader, steps through the animation range and tests the elements still
 * waiting whenever the trigger has changed. Refine then probes backwards from each hit with
 * shrinking distances. The results go into the element states of the PlaybackState, which are
 * recreated at the start.
 */
#include "cache/engine/trigger_activation.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace KestrovTools {

bool TriggerChanged(const TriggerState& now, const TriggerState& before) {
  if (std::fabs(now.radius - before.radius) > FLT_MIN) return true;
  for (int r = 0; r < 4; ++r)
    if (Length(now.tm.GetRow(r) - before.tm.GetRow(r)) > FLT_MIN) return true;
  return false;
}

bool InsideTrigger(const Point3& p, const TriggerState& s) {
  // The comparison is strict, so a radius of 0 contains nothing.
  return Length(p * Inverse(s.tm)) < s.radius;
}

namespace {

struct Activation {
  TriggerState reference;  // the trigger when the element was activated
};

// Moves an activation time back towards the first tick at which the trigger
// reached the element. Probe distances halve rounding up (80, 40, 20, 10, 5,
// 3, 2, 1 for 160 ticks per frame), so every tick of the step before the
// activation can be reached.
void Refine(ElementState& e, const Point3& rest, TriggerState reference, const TriggerProbe& probe,
            const ActivationInputs& in) {
  int32_t jump = in.tpf / 2;
  if (jump < 1) return;
  const int64_t startTicks = int64_t(in.playStart) * in.tpf;
  const int32_t before = e.activationTime;
  bool changed = false;
  while (true) {
    const TimeValue k = TimeValue(int64_t(e.activationTime) - jump);
    const TriggerState probed = probe(k);
    if (!TriggerChanged(probed, reference)) {
      e.activationTime = k;
    } else {
      changed = true;
      reference = probed;
      if (InsideTrigger(rest, probed)) e.activationTime = k;
    }
    if (jump == 1) break;
    // Without a graph, there is no need to search further back than the start of playback.
    if (!in.useGraph && e.activationTime <= startTicks) break;
    jump = (jump + 1) / 2;
  }
  // If no probe saw the trigger change, the steps back meant nothing and are undone. At 160 ticks
  // per frame they add up to 161, so a hit at 480 would otherwise slide to 319.
  if (!changed) e.activationTime = before;
}

}  // namespace

bool ComputeActivation(PlaybackState& state, kvCacheReader& reader, const TriggerProbe& probe,
                       const ActivationInputs& in, EscapeChecker& esc) {
  const int n = reader.GetNumElements();
  state.ResetElements(n);
  if (n == 0 || !probe) return false;
  // Reverse playback without a graph begins at the last sample, so its positions are the rest
  // positions.
  const int restSample = !in.useGraph && in.playReverse ? reader.GetNumSamples() - 1 : 0;
  std::vector<Matrix3> rest;
  if (!reader.GetSampleTMs(rest, restSample) || int(rest.size()) != n) return false;

  const int64_t s0 = in.useGraph ? int64_t(in.animRange.Start()) : int64_t(in.playStart) * in.tpf;
  const int64_t s1 = std::max<int64_t>(in.animRange.End(), s0);
  // Setting 2 at 160 ticks per frame steps by 40 ticks. If a frame has too few ticks to divide,
  // the step is a whole frame.
  const int k = in.triggerSteps <= 0 ? 1 : in.triggerSteps == 1 ? 2 : in.triggerSteps == 2 ? 4 : 8;
  const int64_t step = std::max(1, k < in.tpf ? in.tpf / k : in.tpf);

  std::vector<Activation> at(static_cast<size_t>(n));
  EscapeScope scope(esc);
  bool cancelled = false;
  int remaining = n;
  TriggerState current;
  // The last step is shortened to land on s1: a range of 0 to 100 with step 40 visits 0, 40, 80
  // and 100.
  for (int64_t t = s0;; t = std::min(t + step, s1)) {
    const TriggerState probed = probe(TimeValue(t));
    // The first tick is always tested, as current holds no probed state yet.
    const bool changed = t == s0 || TriggerChanged(probed, current);
    current = probed;
    if (changed) {
      for (int i = 0; i < n; ++i) {
        ElementState& e = state.elements[size_t(i)];
        if (e.activated || !InsideTrigger(rest[size_t(i)].GetTrans(), current)) continue;
        e.activated = true;
        e.activationTime = TimeValue(t);
        at[size_t(i)].reference = current;
        --remaining;
      }
    }
    if (!esc.Check()) { cancelled = true; break; }
    if (remaining == 0 || t >= s1) break;
  }
  if (!cancelled) {
    const int64_t startTicks = int64_t(in.playStart) * in.tpf;
    for (int i = 0; i < n; ++i) {
      ElementState& e = state.elements[size_t(i)];
      if (e.activated && (in.useGraph || e.activationTime != startTicks))
        Refine(e, rest[size_t(i)].GetTrans(), at[size_t(i)].reference, probe, in);
    }
  }
  if (cancelled) {
    // Drops the activations made before the cancel, so no partial result stays in force.
    state.ResetElements(n);
    return false;
  }
  return true;
}

}  // namespace KestrovTools
