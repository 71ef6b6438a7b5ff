#include "cache/object/cache_icon.h"

#include <cmath>

namespace kvcache {
namespace {

Point2 Unit(Point2 p) {
  const float l = std::sqrt(p.x * p.x + p.y * p.y);
  return l > 0 ? Point2(p.x / l, p.y / l) : p;
}

struct Builder {
  std::vector<Point3> verts;
  struct Tri {
    int a, b, c;
    DWORD edges;
  };
  std::vector<Tri> faces;
  int Add(const Point3& p) {
    verts.push_back(p);
    return int(verts.size()) - 1;
  }
  void Face(int a, int b, int c, DWORD edges) { faces.push_back({a, b, c, edges}); }
  // The quad a b c d as (a, b, c) and (a, c, d), its diagonal hidden; `outline`
  // tells which of the sides a-b, b-c, c-d, d-a are drawn.
  void Quad(int a, int b, int c, int d, bool ab, bool bc, bool cd, bool da) {
    Face(a, b, c, (ab ? 0x1 : 0) | (bc ? 0x2 : 0));
    Face(a, c, d, (cd ? 0x2 : 0) | (da ? 0x4 : 0));
  }
  // A square of half-width h in z = 0, corners (h, h), (-h, h), (-h, -h), (h, -h).
  void Square(float h) {
    const int first = Add(Point3(h, h, 0));
    Add(Point3(-h, h, 0));
    Add(Point3(-h, -h, 0));
    Add(Point3(h, -h, 0));
    Face(first + 2, first + 3, first, 0x3);
    Face(first + 1, first + 2, first, 0x5);
  }

  // The emblem: an upright arrow on a base, an 11-sided outline in the plane
  // of x and the tilted direction up, made solid by a second copy of the
  // outline a little behind it.
  void Emblem() {
    const float hw = 0.134764f, stem = 0.075532f, base = 0.12f, neck = 0.699758f, tip = 0.93299f;
    const Point3 foot(0, -0.179998f, -0.434755f);  // at u = 0, w = 0 on the front
    const Point3 up = Normalize(Point3(0, 0.169883f + 0.179998f, 0.171256f + 0.434755f));
    const Point3 back = Point3(0, up.z, -up.y) * -0.12299f;
    const float outline[11][2] = {{-hw, neck},  {-stem, neck}, {-stem, base}, {-hw, base},  {-hw, 0},  {hw, 0},
                                  {hw, base},   {stem, base},  {stem, neck},  {hw, neck},  {0, tip}};
    for (int side = 0; side < 2; ++side)
      for (const auto& uw : outline) Add(foot + Point3(uw[0], 0, 0) + up * uw[1] + (side ? back : Point3()));
    for (int k = 0; k < 11; ++k) {
      const int n = (k + 1) % 11;
      Face(k, n, n + 11, 0x3);
      Face(k, n + 11, k + 11, 0x6);
    }
    // Each side in 9 triangles (base, stem, head); only outline edges show.
    const int caps[9][3] = {{2, 3, 4}, {2, 4, 5}, {2, 5, 7}, {7, 5, 6}, {1, 2, 7},
                            {1, 7, 8}, {0, 1, 10}, {1, 8, 10}, {8, 9, 10}};
    auto outlineEdge = [](int a, int b) {
      const int d = (a - b + 11) % 11;
      return d == 1 || d == 10;
    };
    for (int side = 0; side < 2; ++side)
      for (const auto& t : caps) {
        // The front faces away from the back copy: the reverse order.
        const int a = t[0] + 11 * side, b = side ? t[1] + 11 : t[2], c = side ? t[2] + 11 : t[1];
        const int ua = a % 11, ub = b % 11, uc = c % 11;
        Face(a, b, c, (outlineEdge(ua, ub) ? 0x1 : 0) | (outlineEdge(ub, uc) ? 0x2 : 0) | (outlineEdge(uc, ua) ? 0x4 : 0));
      }
  }

