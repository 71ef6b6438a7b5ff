// Sample selection for every out-of-range mode, and transform interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "cache/engine/element_sample.h"

using namespace KestrovTools;

namespace {

// One row of the table: x, last and modes go in, and the members from sample onwards are what must
// come out.
struct Case {
  const char* what;
  float x;  // time in samples (step 160)
  int last;
  SampleModes modes;
  int sample;
  float fraction;
  bool valid, before, after;
  int next = -99;  // -99: not checked
};

// nextBefore is put into nextSampleIndex before the call. Its default of 77 is past the last
// sample of every row, so finding it afterwards proves that the call left the field alone.
ElementState RunCase(float x, int last, const SampleModes& modes, int nextBefore = 77) {
  ElementState e;
  e.cacheTime = x * 160.f;
  e.nextSampleIndex = nextBefore;
  ComputeElementSample(e, 160, last, modes);
  return e;
}

constexpr SampleModes Modes(int before, int after, bool reverse = false) { return {before, after, reverse, true}; }

}  // namespace

TEST(ElementSample, OutOfRangeModes) {
  // A loop has a period of `last`, not last + 1: -2.5 becomes -2.5 + 10 = 7.5, sample 7 with
  // fraction 0.5. Ping-pong runs back from the end: 12.3 becomes 20 - 12.3 = 7.7. Hide already
  // counts the last sample as outside, while hold does not. Playing in reverse swaps the two range
  // flags, but not the mode: a time below 0 still uses the `before` mode and marks afterRange.
  const std::vector<Case> cases = {
      {"between samples", 2.5f, 10, Modes(kOrtHold, kOrtHold), 2, 0.5f, true, false, false, 3},
      {"on a sample keeps next", 2.f, 10, Modes(kOrtHold, kOrtHold), 2, 0.f, true, false, false, 77},
      {"loop before", -2.5f, 10, Modes(kOrtLoop, kOrtHold), 7, 0.5f, true, true, false, 8},
      {"ping-pong after", 12.3f, 10, Modes(kOrtHold, kOrtPingPong), 7, 0.7f, true, false, true, 8},
      {"loop after", 23.f, 10, Modes(kOrtHold, kOrtLoop), 3, 0.f, true, false, true},
      {"hide after on the last sample", 10.f, 10, Modes(kOrtHold, kOrtHide), 10, 0.f, false, false, true},
      {"hold after on the last sample", 10.f, 10, Modes(kOrtHold, kOrtHold), 10, 0.f, true, false, false},
      {"hold after beyond", 14.5f, 10, Modes(kOrtHold, kOrtHold), 10, 0.f, true, false, true},
      {"hold before", -0.4f, 10, Modes(kOrtHold, kOrtHold), 0, 0.f, true, false, false, 0},
      {"hide before", -0.4f, 10, Modes(kOrtHide, kOrtHold), 0, 0.f, false, true, false},
      {"hide before far", -3.f, 10, Modes(kOrtHide, kOrtHold), 0, 0.f, false, true, false},
      {"reversed hide at 0", 0.f, 10, Modes(kOrtHide, kOrtHold, true), 0, 0.f, false, false, true},
      {"reversed hold before marks after", -2.f, 10, Modes(kOrtHold, kOrtHold, true), 0, 0.f, true, false, true},
      {"reversed hold after marks before", 12.f, 10, Modes(kOrtHold, kOrtHold, true), 10, 0.f, true, true, false},
      {"one sample, loop after", 5.5f, 0, Modes(kOrtHold, kOrtLoop), 0, 0.f, true, false, true},
      {"one sample, ping-pong before", -3.5f, 0, Modes(kOrtPingPong, kOrtPingPong), 0, 0.f, true, true, false},
      {"one sample, loop both at 0", 0.f, 0, Modes(kOrtLoop, kOrtLoop), 0, 0.f, true, false, false},
      {"one sample, hide after", 0.f, 0, Modes(kOrtHold, kOrtHide), 0, 0.f, false, false, true},
  };
  for (const Case& c : cases) {
    const ElementState e = RunCase(c.x, c.last, c.modes);
    EXPECT_EQ(e.sampleIndex, c.sample) << c.what;
    EXPECT_NEAR(e.fraction, c.fraction, 1e-4f) << c.what;
    EXPECT_EQ(e.valid, c.valid) << c.what;
    EXPECT_EQ(e.beforeRange, c.before) << c.what;
    EXPECT_EQ(e.afterRange, c.after) << c.what;
    // Interpolation is asked for only between two samples of a visible element. A hidden element,
    // or one exactly on a sample, does without.
    EXPECT_EQ(e.interpolateSample, c.valid && c.fraction > 0) << c.what;
    if (c.next != -99) {
      EXPECT_EQ(e.nextSampleIndex, c.next) << c.what;
    }
  }
}

