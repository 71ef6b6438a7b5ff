/*
 * Draws meshes, polylines and overlay marks into an RGB pixel buffer in software, and encodes such
 * a buffer as a PNG file. RenderPicture first puts the mesh vertices in world space, exploded if
 * asked, because the default camera is made from the box of those points. Triangles are then
 * filled against a shared depth buffer, item lines are tested against the finished depths, and
 * overlay lines and markers go on top untested, so this order must stay. Non-finite points are
 * kept out of boxes, faces and lines.
 */
#include "host/gfx/picture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "host/bmm/texmap.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wconversion"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "host/util/file_write.h"
#pragma GCC diagnostic pop

namespace {

bool Finite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Element index per vertex: vertices joined by faces share one.
std::vector<int> VertexElements(const Mesh& m, int& count) {
  // A union-find forest: parent leads from a vertex towards its element's root, which is its own
  // parent. find shortens the path as it climbs.
  std::vector<int> parent(size_t(m.getNumVerts()));
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](int v) {
    while (parent[size_t(v)] != v) v = parent[size_t(v)] = parent[size_t(parent[size_t(v)])];
    return v;
  };
  for (const Face& f : m.faces)
    for (int k = 0; k < 2; ++k) {
      // Two edges are enough to join three corners. An index past the vertex array is skipped,
      // since it would be used to index parent.
      if (f.v[k] >= parent.size() || f.v[k + 1] >= parent.size()) continue;
      int a = find(int(f.v[k])), b = find(int(f.v[k + 1]));
      // The lower index becomes the root, so ids follow vertex order. With seven vertices and
      // faces 0-1-2 and 4-5-6 the roots are 0, 3 and 4, and the ids are 0, 0, 0, 1, 2, 2, 2: the
      // loose vertex 3 is an element of its own.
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
    // A non-finite vertex would spoil the mean of its whole element.
    if (!Finite(w[v])) continue;
    sum[size_t(elem[v])] += w[v];
    ++cnt[size_t(elem[v])];
  }
  for (size_t v = 0; v < w.size(); ++v) {
    int e = elem[v];
    // An element moves as one piece, away from the scene centre for a positive explode. With its
    // mean at x = 10, the centre at x = 4 and explode 0.5, it shifts by 3 in x. The count is zero
    // when no vertex is finite.
    if (cnt[size_t(e)]) w[v] += (sum[size_t(e)] / float(cnt[size_t(e)]) - centre) * explode;
  }
  return w;
}

// The picture's view: the host's projection.
using View = ViewProjection;
View MakeView(const PictureCamera& c, int w, int h) { return MakeViewProjection(c, w, h); }

// Does no range check: x and y must already lie in the picture. Red is the lowest byte of toRGB,
// and rows are packed without padding.
void PutPixel(Picture& pic, int x, int y, const Color& c) {
  const COLORREF rgb = c.toRGB();
  uint8_t* p = &pic.rgb[3 * (size_t(y) * size_t(pic.width) + size_t(x))];
  p[0] = uint8_t(rgb & 0xff);
  p[1] = uint8_t((rgb >> 8) & 0xff);
  p[2] = uint8_t((rgb >> 16) & 0xff);
}

