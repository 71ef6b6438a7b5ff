/*
 * Serves drawing and picking through the same calls. A drawing method moves its points to world
 * space with tm_; while Picking() holds, the shape is projected by view_ and tested against
 * region_, otherwise it is stored as a Primitive with the current colour and limits. Hits gather
 * in hit_ and distance_ until clearHitCode resets them, so set the region and clear the code
 * before testing a new object. Mesh picking reduces to polygon tests per face, and those fall back
 * on the polyline test.
 */
#include "host/gfx/graphics_window.h"

#include <algorithm>
#include <cmath>

#include "host/mesh/mesh.h"

namespace {

struct P2 {
  float x, y;
};

// A point needs positive projected depth and finite screen coordinates before it can take part in
// a hit test.
bool Seen(const Point3& s) { return s.z > 0.f && std::isfinite(s.x) && std::isfinite(s.y); }

float SegmentDistance(P2 p, P2 a, P2 b) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float len2 = dx * dx + dy * dy;
  // u is the position of the nearest point along the segment, clamped to its ends. For the segment
  // (0, 0)-(10, 0), the point (13, 4) gets u = 1 and distance 5. A segment of zero length uses a.
  float u = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.f, 1.f) : 0.f;
  float ex = a.x + u * dx - p.x, ey = a.y + u * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

bool InRect(P2 p, const RECT& r) {
  // Edges count as inside. The rectangle must have left <= right and top <= bottom, which
  // MakeHitRegion ensures by sorting the corners.
  return p.x >= float(r.left) && p.x <= float(r.right) && p.y >= float(r.top) && p.y <= float(r.bottom);
}

// The sign tells on which side of the line o-a the point b lies; zero means on the line.
float Cross(P2 o, P2 a, P2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

bool SegmentsCross(P2 a, P2 b, P2 c, P2 d) {
  float d1 = Cross(c, d, a), d2 = Cross(c, d, b), d3 = Cross(a, b, c), d4 = Cross(a, b, d);
  // The segments cross when each one's ends lie on different sides of the other. Collinear
  // segments give equal signs and so no crossing.
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

bool SegmentTouchesRect(P2 a, P2 b, const RECT& r) {
  if (InRect(a, r) || InRect(b, r)) return true;
  P2 c[4] = {{float(r.left), float(r.top)}, {float(r.right), float(r.top)}, {float(r.right), float(r.bottom)},
             {float(r.left), float(r.bottom)}};
  // With both ends outside, the segment can still cut through, so it is tried against the four
  // sides.
  for (int k = 0; k < 4; ++k)
    if (SegmentsCross(a, b, c[k], c[(k + 1) % 4])) return true;
  return false;
}

bool InPolygon(P2 p, const std::vector<P2>& poly) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const P2 &a = poly[i], &b = poly[j];
    // Even-odd rule: each edge crossed by a ray from p towards +x flips the result. The first test
    // also leaves out horizontal edges, so the division never sees b.y equal to a.y.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

Color ToColor(const Point3& c) { return Color(c.x, c.y, c.z); }

}  // namespace

void MakeHitRegion(HitRegion& hr, int type, int crossing, int epsilon, IPoint2* p) {
  hr = HitRegion();
  hr.crossing = crossing;
  hr.epsilon = epsilon;
  // Without points the region keeps its default type, with just crossing and epsilon set.
  if (!p) return;
  switch (type) {
    // These types and the circle read p[0] and p[1]; the remaining types need one point. A fence
    // is reduced to the rectangle of its first two points.
    case HITTYPE_BOX: case HITTYPE_FENCE:
      hr.type = RECT_RGN;
      hr.rect = {std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x),
                 std::max(p[0].y, p[1].y)};
      break;
    case HITTYPE_CIRCLE: {
      hr.type = CIRCLE_RGN;
      hr.pt = p[0];
      float dx = float(p[1].x - p[0].x), dy = float(p[1].y - p[0].y);
      // The second point lies on the rim: (0, 0) and (3, 4) give radius 5.
      hr.radius = int(std::lround(std::sqrt(dx * dx + dy * dy)));
      break;
    }
    default:
      hr.type = POINT_RGN;
      hr.pt = p[0];
      break;
  }
}

GraphicsWindow::GraphicsWindow(const ViewProjection& view) : view_(view) {}

void GraphicsWindow::setColor(ColorType t, float r, float g, float b) {
  if (t >= LINE_COLOR && t <= CLEAR_COLOR) colors_[t] = Color(r, g, b);
}

void GraphicsWindow::setMaterial(const Material& m, int) { material_ = m; }

void GraphicsWindow::Record(Primitive p) {
  p.limits = limits_;
  prims_.push_back(std::move(p));
}

void GraphicsWindow::Hit(DWORD distance) {
  hit_ = true;
  // Keeps the nearest hit since the last clear, whatever the order of the tests.
  distance_ = std::min(distance_, distance);
}

void GraphicsWindow::setHitRegion(HitRegion* hr) {
  // The region is copied, so the caller's object may go away afterwards; null keeps the earlier
  // region.
  if (hr) region_ = *hr;
}

