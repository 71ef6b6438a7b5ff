// Optimize: each connected region of coplanar faces (same material when
// asked) is re-triangulated from its outline alone (the outer loop and its
// holes), dropping the vertices inside it. Outline vertices stay, so
// neighbours never get T-junctions. Regions whose outline is not the border
// of one planar region, or whose new triangles would not all face the
// region's way and cover its area, are left as they are.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "host/mesh/adjacency.h"
#include "host/mesh/mesh.h"
#include "host/mnmath/point_grid.h"
#include "host/mnmath/polygon_triangulate.h"

namespace {

// Faces in float arithmetic are rarely exactly parallel even when their
// corners lie in one plane: this is the least angle treated as zero.
constexpr double kCoplanarAngle = 1e-6;

struct Region {
  std::vector<int> faces;  // ascending
  Point3 normal;
};

std::vector<Region> CoplanarRegions(const Mesh& m, const BitArray& cand, const AdjFaceList& af, double cosLimit,
                                    bool keepMaterials) {
  std::vector<Region> regions;
  BitArray seen(m.getNumFaces());
  for (int f = 0; f < m.getNumFaces(); ++f) {
    if (!cand[f] || seen[f]) continue;
    Region r;
    r.normal = m.FaceNormal(f);
    if (r.normal == Point3()) continue;
    std::vector<int> todo{f};
    seen.Set(f);
    while (!todo.empty()) {
      int g = todo.back();
      todo.pop_back();
      r.faces.push_back(g);
      for (DWORD h : af[g].f) {
        if (h == UNDEFINED || seen[int(h)] || !cand[int(h)]) continue;
        if (keepMaterials && m.faces[h].getMatID() != m.faces[size_t(f)].getMatID()) continue;
        if (double(m.FaceNormal(int(h)) % r.normal) < cosLimit) continue;
        seen.Set(int(h));
        todo.push_back(int(h));
      }
    }
    std::sort(r.faces.begin(), r.faces.end());
    if (r.faces.size() > 1) regions.push_back(std::move(r));
  }
  return regions;
}

struct OutlineCorner {
  DWORD v;
  int face, corner;  // the region face whose outline edge starts here
};

// The region's outline as loops in the faces' winding (the region on their
// left): the outer outline first, then its holes. Where the outline passes a
// corner twice (parts touching at a vertex), a loop takes the sharpest left
// turn there, so every loop is simple. Empty when the outline is not the
// border of one planar region (a side used twice, a loop that does not
// close, more than one outer outline).
std::vector<std::vector<OutlineCorner>> Loops(const Mesh& m, const Region& r, const AdjFaceList& af,
                                              const BitArray& inRegion) {
  struct Side {
    OutlineCorner from;
    DWORD to;
    bool used = false;
  };
  std::vector<Side> sides;
  std::multimap<DWORD, size_t> leaving;
  for (int f : r.faces)
    for (int k = 0; k < 3; ++k) {
      DWORD h = af[f].f[k];
      if (h != UNDEFINED && inRegion[int(h)]) continue;
      const DWORD a = m.faces[size_t(f)].v[k], b = m.faces[size_t(f)].v[(k + 1) % 3];
      leaving.emplace(a, sides.size());
      sides.push_back({{a, f, k}, b});
    }
  if (sides.empty()) return {};
  const Point3 n = r.normal;
  auto dir = [&](const Side& s) { return m.verts[s.to] - m.verts[s.from.v]; };
  std::vector<std::vector<OutlineCorner>> loops;
  int outer = -1;
  for (size_t first = 0; first < sides.size(); ++first) {
    if (sides[first].used) continue;
    std::vector<OutlineCorner> loop;
    size_t cur = first;
    for (;;) {
      Side& s = sides[cur];
      s.used = true;
      loop.push_back(s.from);
      if (loop.size() > sides.size()) return {};
      const Point3 in = dir(s);
      size_t best = sides.size();
      double bestTurn = -INFINITY;
      auto [lo, hi] = leaving.equal_range(s.to);
      for (auto it = lo; it != hi; ++it) {
        const Side& c = sides[it->second];
        if (c.used && it->second != first) continue;
        const Point3 out = dir(c);
        const double turn = std::atan2(double((in ^ out) % n), double(in % out));
        if (turn > bestTurn) {
          bestTurn = turn;
          best = it->second;
        }
      }
      if (best == first) break;
      if (best == sides.size()) return {};  // the outline does not close
      cur = best;
    }
    // Twice the signed area about the region's normal: positive for the outer outline.
    Point3 sum;
    for (size_t i = 0; i < loop.size(); ++i) sum += m.verts[loop[i].v] ^ m.verts[loop[(i + 1) % loop.size()].v];
    if (sum % n > 0) {
      if (outer >= 0) return {};
      outer = int(loops.size());
    }
    loops.push_back(std::move(loop));
  }
  if (outer < 0) return {};
  std::swap(loops[0], loops[size_t(outer)]);
  return loops;
}

double TriangleArea(const Point3& a, const Point3& b, const Point3& c) { return 0.5 * ((b - a) ^ (c - a)).Length(); }

// Whether p lies on the segment from a to b, strictly between its ends.
bool InsideSegment(const Point3& p, const Point3& a, const Point3& b) {
  const Point3 ab = b - a, ap = p - a;
  const double len2 = double(ab % ab);
  if (len2 == 0) return false;
  const double t = double(ap % ab) / len2;
  if (t <= 1e-9 || t >= 1 - 1e-9) return false;
  return double((ap - ab * float(t)).LengthSquared()) <= 1e-12 * len2;
}

}  // namespace

