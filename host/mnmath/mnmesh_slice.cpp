// Cutting a polygon mesh by a plane. Every vertex is classified once (above,
// on or below, with the tolerance), so the faces sharing an edge always agree
// on where it is cut: one new vertex per crossing edge, made once and shared,
// which leaves no cracks and no duplicated vertices.
#include <cmath>
#include <unordered_map>

#include "host/mnmath/mnmesh.h"
#include "host/mnmath/pair_map.h"

namespace {

struct MapCutKey {
  int vert, tvLo, tvHi;
  bool operator==(const MapCutKey&) const = default;
};
struct MapCutHash {
  size_t operator()(const MapCutKey& k) const {
    return (size_t(uint32_t(k.vert)) * 0x9E3779B97F4A7C15ULL) ^ (size_t(uint32_t(k.tvLo)) << 21) ^
           size_t(uint32_t(k.tvHi));
  }
};

}  // namespace

struct MNSlicer {
  MNSlicer(MNMesh& mesh, const Point3& n, double off, double t, bool sp, bool rm, bool all, DWORD fl)
      : m(mesh), N(n), d(off), tol(t), split(sp), remove(rm), allFaces(all), fflag(fl) {}
  MNMesh& m;
  Point3 N;
  double d, tol;
  bool split, remove, allFaces;
  DWORD fflag;

  std::vector<double> dist;
  std::vector<signed char> side;
  VertPairMap cutVert{64};
  VertPairMap memo{64};
  std::vector<std::unordered_map<MapCutKey, int, MapCutHash>> mapCuts;
  std::vector<int> clone;
  std::vector<char> usedBefore;
  bool changed = false;

  bool Relevant(const MNFace& fc) const { return allFaces || fc.GetFlag(fflag); }

  void Classify() {
    int nv = m.VNum();
    dist.resize(size_t(nv));
    side.resize(size_t(nv));
    for (int i = 0; i < nv; ++i) {
      const Point3& p = m.v[i].p;
      double s = double(N.x) * p.x + double(N.y) * p.y + double(N.z) * p.z - d;
      dist[size_t(i)] = s;
      side[size_t(i)] = s > tol ? 1 : (s < -tol ? -1 : 0);
    }
    usedBefore.assign(size_t(nv), 0);
    for (const MNFace& fc : m.f)
      if (!fc.GetFlag(MN_DEAD))
        for (int c = 0; c < fc.deg; ++c) usedBefore[size_t(fc.vtx[c])] = 1;
    mapCuts.resize(size_t(m.MNum() + NUM_HIDDENMAPS));
  }

  // Sign changes around the face, counting only corners off the plane.
  int SignChanges(const MNFace& fc) const {
    int first = 0, last = 0, changes = 0;
    for (int c = 0; c < fc.deg; ++c) {
      int s = side[size_t(fc.vtx[c])];
      if (!s) continue;
      if (!first) first = s;
      else if (s != last) ++changes;
      last = s;
    }
    if (first && last && first != last) ++changes;
    return changes;
  }

  void SplitMultiCrossings() {
    int nf = m.FNum();
    for (int fi = 0; fi < nf; ++fi) {
      const MNFace& fc = m.f[fi];
      if (fc.GetFlag(MN_DEAD) || !Relevant(fc) || fc.deg <= 3) continue;
      if (SignChanges(fc) > 2) m.SplitFaceToTriangles(fi, memo);
    }
  }

  // The vertex where edge (a, b) meets the plane, made on first use. Computed
  // from the lower index so both faces of the edge get the same point.
  int CutVertex(int a, int b, int oldEdge, bool create) {
    int have = cutVert.Find(a, b);
    if (have >= 0 || !create) return have;
    int lo = std::min(a, b), hi = std::max(a, b);
    double t = dist[size_t(lo)] / (dist[size_t(lo)] - dist[size_t(hi)]);
    const Point3& pl = m.v[lo].p;
    const Point3& ph = m.v[hi].p;
    Point3 p(pl.x + (double(ph.x) - pl.x) * t, pl.y + (double(ph.y) - pl.y) * t,
             pl.z + (double(ph.z) - pl.z) * t);
    int c = m.NewVert(p);
    m.v[c].SetFlag(MN_SEL);
    dist.push_back(0);
    side.push_back(0);
    usedBefore.push_back(0);
    cutVert.Set(a, b, c);
    int fl = memo.Find(a, b, 0);  // a diagonal made by this cut's own splitting
    if (oldEdge >= 0 && oldEdge < m.ENum() && m.e[oldEdge].Uses(a) && m.e[oldEdge].Uses(b))
      fl = int(m.e[oldEdge].flags);
    memo.Set(lo, c, fl);
    memo.Set(c, hi, fl);
    return c;
  }