TEST(ElementSample, ExtremeTimesStayInRange) {
  // These are raw cache times, not sample counts. Converting an infinity, a NaN or 1e30 to an int
  // is undefined in C++, so they must be dealt with before the conversion. -7.25e8 is an ordinary
  // number, 4531250 samples before the start, and tests a long way back through the loops.
  const float times[] = {1e30f, -1e30f, std::numeric_limits<float>::infinity(), std::nanf(""), -7.25e8f};
  for (int mode : {0, 1, 2, 3, 17}) {
    // With last = 0 a loop or ping-pong has a period of zero, so the wrap must not divide by it.
    for (int last : {0, 1, 10}) {
      for (float t : times) {
        ElementState e;
        e.cacheTime = t;
        ComputeElementSample(e, 160, last, Modes(mode, mode));
        EXPECT_GE(e.sampleIndex, 0) << mode << " " << last << " " << t;
        EXPECT_LE(e.sampleIndex, last) << mode << " " << last << " " << t;
        // The next index counts only when interpolation is on. Otherwise it may still hold the
        // value from before the call, as the 77 in the table above shows.
        if (e.interpolateSample) {
          EXPECT_GE(e.nextSampleIndex, 0);
          EXPECT_LE(e.nextSampleIndex, last);
        }
      }
    }
  }
}

namespace {

// Scale, rotation about z and translation composed by hand, row-vector order.
Matrix3 Compose(float scale, float angle, Point3 t, float sign = 1) {
  // With row vectors the leftmost matrix acts first: scale, then rotation, then translation, so
  // the translation is neither scaled nor turned. A sign of -1 negates all three axes, which makes
  // the determinant negative and the transform a mirror.
  return ScaleMatrix(Point3(scale * sign, scale * sign, scale * sign)) * RotateZMatrix(angle) * TransMatrix(t);
}

void ExpectNear(const Matrix3& a, const Matrix3& b, const char* what) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[r][c], b[r][c], 1e-4f) << what << " row " << r << " col " << c;
}

}  // namespace

TEST(InterpolateTM, MatchesPartsInterpolatedByHand) {
  const float pi = std::numbers::pi_v<float>;
  const Matrix3 a = Compose(1, 0, Point3(0, 0, 0));
  const Matrix3 b = Compose(2, pi / 2, Point3(10, 0, 4));
  ExpectNear(InterpolateTM(a, b, 0.f), a, "start");
  ExpectNear(InterpolateTM(a, b, 1.f), b, "end");
  // Scale, angle and translation each go half way on their own: 1.5, 45 degrees and (5, 0, 2).
  // Blending the matrix entries would give a first row of (0.5, 1, 0), whose length is about 1.12
  // and not 1.5, so the object would shrink on its way.
  ExpectNear(InterpolateTM(a, b, 0.5f), Compose(1.5f, pi / 4, Point3(5, 0, 2)), "half");
  ExpectNear(InterpolateTM(a, b, 0.25f), Compose(1.25f, pi / 8, Point3(2.5f, 0, 1)), "quarter");
}

TEST(InterpolateTM, TakesTheShortWayRound) {
  const float pi = std::numbers::pi_v<float>;
  // 170 and -170 degrees are 20 degrees apart: half way is 180, not 0.
  const Matrix3 m = InterpolateTM(RotateZMatrix(pi * 17 / 18), RotateZMatrix(-pi * 17 / 18), 0.5f);
  // Turning by pi or by -pi gives the same matrix, so the test does not depend on the direction
  // from which 180 degrees is reached.
  ExpectNear(m, RotateZMatrix(pi), "short way");
}

TEST(InterpolateTM, MirroredTransformsStayMirrored) {
  const float pi = std::numbers::pi_v<float>;
  const Matrix3 a = Compose(1, 0, Point3(), -1), b = Compose(3, pi / 3, Point3(2, 2, 2), -1);
  // A rotation can't hold a mirror, so the sign has to be carried apart from it. Half way between
  // scales 1 and 3 is 2, and half of 60 degrees is 30, still mirrored.
  ExpectNear(InterpolateTM(a, b, 0.5f), Compose(2, pi / 6, Point3(1, 1, 1), -1), "mirrored");
}
