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

struct Marker {
  ElementState& e;
  bool reverse;
  void Before() { (reverse ? e.afterRange : e.beforeRange) = true; }
  void After() { (reverse ? e.beforeRange : e.afterRange) = true; }
};

}  // namespace

void ComputeElementSample(ElementState& e, int step, int last, const SampleModes& modes) {
  int ortBefore = modes.ortBefore, ortAfter = modes.ortAfter;
  if (last <= 0) {
    last = 0;
    if (Folds(ortBefore)) ortBefore = kOrtHold;
    if (Folds(ortAfter)) ortAfter = kOrtHold;
  }
  Marker mark{e, modes.reverse};
  e.valid = true;
  e.beforeRange = e.afterRange = false;
  float x = step > 0 ? e.cacheTime / float(step) : 0.f;
  if (!std::isfinite(x)) x = 0.f;
  if (std::fabs(x) > kMaxSampleDistance) x = std::copysign(kMaxSampleDistance, x);
  int64_t si = int64_t(x);
  float fraction = std::fabs(x - float(si));
  int m = ortAfter;

  if (si < 0 || (x < 0 && Folds(ortBefore) && si < 1)) {
    mark.Before();
    switch (ortBefore) {
      case kOrtHold: si = 0; fraction = 0; break;
      case kOrtLoop:
        if (!(si == 0 && fraction == 0)) {
          if (x < 0) --si;
          if (si < 1) si += ((1 - si) + last - 1) / last * last;
          fraction = 1 - fraction;
        }
        m = kOrtLoop;
        break;
      case kOrtPingPong: si = std::llabs(si); m = kOrtPingPong; break;
      default: e.valid = false; si = 0; fraction = 0; break;
    }
  }
  if (si > last || (Folds(m) && si == last)) {
    mark.After();
    switch (m) {
      case kOrtHold: fraction = 0; si = last; break;
      case kOrtLoop:
        if (!(si == last && fraction == 0)) si -= (si / last) * last;
        break;
      case kOrtPingPong: {
        const int64_t q = si / last;
        if (q % 2 == 0) {
          si -= q * last;
        } else {
          si = (q + 1) * last - si;
          if (fraction > 0) { --si; fraction = 1 - fraction; }
        }
        break;
      }
      default: e.valid = false; fraction = 0; si = last; break;
    }
  }
  if (fraction <= 0) {
    if ((!modes.reverse && si == last && ortAfter == kOrtHide) || (modes.reverse && si == 0 && ortBefore == kOrtHide)) {
      e.afterRange = true;
      e.valid = false;
    }
    fraction = 0;
  } else if (x < 0 && si == 0 && (ortBefore == kOrtHide || ortBefore == kOrtHold)) {
    if (ortBefore == kOrtHide) { mark.Before(); e.valid = false; }
    else e.nextSampleIndex = 0;
    fraction = 0;
  } else {
    int64_t next = si + 1;
    if (next > last) {
      mark.After();
      switch (m) {
        case kOrtHold: next = last; fraction = 0; break;
        case kOrtLoop: fraction = 0; next = 0; break;
        case kOrtPingPong: next = si; --si; fraction = 1 - fraction; break;
        default: e.valid = false; fraction = 0; break;
      }
    }
    e.nextSampleIndex = int32_t(next);
  }
  e.sampleIndex = int32_t(si);
  e.fraction = fraction;
  e.interpolateSample = e.valid && modes.interpolate && fraction > 0;
}

Matrix3 InterpolateTM(const Matrix3& a, const Matrix3& b, float f) {
  AffineParts pa, pb;
  decomp_affine(a, &pa);
  decomp_affine(b, &pb);
  const Point3 t = pa.t * (1 - f) + pb.t * f;
  const Point3 k = pa.k * (1 - f) + pb.k * f;
  const float s = pa.f * (1 - f) + pb.f * f;
  auto closest = [](const Quat& ref, Quat q) { return QDot(ref, q) < 0 ? -q : q; };
  const Quat q = Slerp(pa.q, closest(pa.q, pb.q), f);
  const Quat u = Slerp(pa.u, closest(pa.u, pb.u), f);
  const Matrix3 U = u.ToMatrix(), Q = q.ToMatrix();
  return Inverse(U) * ScaleMatrix(k) * U * Q * ScaleMatrix(Point3(s, s, s)) * TransMatrix(t);
}

}  // namespace KestrovTools
