/*
 * Maps an element's cache time to a sample, the next sample and the fraction between them, and
 * blends two transforms by such a fraction. ComputeElementSample puts its working values in a
 * Choice, which FoldBefore, FoldAfter and then OnSample or BetweenSamples change in turn. The
 * order matters: the first fold can lift the index to the far end and picks the mode the second
 * one uses.
 */
#include "cache/engine/element_sample.h"

#include <cmath>
#include <cstdlib>

#include "host/geom/decomp.h"
#include "host/geom/quat.h"

namespace KestrovTools {
namespace {

bool Folds(int mode) { return mode == kOrtLoop || mode == kOrtPingPong; }

// Beyond this many samples from the range a time is folded the same way as
// one at this distance; keeps the integer arithmetic exact and bounded.
constexpr float kMaxSampleDistance = 1.0e9f;

// Working values of one sample choice; flags are marked in play direction.
struct Choice {
  ElementState& e;
  bool reverse;
  int last;
  int ortBefore, ortAfter;
  float x;
  int64_t si;
  float fraction;
  int m;  // the mode that folds at the far end
  // In reverse play a time below sample 0 lies after the range, so the two flags swap.
  void MarkBefore() { (reverse ? e.afterRange : e.beforeRange) = true; }
  void MarkAfter() { (reverse ? e.beforeRange : e.afterRange) = true; }
};

void FoldBefore(Choice& c) {
  // The cast to si cuts towards zero, so x = -0.4 has si 0 and only its sign tells that it lies
  // before the range. Hold and Hide treat that case in BetweenSamples.
  if (!(c.si < 0 || (c.x < 0 && Folds(c.ortBefore) && c.si < 1))) return;
  c.MarkBefore();
  switch (c.ortBefore) {
    case kOrtHold: c.si = 0; c.fraction = 0; break;
    case kOrtLoop:
      if (!(c.si == 0 && c.fraction == 0)) {
        // With last = 10 and x = -2.3, si goes from -2 to -3, the lift by 10 makes it 7 and the
        // fraction becomes 0.7: the loop shows 7.7.
        if (c.x < 0) --c.si;
        if (c.si < 1) c.si += ((1 - c.si) + c.last - 1) / c.last * c.last;  // the smallest lift to >= 1
        c.fraction = 1 - c.fraction;
      }
      c.m = kOrtLoop;
      break;
    case kOrtPingPong: c.si = std::llabs(c.si); c.m = kOrtPingPong; break;
    default: c.e.valid = false; c.si = 0; c.fraction = 0; break;
  }
}

void FoldAfter(Choice& c) {
  if (!(c.si > c.last || (Folds(c.m) && c.si == c.last))) return;
  c.MarkAfter();
  switch (c.m) {
    case kOrtHold: c.fraction = 0; c.si = c.last; break;
    case kOrtLoop:
      if (!(c.si == c.last && c.fraction == 0)) c.si -= (c.si / c.last) * c.last;
      break;
    case kOrtPingPong: {
      // With last = 10, x = 12.3 is on the way back (q = 1): 20 - 12 = 8, then 7 with fraction
      // 0.7. At 23.3 q is 2 and the result is 3.3.
      const int64_t q = c.si / c.last;
      if (q % 2 == 0) {
        c.si -= q * c.last;
      } else {
        c.si = (q + 1) * c.last - c.si;
        if (c.fraction > 0) { --c.si; c.fraction = 1 - c.fraction; }
      }
      break;
    }
    default: c.e.valid = false; c.fraction = 0; c.si = c.last; break;
  }
}

// On a sample exactly: Hide hides the last one (the first when reversed).
void OnSample(Choice& c) {
  if ((!c.reverse && c.si == c.last && c.ortAfter == kOrtHide) || (c.reverse && c.si == 0 && c.ortBefore == kOrtHide)) {
    c.e.afterRange = true;
    c.e.valid = false;
  }
  c.fraction = 0;
}

// Between samples: the second sample, folded at the far end like the first.
void BetweenSamples(Choice& c) {
  if (c.x < 0 && c.si == 0 && (c.ortBefore == kOrtHide || c.ortBefore == kOrtHold)) {
    if (c.ortBefore == kOrtHide) { c.MarkBefore(); c.e.valid = false; }
    else c.e.nextSampleIndex = 0;
    c.fraction = 0;
    return;
  }
  int64_t next = c.si + 1;
  // Hold and Hide still have si at last when the time is less than one step past it: 10.4 with
  // last 10 shows sample 10 or nothing.
  if (next > c.last) {
    c.MarkAfter();
    switch (c.m) {
      case kOrtHold: next = c.last; c.fraction = 0; break;
      case kOrtLoop: c.fraction = 0; next = 0; break;
      case kOrtPingPong: next = c.si; --c.si; c.fraction = 1 - c.fraction; break;
      default: c.e.valid = false; c.fraction = 0; break;
    }
  }
  c.e.nextSampleIndex = int32_t(next);
}

}  // namespace

void ComputeElementSample(ElementState& e, int step, int last, const SampleModes& modes) {
  int ortBefore = modes.ortBefore, ortAfter = modes.ortAfter;
  if (last <= 0) {
    last = 0;
    // The folds divide by last, so no folding mode may reach them when it is 0.
    if (Folds(ortBefore)) ortBefore = kOrtHold;
    if (Folds(ortAfter)) ortAfter = kOrtHold;
  }
  e.valid = true;
  e.beforeRange = e.afterRange = false;
  float x = step > 0 ? e.cacheTime / float(step) : 0.f;
  if (!std::isfinite(x)) x = 0.f;
  if (std::fabs(x) > kMaxSampleDistance) x = std::copysign(kMaxSampleDistance, x);
  const int64_t si = int64_t(x);
  Choice c{e, modes.reverse, last, ortBefore, ortAfter, x, si, std::fabs(x - float(si)), ortAfter};
  FoldBefore(c);
  FoldAfter(c);
  if (c.fraction <= 0) OnSample(c);
  else BetweenSamples(c);
  e.sampleIndex = int32_t(c.si);
  e.fraction = c.fraction;
  e.interpolateSample = e.valid && modes.interpolate && c.fraction > 0;
}

Matrix3 InterpolateTM(const Matrix3& a, const Matrix3& b, float f) {
  AffineParts pa, pb;
  decomp_affine(a, &pa);
  decomp_affine(b, &pb);
  const Point3 t = pa.t * (1 - f) + pb.t * f;
  const Point3 k = pa.k * (1 - f) + pb.k * f;
  const float s = pa.f * (1 - f) + pb.f * f;
  // q and -q are the same rotation; taking the one nearer to ref makes Slerp turn the short way.
  auto closest = [](const Quat& ref, Quat q) { return QDot(ref, q) < 0 ? -q : q; };
  const Quat q = Slerp(pa.q, closest(pa.q, pb.q), f);
  const Quat u = Slerp(pa.u, closest(pa.u, pb.u), f);
  const Matrix3 U = u.ToMatrix(), Q = q.ToMatrix();
  return Inverse(U) * ScaleMatrix(k) * U * Q * ScaleMatrix(Point3(s, s, s)) * TransMatrix(t);
}

}  // namespace KestrovTools
