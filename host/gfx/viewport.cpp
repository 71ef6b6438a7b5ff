/*
 * Builds cameras that frame a box and turns a camera into view axes plus a focal length in pixels.
 * MakeViewProjection does that derivation once; Project, ScreenRay and WorldPerPixel then just
 * read the result. Project and ScreenRay undo each other on screen, so a change to the centre, the
 * focal length or the downward y in one must be matched in the other.
 */
#include "host/gfx/viewport.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kOrthoDepth = 1e4f;  // how far behind the scene an orthographic eye stands
}  // namespace

PictureCamera DefaultCamera(const Box3& box) {
  PictureCamera c;
  Box3 b = box.IsEmpty() ? Box3(Point3(-1.f, -1.f, -1.f), Point3(1.f, 1.f, 1.f)) : box;
  c.target = b.Center();
  float radius = std::max(0.5f * (b.pmax - b.pmin).Length(), 1e-3f);
  Point3 dir = Point3(1.f, -1.6f, 1.1f).Normalize();
  // The eye stands where the sphere around the box fills the vertical field of view, with a tenth
  // more for a margin: radius 1 at 45 degrees gives 1 / sin(22.5 degrees) = 2.61, times 1.1, a
  // distance of about 2.87.
  c.eye = c.target + dir * (radius / std::sin(0.5f * c.fovDegrees * kPi / 180.f) * 1.1f);
  return c;
}

bool NamedViewCamera(const std::wstring& name, const Box3& box, int width, int height, PictureCamera& out) {
  Box3 b = box.IsEmpty() ? Box3(Point3(-1.f, -1.f, -1.f), Point3(1.f, 1.f, 1.f)) : box;
  Point3 size = b.pmax - b.pmin, c = b.Center();
  float aspect = float(std::max(width, 1)) / float(std::max(height, 1));
  auto ortho = [&](Point3 dir, Point3 up, float across, float tall) {
    out = PictureCamera();
    out.ortho = true;
    out.target = c;
    out.up = up;
    float depth = std::max({size.x, size.y, size.z, 1.f});
    out.eye = c - dir * (depth + kOrthoDepth);
    // The box's larger side fills 80% of the picture.
    out.orthoWidth = std::max({across, tall * aspect, 1e-3f}) * 1.25f;
  };
  if (name == L"top") ortho(Point3(0, 0, -1), Point3(0, 1, 0), size.x, size.y);
  else if (name == L"front") ortho(Point3(0, 1, 0), Point3(0, 0, 1), size.x, size.z);
  else if (name == L"left") ortho(Point3(1, 0, 0), Point3(0, 0, 1), size.y, size.z);
  else if (name == L"perspective") out = DefaultCamera(box);
  else return false;
  return true;
}

ViewProjection MakeViewProjection(const PictureCamera& c, int w, int h) {
  ViewProjection v;
  v.width = w;
  v.height = h;
  v.eye = c.eye;
  v.fwd = (c.target - c.eye).Normalize();
  if (v.fwd == Point3()) v.fwd = Point3(0.f, 1.f, 0.f);
  v.right = (v.fwd ^ c.up).Normalize();
  // Looking straight along up makes the cross product zero, as the default z up does for a view
  // from directly above, so world y stands in for up.
  if (v.right == Point3()) v.right = (v.fwd ^ Point3(0.f, 1.f, 0.f)).Normalize();
  v.up = v.right ^ v.fwd;
  v.ortho = c.ortho;
  if (c.ortho) {
    v.focal = float(w) / std::max(c.orthoWidth, 1e-6f);
  } else {
    float fov = std::clamp(c.fovDegrees, 1.f, 170.f) * kPi / 180.f;
    v.focal = 0.5f * float(h) / std::tan(fov / 2);
  }
  v.cx = 0.5f * float(w);
  v.cy = 0.5f * float(h);
  return v;
}

Point3 ViewProjection::Project(const Point3& p) const {
  Point3 d = p - eye;
  float z = d % fwd;
  if (ortho) return {cx + focal * (d % right), cy - focal * (d % up), z};
  // Written as a negated comparison so that a NaN depth is rejected too; z = -1 marks the point as
  // not seen and keeps the divisions below from a zero depth.
  if (!(z > 1e-4f)) return {0.f, 0.f, -1.f};
  return {cx + focal * (d % right) / z, cy - focal * (d % up) / z, z};
}

Ray ViewProjection::ScreenRay(float x, float y) const {
  float u = (x - cx) / focal, w = (cy - y) / focal;
  if (ortho) return {eye + right * u + up * w, fwd};
  return {eye, (fwd + right * u + up * w).Normalize()};
}

float ViewProjection::WorldPerPixel(const Point3& p) const {
  if (ortho) return 1.f / focal;
  float z = (p - eye) % fwd;
  return std::max(z, 1e-4f) / focal;
}
