#pragma once
// The bomb's wireframe: its icon (four upright sticks) and its range gizmo
// (a sphere or cone cap, a square with an arrow, or a cylinder), as
// polylines in the node's object space, and the local box that holds them.
// A polyline of more than two points is drawn open unless its last point
// repeats its first.
#include <vector>

#include "host/geom/box3.h"
#include "host/geom/point.h"

namespace bomb {

using Polyline = std::vector<Point3>;
using Polylines = std::vector<Polyline>;

// n 4-point polylines (previous rim point at the bottom, the next one at
// the bottom and at the top, the previous one at the top) that together
// give a cylinder's two circles and n sides; the rim starts at 22.5
// degrees. Nothing when n < 1.
void DrawCylinder(float radius, float height, int segments, const Point3& centre, Polylines& out);
// A square of half-size r in the XY plane with an arrow along +Z to r/2.
void DrawPlaneGizmo(float r, Polylines& out);
// A sphere of radius r (opening angle of a full turn) or a cap of opening
// angle b around +Z with its rim rings and cone sides; nothing for r <= 0
// or an angle that is no number. Angles beyond 0 .. 2 pi count as those.
void DrawSphereGizmo(float r, float b, Polylines& out);

// What the drawing reads of a bomb's parameters at one time.
struct BombShape {
  int iconType = 0;    // range gizmo: 0 spherical, 1 planar, other cylindrical
  float iconSize = 20.f;
  float range = 20.f;
  float angle = 6.2831855f;  // radians
  bool showIcon = true;
  bool showRange = true;
  int rangeType = 1;   // 0 unlimited: the gizmo takes the icon's size

  // The range gizmo's size: range, or iconSize when range is 0 or the
  // range is unlimited.
  float EffectiveRange() const { return range == 0.f || rangeType == 0 ? iconSize : range; }
  bool DrawsRange() const { return showRange && EffectiveRange() > 0.f; }
  bool DrawsIcon() const { return showIcon && iconSize > 0.f; }
  bool DrawsAnything() const { return DrawsRange() || DrawsIcon(); }
};

// The range gizmo, empty when it is hidden or of no size.
Polylines RangeGizmo(const BombShape& s);
// The icon at its size (the caller scales it for constant screen size),
// empty when hidden or of no size.
Polylines Icon(const BombShape& s);
// The local box: the icon's extent scaled by zoom (1 when zoom is 0) and
// the cube of half-size R of the range gizmo; empty when nothing shows.
Box3 LocalBox(const BombShape& s, float zoom);

}  // namespace bomb