void Mesh::Optimize(float normThresh, float, float, float, DWORD flags, MeshOpProgress*) {
  const int nf = getNumFaces();
  BitArray cand(nf);
  if (selLevel == MESH_FACE) {
    cand = faceSel;
    cand.SetSize(nf, true);
  } else {
    cand.SetAll();
  }
  const double angle = std::max(double(normThresh), kCoplanarAngle);
  AdjEdgeList ae(*this);
  AdjFaceList af(*this, ae);
  const std::vector<Region> regions =
      CoplanarRegions(*this, cand, af, std::cos(angle), (flags & OPTIMIZE_SAVEMATBOUNDARIES) != 0);

  BitArray del(nf), touchedVerts(getNumVerts()), keptVerts(getNumVerts());
  for (const Region& r : regions) {
    BitArray inRegion(nf);
    double area = 0;
    for (int f : r.faces) {
      inRegion.Set(f);
      const Face& fc = faces[size_t(f)];
      area += TriangleArea(verts[fc.v[0]], verts[fc.v[1]], verts[fc.v[2]]);
    }
    const std::vector<std::vector<OutlineCorner>> loops = Loops(*this, r, af, inRegion);
    if (loops.empty()) continue;
    std::vector<std::vector<Point3>> pts;
    for (const auto& loop : loops) {
      pts.emplace_back();
      for (const OutlineCorner& c : loop) pts.back().push_back(verts[c.v]);
    }
    std::vector<LoopCorner> order;
    std::vector<int> tris;
    if (!TriangulateLoops(pts, r.normal, order, tris)) continue;
    const int n = int(order.size());
    if (int(tris.size()) != 3 * (n - 2) || n - 2 >= int(r.faces.size())) continue;
    auto corner = [&](int i) -> const OutlineCorner& {
      const LoopCorner& lc = order[size_t(i)];
      return loops[size_t(lc.loop)][size_t(lc.index)];
    };
    // The new triangles must face the region's way and cover it exactly.
    bool clean = true;
    double newArea = 0;
    for (size_t t = 0; t < tris.size() && clean; t += 3) {
      const Point3 &a = verts[corner(tris[t]).v], &b = verts[corner(tris[t + 1]).v], &c = verts[corner(tris[t + 2]).v];
      Point3 tn = (b - a) ^ (c - a);
      clean = tn.Length() > 0 && double(tn.Normalize() % r.normal) > 0.5;
      newArea += TriangleArea(a, b, c);
    }
    if (!clean || std::fabs(newArea - area) > 1e-5 * area) continue;
    // No outline corner may sit inside a new diagonal: that would leave a
    // crack against the faces around that corner. The corners are bucketed
    // in the region's plane, so each diagonal meets only those near it.
    {
      const int ax = r.normal.MaxComponent(), u = (ax + 1) % 3, w = (ax + 2) % 3;
      std::vector<double> cu, cw;
      std::vector<DWORD> cv;
      for (const auto& loop : loops)
        for (const OutlineCorner& c : loop) {
          cu.push_back(verts[c.v][u]);
          cw.push_back(verts[c.v][w]);
          cv.push_back(c.v);
        }
      const kv::PointGrid2 grid(cu, cw);
      for (size_t t = 0; t < tris.size() && clean; t += 3)
        for (int k = 0; k < 3 && clean; ++k) {
          const int a = tris[t + size_t(k)], b = tris[t + size_t((k + 1) % 3)];
          if (b == (a + 1) % n || a == (b + 1) % n) continue;
          const Point3 &pa = verts[corner(a).v], &pb = verts[corner(b).v];
          // InsideSegment takes corners within 1e-6 of the diagonal's length.
          const double margin = 2e-6 * double((pb - pa).Length()) + 1e-30;
          grid.ForEachNearSegment(pa[u], pa[w], pb[u], pb[w], margin, [&](int i) {
            if (clean && InsideSegment(verts[cv[size_t(i)]], pa, pb)) clean = false;
          });
        }
    }
    if (!clean) continue;

    for (int f : r.faces)
      for (DWORD v : faces[size_t(f)].v) touchedVerts.Set(int(v));
    // Build the region's new faces from its untouched faces, then write them.
    const Face proto = faces[size_t(r.faces[0])];
    std::vector<Face> newFaces;
    std::vector<std::vector<TVFace>> newMaps(maps_.size());
    for (size_t t = 0; t < tris.size() / 3; ++t) {
      Face fc = proto;
      std::vector<TVFace> tf(maps_.size());
      for (int k = 0; k < 3; ++k) {
        const int a = tris[3 * t + size_t(k)], b = tris[3 * t + size_t((k + 1) % 3)];
        const OutlineCorner& c = corner(a);
        fc.v[k] = c.v;
        keptVerts.Set(int(c.v));
        // A piece edge along the outline keeps the visibility it had there;
        // bridges and new diagonals are hidden.
        const LoopCorner &la = order[size_t(a)], &lb = order[size_t(b)];
        const bool onOutline = b == (a + 1) % n && la.loop == lb.loop &&
                               lb.index == (la.index + 1) % int(loops[size_t(la.loop)].size());
        fc.setEdgeVis(k, onOutline && faces[size_t(c.face)].getEdgeVis(c.corner));
        for (size_t ch = 0; ch < maps_.size(); ++ch)
          if (maps_[ch].IsUsed()) tf[ch].t[k] = maps_[ch].tf[size_t(c.face)].t[c.corner];
      }
      newFaces.push_back(fc);
      for (size_t ch = 0; ch < maps_.size(); ++ch) newMaps[ch].push_back(tf[ch]);
    }
    for (size_t t = 0; t < newFaces.size(); ++t) {
      const int f = r.faces[t];
      faces[size_t(f)] = newFaces[t];
      for (size_t ch = 0; ch < maps_.size(); ++ch)
        if (maps_[ch].IsUsed()) maps_[ch].tf[size_t(f)] = newMaps[ch][t];
      for (int k = 0; k < 3; ++k) edgeSel.Clear(3 * f + k);
      if (normalSpec_ && f < normalSpec_->GetNumFaces()) normalSpec_->Face(f) = MeshNormalFace();
    }
    for (size_t i = tris.size() / 3; i < r.faces.size(); ++i) del.Set(r.faces[i]);
  }
  RemoveFaces(del);
  BitArray dropped(getNumVerts());
  for (int v = 0; v < getNumVerts(); ++v) dropped.Set(v, touchedVerts[v] && !keptVerts[v]);
  for (const Face& f : faces)
    for (DWORD v : f.v) dropped.Clear(int(v));
  RemoveVerts(dropped);
  InvalidateTopologyCache();
}
