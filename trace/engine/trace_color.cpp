/*
 * Converts float channels to hue, saturation and value, and compares two such colours to classify
 * a pixel; both sides of the comparison must already be HSV.
 */
#include "trace/engine/trace_color.h"

#include <algorithm>
#include <cmath>

namespace trace {

HSV RGBToHSV(float rf, float gf, float bf) {
  const double r = rf, g = gf, b = bf;
  HSV out;
  out.v = std::max({r, g, b});
  const double delta = out.v - std::min({r, g, b});
  // Greys, black included, leave here, so neither division by v nor by delta meets zero.
  if (delta == 0) return out;
  out.s = delta / out.v;
  const double dr = ((out.v - r) / 6 + delta / 2) / delta;
  const double dg = ((out.v - g) / 6 + delta / 2) / delta;
  const double db = ((out.v - b) / 6 + delta / 2) / delta;
  if (r == out.v)
    out.h = db - dg;
  else if (g == out.v)
    out.h = 1.0 / 3 + dr - db;
  else
    out.h = 2.0 / 3 + dg - dr;
  if (out.h < 0) out.h += 1;
  if (out.h > 1) out.h -= 1;
  return out;
}

double HueDistance(double a, double b) {
  const double d = std::fabs(a - b);
  // Hues 0.95 and 0.05 differ by 0.9, yet lie 0.1 apart around the circle.
  return std::min(d, 1 - d);
}

bool IsExteriorPixel(const HSV& p, const HSV& ref, const ClassifyThresholds& t) {
  if (t.useSaturation && std::fabs(p.s - ref.s) > t.saturation) return true;
  if (std::fabs(p.v - ref.v) > t.value) return true;
  return t.useHue && HueDistance(p.h, ref.h) > t.hue;
}

}  // namespace trace
