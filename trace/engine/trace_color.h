#pragma once
// Colour tests of the classification: the hexcone hue, saturation and value
// of a pixel, and whether a pixel differs from the interior colour by more
// than the thresholds allow.
namespace trace {

struct HSV {
  double h = 0, s = 0, v = 0;  // hue 0..1 (circular), saturation and value 0..1
};

// The hexcone model, in doubles from float channels in 0..1. Grey (equal
// channels) has hue 0 and saturation 0.
HSV RGBToHSV(float r, float g, float b);

// The distance of two hues on the colour circle (at most 0.5).
double HueDistance(double a, double b);

struct ClassifyThresholds {
  bool useHue = false, useSaturation = false;
  double hue = 0.2, saturation = 0.2, value = 0.4;
};

// True when the pixel is exterior: its saturation (when used), value or hue
// (when used) differs from the reference by more than the threshold. A
// difference equal to a threshold keeps the pixel interior.
bool IsExteriorPixel(const HSV& pixel, const HSV& reference, const ClassifyThresholds& t);

}  // namespace trace