void GraphicsWindow::clearHitCode() {
  hit_ = false;
  // The largest value, so that the first hit replaces it in the min.
  distance_ = 0xffffffff;
}

void GraphicsWindow::TestPolyline(const std::vector<Point3>& world, bool closed) {
  std::vector<P2> s;
  for (const Point3& w : world) {
    Point3 p = view_.Project(w);
    if (!Seen(p)) return;  // a primitive behind the eye is not hit
    s.push_back({p.x, p.y});
  }
  if (s.empty()) return;
  // A lone point has no segments and is tested by itself; a closed shape has one more segment,
  // back to the start.
  size_t segs = s.size() == 1 ? 0 : closed ? s.size() : s.size() - 1;
  auto seg = [&](size_t i) { return std::pair<P2, P2>{s[i], s[(i + 1) % s.size()]}; };
  switch (region_.type) {
    case POINT_RGN: {
      P2 c{float(region_.pt.x), float(region_.pt.y)};
      float best = segs ? 1e30f : SegmentDistance(c, s[0], s[0]);
      for (size_t i = 0; i < segs; ++i) best = std::min(best, SegmentDistance(c, seg(i).first, seg(i).second));
      // The distance is rounded to whole pixels after the test: 2.4 passes an epsilon of 3 and is
      // reported as 2.
      if (best <= float(region_.epsilon)) Hit(DWORD(std::lround(best)));
      break;
    }
    case RECT_RGN: {
      // A rectangle is convex, so holding the points means holding the segments between them too.
      bool all = std::all_of(s.begin(), s.end(), [&](P2 p) { return InRect(p, region_.rect); });
      bool any = all;
      for (size_t i = 0; !any && region_.crossing && i < segs; ++i)
        any = SegmentTouchesRect(seg(i).first, seg(i).second, region_.rect);
      if (!any && region_.crossing && segs == 0) any = InRect(s[0], region_.rect);
      // A crossing region is satisfied by partial contact, a window region only by full
      // containment. Area hits have no meaningful distance and report 0.
      if (region_.crossing ? any : all) Hit(0);
      break;
    }
    case CIRCLE_RGN: {
      P2 c{float(region_.pt.x), float(region_.pt.y)};
      float r = float(region_.radius);
      auto inside = [&](P2 p) { return std::hypot(p.x - c.x, p.y - c.y) <= r; };
      bool all = std::all_of(s.begin(), s.end(), inside);
      bool any = all || std::any_of(s.begin(), s.end(), inside);
      for (size_t i = 0; !any && region_.crossing && i < segs; ++i)
        any = SegmentDistance(c, seg(i).first, seg(i).second) <= r;
      if (region_.crossing ? any : all) Hit(0);
      break;
    }
    default: break;
  }
}

void GraphicsWindow::TestPolygon(const std::vector<Point3>& world) {
  if (region_.type == POINT_RGN && world.size() >= 3) {
    std::vector<P2> s;
    for (const Point3& w : world) {
      Point3 p = view_.Project(w);
      if (!Seen(p)) return;
      s.push_back({p.x, p.y});
    }
    // A click in the interior counts as distance 0. Outside it, the outline test below still
    // allows a near miss within epsilon.
    if (InPolygon({float(region_.pt.x), float(region_.pt.y)}, s)) {
      Hit(0);
      return;
    }
  }
  TestPolyline(world, true);
}

void GraphicsWindow::TestPoint(const Point3& world) { TestPolyline({world}, false); }

void GraphicsWindow::polyline(int count, Point3* xyz, Point3*, int closed, int* edgeFlags) {
  if (count <= 0 || !xyz) return;
  std::vector<Point3> w;
  for (int i = 0; i < count; ++i) w.push_back(xyz[i] * tm_);
  if (edgeFlags) {
    // Each visible segment on its own.
    int segs = closed ? count : count - 1;
    for (int i = 0; i < segs; ++i)
      if (edgeFlags[i]) {
        // Takes the untransformed points, because the nested call applies tm_ itself; using w
        // would transform them twice. Passing no flags ends the recursion.
        Point3 two[2] = {xyz[i], xyz[(i + 1) % count]};
        polyline(2, two, nullptr, FALSE, nullptr);
      }
    return;
  }
  if (Picking()) return TestPolyline(w, closed != 0);
  Primitive p;
  p.kind = Primitive::Polyline;
  p.pts = std::move(w);
  p.closed = closed != 0;
  p.color = colors_[LINE_COLOR];
  Record(std::move(p));
}

void GraphicsWindow::polygon(int count, Point3* xyz, Point3*, Point3*) {
  if (count <= 0 || !xyz) return;
  std::vector<Point3> w;
  for (int i = 0; i < count; ++i) w.push_back(xyz[i] * tm_);
  if (Picking()) return TestPolygon(w);
  Primitive p;
  p.kind = Primitive::Polygon;
  p.pts = std::move(w);
  p.closed = true;
  p.color = colors_[FILL_COLOR];
  Record(std::move(p));
}

