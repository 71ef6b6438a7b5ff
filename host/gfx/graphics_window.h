#pragma once
// The viewports' graphics window. It draws nothing: it records every
// primitive an object's or modifier's Display gives it, in order, in world
// space with the line colour (or material) current at the call, and answers
// hit tests. What the plug-ins may rely on:
// - setTransform places what follows (object space to world); setColor
//   (LINE_COLOR, ...) and setMaterial set what later primitives are drawn
//   in; render limits are kept as set (values the plug-ins use by number:
//   0x1 wireframe, 0x2 lighting, 0x20 z-buffer, 0x1000 pick).
// - polyline (closed joins the last point to the first), polygon, marker
//   (the kinds below), text, segments; Mesh::render and Mesh::select (the
//   mesh module) go through RenderMesh and SelectMesh.
// - While the render limits have GW_PICK, primitives are not recorded but
//   tested against the hit region (MakeHitRegion): a point region hits a
//   line, marker or polygon edge within its pick size in pixels (the hit
//   distance is the least distance, in whole pixels); a box or circle
//   region hits what lies wholly inside it, or, crossing, what touches it
//   (distance 0). clearHitCode starts a test; checkHitCode tells whether
//   anything hit since; getHitDistance the least distance.
// Projection follows the viewport's camera (viewport.h).
#include <string>
#include <vector>

#include "host/geom/box3.h"
#include "host/geom/color.h"
#include "host/geom/matrix3.h"
#include "host/gfx/viewport.h"
#include "host/util/strings.h"
#include "host/win/wintypes.h"

class Mesh;

// Render limits. The names of the upper bits are the host's own.
constexpr DWORD GW_WIREFRAME = 0x1;
constexpr DWORD GW_ILLUM = 0x2;
constexpr DWORD GW_FLAT = 0x4;
constexpr DWORD GW_SPECULAR = 0x8;
constexpr DWORD GW_TEXTURE = 0x10;
constexpr DWORD GW_Z_BUFFER = 0x20;
constexpr DWORD GW_PERSP_CORRECT = 0x40;
constexpr DWORD GW_POLY_EDGES = 0x80;
constexpr DWORD GW_BACKCULL = 0x100;
constexpr DWORD GW_TWO_SIDED = 0x200;
constexpr DWORD GW_COLOR_VERTS = 0x400;
constexpr DWORD GW_SHADE_CVERTS = 0x800;
constexpr DWORD GW_PICK = 0x1000;
constexpr DWORD GW_BOX_MODE = 0x2000;
constexpr DWORD GW_ALL_EDGES = 0x4000;
constexpr DWORD GW_VERT_TICKS = 0x8000;
constexpr DWORD GW_EDGES_ONLY = 0x200000;
constexpr DWORD GW_DEPTH_KEEP = 0x800000;

enum ColorType { LINE_COLOR = 0, FILL_COLOR, TEXT_COLOR, CLEAR_COLOR };

enum MarkerType {
  POINT_MRKR = 0, HOLLOW_BOX_MRKR, PLUS_SIGN_MRKR, ASTERISK_MRKR, X_MRKR, BIG_BOX_MRKR, CIRCLE_MRKR, TRIANGLE_MRKR,
  DIAMOND_MRKR, SM_HOLLOW_BOX_MRKR, SM_CIRCLE_MRKR, SM_TRIANGLE_MRKR, SM_DIAMOND_MRKR, DOT_MRKR, SM_DOT_MRKR,
};

// A material of the viewport (colours only).
class Material {
 public:
  Point3 Ka{0.f, 0.f, 0.f}, Kd{0.7f, 0.7f, 0.7f}, Ks{0.f, 0.f, 0.f};
  float shininess = 0.f, shinStrength = 0.f, opacity = 1.f, selfIllum = 0.f;
  int dblSided = 0;
};

// Hit types of HitTest calls and the regions they make.
constexpr int HITTYPE_POINT = 1;
constexpr int HITTYPE_BOX = 2;
constexpr int HITTYPE_CIRCLE = 3;
constexpr int HITTYPE_SOLID = 4;
constexpr int HITTYPE_FENCE = 5;
constexpr int POINT_RGN = 0x0001;
constexpr int RECT_RGN = 0x0002;
constexpr int CIRCLE_RGN = 0x0004;
constexpr int FENCE_RGN = 0x0008;
// Hit flags.
constexpr int HIT_SELONLY = 1 << 0;
constexpr int HIT_UNSELONLY = 1 << 2;
constexpr int HIT_ABORTONHIT = 1 << 3;
constexpr int SUBHIT_SELONLY = 1 << 0;
constexpr int SUBHIT_UNSELONLY = 1 << 2;
constexpr int SUBHIT_ABORTONHIT = 1 << 3;

struct HitRegion {
  int type = POINT_RGN;
  int crossing = 0;  // a box or circle hits what it touches, not only what it holds
  int epsilon = 4;   // pick size in pixels of a point region
  IPoint2 pt;        // a point, or a circle's centre
  RECT rect{};       // a box, left < right, top < bottom
  int radius = 0;    // a circle's
};
// A region of the hit type from the mouse points: one for a point (with the
// pick size), two for a box (corners) or a circle (centre, then a point on
// the rim).
void MakeHitRegion(HitRegion& hr, int type, int crossing, int epsilon, IPoint2* points);

