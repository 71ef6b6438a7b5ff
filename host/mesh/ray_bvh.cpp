#include "host/mesh/ray_bvh.h"

#include <algorithm>
#include <cmath>

#include "host/mesh/mesh.h"

namespace {

struct D3 {
  double x, y, z;
};
D3 Sub(const Point3& a, const Point3& b) { return {double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z}; }
D3 Cross(const D3& a, const D3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Admits hits exactly on an edge that rounding would put a hair outside
// both faces sharing it.
constexpr double kEdgeSlack = 1e-9;
constexpr uint32_t kLeafSize = 4;

bool Finite(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

bool IntersectFace(const Mesh& m, DWORD f, const Ray& ray, RayHit& hit) {
  const Face& fc = m.faces[f];
  const size_t nv = m.verts.size();
  if (fc.v[0] >= nv || fc.v[1] >= nv || fc.v[2] >= nv) return false;
  const D3 dir{ray.dir.x, ray.dir.y, ray.dir.z};
  const Point3& p0 = m.verts[fc.v[0]];
  D3 e1 = Sub(m.verts[fc.v[1]], p0), e2 = Sub(m.verts[fc.v[2]], p0);
  D3 n = Cross(e1, e2);
  double denom = Dot(n, dir);
  if (!(denom < 0)) return false;  // back-facing, edge-on or degenerate
  D3 s = Sub(ray.p, p0);
  double t = -Dot(n, s) / denom;
  if (!(t >= 0)) return false;
  // Barycentrics of the hit from signed volumes (denom < 0 here).
  double u = Dot(dir, Cross(s, e2)) / denom;
  double v = Dot(dir, Cross(e1, s)) / denom;
  if (!(u >= -kEdgeSlack && v >= -kEdgeSlack && u + v <= 1 + kEdgeSlack)) return false;
  hit = {t, f, u, v};
  return true;
}

MeshRayBVH::MeshRayBVH(const Mesh& m)
    : vertCount(m.verts.size()), faceCount(m.faces.size()), vertData(m.verts.data()), faceData(m.faces.data()) {
  struct Item {
    float lo[3], hi[3], c[3];
    DWORD f;
  };
  std::vector<Item> items;
  for (DWORD f = 0; f < DWORD(m.faces.size()); ++f) {
    const Face& fc = m.faces[f];
    if (fc.v[0] >= vertCount || fc.v[1] >= vertCount || fc.v[2] >= vertCount) continue;
    const Point3 &a = m.verts[fc.v[0]], &b = m.verts[fc.v[1]], &c = m.verts[fc.v[2]];
    if (!Finite(a) || !Finite(b) || !Finite(c)) continue;  // never hit anyway
    Item it;
    for (int k = 0; k < 3; ++k) {
      it.lo[k] = std::min({a[k], b[k], c[k]});
      it.hi[k] = std::max({a[k], b[k], c[k]});
      // Widen by a relative hair so the edge slack of the face test is covered.
      float pad = 1e-6f * (it.hi[k] - it.lo[k]) + 1e-30f + 1e-6f * std::max(std::fabs(it.lo[k]), std::fabs(it.hi[k]));
      it.lo[k] -= pad;
      it.hi[k] += pad;
      it.c[k] = 0.5f * (it.lo[k] + it.hi[k]);
    }
    it.f = f;
    items.push_back(it);
  }
  if (items.empty()) return;
  // Iterative top-down build, median split on the widest centroid axis.
  struct Task { uint32_t node, begin, end; };
  nodes_.push_back({});
  std::vector<Task> todo{{0, 0, uint32_t(items.size())}};
  while (!todo.empty()) {
    Task tk = todo.back();
    todo.pop_back();
    Node nd{{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}, 0, 0};
    float clo[3] = {INFINITY, INFINITY, INFINITY}, chi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (uint32_t i = tk.begin; i < tk.end; ++i)
      for (int k = 0; k < 3; ++k) {
        nd.lo[k] = std::min(nd.lo[k], items[i].lo[k]);
        nd.hi[k] = std::max(nd.hi[k], items[i].hi[k]);
        clo[k] = std::min(clo[k], items[i].c[k]);
        chi[k] = std::max(chi[k], items[i].c[k]);
      }
    const uint32_t n = tk.end - tk.begin;
    int axis = 0;
    for (int k = 1; k < 3; ++k)
      if (chi[k] - clo[k] > chi[axis] - clo[axis]) axis = k;
    if (n <= kLeafSize || chi[axis] <= clo[axis]) {
      nd.first = uint32_t(faces_.size());
      nd.count = n;
      for (uint32_t i = tk.begin; i < tk.end; ++i) faces_.push_back(items[i].f);
      nodes_[tk.node] = nd;
      continue;
    }
    const uint32_t mid = tk.begin + n / 2;
    std::nth_element(items.begin() + tk.begin, items.begin() + mid, items.begin() + tk.end,
                     [axis](const Item& a, const Item& b) {
                       return a.c[axis] != b.c[axis] ? a.c[axis] < b.c[axis] : a.f < b.f;
                     });
    nd.first = uint32_t(nodes_.size());
    nd.count = 0;
    nodes_[tk.node] = nd;
    nodes_.push_back({});
    nodes_.push_back({});
    todo.push_back({nd.first, tk.begin, mid});
    todo.push_back({nd.first + 1, mid, tk.end});
  }
}

bool MeshRayBVH::Intersect(const Mesh& m, const Ray& ray, RayHit& best) const {
  if (nodes_.empty()) return false;
  const double o[3] = {ray.p.x, ray.p.y, ray.p.z};
  const double d[3] = {ray.dir.x, ray.dir.y, ray.dir.z};
  double inv[3];
  for (int k = 0; k < 3; ++k) inv[k] = 1.0 / d[k];
  // Entry distance of the ray into a node's box, or infinity when it misses.
  auto enter = [&](const Node& nd) {
    double t0 = 0, t1 = INFINITY;
    for (int k = 0; k < 3; ++k) {
      if (d[k] == 0) {
        if (o[k] < nd.lo[k] || o[k] > nd.hi[k]) return double(INFINITY);
        continue;
      }
      double a = (nd.lo[k] - o[k]) * inv[k], b = (nd.hi[k] - o[k]) * inv[k];
      if (a > b) std::swap(a, b);
      t0 = std::max(t0, a);
      t1 = std::min(t1, b);
      if (t0 > t1) return double(INFINITY);
    }
    return t0;
  };
  bool found = false;
  best = RayHit{INFINITY, UNDEFINED, 0, 0};
  std::vector<uint32_t> stack{0};
  stack.reserve(64);
  while (!stack.empty()) {
    const Node& nd = nodes_[stack.back()];
    stack.pop_back();
    double te = enter(nd);
    if (!(te <= best.t)) continue;  // a tie may still hold a lower face index
    if (nd.count) {
      for (uint32_t i = nd.first; i < nd.first + nd.count; ++i) {
        RayHit h;
        if (!IntersectFace(m, faces_[i], ray, h)) continue;
        if (h.t < best.t || (h.t == best.t && h.face < best.face)) {
          best = h;
          found = true;
        }
      }
      continue;
    }
    // Nearer child last so it is visited first.
    double ta = enter(nodes_[nd.first]), tb = enter(nodes_[nd.first + 1]);
    if (ta <= tb) {
      stack.push_back(nd.first + 1);
      stack.push_back(nd.first);
    } else {
      stack.push_back(nd.first);
      stack.push_back(nd.first + 1);
    }
  }
  return found;
}