  int MapCutVertex(int mp, const MNMapFace& mf, int ca, int cb, int a, int b, int c) {
    bool aLo = a < b;
    int tvLo = mf.tv[aLo ? ca : cb], tvHi = mf.tv[aLo ? cb : ca];
    auto& cuts = mapCuts[size_t(mp + NUM_HIDDENMAPS)];
    auto [it, fresh] = cuts.try_emplace(MapCutKey{c, tvLo, tvHi}, -1);
    if (!fresh) return it->second;
    MNMap& map = *m.M(mp);
    int lo = std::min(a, b), hi = std::max(a, b);
    double t = dist[size_t(lo)] / (dist[size_t(lo)] - dist[size_t(hi)]);
    UVVert ul = map.V(tvLo), uh = map.V(tvHi);
    it->second = map.NewVert(UVVert(ul.x + (double(uh.x) - ul.x) * t, ul.y + (double(uh.y) - ul.y) * t,
                                    ul.z + (double(uh.z) - ul.z) * t));
    return it->second;
  }

  struct Corners {
    std::vector<int> vtx;
    std::vector<int> maps;             // the live map channels of the face
    std::vector<std::vector<int>> tv;  // corners per channel in maps
  };

  std::vector<int> LiveMaps(int fi) const {
    std::vector<int> out;
    for (int mp = -NUM_HIDDENMAPS; mp < m.MNum(); ++mp) {
      const MNMap* map = m.M(mp);
      if (!map->GetFlag(MN_MAP_DEAD) && fi < map->FNum() && map->F(fi)->deg == m.f[fi].deg) out.push_back(mp);
    }
    return out;
  }

  // Walks the face, cutting every crossing edge; corners on the plane and
  // cut points go to both sides. With makeCuts off only existing cut vertices
  // are put in (for faces that are not cut themselves).
  void CutFace(int fi, bool makeCuts, Corners& pos, Corners& neg) {
    const MNFace& fc = m.f[fi];
    std::vector<int> maps = LiveMaps(fi);
    pos.maps = neg.maps = maps;
    pos.tv.assign(maps.size(), {});
    neg.tv.assign(maps.size(), {});
    for (int c = 0; c < fc.deg; ++c) {
      int cn = (c + 1) % fc.deg;
      int a = fc.vtx[c], b = fc.vtx[cn];
      int sa = side[size_t(a)], sb = side[size_t(b)];
      if (sa >= 0 || !makeCuts) Push(pos, maps, fi, a, c);
      if (sa <= 0 && makeCuts) Push(neg, maps, fi, a, c);
      if (sa * sb >= 0) continue;
      int cv = CutVertex(a, b, c < fc.edg.Count() ? fc.edg[c] : -1, makeCuts);
      if (cv < 0) continue;
      pos.vtx.push_back(cv);
      if (makeCuts) neg.vtx.push_back(cv);
      for (size_t k = 0; k < maps.size(); ++k) {
        int tv = MapCutVertex(maps[k], *m.M(maps[k])->F(fi), c, cn, a, b, cv);
        pos.tv[k].push_back(tv);
        if (makeCuts) neg.tv[k].push_back(tv);
      }
    }
  }

  void Push(Corners& out, const std::vector<int>& maps, int fi, int vert, int corner) {
    out.vtx.push_back(vert);
    for (size_t k = 0; k < maps.size(); ++k) out.tv[k].push_back(m.M(maps[k])->F(fi)->tv[corner]);
  }

  // Gives face fi the corners cs; sides it shares with the face it was cut
  // from (was) keep that face's edge, so they keep their flags.
  void Assign(int fi, const Corners& cs, const MNFace& was) {
    MNFace& fc = m.f[fi];
    fc.SetDeg(int(cs.vtx.size()));
    for (int c = 0; c < fc.deg; ++c) fc.vtx[c] = cs.vtx[size_t(c)];
    for (int c = 0; c < fc.deg; ++c) {
      int a = fc.vtx[c], b = fc.vtx[(c + 1) % fc.deg], k = was.VertIndex(a);
      fc.edg[c] = k >= 0 && k < was.edg.Count() && was.vtx[(k + 1) % was.deg] == b ? was.edg[k] : -1;
    }
    for (size_t k = 0; k < cs.maps.size(); ++k) {
      MNMap* map = m.M(cs.maps[k]);
      if (map->FNum() <= fi) map->setNumFaces(fi + 1);
      map->F(fi)->MakePoly(int(cs.tv[k].size()), cs.tv[k].data());
    }
  }

