// Colour conversion and the interior/exterior test of one pixel.
#include <gtest/gtest.h>

#include "trace/engine/trace_color.h"

namespace {

using trace::ClassifyThresholds;
using trace::HSV;

// Hue is a fraction of a full turn. In the first case green minus blue over the channel spread is
// -0.5, a sixth of that is -1/12, and adding one turn gives 11/12. Saturation is the spread over
// the maximum, so 0.25 / 0.5 = 0.5 in the last case. Grey and black have no spread, and black no
// maximum either, so they must give 0 and not a division by 0.
TEST(TraceColor, HexconeHueSaturationValue) {
  struct Case {
    float r, g, b;
    double h, s, v;
  } cases[] = {
      {1, 0, 0.5f, 11.0 / 12, 1, 1},   // red largest, blue above green
      {1, 0, 0, 0, 1, 1},
      {0, 1, 0, 1.0 / 3, 1, 1},
      {0, 0, 1, 2.0 / 3, 1, 1},
      {1, 1, 0, 1.0 / 6, 1, 1},        // two channels share the maximum
      {0, 1, 1, 0.5, 1, 1},
      {1, 0, 1, 5.0 / 6, 1, 1},
      {0.5f, 0.5f, 0.5f, 0, 0, 0.5},   // grey
      {0, 0, 0, 0, 0, 0},
      {0.5f, 0.25f, 0.25f, 0, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    const HSV hsv = trace::RGBToHSV(c.r, c.g, c.b);
    EXPECT_NEAR(hsv.h, c.h, 1e-12) << c.r << " " << c.g << " " << c.b;
    EXPECT_NEAR(hsv.s, c.s, 1e-12);
    EXPECT_NEAR(hsv.v, c.v, 1e-12);
  }
}

// The distance is the shorter way round a circle of length 1: 0.95 and 0.05 differ by 0.9, so the
// result is 1 - 0.9 = 0.1, in either argument order. Half a turn, 0.5, is the largest result
// possible.
TEST(TraceColor, HueDistanceWrapsRoundTheCircle) {
  EXPECT_NEAR(trace::HueDistance(0.95, 0.05), 0.1, 1e-12);
  EXPECT_NEAR(trace::HueDistance(0.05, 0.95), 0.1, 1e-12);
  EXPECT_NEAR(trace::HueDistance(0.0, 0.9), 0.1, 1e-12);  // grey against a reddish reference
  EXPECT_NEAR(trace::HueDistance(0.2, 0.7), 0.5, 1e-12);
  EXPECT_EQ(trace::HueDistance(0.3, 0.3), 0.0);
}

TEST(TraceColor, PixelIsExteriorOnlyBeyondAThreshold) {
  // The reference, the thresholds and the pixels at a threshold are exact in binary, so 0.75 - 0.5
  // is exactly 0.25 and the cases of equality really test that the comparison is strict.
  const HSV ref{0.5, 0.5, 0.5};
  ClassifyThresholds valueOnly;
  valueOnly.value = 0.25;
  ClassifyThresholds all = valueOnly;
  all.useHue = all.useSaturation = true;
  all.hue = 0.25;
  all.saturation = 0.25;
  struct Case {
    HSV pixel;
    ClassifyThresholds t;
    bool exterior;
    const char* what;
  } cases[] = {
      {{0.5, 0.5, 0.5}, valueOnly, false, "the reference itself"},
      {{0.5, 0.5, 0.75}, valueOnly, false, "value difference equal to the threshold"},
      {{0.5, 0.5, 0.76}, valueOnly, true, "value just beyond"},
      {{0.5, 0.5, 0.24}, valueOnly, true, "value below"},
      {{0.0, 0.0, 0.5}, valueOnly, false, "hue and saturation off: only value decides"},
      {{0.5, 0.75, 0.5}, all, false, "saturation equal to the threshold"},
      {{0.5, 0.76, 0.5}, all, true, "saturation beyond"},
      {{0.75, 0.5, 0.5}, all, false, "hue equal to the threshold"},
      {{0.76, 0.5, 0.5}, all, true, "hue beyond"},
      {{0.5, 0.5, 0.9}, all, true, "value applies with the others on"},
  };
  for (const Case& c : cases) EXPECT_EQ(trace::IsExteriorPixel(c.pixel, ref, c.t), c.exterior) << c.what;

  // Hue distance is circular: 0.95 is 0.1 from 0.05.
  ClassifyThresholds hue = valueOnly;
  hue.useHue = true;
  // The two thresholds lie on either side of 0.1. A plain difference of 0.9 would make the pixel
  // exterior under both.
  hue.hue = 0.15;
  EXPECT_FALSE(trace::IsExteriorPixel({0.95, 0.5, 0.5}, {0.05, 0.5, 0.5}, hue));
  hue.hue = 0.05;
  EXPECT_TRUE(trace::IsExteriorPixel({0.95, 0.5, 0.5}, {0.05, 0.5, 0.5}, hue));
  // A threshold of 0 leaves only exact matches interior.
  ClassifyThresholds zero;
  zero.value = 0;
  EXPECT_FALSE(trace::IsExteriorPixel(ref, ref, zero));
  EXPECT_TRUE(trace::IsExteriorPixel({0.5, 0.5, 0.5001}, ref, zero));
}

}  // namespace
