/*
 * Builds indexed triangle shapes and answers ray and overlap questions about them by trying the
 * faces one after another. The generators share vertices between neighbouring faces by index,
 * which keeps the shells closed, and wind faces outward, which the sign of Volume and the facing
 * test in FrontHit rely on. A shape can be turned into a host mesh or wrapped in a ShapeQuery.
 */
#pragma once
// Closed triangle meshes built in code (faces counter-clockwise seen from
// outside) and a brute-force front-face ray query over them.
#include <array>
#include <cmath>
#include <vector>

#include "host/mesh/mesh.h"
#include "shatter/engine/surface_query.h"
#include "shatter/engine/tet_overlap.h"

namespace kvtest {

struct TriShape {
  std::vector<Point3> verts;
  std::vector<std::array<int, 3>> faces;

  // The offset is taken before the insertion: appended to 8 vertices, face {0, 1, 2} becomes {8,
  // 9, 10}. Coinciding vertices are not merged.
  void Append(const TriShape& o) {
    const int base = int(verts.size());
    verts.insert(verts.end(), o.verts.begin(), o.verts.end());
    for (auto f : o.faces) faces.push_back({f[0] + base, f[1] + base, f[2] + base});
  }
  // Swapping two corners reverses the winding of each face and with it the sign of Volume.
  TriShape Inverted() const {
    TriShape s = *this;
    for (auto& f : s.faces) std::swap(f[1], f[2]);
    return s;
  }
  // Signed volume (positive for an outward-facing closed shell).
  double Volume() const {
    double v = 0;
    // Adds six times the signed volume of the tetrahedron between the origin and the face. For a
    // unit cube at the origin the six triangles on the far sides give 1 each and the others 0, so
    // 6 / 6 = 1.
    for (auto f : faces) v += double(verts[size_t(f[0])] % (verts[size_t(f[1])] ^ verts[size_t(f[2])]));
    return v / 6.0;
  }
};

// An axis box from a list of unit-cube cells (closed and manifold as long as
// cells meet face to face): each exposed cell face becomes two triangles.
inline TriShape Cells(const std::vector<std::array<int, 3>>& cells, const Point3& origin, float size) {
  auto has = [&](int x, int y, int z) {
    for (auto c : cells)
      if (c[0] == x && c[1] == y && c[2] == z) return true;
    return false;
  };
  TriShape s;
  // Reuses a vertex at the same location. Exact comparison is enough, because equal integer
  // corners go through the same arithmetic.
  auto corner = [&](int x, int y, int z) {
    Point3 p = origin + Point3(float(x), float(y), float(z)) * size;
    for (size_t i = 0; i < s.verts.size(); ++i)
      if (s.verts[i] == p) return int(i);
    s.verts.push_back(p);
    return int(s.verts.size() - 1);
  };
  for (auto c : cells) {
    const int x = c[0], y = c[1], z = c[2];
    // For each axis and side: the quad's corners counter-clockwise from outside.
    struct Side { int dx, dy, dz; int q[4][3]; };
    const Side sides[6] = {
        {-1, 0, 0, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}},
        {1, 0, 0, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}},
        {0, -1, 0, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}},
        {0, 1, 0, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}},
        {0, 0, -1, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}},
        {0, 0, 1, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}}};
    for (const Side& sd : sides) {
      // A side shared with another cell lies inside the solid. Two adjacent cells keep 10 of their
      // 12 sides, so 20 triangles. A cell must be listed once, or its exposed sides are emitted
      // twice.
      if (has(x + sd.dx, y + sd.dy, z + sd.dz)) continue;
      int v[4];
      for (int k = 0; k < 4; ++k) v[k] = corner(x + sd.q[k][0], y + sd.q[k][1], z + sd.q[k][2]);
      s.faces.push_back({v[0], v[1], v[2]});
      s.faces.push_back({v[0], v[2], v[3]});
    }
  }
  return s;
}

// The shape as a host triangle mesh, vertices and faces in order.
inline Mesh ToMesh(const TriShape& s) {
  Mesh m;
  m.setNumVerts(int(s.verts.size()));
  m.setNumFaces(int(s.faces.size()));
  for (size_t i = 0; i < s.verts.size(); ++i) m.setVert(int(i), s.verts[i]);
  for (size_t i = 0; i < s.faces.size(); ++i) m.faces[i].setVerts(s.faces[i][0], s.faces[i][1], s.faces[i][2]);
  return m;
}

inline TriShape Cube(const Point3& origin, float size) { return Cells({{0, 0, 0}}, origin, size); }