class GraphicsWindow {
 public:
  // One recorded call, in world space.
  struct Primitive {
    enum Kind { Polyline, Polygon, Marker, Text, MeshRender } kind = Polyline;
    std::vector<Point3> pts;  // world points (a mesh: its visible edges, in pairs)
    bool closed = false;
    int marker = 0;           // MarkerType
    std::wstring text;
    Color color;              // the line colour (the material's diffuse for a mesh)
    DWORD limits = 0;         // render limits at the call
    int faces = 0;            // a mesh's face count
  };

  explicit GraphicsWindow(const ViewProjection& view);

  void setTransform(const Matrix3& m) { tm_ = m; }
  Matrix3 getTransform() const { return tm_; }
  void setRndLimits(DWORD limits) { limits_ = limits; }
  DWORD getRndLimits() const { return limits_; }
  void setColor(ColorType t, float r, float g, float b);
  void setColor(ColorType t, const Point3& c) { setColor(t, c.x, c.y, c.z); }
  Color getColor(ColorType t) const { return colors_[t]; }
  void setMaterial(const Material& m, int index = 0);
  Material* getMaterial() { return &material_; }

  // rgb: per-point colours (kept out; the line colour draws); edgeFlags: per
  // segment visibility (a zero flag leaves the segment out).
  void polyline(int count, Point3* xyz, Point3* rgb, int closed, int* edgeFlags = nullptr);
  void polygon(int count, Point3* xyz, Point3* rgb, Point3* uvw);
  void marker(Point3* xyz, MarkerType type);
  void text(Point3* xyz, const MCHAR* s);
  void startSegments() {}
  void segment(Point3* xyz, int vis);
  void endSegments() {}

  // The mesh module's render and select.
  void RenderMesh(const Mesh& mesh);
  void SelectMesh(const Mesh& mesh, int abortOnHit);

  void setHitRegion(HitRegion* hr);
  void clearHitCode();
  BOOL checkHitCode() const { return hit_ ? TRUE : FALSE; }
  void setHitCode(BOOL h) { hit_ = h != 0; }
  DWORD getHitDistance() const { return distance_; }
  void setHitDistance(DWORD d) { distance_ = d; }

  const ViewProjection& View() const { return view_; }
  // What was drawn, in order.
  const std::vector<Primitive>& Primitives() const { return prims_; }
  void ClearPrimitives() { prims_.clear(); }
  // The window's screen point of a world point (x, y pixels; z depth).
  Point3 ToScreen(const Point3& world) const { return view_.Project(world); }

 private:
  bool Picking() const { return (limits_ & GW_PICK) != 0; }
  void Record(Primitive p);
  // Hit tests of screen-space shapes; each returns whether it hit and
  // lowers the distance.
  void TestPolyline(const std::vector<Point3>& world, bool closed);
  void TestPolygon(const std::vector<Point3>& world);
  void TestPoint(const Point3& world);
  void Hit(DWORD distance);

  ViewProjection view_;
  Matrix3 tm_;
  DWORD limits_ = GW_Z_BUFFER | GW_ILLUM;
  Color colors_[4] = {Color(1, 1, 1), Color(0.5f, 0.5f, 0.5f), Color(1, 1, 1), Color(0, 0, 0)};
  Material material_;
  HitRegion region_;
  bool hit_ = false;
  DWORD distance_ = 0xffffffff;
  std::vector<Primitive> prims_;
  std::vector<Point3> segments_;
};

// The host's interface colours (0 to 1): the selection colour (0), the
// sub-selection (1), the freeze colour (2), ..., the gizmo colour (24) and
// the selected gizmo's (25), a point object's (26).
enum {
  COLOR_SELECTION = 0, COLOR_SUBSELECTION = 1, COLOR_FREEZE = 2, COLOR_BACKGROUND = 3, COLOR_GRID = 4,
  COLOR_VERT_TICKS = 5, COLOR_GIZMOS = 24, COLOR_SEL_GIZMOS = 25, COLOR_POINT_OBJ = 26, COLOR_TOTAL = 27,
};
Point3 GetUIColor(int which);

// Line procedures: a polyline procedure drawing into a graphics window, and
// one that collects the points it is given into a box.
class PolyLineProc {
 public:
  virtual ~PolyLineProc() = default;
  virtual int proc(Point3* p, int n) = 0;
  virtual void SetLineColor(float, float, float) {}
  virtual void SetLineColor(Point3 c) { SetLineColor(c.x, c.y, c.z); }
  virtual void Marker(Point3*, MarkerType) {}
};
class DrawLineProc : public PolyLineProc {
 public:
  explicit DrawLineProc(GraphicsWindow* gw) : gw_(gw) {}
  // Draws the points as an open polyline (closed when the last repeats the first).
  int proc(Point3* p, int n) override;
  void SetLineColor(float r, float g, float b) override {
    if (gw_) gw_->setColor(LINE_COLOR, r, g, b);
  }
  void Marker(Point3* p, MarkerType type) override {
    if (gw_) gw_->marker(p, type);
  }

 private:
  GraphicsWindow* gw_;
};
class BoxLineProc : public PolyLineProc {
 public:
  BoxLineProc() = default;
  explicit BoxLineProc(Matrix3* m) : tm_(m ? *m : Matrix3()) {}
  Box3& Box() { return box_; }
  int proc(Point3* p, int n) override {
    for (int i = 0; i < n; ++i) box_ += p[i] * tm_;
    return 0;
  }

 private:
  Matrix3 tm_;
  Box3 box_;
};
// The host's centre mark of a box: three lines through its centre along
// the axes, each the box's size in that axis.
void DrawCenterMark(PolyLineProc& lp, Box3& box);
