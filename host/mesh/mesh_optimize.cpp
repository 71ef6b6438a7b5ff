// Optimize: each connected region of coplanar faces (same material when
// asked) is re-triangulated from its outline alone, dropping the vertices
// inside it. Outline vertices stay, so neighbours never get T-junctions.
// Regions whose outline is not one simple loop, or whose new triangles
// would not all face the region's way, are left as they are.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "host/mesh/adjacency.h"
#include "host/mesh/mesh.h"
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

// The region's outline as one loop in the faces' winding, or empty.
std::vector<OutlineCorner> Outline(const Mesh& m, const Region& r, const AdjFaceList& af, const BitArray& inRegion) {
  std::map<DWORD, OutlineCorner> from;  // start vertex -> corner
  std::map<DWORD, DWORD> next;
  for (int f : r.faces)
    for (int k = 0; k < 3; ++k) {
      DWORD h = af[f].f[k];
      if (h != UNDEFINED && inRegion[int(h)]) continue;
      DWORD a = m.faces[size_t(f)].v[k], b = m.faces[size_t(f)].v[(k + 1) % 3];
      if (next.count(a)) return {};  // outline touches itself
      next[a] = b;
      from[a] = {a, f, k};
    }
  if (next.empty()) return {};
  std::vector<OutlineCorner> loop;
  DWORD start = next.begin()->first, v = start;
  do {
    loop.push_back(from[v]);
    auto it = next.find(v);
    if (it == next.end()) return {};
    v = it->second;
  } while (v != start && loop.size() <= next.size());
  if (v != start || loop.size() != next.size()) return {};  // several loops
  return loop;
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
    for (int f : r.faces) inRegion.Set(f);
    std::vector<OutlineCorner> loop = Outline(*this, r, af, inRegion);
    const int n = int(loop.size());
    if (n < 3 || n - 2 >= int(r.faces.size())) continue;
    std::vector<Point3> pts;
    for (const OutlineCorner& c : loop) pts.push_back(verts[c.v]);
    std::vector<int> tris;
    TriangulatePolygon(pts.data(), n, tris);
    if (int(tris.size()) != 3 * (n - 2)) continue;
    bool clean = true;
    for (size_t t = 0; t < tris.size() && clean; t += 3) {
      Point3 tn = (pts[size_t(tris[t + 1])] - pts[size_t(tris[t])]) ^ (pts[size_t(tris[t + 2])] - pts[size_t(tris[t])]);
      clean = tn.Length() > 0 && double(tn.Normalize() % r.normal) > 0.5;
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
        const OutlineCorner& c = loop[size_t(a)];
        fc.v[k] = c.v;
        keptVerts.Set(int(c.v));
        // A piece edge on the outline keeps the visibility it had there.
        const bool onOutline = b == (a + 1) % n;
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
