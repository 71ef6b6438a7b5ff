#include "host/gfx/picture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wconversion"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

bool Finite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Element index per vertex: vertices joined by faces share one.
std::vector<int> VertexElements(const Mesh& m, int& count) {
  std::vector<int> parent(size_t(m.getNumVerts()));
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](int v) {
    while (parent[size_t(v)] != v) v = parent[size_t(v)] = parent[size_t(parent[size_t(v)])];
    return v;
  };
  for (const Face& f : m.faces)
    for (int k = 0; k < 2; ++k) {
      if (f.v[k] >= parent.size() || f.v[k + 1] >= parent.size()) continue;
      int a = find(int(f.v[k])), b = find(int(f.v[k + 1]));
      if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
    }
  std::vector<int> id(parent.size(), -1);
  count = 0;
  for (size_t v = 0; v < parent.size(); ++v) {
    int r = find(int(v));
    if (id[size_t(r)] < 0) id[size_t(r)] = count++;
    id[v] = id[size_t(r)];
  }
  return id;
}

// World positions of an item's vertices, exploded when asked.
std::vector<Point3> WorldVerts(const PictureItem& it, float explode, const Point3& centre) {
  const Mesh& m = *it.mesh;
  std::vector<Point3> w(size_t(m.getNumVerts()));
  for (size_t v = 0; v < w.size(); ++v) w[v] = m.verts[v] * it.tm;
  if (explode == 0.f) return w;
  int n = 0;
  std::vector<int> elem = VertexElements(m, n);
  std::vector<Point3> sum(static_cast<size_t>(n));
  std::vector<int> cnt(size_t(n), 0);
  for (size_t v = 0; v < w.size(); ++v) {
    if (!Finite(w[v])) continue;
    sum[size_t(elem[v])] += w[v];
    ++cnt[size_t(elem[v])];
  }
  for (size_t v = 0; v < w.size(); ++v) {
    int e = elem[v];
    if (cnt[size_t(e)]) w[v] += (sum[size_t(e)] / float(cnt[size_t(e)]) - centre) * explode;
  }
  return w;
}

// The picture's view: the host's projection.
using View = ViewProjection;
View MakeView(const PictureCamera& c, int w, int h) { return MakeViewProjection(c, w, h); }

void DrawTriangle(Picture& pic, std::vector<float>& depth, const Point3 s[3], const Color& c) {
  float minx = std::min({s[0].x, s[1].x, s[2].x}), maxx = std::max({s[0].x, s[1].x, s[2].x});
  float miny = std::min({s[0].y, s[1].y, s[2].y}), maxy = std::max({s[0].y, s[1].y, s[2].y});
  int x0 = std::max(0, int(std::floor(minx))), x1 = std::min(pic.width - 1, int(std::ceil(maxx)));
  int y0 = std::max(0, int(std::floor(miny))), y1 = std::min(pic.height - 1, int(std::ceil(maxy)));
  double area = double(s[1].x - s[0].x) * (s[2].y - s[0].y) - double(s[1].y - s[0].y) * (s[2].x - s[0].x);
  if (area == 0 || !std::isfinite(area)) return;
  const uint8_t rgb[3] = {uint8_t(c.toRGB() & 0xff), uint8_t((c.toRGB() >> 8) & 0xff),
                          uint8_t((c.toRGB() >> 16) & 0xff)};
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      double px = x + 0.5, py = y + 0.5, b[3];
      for (int k = 0; k < 3; ++k) {
        const Point3 &a = s[(k + 1) % 3], &bb = s[(k + 2) % 3];
        b[k] = ((bb.x - a.x) * (py - a.y) - (bb.y - a.y) * (px - a.x)) / area;
      }
      if (b[0] < 0 || b[1] < 0 || b[2] < 0) continue;
      // Perspective-correct depth: interpolate 1/z.
      double invz = b[0] / s[0].z + b[1] / s[1].z + b[2] / s[2].z;
      float z = float(1.0 / invz);
      float& d = depth[size_t(y) * size_t(pic.width) + size_t(x)];
      if (!(z < d)) continue;
      d = z;
      uint8_t* p = &pic.rgb[3 * (size_t(y) * size_t(pic.width) + size_t(x))];
      p[0] = rgb[0];
      p[1] = rgb[1];
      p[2] = rgb[2];
    }
}

void Put(Picture& pic, int x, int y, const Color& c) {
  if (x < 0 || y < 0 || x >= pic.width || y >= pic.height) return;
  const COLORREF rgb = c.toRGB();
  uint8_t* p = &pic.rgb[3 * (size_t(y) * size_t(pic.width) + size_t(x))];
  p[0] = uint8_t(rgb & 0xff);
  p[1] = uint8_t((rgb >> 8) & 0xff);
  p[2] = uint8_t((rgb >> 16) & 0xff);
}

// A line over everything drawn before (no depth test), clipped at the
// eye's plane for a perspective view.
void DrawOverlayLine(Picture& pic, const View& view, Point3 a, Point3 b, const Color& c) {
  if (!Finite(a) || !Finite(b)) return;
  if (!view.ortho) {
    constexpr float kNear = 1e-3f;
    float za = (a - view.eye) % view.fwd, zb = (b - view.eye) % view.fwd;
    if (!(za > kNear) && !(zb > kNear)) return;
    if (!(za > kNear)) a = b + (a - b) * ((zb - kNear) / (zb - za));
    else if (!(zb > kNear)) b = a + (b - a) * ((za - kNear) / (za - zb));
  }
  const Point3 sa = view.Project(a), sb = view.Project(b);
  const float steps = std::ceil(std::max(std::fabs(sb.x - sa.x), std::fabs(sb.y - sa.y)));
  if (!std::isfinite(steps) || steps > 1e5f) return;
  const int n = int(steps);
  for (int i = 0; i <= n; ++i) {
    const float t = n ? float(i) / float(n) : 0.f;
    Put(pic, int(std::floor(sa.x + (sb.x - sa.x) * t)), int(std::floor(sa.y + (sb.y - sa.y) * t)), c);
  }
}