// Fills the triangle of screen points s (z: camera depth), depth tested;
// shade gets the pixel's perspective-correct barycentric weights.
template <typename Shade>
void DrawTriangle(Picture& pic, std::vector<float>& depth, const Point3 s[3], Shade&& shade) {
  const double minx = std::min({s[0].x, s[1].x, s[2].x}), maxx = std::max({s[0].x, s[1].x, s[2].x});
  const double miny = std::min({s[0].y, s[1].y, s[2].y}), maxy = std::max({s[0].y, s[1].y, s[2].y});
  // Negated comparisons, so that a NaN bound also drops the triangle.
  if (!(minx < pic.width) || !(maxx >= 0) || !(miny < pic.height) || !(maxy >= 0)) return;
  // Clamped before the conversion: a point near the eye projects far out.
  const int x0 = int(std::max(0.0, std::floor(minx))), x1 = int(std::min(double(pic.width - 1), std::ceil(maxx)));
  const int y0 = int(std::max(0.0, std::floor(miny))), y1 = int(std::min(double(pic.height - 1), std::ceil(maxy)));
  // Twice the signed area. The weights are divided by it with its sign, so triangles of either
  // winding fill.
  double area = double(s[1].x - s[0].x) * (s[2].y - s[0].y) - double(s[1].y - s[0].y) * (s[2].x - s[0].x);
  if (area == 0 || !std::isfinite(area)) return;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      double px = x + 0.5, py = y + 0.5, b[3];
      for (int k = 0; k < 3; ++k) {
        const Point3 &a = s[(k + 1) % 3], &bb = s[(k + 2) % 3];
        // The weight of corner k comes from the edge opposite it, and the three add up to 1. For
        // corners (0,0), (4,0), (0,4) the area is 16, and pixel (0,0), sampled at (0.5,0.5), gets
        // 0.75, 0.125 and 0.125.
        b[k] = ((bb.x - a.x) * (py - a.y) - (bb.y - a.y) * (px - a.x)) / area;
      }
      if (b[0] < 0 || b[1] < 0 || b[2] < 0) continue;
      // Perspective-correct depth: interpolate 1/z.
      double invz = b[0] / s[0].z + b[1] / s[1].z + b[2] / s[2].z;
      float z = float(1.0 / invz);
      float& d = depth[size_t(y) * size_t(pic.width) + size_t(x)];
      // At equal depth the pixel drawn first stays. shade runs after this test, so a pixel that
      // fails it costs no texture lookup.
      if (!(z < d)) continue;
      d = z;
      // Turns screen weights into surface weights. Halfway between depths 1 and 3, invz is 2/3 and
      // z is 1.5, so the weights become 0.75 and 0.25.
      const double w[3] = {b[0] / s[0].z / invz, b[1] / s[1].z / invz, b[2] / s[2].z / invz};
      PutPixel(pic, x, y, shade(w));
    }
}

// A texture sample at one pixel of a mesh.
class PictureSC : public ShadeContext {
 public:
  Point3 uvw, p, n;
  TimeValue t = 0;
  TimeValue CurTime() override { return t; }
  Point3 Normal() override { return n; }
  Point3 P() override { return p; }
  // The same point as P, which RenderPicture fills in world space, so the item's transform and
  // explosion are included.
  Point3 PObj() override { return p; }
  Point3 UVW(int) override { return uvw; }
};

