// Edge tessellation: every edge of the chosen faces is split at its middle.
// Chosen faces become four; faces outside the set that share split edges
// are fanned so the surface stays without T-junctions.
#include <map>
#include <utility>
#include <vector>

#include "host/mesh/adjacency.h"
#include "host/mesh/meshdelta.h"

namespace {

using EdgeKey = std::pair<DWORD, DWORD>;
EdgeKey Key(DWORD a, DWORD b) { return a < b ? EdgeKey{a, b} : EdgeKey{b, a}; }

// Midpoint of a-b bulged along the surface: the Hermite curve through both
// ends with tangents in the vertex tangent planes, scaled by tension (0.125
// gives the true cubic midpoint).
Point3 CurvedMid(const Point3& a, const Point3& b, const Point3& na, const Point3& nb, float tension) {
  Point3 d = b - a;
  Point3 ta = d - na * (d % na);
  Point3 tb = d - nb * (d % nb);
  return (a + b) * 0.5f + (ta - tb) * tension;
}

// One triangle of a split face: corners as (vertex, map vertex per channel)
// picks from the face's polygon, and which of its edges lie on the original
// face's edges (then visible as that edge was).
struct Piece {
  int c[3];       // polygon positions
  int edgeOf[3];  // original edge the piece edge lies on, or -1
};

}  // namespace