// A marker: a 7-pixel figure of its kind around the point.
void DrawOverlayMarker(Picture& pic, const View& view, const Point3& p, int kind, const Color& c) {
  if (!Finite(p)) return;
  Point3 s = view.Project(p);
  if (!view.ortho && s.z <= 0) return;
  int x = int(std::floor(s.x)), y = int(std::floor(s.y));
  constexpr int r = 3;
  for (int k = -r; k <= r; ++k)
    switch (kind) {
      case 4:  // X
        Put(pic, x + k, y + k, c);
        Put(pic, x + k, y - k, c);
        break;
      case 8:  // diamond
      case 12:
        Put(pic, x + k, y + (r - std::abs(k)), c);
        Put(pic, x + k, y - (r - std::abs(k)), c);
        break;
      case 1: case 5: case 9:  // boxes
        Put(pic, x + k, y - r, c);
        Put(pic, x + k, y + r, c);
        Put(pic, x - r, y + k, c);
        Put(pic, x + r, y + k, c);
        break;
      default:  // plus, point, circle and the rest
        Put(pic, x + k, y, c);
        Put(pic, x, y + k, c);
        break;
    }
}

// Every item's world vertices, pushed apart when exploded.
std::vector<std::vector<Point3>> WorldPoints(const std::vector<PictureItem>& items, float explode) {
  Box3 scene;
  for (const PictureItem& it : items)
    if (it.mesh)
      for (const Point3& p : it.mesh->verts)
        if (Finite(p * it.tm)) scene += p * it.tm;
  const Point3 centre = scene.IsEmpty() ? Point3() : scene.Center();
  std::vector<std::vector<Point3>> world;
  for (const PictureItem& it : items) world.push_back(it.mesh ? WorldVerts(it, explode, centre) : std::vector<Point3>());
  return world;
}

Box3 Shown(const std::vector<std::vector<Point3>>& world) {
  Box3 shown;
  for (const auto& w : world)
    for (const Point3& p : w)
      if (Finite(p)) shown += p;
  return shown;
}

}  // namespace

Box3 PictureExtents(const std::vector<PictureItem>& items, const PictureOptions& options) {
  return Shown(WorldPoints(items, options.explode));
}

Color Picture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Color();
  const uint8_t* p = &rgb[3 * (size_t(y) * size_t(width) + size_t(x))];
  return Color(p[0] / 255.f, p[1] / 255.f, p[2] / 255.f);
}

Picture RenderPicture(const std::vector<PictureItem>& items, const PictureOptions& o) {
  Picture pic;
  pic.width = std::clamp(o.width, 1, 8192);
  pic.height = std::clamp(o.height, 1, 8192);
  pic.rgb.resize(3 * size_t(pic.width) * size_t(pic.height));
  const Color bg = o.background;
  for (size_t i = 0; i < pic.rgb.size(); i += 3) {
    pic.rgb[i] = uint8_t(bg.toRGB() & 0xff);
    pic.rgb[i + 1] = uint8_t((bg.toRGB() >> 8) & 0xff);
    pic.rgb[i + 2] = uint8_t((bg.toRGB() >> 16) & 0xff);
  }
  std::vector<std::vector<Point3>> world = WorldPoints(items, o.explode);
  const View view = MakeView(o.camera ? *o.camera : DefaultCamera(Shown(world)), pic.width, pic.height);
  std::vector<float> depth(size_t(pic.width) * size_t(pic.height), std::numeric_limits<float>::infinity());
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].mesh) continue;
    const Mesh& m = *items[i].mesh;
    const std::vector<Point3>& w = world[i];
    for (const Face& f : m.faces) {
      if (f.Hidden() || f.v[0] >= w.size() || f.v[1] >= w.size() || f.v[2] >= w.size()) continue;
      const Point3 a = w[f.v[0]], b = w[f.v[1]], c = w[f.v[2]];
      if (!Finite(a) || !Finite(b) || !Finite(c)) continue;
      Point3 n = ((b - a) ^ (c - a)).Normalize();
      Point3 s[3] = {view.Project(a), view.Project(b), view.Project(c)};
      if (s[0].z < 0 || s[1].z < 0 || s[2].z < 0) continue;
      // Both sides lit alike: a light at the eye, plus ambient.
      float lambert = std::fabs(n % (view.eye - (a + b + c) / 3.f).Normalize());
      DrawTriangle(pic, depth, s, items[i].color * (0.25f + 0.75f * lambert));
    }
  }
  for (const PictureOptions::OverlayLine& l : o.overlayLines) DrawOverlayLine(pic, view, l.a, l.b, l.color);
  for (const PictureOptions::OverlayMarker& m : o.overlayMarkers) DrawOverlayMarker(pic, view, m.p, m.kind, m.color);
  return pic;
}

bool WritePng(const std::string& path, const Picture& pic, std::string* error) {
  if (pic.width <= 0 || pic.height <= 0 || pic.rgb.size() != 3 * size_t(pic.width) * size_t(pic.height) ||
      !stbi_write_png(path.c_str(), pic.width, pic.height, 3, pic.rgb.data(), 3 * pic.width)) {
    if (error) *error = "Cannot write \"" + path + "\"";
    return false;
  }
  return true;
}