  // The lower side of a split keeps its own copies of the vertices on the cut.
  int Clone(int vi) {
    if (clone.size() < size_t(m.VNum())) clone.resize(size_t(m.VNum()), -1);
    if (clone[size_t(vi)] < 0) {
      Point3 p = m.v[vi].p;
      int c = m.NewVert(p);
      m.v[c].SetFlag(MN_SEL);
      clone[size_t(vi)] = c;
    }
    return clone[size_t(vi)];
  }

  void SplitOff(int fi) {
    MNFace& fc = m.f[fi];
    for (int c = 0; c < fc.deg; ++c)
      if (side[size_t(fc.vtx[c])] == 0) fc.vtx[c] = Clone(fc.vtx[c]);
  }

  void NegativeFace(int fi) {
    changed = true;
    if (remove) m.f[fi].SetFlag(MN_DEAD);
    else if (split) SplitOff(fi);
  }

  void AppendNegative(const MNFace& was, int fi, const Corners& neg) {
    int nf = m.f.Append(was);
    Assign(nf, neg, was);
    for (int mp = -NUM_HIDDENMAPS; mp < m.MNum(); ++mp) m.DefaultMapFaces(mp, nf);
    m.faceData_.FacesCreated(ULONG(nf), ULONG(1));
    m.faceData_.FaceCopy(ULONG(fi), ULONG(nf));
    if (split) SplitOff(nf);
  }

  void CutRelevantFaces() {
    int nf = m.FNum();
    for (int fi = 0; fi < nf; ++fi) {
      const MNFace& fc = m.f[fi];
      if (fc.GetFlag(MN_DEAD) || !Relevant(fc)) continue;
      bool pos = false, neg = false;
      for (int c = 0; c < fc.deg; ++c) {
        int s = side[size_t(fc.vtx[c])];
        pos |= s > 0;
        neg |= s < 0;
      }
      if (!pos && !neg) {  // on the plane: kept when it faces the removed side
        pos = (m.GetFaceNormal(fi) % N) < 0;
        neg = !pos;
        if (neg) NegativeFace(fi);
        continue;
      }
      if (!neg) continue;
      if (!pos) { NegativeFace(fi); continue; }
      Corners p, q;
      CutFace(fi, true, p, q);
      changed = true;
      MNFace was = m.f[fi];
      Assign(fi, p, was);
      if (!remove) AppendNegative(was, fi, q);
    }
  }

  void InsertIntoOtherFaces() {
    if (allFaces) return;
    for (int fi = 0; fi < m.FNum(); ++fi) {
      const MNFace& fc = m.f[fi];
      if (fc.GetFlag(MN_DEAD) || Relevant(fc)) continue;
      Corners p, q;
      CutFace(fi, false, p, q);
      if (int(p.vtx.size()) != fc.deg) {
        MNFace was = fc;
        Assign(fi, p, was);
      }
    }
  }

  void Finish() {
    std::vector<char> used(size_t(m.VNum()), 0);
    for (const MNFace& fc : m.f)
      if (!fc.GetFlag(MN_DEAD))
        for (int c = 0; c < fc.deg; ++c) used[size_t(fc.vtx[c])] = 1;
    for (int i = 0; i < m.VNum(); ++i) {
      MNVert& vx = m.v[i];
      if (vx.GetFlag(MN_DEAD)) continue;
      bool below = i < int(side.size()) && side[size_t(i)] < 0;
      if (!used[size_t(i)] && ((remove && below) || (i < int(usedBefore.size()) && usedBefore[size_t(i)]))) {
        vx.SetFlag(MN_DEAD);
        changed = true;
      } else if (used[size_t(i)] && i < int(side.size()) && side[size_t(i)] == 0) {
        vx.SetFlag(MN_SEL);
      }
    }
    m.RebuildEdges(&memo);
  }
};

bool MNMesh::Slice(const Point3& N, float offset, float tol, bool split, bool remove, bool allFaces,
                   DWORD fflag) {
  Point3 n = N.Normalize();
  if (!IsFinite(n) || n.LengthSquared() == 0.f || !std::isfinite(offset)) return false;
  float len = N.Length();
  MNSlicer s(*this, n, double(offset) / len, std::fabs(double(tol)), split, remove, allFaces, fflag);
  s.Classify();
  s.SplitMultiCrossings();
  s.CutRelevantFaces();
  s.InsertIntoOtherFaces();
  s.Finish();
  return s.changed;
}