// A line between two world points, one pixel wide, depth tested with a
// little allowance so lines lying on surfaces show; without a depth buffer
// drawn over everything (the viewport's overlay).
template <typename ViewT>
void DrawLine(Picture& pic, const std::vector<float>* depth, const ViewT& view, Point3 a, Point3 b, const Color& c) {
  if (!Finite(a) || !Finite(b)) return;
  constexpr float kNear = 1e-4f;
  float za = (a - view.eye) % view.fwd, zb = (b - view.eye) % view.fwd;
  if (!(za > kNear) && !(zb > kNear)) return;
  // The end that is too near slides along the line until its depth is kNear. With za = -1 and zb =
  // 3, it ends up about three quarters of the way from b to the old a.
  if (!(za > kNear)) a = b + (a - b) * ((zb - kNear) / (zb - za));
  else if (!(zb > kNear)) b = a + (b - a) * ((za - kNear) / (za - zb));
  const Point3 sa = view.Project(a), sb = view.Project(b);
  if (sa.z < 0 || sb.z < 0) return;
  // Only the part inside the picture (a point near the eye projects far out).
  double t0 = 0, t1 = 1;
  const double dx = double(sb.x) - sa.x, dy = double(sb.y) - sa.y;
  // Narrows t0 to t1, the kept part of the segment, against one border; false means nothing is
  // left. p is zero for a line parallel to the border.
  auto clip = [&](double p, double q) {  // keeps p * t <= q
    if (p == 0) return q >= 0;
    const double r = q / p;
    if (p < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
    return t0 <= t1;
  };
  // The borders lie one pixel outside the picture, hence the test per pixel below. In a picture
  // 100 wide, a line from x = -51 to 149 keeps t from 0.25 to 0.76.
  if (!clip(-dx, sa.x + 1) || !clip(dx, pic.width + 1 - double(sa.x)) || !clip(-dy, sa.y + 1) ||
      !clip(dy, pic.height + 1 - double(sa.y)))
    return;
  const double steps = std::ceil(std::max(std::fabs(dx), std::fabs(dy)) * (t1 - t0));
  // Checked before the conversion, since turning a NaN or a huge double into an int is undefined.
  if (!std::isfinite(steps) || steps > 1e5) return;
  const int n = int(steps);
  // A line seen end on has n = 0 and still plots one pixel.
  for (int i = 0; i <= n; ++i) {
    const double t = t0 + (t1 - t0) * (n ? double(i) / n : 0.0);
    const double fx = std::floor(sa.x + dx * t), fy = std::floor(sa.y + dy * t);
    if (fx < 0 || fy < 0 || fx >= pic.width || fy >= pic.height) continue;
    const int x = int(fx), y = int(fy);
    const float z = float(1.0 / ((1.0 - t) / sa.z + t / sb.z));
    // Over a surface at depth 100, a line shows down to about 100.1. Lines leave the depths
    // unchanged, so a later line covers an earlier one where they cross.
    if (depth && z > (*depth)[size_t(y) * size_t(pic.width) + size_t(x)] * 1.001f + 1e-4f) continue;
    PutPixel(pic, x, y, c);
  }
}

// A pixel, when it lies in the picture.
void Plot(Picture& pic, int x, int y, const Color& c) {
  if (x >= 0 && y >= 0 && x < pic.width && y < pic.height) PutPixel(pic, x, y, c);
}

// A marker: a 7-pixel figure of its kind around the point.
void DrawOverlayMarker(Picture& pic, const View& view, const Point3& p, int kind, const Color& c) {
  if (!Finite(p)) return;
  Point3 s = view.Project(p);
  if (!view.ortho && s.z <= 0) return;
  int x = int(std::floor(s.x)), y = int(std::floor(s.y));
  constexpr int r = 3;
  // The case numbers are MarkerType values, such as 4 for X_MRKR; small kinds are drawn as large
  // as the others.
  for (int k = -r; k <= r; ++k)
    switch (kind) {
      case 4:  // X
        Plot(pic, x + k, y + k, c);
        Plot(pic, x + k, y - k, c);
        break;
      case 8:  // diamond
      case 12:
        // The offset is 0 at k = -3 and 3 and grows to 3 at k = 0, which gives the four corners.
        Plot(pic, x + k, y + (r - std::abs(k)), c);
        Plot(pic, x + k, y - (r - std::abs(k)), c);
        break;
      case 1: case 5: case 9:  // boxes
        Plot(pic, x + k, y - r, c);
        Plot(pic, x + k, y + r, c);
        Plot(pic, x - r, y + k, c);
        Plot(pic, x + r, y + k, c);
        break;
      default:  // plus, point, circle and the rest
        Plot(pic, x + k, y, c);
        Plot(pic, x, y + k, c);
        break;
    }
}

// Every item's world vertices, pushed apart when exploded (about the
// centre of the meshes and lines).
std::vector<std::vector<Point3>> WorldPoints(const std::vector<PictureItem>& items, float explode) {
  Box3 scene;
  for (const PictureItem& it : items) {
    if (it.mesh)
      for (const Point3& p : it.mesh->verts)
        if (Finite(p * it.tm)) scene += p * it.tm;
    for (const PolyLine& l : it.lines)
      for (const Point3& p : l.pts)
        if (Finite(p * it.tm)) scene += p * it.tm;
  }
  // Taken before anything is moved, so the centre does not depend on explode.
  const Point3 centre = scene.IsEmpty() ? Point3() : scene.Center();
  std::vector<std::vector<Point3>> world;
  // An item without a mesh gets an empty entry, which keeps world and items in step by index.
  // Lines count towards the centre but are not moved.
  for (const PictureItem& it : items) world.push_back(it.mesh ? WorldVerts(it, explode, centre) : std::vector<Point3>());
  return world;
}

// What the items show: their (exploded) vertices and their lines.
Box3 Shown(const std::vector<PictureItem>& items, const std::vector<std::vector<Point3>>& world) {
  Box3 shown;
  for (const auto& w : world)
    for (const Point3& p : w)
      if (Finite(p)) shown += p;
  for (const PictureItem& it : items)
    for (const PolyLine& l : it.lines)
      for (const Point3& p : l.pts)
        if (Finite(p * it.tm)) shown += p * it.tm;
  return shown;
}

}  // namespace

