#pragma once
// Viewport cameras and the projection of world points to pixels, shared by
// the viewport pictures and the host's viewports (hit testing, snapping,
// screen scale). A camera looks from eye at target with up; perspective with
// a vertical field of view, or orthographic with the world width the
// picture shows.
#include <string>

#include "host/geom/box3.h"
#include "host/geom/matrix3.h"
#include "host/geom/point.h"
#include "host/geom/ray.h"

struct PictureCamera {
  Point3 eye, target, up{0.f, 0.f, 1.f};
  float fovDegrees = 45.f;
  bool ortho = false;
  float orthoWidth = 0.f;  // world units across the picture's width
};

// The camera the picture uses when none is given, for a scene box: the
// perspective view from the front-right, above, framing the box.
PictureCamera DefaultCamera(const Box3& sceneBox);
// The named views over a scene box: "top" (looking down, y up on screen),
// "front" (looking along +y, z up), "left" (looking along +x, z up), all
// orthographic with the box filling most of the picture, and
// "perspective" (DefaultCamera). False for another name.
bool NamedViewCamera(const std::wstring& name, const Box3& sceneBox, int width, int height, PictureCamera& out);

// World to pixels for a camera and a picture size. Project gives x, y in
// pixels (y down from the top) and z, the depth along the view (a point at
// or behind the eye of a perspective view has z <= 0 and is not seen).
struct ViewProjection {
  Point3 eye, right, up, fwd;
  float focal = 1.f;  // pixels: per unit of height at unit depth (perspective), per world unit (ortho)
  float cx = 0.f, cy = 0.f;
  bool ortho = false;
  int width = 0, height = 0;
  Point3 Project(const Point3& p) const;
  // The ray through pixel (x, y) into the scene.
  Ray ScreenRay(float x, float y) const;
  // World units one pixel spans at the depth of p.
  float WorldPerPixel(const Point3& p) const;
};
ViewProjection MakeViewProjection(const PictureCamera& camera, int width, int height);
