#include "host/mesh/ray_bvh.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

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

template <typename Items, typename Node>
void NormalCone(const Items& items, uint32_t begin, uint32_t end, Node& nd) {
  double sum[3] = {0, 0, 0};
  for (uint32_t i = begin; i < end; ++i)
    for (int k = 0; k < 3; ++k) sum[k] += items[i].n[k];
  double len = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
  if (!(len > 1e-9)) return;
  double minCos = 1;
  for (uint32_t i = begin; i < end; ++i)
    minCos = std::min(minCos, (sum[0] * items[i].n[0] + sum[1] * items[i].n[1] + sum[2] * items[i].n[2]) / len);
  if (minCos <= 0) return;  // spread of 90 degrees or more: never skipped
  for (int k = 0; k < 3; ++k) nd.axis[k] = float(sum[k] / len);
  // sin of the half angle, rounded up a little for the float axis.
  nd.sinSpread = float(std::sqrt(std::max(0.0, 1 - minCos * minCos))) + 1e-5f;
}

MeshRayBVH::MeshRayBVH(const Mesh& m)
    : vertCount(m.verts.size()), faceCount(m.faces.size()), vertData(m.verts.data()), faceData(m.faces.data()) {
  struct Item {
    float lo[3], hi[3], c[3];
    double n[3];  // unit normal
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
    D3 nn = Cross(Sub(b, a), Sub(c, a));
    double len = std::sqrt(Dot(nn, nn));
    if (!(len > 0)) continue;  // degenerate: never hit
    it.n[0] = nn.x / len;
    it.n[1] = nn.y / len;
    it.n[2] = nn.z / len;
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
    Node nd{{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}, 0, 0, {0, 0, 0}, 2.f};
    float clo[3] = {INFINITY, INFINITY, INFINITY}, chi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (uint32_t i = tk.begin; i < tk.end; ++i)
      for (int k = 0; k < 3; ++k) {
        nd.lo[k] = std::min(nd.lo[k], items[i].lo[k]);
        nd.hi[k] = std::max(nd.hi[k], items[i].hi[k]);
        clo[k] = std::min(clo[k], items[i].c[k]);
        chi[k] = std::max(chi[k], items[i].c[k]);
      }
    const uint32_t n = tk.end - tk.begin;
    NormalCone(items, tk.begin, tk.end, nd);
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
  const double dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double du[3] = {d[0] / dl, d[1] / dl, d[2] / dl};
  // Every normal below within 90 degrees of the ray: only back faces there.
  auto behind = [&](const Node& nd) {
    return nd.sinSpread <= 1.f && nd.axis[0] * du[0] + nd.axis[1] * du[1] + nd.axis[2] * du[2] > nd.sinSpread;
  };
  // Entry distance of the ray into a node's box; NaN when it misses, so a
  // miss fails every distance comparison.
  constexpr double kMiss = std::numeric_limits<double>::quiet_NaN();
  auto enter = [&](const Node& nd) {
    double t0 = 0, t1 = INFINITY;
    for (int k = 0; k < 3; ++k) {
      if (d[k] == 0) {
        if (!(o[k] >= nd.lo[k] && o[k] <= nd.hi[k])) return kMiss;
        continue;
      }
      double a = (nd.lo[k] - o[k]) * inv[k], b = (nd.hi[k] - o[k]) * inv[k];
      if (a > b) std::swap(a, b);
      t0 = std::max(t0, a);
      t1 = std::min(t1, b);
      if (!(t0 <= t1)) return kMiss;
    }
    return t0;
  };
  bool found = false;
  best = RayHit{INFINITY, UNDEFINED, 0, 0};
  // Median splits keep the depth near log2 of the leaf count, far below this.
  uint32_t stack[128];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Node& nd = nodes_[stack[--top]];
    if (behind(nd)) continue;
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
    // Children the ray enters soon enough, the nearer pushed last so it is
    // visited first.
    double ta = enter(nodes_[nd.first]), tb = enter(nodes_[nd.first + 1]);
    const bool useA = ta <= best.t, useB = tb <= best.t;
    if (top + 2 > int(std::size(stack))) continue;  // cannot happen with median splits
    if (useA && useB) {
      stack[top++] = ta <= tb ? nd.first + 1 : nd.first;
      stack[top++] = ta <= tb ? nd.first : nd.first + 1;
    } else if (useA) {
      stack[top++] = nd.first;
    } else if (useB) {
      stack[top++] = nd.first + 1;
    }
  }
  return found;
}