// Builds the same box that RenderPicture hands to DefaultCamera.
Box3 PictureExtents(const std::vector<PictureItem>& items, const PictureOptions& options) {
  return Shown(items, WorldPoints(items, options.explode));
}

Color Picture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Color();
  const uint8_t* p = &rgb[3 * (size_t(y) * size_t(width) + size_t(x))];
  return Color(p[0] / 255.f, p[1] / 255.f, p[2] / 255.f);
}

Picture RenderPicture(const std::vector<PictureItem>& items, const PictureOptions& o) {
  Picture pic;
  // The picture may differ in size from the options, so what follows must go by pic.width and
  // pic.height.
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
  const View view = MakeView(o.camera ? *o.camera : DefaultCamera(Shown(items, world)), pic.width, pic.height);
  // Infinity marks a pixel no face has covered; lines pass there too.
  std::vector<float> depth(size_t(pic.width) * size_t(pic.height), std::numeric_limits<float>::infinity());
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].mesh) continue;
    const Mesh& m = *items[i].mesh;
    const std::vector<Point3>& w = world[i];
    // The map is drawn only over a whole, sound map channel 1.
    Texmap* tex = items[i].texture;
    const MeshMap* uv = tex && m.mapSupport(1) && m.Map(1).getNumFaces() == m.getNumFaces() ? &m.Map(1) : nullptr;
    // Done once per item, before its pixels call EvalColor.
    if (uv) tex->LoadMapFiles(items[i].time);
    // Map faces are looked up by the mesh's face number, so the counts must agree.
    const MeshMap* colours =
        items[i].vertexColors && m.mapSupport(0) && m.Map(0).getNumFaces() == m.getNumFaces() ? &m.Map(0) : nullptr;
    PictureSC sc;
    sc.t = items[i].time;
    sc.filterMaps = items[i].textureFilter;
    for (int fi = 0; fi < m.getNumFaces(); ++fi) {
      const Face& f = m.faces[size_t(fi)];
      if (f.Hidden() || f.v[0] >= w.size() || f.v[1] >= w.size() || f.v[2] >= w.size()) continue;
      const Point3 a = w[f.v[0]], b = w[f.v[1]], c = w[f.v[2]];
      if (!Finite(a) || !Finite(b) || !Finite(c)) continue;
      Point3 n = ((b - a) ^ (c - a)).Normalize();
      Point3 s[3] = {view.Project(a), view.Project(b), view.Project(c)};
      // A face with a corner of negative depth is left out whole, whereas lines are cut at the
      // near distance.
      if (s[0].z < 0 || s[1].z < 0 || s[2].z < 0) continue;
      // Both sides lit alike: a light at the eye, plus ambient.
      const float lambert = std::fabs(n % (view.eye - (a + b + c) / 3.f).Normalize());
      // Runs from 0.25 for a face seen edge on to 1 for one facing the eye; a cosine of 0.5 gives
      // 0.625.
      const float light = 0.25f + 0.75f * lambert;
      const Color base = items[i].color;
      const TVFace* tf = uv ? &uv->tf[size_t(fi)] : nullptr;
      // A bad index costs this face its texture; it falls back to vertex colours or the item's
      // colour.
      if (tf && (tf->t[0] >= uv->tv.size() || tf->t[1] >= uv->tv.size() || tf->t[2] >= uv->tv.size())) tf = nullptr;
      const TVFace* cf = colours ? &colours->tf[size_t(fi)] : nullptr;
      if (cf && (cf->t[0] >= colours->tv.size() || cf->t[1] >= colours->tv.size() || cf->t[2] >= colours->tv.size()))
        cf = nullptr;
      // A texture wins over vertex colours, and these replace the item's colour rather than tint
      // it.
      if (!tf && cf) {
        const Point3 c0 = colours->tv[cf->t[0]], c1 = colours->tv[cf->t[1]], c2 = colours->tv[cf->t[2]];
        DrawTriangle(pic, depth, s, [&](const double* wt) {
          return Color(c0 * float(wt[0]) + c1 * float(wt[1]) + c2 * float(wt[2])) * light;
        });
        continue;
      }
      if (!tf) {
        DrawTriangle(pic, depth, s, [&](const double*) { return base * light; });
        continue;
      }
      const Point3 t0 = uv->tv[tf->t[0]], t1 = uv->tv[tf->t[1]], t2 = uv->tv[tf->t[2]];
      sc.n = n;
      DrawTriangle(pic, depth, s, [&](const double* wt) {
        const float w0 = float(wt[0]), w1 = float(wt[1]), w2 = float(wt[2]);
        // sc is shared by the item's pixels, so uvw and p must be set before each EvalColor.
        sc.uvw = t0 * w0 + t1 * w1 + t2 * w2;
        sc.p = a * w0 + b * w1 + c * w2;
        const AColor tc = tex->EvalColor(sc);
        const float al = std::clamp(tc.a, 0.f, 1.f);
        // The texture lies over the item's colour by its alpha: red 1 at alpha 0.25 over red 0.2
        // gives 0.4.
        const Color mixed(tc.r * al + base.r * (1 - al), tc.g * al + base.g * (1 - al), tc.b * al + base.b * (1 - al));
        return mixed * light;
      });
    }
  }
  for (const PictureItem& it : items)
    for (const PolyLine& l : it.lines) {
      const size_t n = l.pts.size();
      // Written as k + 1 < n because n - 1 would wrap around for an empty line.
      for (size_t k = 0; k + 1 < n; ++k) DrawLine(pic, &depth, view, l.pts[k] * it.tm, l.pts[k + 1] * it.tm, it.color);
      // With two points, closing would only draw the same segment again.
      if (l.closed && n > 2) DrawLine(pic, &depth, view, l.pts[n - 1] * it.tm, l.pts[0] * it.tm, it.color);
    }
  // Overlay points are used as world points, with no item transform or explosion.
  for (const PictureOptions::OverlayLine& l : o.overlayLines) DrawLine(pic, nullptr, view, l.a, l.b, l.color);
  for (const PictureOptions::OverlayMarker& m : o.overlayMarkers) DrawOverlayMarker(pic, view, m.p, m.kind, m.color);
  return pic;
}

bool WritePng(const std::string& path, const Picture& pic, std::string* error) {
  // Encoded in memory, then written whole: every write and the close are
  // checked, and a failure leaves an older picture of that name as it was.
  std::vector<uint8_t> png;
  // The encoder may deliver its output in pieces, so each is added at the end.
  auto append = [](void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  };
  std::string why;
  // The buffer size is checked first because the encoder reads width times height times 3 bytes
  // from it.
  if (pic.width <= 0 || pic.height <= 0 || pic.rgb.size() != 3 * size_t(pic.width) * size_t(pic.height) ||
      !stbi_write_png_to_func(append, &png, pic.width, pic.height, 3, pic.rgb.data(), 3 * pic.width)) {
    why = "the picture could not be encoded";
  } else if (kv::WriteWholeFile(path, png.data(), png.size(), &why)) {
    return true;
  }
  // error may be null; the return value still reports the failure.
  if (error) *error = "Cannot write \"" + path + "\" (" + why + ")";
  return false;
}
