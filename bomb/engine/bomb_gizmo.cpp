#include "bomb/engine/bomb_gizmo.h"

#include <algorithm>
#include <cmath>

namespace bomb {

namespace {

// The constants the drawing is defined with, in single precision.
constexpr float kTwoPi = 6.2831855f;
constexpr float kRimStart = 0.3926991f;  // pi/8
constexpr float kRadPerDeg = 0.017453292f;
constexpr float kElevationStep = 0.17453292f;  // 10 degrees
constexpr float kFullTurn = 6.2830853f;        // a full turn less 0.0001
constexpr float kHalfPi = 1.5707964f;
constexpr int kAzimuths = 21;                  // -180 to 180 degrees in steps of 18

// The icon: four sticks of a seventh of its size side by side.
constexpr float kStickRadius = 0.14285715f;
constexpr float kStickOffset = 0.9239978f;
constexpr int kStickSegments = 8;
constexpr int kCylinderSegments = 16;

void Line(const Point3& a, const Point3& b, Polylines& out) { out.push_back({a, b}); }

// Lines from every point to the next, the last joining back to the first.
void Ring(const std::vector<Point3>& pts, Polylines& out) {
  for (size_t k = 0; k < pts.size(); ++k) Line(pts[k], pts[(k + 1) % pts.size()], out);
}

// From bottom upwards in 10-degree steps while not above top, then top
// itself unless the last step already reached it.
std::vector<float> Elevations(float bottom, float top) {
  std::vector<float> e;
  for (int k = 0;; ++k) {
    const float v = bottom + float(k) * kElevationStep;
    if (v > top) break;
    e.push_back(v);
  }
  if (e.empty() || e.back() < top - 0.0001f) e.push_back(top);
  return e;
}

}  // namespace

void DrawCylinder(float r, float h, int n, const Point3& o, Polylines& out) {
  if (n < 1) return;
  const float bottom = o.z - h * 0.5f, top = o.z + h * 0.5f;
  float px = r * 0.9238795f, py = r * 0.38268346f;
  for (int i = 1; i <= n; ++i) {
    const float a = (1.f / float(n)) * float(i) * kTwoPi + kRimStart;
    const float x = r * std::cos(a), y = r * std::sin(a);
    out.push_back({Point3(px + o.x, py + o.y, bottom), Point3(x + o.x, y + o.y, bottom),
                   Point3(x + o.x, y + o.y, top), Point3(px + o.x, py + o.y, top)});
    px = x;
    py = y;
  }
}

void DrawPlaneGizmo(float r, Polylines& out) {
  out.push_back({Point3(r, r, 0), Point3(-r, r, 0), Point3(-r, -r, 0), Point3(r, -r, 0), Point3(r, r, 0)});
  Line(Point3(0, 0, 0), Point3(0, 0, r * 0.5f), out);
  const Point3 tip(0, 0, 0.5f * r);
  out.push_back({Point3(0.1f * r, 0.1f * r, 0.45f * r), tip, Point3(-0.1f * r, -0.1f * r, 0.45f * r)});
  out.push_back({Point3(-0.1f * r, 0.1f * r, 0.45f * r), tip, Point3(0.1f * r, -0.1f * r, 0.45f * r)});
}

void DrawSphereGizmo(float r, float b, Polylines& out) {
  if (!(r > 0.f) || std::isnan(b)) return;
  // The block's range binds only its spinner: an opening beyond a full turn
  // (set by a script) draws the full sphere, with a bounded elevation list.
  b = std::clamp(b, 0.f, kTwoPi);
  const float h = b * 0.5f;
  const float bottom = kHalfPi - h, top = kHalfPi + h;
  const std::vector<float> e = Elevations(bottom, top);

  // Meridians in the XZ and YZ planes; for a cap the closing line is the
  // chord between the arc's ends.
  for (size_t k = 0; k < e.size(); ++k) {
    const float c0 = r * std::cos(e[k]), s0 = r * std::sin(e[k]);
    const float c1 = r * std::cos(e[(k + 1) % e.size()]), s1 = r * std::sin(e[(k + 1) % e.size()]);
    Line(Point3(c0, 0, s0), Point3(c1, 0, s1), out);
    Line(Point3(0, c0, s0), Point3(0, c1, s1), out);
  }

  if (b > kFullTurn) {
    std::vector<Point3> equator;
    for (float v : e) equator.emplace_back(r * std::cos(v), r * std::sin(v), 0.f);
    Ring(equator, out);
    return;
  }

  // The cap: its rim ring, an inner ring at half its size, and the cone
  // sides from the arc's ends to the centre.
  const float rimR = r * std::sin(h), rimZ = r * std::cos(h);
  std::vector<Point3> rim, inner;
  for (int k = 0; k < kAzimuths; ++k) {
    const float a = float(-180 + 18 * k) * kRadPerDeg;
    rim.emplace_back(rimR * std::cos(a), rimR * std::sin(a), rimZ);
    inner.push_back(rim.back() * 0.5f);
  }
  Ring(rim, out);
  Ring(inner, out);
  const float cb = r * std::cos(bottom), ct = r * std::cos(top);
  const float sb = r * std::sin(bottom), st = r * std::sin(top);
  out.push_back({Point3(cb, 0, st), Point3(0, 0, 0), Point3(ct, 0, sb)});
  out.push_back({Point3(0, cb, st), Point3(0, 0, 0), Point3(0, ct, sb)});
}

Polylines RangeGizmo(const BombShape& s) {
  Polylines out;
  if (!s.DrawsRange()) return out;
  const float r = s.EffectiveRange();
  switch (s.iconType) {
    case 0: DrawSphereGizmo(r, s.angle, out); break;
    case 1: DrawPlaneGizmo(r, out); break;
    default: DrawCylinder(r, r, kCylinderSegments, Point3(0, 0, 0), out); break;
  }
  return out;
}

Polylines Icon(const BombShape& s) {
  Polylines out;
  if (!s.DrawsIcon()) return out;
  const float stick = s.iconSize * kStickRadius;
  const float w = stick * kStickOffset;
  const Point3 centres[] = {{-w, -w, 0}, {w, -w, 0}, {w, w, 0}, {-w, w, 0}};
  for (const Point3& c : centres) DrawCylinder(stick, s.iconSize, kStickSegments, c, out);
  return out;
}

Box3 LocalBox(const BombShape& s, float zoom) {
  Box3 box;
  if (zoom == 0.f) zoom = 1.f;
  // The box holds the icon as drawn (its sticks reach past a quarter of the
  // icon size sideways and to half of it up and down), not a cube of a
  // quarter of the icon size, so zooming to it never cuts the icon.
  for (const Polyline& line : Icon(s))
    for (const Point3& p : line) box += p * zoom;
  if (s.DrawsRange()) {
    const float r = s.EffectiveRange();
    box += Point3(-r, -r, -r);
    box += Point3(r, r, r);
  }
  return box;
}

}  // namespace bomb
