/*
 * Thins animation keys by trial deletion on a scratch copy. ReduceControllerKeys picks a typed
 * wrapper by super class, and each wrapper hands Reduce a value type and a squared-deviation
 * function. Reduce samples the untouched curve, deletes the clone's keys one at a time, puts back
 * those whose loss shows at some sample, and copies the result into the controller. The reference
 * values must be read before the first deletion, because all later tests compare with them.
 */
#include "cache/object/key_reduction.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/core/hold.h"

namespace kvcache {
namespace {

// Reduce copies and pastes an interval of zero length, so its key lies on both ends and both must
// count as inside.
constexpr DWORD kBothEnds = TIME_INCLEFT | TIME_INCRIGHT;

template <typename V>
V ValueAt(Control* c, TimeValue t) {
  V v{};
  Interval iv = FOREVER;
  c->GetValue(t, &v, iv, CTRL_ABSOLUTE);
  return v;
}

// The sample times: start, start + step, ... while below the end, and the
// end itself, so that the key at the end of the interval is kept whenever
// the curve needs it there.
std::vector<TimeValue> SampleTimes(Interval iv, int step) {
  std::vector<TimeValue> times;
  // The counter is 64-bit so that adding the step near the largest time cannot wrap. From 0 to 10,
  // step 4 gives 0, 4, 8, 10 and step 5 gives 0, 5, 10, with the end added once.
  const int64_t s = std::max(step, 1);
  for (int64_t t = iv.Start(); t < int64_t(iv.End()); t += s) times.push_back(TimeValue(t));
  if (iv.End() >= iv.Start()) times.push_back(iv.End());
  return times;
}

// The one algorithm of every value type; squared(a, b) is the squared
// deviation of value a from the reference b.
template <typename V, typename Squared>
void Reduce(Control* c, Interval iv, float threshold, int step, Squared squared) {
  if (!c || !c->IsKeyable() || c->NumKeys() == 0) return;
  Tab<TimeValue> keyTimes;
  c->GetKeyTimes(keyTimes, iv, 0);
  if (keyTimes.Count() == 0) return;
  const std::vector<TimeValue> times = SampleTimes(iv, step);
  std::vector<V> reference;
  reference.reserve(times.size());
  for (TimeValue t : times) reference.push_back(ValueAt<V>(c, t));
  const float limit = threshold * threshold;

  theHold.Suspend();
  RemapDir& remap = NewRemapDir();
  auto* clone = static_cast<Control*>(remap.CloneRef(c));
  remap.DeleteThis();
  for (int k = keyTimes.Count() - 1; k >= 0; --k) {
    const TimeValue kt = keyTimes[k];
    // Indices shift as keys go, so the key is looked up again by its time.
    const int index = clone->GetKeyIndex(kt);
    if (index < 0) continue;
    const Interval instant(kt, kt);
    TrackClipObject* clip = clone->CopyTrack(instant, kBothEnds);
    clone->DeleteKeyByIndex(index);
    for (size_t i = 0; i < times.size(); ++i) {
      // Earlier removals are still in effect here, so the error of several lost keys cannot add up
      // unnoticed. A threshold of 0.5 gives a limit of 0.25; a deviation of 0.6 gives 0.36 and
      // brings the key back.
      if (squared(ValueAt<V>(clone, times[i]), reference[i]) > limit) {
        clone->PasteTrack(clip, instant, kBothEnds);
        break;
      }
    }
    if (clip) clip->DeleteThis();
  }
  // Recording must be on again before Copy, or the controller's change could not be undone.
  theHold.Resume();
  c->Copy(clone);
  clone->MaybeAutoDelete();
}

float Sq(float d) { return d * d; }

}  // namespace

void ReduceFloatKeys(Control* c, Interval iv, float threshold, int step) {
  Reduce<float>(c, iv, threshold, step, [](float a, float b) { return Sq(a - b); });
}

void ReducePoint2Keys(Control* c, Interval iv, float threshold, int step) {
  Reduce<Point2>(c, iv, threshold, step, [](const Point2& a, const Point2& b) { return (a - b).LengthSquared(); });
}

void ReducePoint3Keys(Control* c, Interval iv, float threshold, int step) {
  Reduce<Point3>(c, iv, threshold, step, [](const Point3& a, const Point3& b) { return (a - b).LengthSquared(); });
}

void ReducePoint4Keys(Control* c, Interval iv, float threshold, int step) {
  Reduce<Point4>(c, iv, threshold, step, [](const Point4& a, const Point4& b) {
    const Point4 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w;
  });
}

void ReduceRotationKeys(Control* c, Interval iv, float threshold, int step) {
  Reduce<Quat>(c, iv, threshold, step,
               [](const Quat& a, const Quat& b) { return Sq(AngAxis(b.Inverse() * a).angle); });
}

void ReduceScaleKeys(Control* c, Interval iv, float threshold, int step) {
  // Only the factors s are compared; a change of the scale axes alone does not count as a
  // deviation.
  Reduce<ScaleValue>(c, iv, threshold, step,
                     [](const ScaleValue& a, const ScaleValue& b) { return (a.s - b.s).LengthSquared(); });
}

void ReduceControllerKeys(Control* c, Interval iv, float threshold, int step) {
  if (!c || !c->IsKeyable() || c->NumKeys() == 0) return;
  switch (c->SuperClassID()) {
    case CTRL_FLOAT_CLASS_ID: ReduceFloatKeys(c, iv, threshold, step); break;
    case CTRL_POINT2_CLASS_ID: ReducePoint2Keys(c, iv, threshold, step); break;
    case CTRL_POINT3_CLASS_ID:
    case CTRL_POSITION_CLASS_ID: ReducePoint3Keys(c, iv, threshold, step); break;
    case CTRL_POINT4_CLASS_ID: ReducePoint4Keys(c, iv, threshold, step); break;
    case CTRL_ROTATION_CLASS_ID: ReduceRotationKeys(c, iv, threshold, step); break;
    case CTRL_SCALE_CLASS_ID: ReduceScaleKeys(c, iv, threshold, step); break;
    default: break;
  }
}

}  // namespace kvcache
