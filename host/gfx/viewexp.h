#pragma once
// A viewport as objects and modifiers see it in Display, HitTest and the
// creation and pick callbacks: its graphics window, camera, the hits a test
// logs, snapping, and the screen scale. What the plug-ins may rely on:
// - getGW: the window drawing into this viewport (graphics_window.h).
// - LogHit adds a hit (node, modifier context, distance, the hit's number);
//   GetClosestHit is the node of the hit with the least distance.
// - SnapPoint: the point of the construction plane (the world's XY plane;
//   XZ in the front view, YZ in the left one) under the screen point. A
//   scripted click lands exactly on the world point it was given.
// - GetScreenScaleFactor: the world width the viewport shows at a point's
//   depth (constant in an orthographic view).
// - GetDammageRect: the whole viewport (nothing is drawn incrementally).
#include <map>
#include <memory>
#include <utility>

#include "host/gfx/graphics_window.h"
#include "host/gfx/hitrecord.h"
#include "host/gfx/viewport.h"

constexpr DWORD SNAP_IN_3D = 0x1;
constexpr DWORD SNAP_IN_PLANE = 0x2;
constexpr DWORD SNAP_FORCE_3D_RESULT = 0x4;

class ViewExp {
 public:
  ViewExp(const PictureCamera& camera, int width, int height, std::wstring name = L"perspective");
  GraphicsWindow* getGW() { return &gw_; }
  BOOL IsPerspView() { return camera_.ortho ? FALSE : TRUE; }
  float GetFOV() { return camera_.fovDegrees * 3.14159265f / 180.f; }
  float GetScreenScaleFactor(const Point3 worldPoint);
  const PictureCamera& Camera() const { return camera_; }
  const ViewProjection& Projection() const { return gw_.View(); }
  const std::wstring& Name() const { return name_; }

  void LogHit(INode* node, ModContext* mc, DWORD dist, unsigned long info, HitData* data = nullptr) {
    hits_.LogHit(node, mc, dist, info, data);
  }
  HitLog& GetSubObjHitList() { return hits_; }
  INode* GetClosestHit() {
    HitRecord* r = hits_.ClosestHit();
    return r ? r->nodeRef : nullptr;
  }
  int HitCount() { return hits_.Count(); }
  void ClearHitList() { hits_.Clear(); }
  void ClearSubObjHitList() { hits_.Clear(); }

  RECT* GetDammageRect() { return &damage_; }
  RECT* GetDamageRect() { return &damage_; }

  Point3 SnapPoint(const IPoint2& in, IPoint2& out, Matrix3* plane2d = nullptr, DWORD flags = 0);
  void SnapPreview(const IPoint2& in, IPoint2& out, Matrix3* plane2d = nullptr, DWORD flags = 0) {
    (void)plane2d;
    (void)flags;
    out = in;
  }
  // World to view (the camera's frame: x right, y up, z towards the eye).
  void GetAffineTM(Matrix3& tm);
  Ray MapScreenToWorldRay(float sx, float sy) { return gw_.View().ScreenRay(sx, sy); }
  // The screen point of a world point, rounded to a pixel.
  IPoint2 ToScreen(const Point3& world) const;
  // Makes a click at screen point s land on the world point w (scripts
  // give points, not pixels).
  void SetSnapOverride(const IPoint2& s, const Point3& w) { overrides_[{s.x, s.y}] = w; }

 private:
  PictureCamera camera_;
  std::wstring name_;
  GraphicsWindow gw_;
  HitLog hits_;
  RECT damage_{};
  std::map<std::pair<int, int>, Point3> overrides_;
};