  // A thick polyline through pts (half-width h), its ends cut square.
  void Stroke(const std::vector<Point2>& pts, float h) {
    const int m = int(pts.size());
    std::vector<int> left, right;
    for (int i = 0; i < m; ++i) {
      auto normalOf = [&](int a, int b) {
        const Point2 d = Unit(pts[size_t(b)] - pts[size_t(a)]);
        return Point2(-d.y, d.x);
      };
      Point2 n;
      if (i == 0) n = normalOf(0, 1);
      else if (i == m - 1) n = normalOf(m - 2, m - 1);
      else {
        const Point2 n0 = normalOf(i - 1, i), n1 = normalOf(i, i + 1);
        n = Unit(n0 + n1);
        n = n / std::max(0.3f, n.x * n0.x + n.y * n0.y);  // mitred
      }
      const Point2 p = pts[size_t(i)];
      left.push_back(Add(Point3(p.x + n.x * h, p.y + n.y * h, 0)));
      right.push_back(Add(Point3(p.x - n.x * h, p.y - n.y * h, 0)));
    }
    for (int i = 0; i + 1 < m; ++i)
      Quad(right[size_t(i)], right[size_t(i + 1)], left[size_t(i + 1)], left[size_t(i)], true, i + 2 == m, true, i == 0);
  }

  // "KVC" between y -1.02992 and -0.643533 and x -0.5 .. 0.5.
  void Lettering() {
    const float top = -0.643533f, bottom = -1.02992f, mid = 0.5f * (top + bottom), h = 0.03f;
    // K's stem: three columns of six, so the arms meet it at a middle row.
    int grid[6][3];
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 3; ++c) grid[r][c] = Add(Point3(-0.5f + h * float(c), bottom + (top - bottom) * float(r) / 5, 0));
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 2; ++c)
        Quad(grid[r][c], grid[r][c + 1], grid[r + 1][c + 1], grid[r + 1][c], r == 0, c == 1, r == 4, c == 0);
    const float arm = 0.03f;
    Stroke({{-0.2f, top - h}, {-0.2f - 0.5f * arm, top - 2 * h}, {-0.4f + arm, mid + 0.02f}, {-0.4f + arm, mid - 0.02f},
            {-0.2f - 0.5f * arm, bottom + 2 * h}, {-0.2f, bottom + h}},
           h);  // 5 quads
    Stroke({{-0.15f, top - h}, {-0.14f, top - 2 * h}, {-0.02f, bottom + 2 * h}, {0.02f, bottom + 2 * h},
            {0.14f, top - 2 * h}, {0.15f, top - h}},
           h);  // 5 quads
    // C: a rounded bracket opening to the right, 15 quads.
    std::vector<Point2> c{{0.5f, top - h}};
    const float r = 0.12f, cx = 0.2f + r + h, upper = top - h - r, lower = bottom + h + r;
    for (int i = 0; i <= 6; ++i) {
      const float a = float(M_PI) * (0.5f + 0.5f * float(i) / 6);
      c.push_back({cx + r * std::cos(a), upper + r * std::sin(a)});
    }
    for (int i = 0; i <= 6; ++i) {
      const float a = float(M_PI) * (1.0f + 0.5f * float(i) / 6);
      c.push_back({cx + r * std::cos(a), lower + r * std::sin(a)});
    }
    c.push_back({0.5f, bottom + h});
    Stroke(c, h);
  }
};

}  // namespace

void BuildIconMesh(float size, Mesh& out) {
  out.FreeAll();
  if (size < 0) return;
  Builder b;
  b.Emblem();
  b.Square(0.426364f);
  b.Lettering();
  b.Square(0.49983f);
  out.setNumVerts(int(b.verts.size()));
  out.setNumFaces(int(b.faces.size()));
  for (size_t i = 0; i < b.verts.size(); ++i) out.verts[i] = b.verts[i] * size;
  for (size_t i = 0; i < b.faces.size(); ++i) {
    const Builder::Tri& t = b.faces[i];
    Face& f = out.faces[i];
    f.setVerts(t.a, t.b, t.c);
    f.setSmGroup(0);
    f.setMatID(0);
    f.flags = (f.flags & ~EDGE_ALL) | t.edges;
  }
  out.InvalidateGeomCache();
}

std::vector<std::vector<Point3>> CacheGizmoCircles(float r) {
  std::vector<std::vector<Point3>> circles(3);
  for (int i = 0; i <= 16; ++i) {
    const float a = float(i) * 2 * float(M_PI) / 16, c = r * std::cos(a), s = r * std::sin(a);
    circles[0].push_back(Point3(c, s, 0));
    circles[1].push_back(Point3(0, c, s));
    circles[2].push_back(Point3(s, 0, c));
  }
  return circles;
}

}  // namespace kvcache