void GraphicsWindow::marker(Point3* xyz, MarkerType type) {
  if (!xyz) return;
  Point3 w = *xyz * tm_;
  if (Picking()) return TestPoint(w);
  Primitive p;
  p.kind = Primitive::Marker;
  p.pts = {w};
  p.marker = type;
  p.color = colors_[LINE_COLOR];
  Record(std::move(p));
}

void GraphicsWindow::text(Point3* xyz, const MCHAR* s) {
  // Text is drawn but never picked.
  if (!xyz || Picking()) return;
  Primitive p;
  p.kind = Primitive::Text;
  p.pts = {*xyz * tm_};
  p.text = s ? s : L"";
  p.color = colors_[TEXT_COLOR];
  Record(std::move(p));
}

void GraphicsWindow::segment(Point3* xyz, int vis) {
  if (xyz && vis) polyline(2, xyz, nullptr, FALSE, nullptr);
}

void GraphicsWindow::RenderMesh(const Mesh& mesh) {
  // FALSE makes the test go through the remaining faces after a hit, so the smallest distance is
  // found.
  if (Picking()) return SelectMesh(mesh, FALSE);
  Primitive p;
  p.kind = Primitive::MeshRender;
  p.faces = mesh.getNumFaces();
  p.color = (limits_ & GW_WIREFRAME) ? colors_[LINE_COLOR] : ToColor(material_.Kd);
  // The visible edges, so a wireframe drawing can be looked at.
  for (const Face& f : mesh.faces)
    for (int e = 0; e < 3; ++e) {
      if (!f.getEdgeVis(e)) continue;
      DWORD a = f.v[e], b = f.v[(e + 1) % 3];
      // Edges with an index beyond the vertex array are skipped. The points are stored in pairs,
      // two per edge, and an edge shared by two faces appears once for each.
      if (a >= DWORD(mesh.getNumVerts()) || b >= DWORD(mesh.getNumVerts())) continue;
      p.pts.push_back(mesh.verts[a] * tm_);
      p.pts.push_back(mesh.verts[b] * tm_);
    }
  Record(std::move(p));
}

void GraphicsWindow::SelectMesh(const Mesh& mesh, int abortOnHit) {
  int nv = mesh.getNumVerts();
  if (region_.type == RECT_RGN && !region_.crossing) {
    // A window holds the mesh when it holds every vertex a face uses.
    bool any = false;
    for (const Face& f : mesh.faces)
      for (int k = 0; k < 3; ++k) {
        if (f.v[k] >= DWORD(nv)) continue;
        Point3 s = view_.Project(mesh.verts[f.v[k]] * tm_);
        // One used vertex outside the window settles it, so the method leaves without a hit.
        if (!Seen(s) || !InRect({s.x, s.y}, region_.rect)) return;
        any = true;
      }
    // A mesh without usable face vertices is not selected by a window.
    if (any) Hit(0);
    return;
  }
  for (const Face& f : mesh.faces) {
    if (f.v[0] >= DWORD(nv) || f.v[1] >= DWORD(nv) || f.v[2] >= DWORD(nv)) continue;
    std::vector<Point3> tri = {mesh.verts[f.v[0]] * tm_, mesh.verts[f.v[1]] * tm_, mesh.verts[f.v[2]] * tm_};
    TestPolygon(tri);
    // hit_ may still be set from an earlier test, in which case this stops after the first valid
    // face.
    if (hit_ && abortOnHit) return;
  }
}

Point3 GetUIColor(int which) {
  switch (which) {
    case COLOR_SELECTION: return {1.f, 1.f, 1.f};
    case COLOR_SUBSELECTION: return {1.f, 0.f, 0.f};
    case COLOR_FREEZE: return {0.53f, 0.53f, 0.53f};
    case COLOR_BACKGROUND: return {0.24f, 0.24f, 0.26f};
    case COLOR_GRID: return {0.4f, 0.4f, 0.4f};
    case COLOR_VERT_TICKS: return {0.f, 0.f, 1.f};
    case COLOR_GIZMOS: return {1.f, 0.85f, 0.f};
    case COLOR_SEL_GIZMOS: return {1.f, 0.25f, 0.f};
    case COLOR_POINT_OBJ: return {0.f, 0.75f, 1.f};
    default: return {0.7f, 0.7f, 0.7f};
  }
}

int DrawLineProc::proc(Point3* p, int n) {
  if (!gw_ || !p || n < 1) return 0;
  // A line that returns exactly to its start is sent as closed without the repeated point: a
  // triangle given as 4 points becomes 3.
  bool closed = n > 2 && p[0] == p[n - 1];
  gw_->polyline(closed ? n - 1 : n, p, nullptr, closed ? TRUE : FALSE, nullptr);
  return 0;
}

void DrawCenterMark(PolyLineProc& lp, Box3& box) {
  if (box.IsEmpty()) return;
  Point3 c = box.Center();
  // Draws one line per axis through the centre, running from face to face of the box.
  for (int axis = 0; axis < 3; ++axis) {
    Point3 a = c, b = c;
    a[axis] = box.pmin[axis];
    b[axis] = box.pmax[axis];
    Point3 line[2] = {a, b};
    lp.proc(line, 2);
  }
}
