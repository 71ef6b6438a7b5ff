/*
 * Answers a viewport's questions about screen and world positions from the projection its
 * constructor derives once from the camera and size. Snapping, scale, view matrix and pixel lookup
 * read that projection through the graphics window. The active viewport is a borrowed pointer, so
 * its owner must set another, or null for the fallback, before destroying it.
 */
#include "host/gfx/viewexp.h"

#include <cmath>

#include "host/core/interface.h"

namespace {
ViewExp* g_active = nullptr;
}  // namespace

ViewExp& Interface::GetActiveViewExp() {
  // Without a viewport of the host program: the perspective view of a unit box.
  static ViewExp fallback(DefaultCamera(Box3()), 800, 600);
  return g_active ? *g_active : fallback;
}

void Interface::SetActiveViewExp(ViewExp* v) { g_active = v; }

ViewExp::ViewExp(const PictureCamera& camera, int width, int height, std::wstring name)
    : camera_(camera), name_(std::move(name)), gw_(MakeViewProjection(camera, width, height)),
      damage_{0, 0, width, height} {}

float ViewExp::GetScreenScaleFactor(const Point3 worldPoint) {
  return gw_.View().WorldPerPixel(worldPoint) * float(gw_.View().width);
}

Point3 ViewExp::SnapPoint(const IPoint2& in, IPoint2& out, Matrix3*, DWORD) {
  out = in;
  auto it = overrides_.find({in.x, in.y});
  if (it != overrides_.end()) return it->second;
  // The construction plane through the origin facing the view.
  Point3 normal(0, 0, 1);
  if (name_ == L"front") normal = Point3(0, 1, 0);
  else if (name_ == L"left") normal = Point3(1, 0, 0);
  Ray r = gw_.View().ScreenRay(float(in.x) + 0.5f, float(in.y) + 0.5f);
  float d = r.dir % normal;
  // A ray running along the plane has no single meeting point, so the ray's origin is returned
  // rather than dividing by a d close to zero.
  if (std::fabs(d) < 1e-6f) return r.p;
  float u = -(r.p % normal) / d;
  return r.p + r.dir * u;
}

void ViewExp::GetAffineTM(Matrix3& tm) {
  const ViewProjection& v = gw_.View();
  Point3 back = -v.fwd;
  Matrix3 frame(v.right, v.up, back, v.eye);  // view to world
  tm = Inverse(frame);
}

IPoint2 ViewExp::ToScreen(const Point3& world) const {
  Point3 s = gw_.View().Project(world);
  return IPoint2{int(std::floor(s.x)), int(std::floor(s.y))};
}
