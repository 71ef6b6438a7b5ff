#pragma once
// Trigger activation: with a gizmo or an omni-light trigger the elements of a
// cache start playing when the trigger first reaches their rest positions.
// The scan walks the animation range in (sub-)frames, activates every element
// inside the trigger wherever the trigger changed, and then refines each
// activation time towards the tick at which the element was first reached.
#include <functional>

#include "cache/engine/cache_reader.h"
#include "cache/engine/escape_checker.h"

namespace KestrovTools {

// The trigger at one time: an element is inside when its rest position,
// taken into the trigger's space (inverse of tm), lies closer than radius to
// the origin.
struct TriggerState {
  Matrix3 tm;
  float radius = 0;
};
using TriggerProbe = std::function<TriggerState(TimeValue)>;

// The radius of the gizmo trigger (the circles the gizmo is drawn with).
constexpr float kGizmoTriggerRadius = 40.f;

// Changed: the radius differs by more than the smallest normal float, or a
// row of the transform moved by a vector longer than that.
bool TriggerChanged(const TriggerState& now, const TriggerState& before);
bool InsideTrigger(const Point3& p, const TriggerState& s);

struct ActivationInputs {
  Interval animRange;  // the scene's animation range
  int tpf = 160;
  int playStart = 0;  // frames
  bool useGraph = false;
  bool playReverse = false;
  int triggerSteps = 0;  // 0 frame, 1 half, 2 quarter, 3 eighth
};

// Recreates the element states and activates them by the trigger. True when
// the scan completed (its activations are in force); false, nothing
// activated, when the reader cannot give the rest positions or Esc
// cancelled the scan (the checker is begun and ended here).
bool ComputeActivation(PlaybackState& state, kvCacheReader& reader, const TriggerProbe& probe,
                       const ActivationInputs& in, EscapeChecker& esc);

}  // namespace KestrovTools
