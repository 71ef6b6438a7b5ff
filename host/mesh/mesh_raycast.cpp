// Ray queries against a Mesh, in double precision so that hits on shared
// edges and vertices are found by both faces consistently.
#include <cmath>

#include "host/mesh/mesh.h"

namespace {

struct D3 {
  double x, y, z;
};
D3 Sub(const Point3& a, const Point3& b) { return {double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z}; }
D3 Cross(const D3& a, const D3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Relative slack on the barycentric test: admits hits exactly on an edge
// that rounding would otherwise put a hair outside both faces.
constexpr double kEdgeSlack = 1e-9;

}  // namespace

BOOL Mesh::IntersectRay(const Ray& ray, float& at, Point3& norm) const {
  DWORD fi;
  Point3 bary;
  return IntersectRay(ray, at, norm, fi, bary);
}

BOOL Mesh::IntersectRay(const Ray& ray, float& at, Point3& norm, DWORD& fi, Point3& bary) const {
  const D3 dir{ray.dir.x, ray.dir.y, ray.dir.z};
  if (!std::isfinite(Dot(dir, dir)) || Dot(dir, dir) == 0) return FALSE;
  double best = INFINITY;
  BOOL hit = FALSE;
  const size_t nv = verts.size();
  for (size_t f = 0; f < faces.size(); ++f) {
    const Face& fc = faces[f];
    if (fc.v[0] >= nv || fc.v[1] >= nv || fc.v[2] >= nv) continue;
    const Point3& p0 = verts[fc.v[0]];
    D3 e1 = Sub(verts[fc.v[1]], p0), e2 = Sub(verts[fc.v[2]], p0);
    D3 n = Cross(e1, e2);
    double denom = Dot(n, dir);
    if (!(denom < 0)) continue;  // back-facing, edge-on or degenerate
    D3 s = Sub(ray.p, p0);
    double t = -Dot(n, s) / denom;
    if (!(t >= 0) || t >= best) continue;
    // Barycentrics of the hit from signed volumes (denom < 0 here).
    double u = Dot(dir, Cross(s, e2)) / denom;
    double v = Dot(dir, Cross(e1, s)) / denom;
    if (u < -kEdgeSlack || v < -kEdgeSlack || u + v > 1 + kEdgeSlack) continue;
    best = t;
    hit = TRUE;
    fi = DWORD(f);
    bary = Point3(float(1 - u - v), float(u), float(v));
    double len = std::sqrt(Dot(n, n));
    norm = Point3(float(n.x / len), float(n.y / len), float(n.z / len));
  }
  if (hit) at = float(best);
  return hit;
}