// Latitude-longitude sphere.
inline TriShape Sphere(const Point3& c, float r, int rings, int segments) {
  TriShape s;
  s.verts.push_back(c + Point3(0, 0, -r));
  for (int i = 1; i < rings; ++i) {
    const double th = M_PI * i / rings - M_PI / 2;
    for (int j = 0; j < segments; ++j) {
      const double ph = 2 * M_PI * j / segments;
      s.verts.push_back(c + Point3(r * std::cos(th) * std::cos(ph), r * std::cos(th) * std::sin(ph), r * std::sin(th)));
    }
  }
  s.verts.push_back(c + Point3(0, 0, r));
  const int top = int(s.verts.size()) - 1;
  // Vertex 0 is the bottom pole and rings count from 1. The remainder closes the seam: with 16
  // segments, at(1, 16) is at(1, 0), vertex 1.
  auto at = [&](int ring, int j) { return 1 + (ring - 1) * segments + (j % segments); };
  for (int j = 0; j < segments; ++j) s.faces.push_back({0, at(1, j + 1), at(1, j)});
  for (int i = 1; i + 1 < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      s.faces.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1)});
      s.faces.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j)});
    }
  for (int j = 0; j < segments; ++j) s.faces.push_back({top, at(rings - 1, j), at(rings - 1, j + 1)});
  return s;
}

// R reaches from the centre to the middle of the tube, r is the tube's radius. Indices wrap in
// both directions, so 24 by 10 steps give 240 vertices and 480 triangles.
inline TriShape Torus(const Point3& c, float R, float r, int major, int minor) {
  TriShape s;
  for (int i = 0; i < major; ++i)
    for (int j = 0; j < minor; ++j) {
      const double u = 2 * M_PI * i / major, v = 2 * M_PI * j / minor;
      s.verts.push_back(c + Point3((R + r * std::cos(v)) * std::cos(u), (R + r * std::cos(v)) * std::sin(u),
                                   r * std::sin(v)));
    }
  auto at = [&](int i, int j) { return (i % major) * minor + (j % minor); };
  for (int i = 0; i < major; ++i)
    for (int j = 0; j < minor; ++j) {
      s.faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
      s.faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  return s;
}

// Brute-force front-face query. A hit at distance 0 is reported, as a host
// query may do for a ray that starts on a face.
class ShapeQuery : public SurfaceQuery {
 public:
  // Keeps a reference, so the shape must outlive the query; the box doesn't follow later changes
  // to the vertices.
  explicit ShapeQuery(const TriShape& s) : shape_(s) {
    for (const Point3& p : s.verts) box_ += p;
  }
  Box3 Bounds() const override { return box_; }
  // Finds the nearest hit, measured in lengths of ray.dir; on a miss `at` is left untouched. From
  // (0.5, 0.5, -1) along +z, a unit cube at the origin gives 1, and its top face is skipped as
  // seen from behind.
  bool FrontHit(const Ray& ray, float& at) const override {
    ++queries;
    bool hit = false;
    for (auto f : shape_.faces) {
      const Point3 a = shape_.verts[size_t(f[0])], b = shape_.verts[size_t(f[1])], c = shape_.verts[size_t(f[2])];
      const Point3 e1 = b - a, e2 = c - a, n = e1 ^ e2;
      // In exact arithmetic det below is minus this product, so this test also keeps edge-on and
      // degenerate faces away from the division.
      if (n % ray.dir >= 0) continue;  // seen from behind or edge-on
      const Point3 pv = ray.dir ^ e2;
      const float det = e1 % pv;
      const Point3 tv = ray.p - a;
      const float u = (tv % pv) / det;
      if (u < 0 || u > 1) continue;
      const Point3 qv = tv ^ e1;
      const float v = (ray.dir % qv) / det;
      if (v < 0 || u + v > 1) continue;
      const float t = (e2 % qv) / det;
      // The caller's `at` means nothing before the first hit, so `hit` is checked before
      // comparing.
      if (t < 0 || (hit && t >= at)) continue;
      at = t;
      hit = true;
    }
    return hit;
  }
  // Tests the surface triangles only and stops at the first overlap; being enclosed by the solid
  // doesn't count by itself.
  bool ReachesInto(const Point3 (&tet)[4]) const override {
    for (auto f : shape_.faces)
      if (TriangleOverlapsTetra({shape_.verts[size_t(f[0])], shape_.verts[size_t(f[1])], shape_.verts[size_t(f[2])]},
                                {tet[0], tet[1], tet[2], tet[3]}, 1e-6f))
        return true;
    return false;
  }
  mutable int queries = 0;

 private:
  const TriShape& shape_;
  Box3 box_;
};

}  // namespace kvtest