void MeshDelta::EdgeTessellate(const Mesh& m, const BitArray& fsetIn, float tension, AdjEdgeList*,
                               AdjFaceList*, bool) {
  Begin(m);
  Mesh& w = work_;
  const int nf = w.getNumFaces(), nv = w.getNumVerts();
  BitArray fset = fsetIn;
  fset.SetSize(nf, true);
  if (!fset.AnyBitSet()) return;
  w.buildNormals();

  // New vertex per split edge, numbered in face and corner order.
  std::map<EdgeKey, DWORD> mid;
  std::vector<Point3> newVerts;
  std::vector<EdgeKey> newEnds;
  for (int f = 0; f < nf; ++f) {
    if (!fset[f]) continue;
    const Face& fc = w.faces[size_t(f)];
    for (int k = 0; k < 3; ++k) {
      DWORD a = fc.v[k], b = fc.v[(k + 1) % 3];
      if (a >= DWORD(nv) || b >= DWORD(nv)) continue;
      auto [it, fresh] = mid.try_emplace(Key(a, b), DWORD(nv + int(newVerts.size())));
      if (!fresh) continue;
      newVerts.push_back(CurvedMid(w.verts[a], w.verts[b], w.getNormal(int(a)), w.getNormal(int(b)), tension));
      newEnds.push_back(Key(a, b));
    }
  }
  w.setNumVerts(nv + int(newVerts.size()), true);
  for (size_t i = 0; i < newVerts.size(); ++i) {
    const int v = nv + int(i);
    w.verts[size_t(v)] = newVerts[i];
    auto [a, b] = newEnds[i];
    w.vertSel.Set(v, w.vertSel[int(a)] && w.vertSel[int(b)]);
    for (int c = 0; c < MAX_VERTDATA; ++c)
      if (float* d = w.vertexFloat(c)) d[v] = 0.5f * (d[a] + d[b]);
  }

  // Map channels: a midpoint map vertex per split map edge.
  std::vector<int> chans;
  for (int ch = -NUM_HIDDENMAPS; ch < w.getNumMaps(); ++ch)
    if (w.mapSupport(ch)) chans.push_back(ch);
  std::vector<std::map<EdgeKey, DWORD>> mapMid(chans.size());

  struct Split {
    int face;
    std::vector<DWORD> poly;                 // vertices around the face
    std::vector<std::vector<DWORD>> tpoly;   // per channel
    std::vector<int> polyEdge;               // original edge of poly[i]..poly[i+1]
    std::vector<Piece> pieces;
  };
  std::vector<Split> splits;
  for (int f = 0; f < nf; ++f) {
    const Face fc = w.faces[size_t(f)];
    int cut[3];
    int ncut = 0;
    for (int k = 0; k < 3; ++k) {
      auto it = mid.find(Key(fc.v[k], fc.v[(k + 1) % 3]));
      cut[k] = it == mid.end() ? -1 : int(it->second);
      ncut += cut[k] >= 0;
    }
    if (ncut == 0) continue;
    Split s;
    s.face = f;
    s.tpoly.resize(chans.size());
    int pos[3], mpos[3] = {-1, -1, -1};
    for (int k = 0; k < 3; ++k) {
      pos[k] = int(s.poly.size());
      s.poly.push_back(fc.v[k]);
      s.polyEdge.push_back(k);
      for (size_t c = 0; c < chans.size(); ++c) s.tpoly[c].push_back(w.Map(chans[c]).tf[size_t(f)].t[k]);
      if (cut[k] < 0) continue;
      mpos[k] = int(s.poly.size());
      s.poly.push_back(DWORD(cut[k]));
      s.polyEdge.push_back(k);
      for (size_t c = 0; c < chans.size(); ++c) {
        MeshMap& mm = w.Map(chans[c]);
        DWORD ta = mm.tf[size_t(f)].t[k], tb = mm.tf[size_t(f)].t[(k + 1) % 3];
        auto [it, fresh] = mapMid[c].try_emplace(Key(ta, tb), DWORD(mm.tv.size()));
        if (fresh) {
          UVVert ua = ta < mm.tv.size() ? mm.tv[ta] : UVVert(), ub = tb < mm.tv.size() ? mm.tv[tb] : UVVert();
          mm.tv.push_back((ua + ub) * 0.5f);
        }
        s.tpoly[c].push_back(it->second);
      }
    }
    if (ncut == 3) {
      s.pieces = {{{pos[0], mpos[0], mpos[2]}, {0, -1, 2}},
                  {{mpos[0], pos[1], mpos[1]}, {0, 1, -1}},
                  {{mpos[2], mpos[1], pos[2]}, {-1, 1, 2}},
                  {{mpos[0], mpos[1], mpos[2]}, {-1, -1, -1}}};
    } else {
      // Fan from the first midpoint: no piece is degenerate.
      const int n = int(s.poly.size());
      int start = mpos[0] >= 0 ? mpos[0] : mpos[1] >= 0 ? mpos[1] : mpos[2];
      for (int i = 1; i + 1 < n; ++i) {
        int p1 = (start + i) % n, p2 = (start + i + 1) % n;
        Piece pc{{start, p1, p2}, {i == 1 ? s.polyEdge[size_t(start)] : -1, s.polyEdge[size_t(p1)],
                                   i + 2 == n ? s.polyEdge[size_t(p2)] : -1}};
        s.pieces.push_back(pc);
      }
    }
    splits.push_back(std::move(s));
  }

  int extra = 0;
  for (const Split& s : splits) extra += int(s.pieces.size()) - 1;
  w.setNumFaces(nf + extra, true);  // face data: default records, filled below
  int next = nf;
  for (const Split& s : splits) {
    const Face orig = w.faces[size_t(s.face)];
    const bool sel = w.faceSel[s.face];
    for (size_t p = 0; p < s.pieces.size(); ++p) {
      const int f = p == 0 ? s.face : next++;
      const Piece& pc = s.pieces[p];
      Face nfc = orig;
      for (int k = 0; k < 3; ++k) {
        nfc.v[k] = s.poly[size_t(pc.c[k])];
        nfc.setEdgeVis(k, pc.edgeOf[k] >= 0 ? orig.getEdgeVis(pc.edgeOf[k]) != 0 : s.pieces.size() == 4);
      }
      w.faces[size_t(f)] = nfc;
      w.faceSel.Set(f, sel);
      for (int k = 0; k < 3; ++k) w.edgeSel.Clear(3 * f + k);
      for (size_t c = 0; c < chans.size(); ++c)
        for (int k = 0; k < 3; ++k) w.Map(chans[c]).tf[size_t(f)].t[k] = s.tpoly[c][size_t(pc.c[k])];
      if (MeshNormalSpec* ns = w.GetSpecifiedNormals(); ns && f < ns->GetNumFaces())
        ns->Face(f) = MeshNormalFace();  // recomputed by CheckNormals
      if (f != s.face) w.FaceData().FaceCopy(ULONG(s.face), ULONG(f));
    }
  }
  w.InvalidateTopologyCache();
}
