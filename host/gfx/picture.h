#pragma once
// Viewport pictures: a small software rasteriser that draws triangle meshes
// flat-shaded (a light at the camera plus ambient) with a depth buffer, and
// polylines one pixel wide, so a person can look at a result. A mesh with
// map channel 1 can be drawn with a texture map: each pixel takes the map's
// colour at its perspective-correct map coordinates (blended over the
// item's colour by the map's alpha), filtered (bilinear bitmaps) or not
// (nearest texel). Deterministic: the same input gives the same pixels.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/core/polyshape.h"
#include "host/geom/color.h"
#include "host/geom/matrix3.h"
#include "host/gfx/viewport.h"
#include "host/mesh/mesh.h"
#include "host/util/time.h"

class Texmap;

struct PictureItem {
  PictureItem() = default;
  PictureItem(const Mesh* m, const Matrix3& t, const Color& c = Color(0.7f, 0.7f, 0.7f)) : mesh(m), tm(t), color(c) {}
  const Mesh* mesh = nullptr;
  Matrix3 tm;                // object to world
  Color color{0.7f, 0.7f, 0.7f};
  std::vector<PolyLine> lines;  // drawn in color, through tm
  // Shaded by the mesh's vertex colours (map channel 0, when it has a map
  // face per face) instead of color, as a node showing vertex colours is.
  bool vertexColors = false;
  // Drawn over the mesh's map channel 1 (the map loads its files first).
  Texmap* texture = nullptr;
  bool textureFilter = true;
  TimeValue time = 0;  // of the map's evaluation
};

struct PictureOptions {
  int width = 800, height = 600;
  Color background{0.24f, 0.24f, 0.26f};
  // Unset: looks at the scene's box from the front-right, above, framing it.
  std::optional<PictureCamera> camera;
  // Exploded view: every element (connected set of faces) of every mesh is
  // pushed away from the scene's centre by this fraction of its offset.
  float explode = 0.f;
  // For pictures of the scene: a texture map drawn over every mesh with map
  // channel 1, filtered or taking the nearest texel.
  Texmap* texture = nullptr;
  bool textureFilter = true;
  // What the viewport's Display calls drew (gizmos, icons, markers), in
  // world space, drawn over the shaded scene in their colours: lines one
  // pixel wide, markers as small figures of their kind (graphics_window.h).
  struct OverlayLine {
    Point3 a, b;
    Color color;
  };
  struct OverlayMarker {
    Point3 p;
    int kind = 0;
    Color color;
  };
  std::vector<OverlayLine> overlayLines;
  std::vector<OverlayMarker> overlayMarkers;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // row-major, top row first
  // The pixel (r, g, b) at x, y.
  Color At(int x, int y) const;
};

Picture RenderPicture(const std::vector<PictureItem>& items, const PictureOptions& options);
// The box of what the items show (exploded as the options say): the default
// camera frames it.
Box3 PictureExtents(const std::vector<PictureItem>& items, const PictureOptions& options);
// Writes a PNG file; false (and error set) when it cannot be written.
bool WritePng(const std::string& path, const Picture& picture, std::string* error = nullptr);
