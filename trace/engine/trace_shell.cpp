#include "trace/engine/trace_shell.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

#include "host/mesh/adjacency.h"
#include "host/mesh/meshdelta.h"
#include "host/win/crt.h"
#include "trace/engine/trace_pipeline.h"

namespace trace {

namespace {

using Entry = std::array<int32_t, 3>;  // (face on the border, from vertex, to vertex)

// The faces of each vertex, for finding the faces joined through shared
// vertices.
class VertexFaces {
 public:
  explicit VertexFaces(const Mesh& m) : first_(size_t(m.getNumVerts()) + 1, 0) {
    for (const Face& f : m.faces)
      for (DWORD v : f.v) ++first_[size_t(v) + 1];
    for (size_t v = 1; v < first_.size(); ++v) first_[v] += first_[v - 1];
    faces_.resize(size_t(first_.back()));
    std::vector<int> at(first_.begin(), first_.end() - 1);
    for (int f = 0; f < m.getNumFaces(); ++f)
      for (DWORD v : m.faces[size_t(f)].v) faces_[size_t(at[v]++)] = f;
  }

  // Face f and every face connected to it through shared vertices and not
  // yet in seen, in index order; all of them are added to seen.
  std::vector<int> Element(const Mesh& m, int f, BitArray& seen) const {
    std::vector<int> element{f}, todo{f};
    seen.Set(f);
    while (!todo.empty()) {
      const int g = todo.back();
      todo.pop_back();
      for (DWORD v : m.faces[size_t(g)].v)
        for (int k = first_[v]; k < first_[v + 1]; ++k) {
          const int n = faces_[size_t(k)];
          if (seen[n]) continue;
          seen.Set(n);
          element.push_back(n);
          todo.push_back(n);
        }
    }
    std::sort(element.begin(), element.end());
    return element;
  }

 private:
  std::vector<int> first_, faces_;
};

// The open visible borders of a face set, walked into closed regions.
class BorderWalk {
 public:
  BorderWalk(const Mesh& m, const BitArray& set)
      : m_(m), ae_(m), af_(m, ae_), set_(set), used_(int(ae_.edges.size())), border_(int(ae_.edges.size())) {
    const Face* faces = m.faces.data();
    for (int e = 0; e < int(ae_.edges.size()); ++e) {
      const MEdge& me = ae_.edges[size_t(e)];
      if (!me.Visible(faces)) used_.Set(e);
      else if (me.f[1] == UNDEFINED && me.f[0] != UNDEFINED && set_[int(me.f[0])]) border_.Set(e);
    }
  }

  std::vector<TraceRegion> Regions() {
    std::vector<TraceRegion> regions;
    for (int e = 0; e < int(ae_.edges.size()); ++e)
      if (border_[e] && !used_[e]) regions.push_back(Walk(e));
    return regions;
  }

 private:
  Point3 P(int v) const { return m_.verts[size_t(v)]; }

  // Faces of one piece stay together where two pieces touch at a corner: a
  // face qualifies when it is the previous face, one of its neighbours, or
  // shares a neighbour with it.
  bool Related(DWORD g, DWORD prev) const {
    if (g == prev) return true;
    for (DWORD n : af_[int(prev)].f) {
      if (n == UNDEFINED) continue;
      if (n == g) return true;
      for (DWORD k : af_[int(g)].f)
        if (k == n) return true;
    }
    return false;
  }

  // The next border edge from v after face prev, marked used, or -1.
  int Next(DWORD v, DWORD prev) {
    const std::vector<DWORD>& list = ae_.list[v];
    int open = 0;
    for (DWORD e : list) {
      const MEdge& me = ae_.edges[e];
      if (me.f[1] == UNDEFINED && me.Visible(m_.faces.data())) ++open;
    }
    const bool pinch = list.size() >= 4 && open == 4;
    for (DWORD e : list) {
      if (!border_[int(e)] || used_[int(e)]) continue;
      if (pinch && !Related(ae_.edges[e].f[0], prev)) continue;
      used_.Set(int(e));
      return int(e);
    }
    return -1;
  }

  TraceRegion Walk(int start) {
    TraceRegion r;
    const MEdge& se = ae_.edges[size_t(start)];
    used_.Set(start);
    const int f = int(se.f[0]), a = int(se.v[0]), b = int(se.v[1]);
    // The face lies right of a -> b (seen from +Z, as its winding faces up)
    // when its corners run b -> a. Read from the winding rather than from
    // the face's centroid, so a face that relaxing folded over still gets
    // walls that close the shell.
    const Face& face = m_.faces[size_t(f)];
    const int k = face.GetEdgeIndex(DWORD(a), DWORD(b));
    r.faceOnRight = k >= 0 && int(face.v[k]) == b ? 1 : 0;
    const Point3 dir = (P(b) - P(a)).Normalize();

    std::deque<Entry> entries{{f, a, b}};
    // The start is the entry beginning at the sharpest turn; the first turn
    // compared always counts.
    float sharpest = std::numeric_limits<float>::infinity();
    bool anyTurn = false;
    size_t startAt = 0;
    auto turn = [&](const Point3& in, const Point3& out, size_t entryAtTurn) {
      const float c = DotProd(in, out);
      if (!anyTurn || c < sharpest) {
        sharpest = c;
        anyTurn = true;
        startAt = entryAtTurn;
      }
    };

    DWORD prev = DWORD(f);
    Point3 inDir = dir;
    for (int v = b;;) {
      const int e = Next(DWORD(v), prev);
      if (e < 0) break;
      const MEdge& me = ae_.edges[size_t(e)];
      const int w = int(me.OtherVert(DWORD(v)));
      entries.push_back({int(me.f[0]), v, w});
      const Point3 outDir = (P(w) - P(v)).Normalize();
      turn(inDir, outDir, entries.size() - 1);
      inDir = outDir;
      prev = me.f[0];
      v = w;
    }
    prev = DWORD(f);
    Point3 nextDir = dir;  // along the entry that starts at the current vertex
    for (int v = a;;) {
      const int e = Next(DWORD(v), prev);
      if (e < 0) break;
      const MEdge& me = ae_.edges[size_t(e)];
      const int w = int(me.OtherVert(DWORD(v)));
      entries.push_front({int(me.f[0]), w, v});
      ++startAt;  // the entry it named moved one on
      const Point3 inAt = (P(v) - P(w)).Normalize();
      turn(inAt, nextDir, 1);
      nextDir = inAt;
      prev = me.f[0];
      v = w;
    }
    if (entries.size() >= 3) {
      const Entry& last = entries.back();
      const Entry& first = entries.front();
      const Point3 in = (P(first[1]) - P(last[1])).Normalize();
      const Point3 out = (P(first[2]) - P(first[1])).Normalize();
      if (DotProd(in, out) < sharpest) startAt = 0;
    }
    r.border.assign(entries.begin(), entries.end());
    r.startOffset = int32_t(startAt % r.border.size());
    return r;
  }

  const Mesh& m_;
  AdjEdgeList ae_;
  AdjFaceList af_;
  const BitArray& set_;
  BitArray used_, border_;
};

MtlID BackIdOf(MtlID front, const ShellIds& ids) {
  return front >= 2 && front <= 5 ? MtlID(10 + 2 * (front - 2)) : ids.backId;
}

// The frame side (0 top, 1 left, 2 bottom, 3 right, -1 none) of a wall
// whose ends are both frame vertices; cg, ch are the outer corners at its
// ends (-1 for none).
int FrameSide(const Point3& g, const Point3& h, int cg, int ch, const ExtendAmounts& a) {
  if (cg >= 0 && ch >= 0) {
    const int lo = std::min(cg, ch), hi = std::max(cg, ch);
    if (lo == 0 && hi == 3) return 0;
    if (lo == 0 && hi == 1) return 1;
    if (lo == 1 && hi == 2) return 2;
    if (lo == 2 && hi == 3) return 3;
    return -1;
  }
  if (cg >= 0 || ch >= 0) {
    switch (cg >= 0 ? cg : ch) {
      case 0: return a.top > 0 ? 1 : 0;
      case 1: return a.left > 0 ? 2 : 1;
      case 2: return a.bottom > 0 ? 3 : 2;
      default: return a.right > 0 ? 0 : 3;
    }
  }
  if (g.x >= 0.5f && h.x >= 0.5f) return 3;
  if (g.x > -0.5f || h.x > -0.5f) return g.y >= 0.5f && h.y >= 0.5f ? 0 : 2;
  return 1;
}

}  // namespace

bool BuildShell(Mesh& m, const BitArray& setIn, std::vector<TraceRegion>& regions,
                std::vector<std::array<int32_t, 4>>& pairs, const ExtendAmounts& amounts, const ShellIds& ids,
                ShellCorners* corners, TraceEscapeState& esc) {
  BitArray set = setIn;
  set.SetSize(m.getNumFaces(), true);
  regions = BorderWalk(m, set).Regions();

  // Back faces: clones with their own vertices, flipped.
  const int nf0 = m.getNumFaces(), nv0 = m.getNumVerts();
  std::vector<int> front;
  for (int f = 0; f < nf0; ++f)
    if (set[f]) front.push_back(f);
  if (!m.mapSupport(1)) m.setMapSupport(1);
  m.CloneFaces(set);
  std::vector<int> backOf(size_t(nv0), -1);
  for (size_t i = 0; i < front.size(); ++i) {
    const int clone = nf0 + int(i);
    for (int k = 0; k < 3; ++k) backOf[m.faces[size_t(front[i])].v[k]] = int(m.faces[size_t(clone)].v[k]);
    Face& c = m.faces[size_t(clone)];
    c.setMatID(BackIdOf(m.faces[size_t(front[i])].getMatID(), ids));
    c.smGroup = ids.backSmooth;
    m.FlipNormal(clone);
  }

  // Walls, all appended at the end in one delta.
  const int mapBase = m.getNumMapVerts(1);
  std::vector<UVVert> mapVerts;
  std::vector<Face> walls;
  std::vector<TVFace> wallMaps;
  struct End {
    int back = -1, front = -1;  // map vertices
  };
  auto fresh = [&](int frontVert, int backVert, float u) {
    End e;
    e.back = mapBase + int(mapVerts.size());
    mapVerts.emplace_back(u, 0.f, 0.5f);
    e.front = mapBase + int(mapVerts.size());
    mapVerts.emplace_back(u, 1.f, 0.5f);
    pairs.push_back({backVert, e.back, frontVert, e.front});
    return e;
  };
  for (const TraceRegion& r : regions) {
    const int n = int(r.border.size());
    float u = 0.f;
    End prevH;
    for (int i = 0; i < n; ++i) {
      const int idx = r.faceOnRight ? ((r.startOffset - 1 - i) % n + n) % n : (r.startOffset + i) % n;
      const Entry& en = r.border[size_t(idx)];
      const int g = r.faceOnRight ? en[2] : en[1], h = r.faceOnRight ? en[1] : en[2];
      const int gb = g < nv0 ? backOf[size_t(g)] : -1, hb = h < nv0 ? backOf[size_t(h)] : -1;
      if (gb < 0 || hb < 0) continue;
      const Point3 pg = m.verts[size_t(g)], ph = m.verts[size_t(h)];

      int cg = -1, ch = -1;
      if (corners) {
        for (int k = 0; k < 4; ++k) {
          const int ov = corners->outer[size_t(k)];
          if (ov < 0) continue;
          if (g == ov) cg = k;
          if (h == ov) ch = k;
          if (corners->back[size_t(k)] == -1 && (g == ov || h == ov)) corners->back[size_t(k)] = g == ov ? gb : hb;
        }
      }
      const bool frameEdge = corners && corners->frameVerts[g] && corners->frameVerts[h];
      const int side = frameEdge ? FrameSide(pg, ph, cg, ch, amounts) : -1;

      End eg, eh;
      if (frameEdge) {
        const bool alongX = side == 0 || side == 2;
        const float ug = (alongX ? pg.x : pg.y) + 0.5f, uh = (alongX ? ph.x : ph.y) + 0.5f;
        eg = fresh(g, gb, ug);
        eh = fresh(h, hb, uh);
        u = uh;
      } else {
        const float ug = u, uh = ug + (ph - pg).Length();
        eg = i == 0 || prevH.front < 0 ? fresh(g, gb, ug) : prevH;
        eh = fresh(h, hb, uh);
        u = uh;
      }
      prevH = eh;

      if (corners && (cg >= 0 || ch >= 0)) {
        // The pair of a corner end: for a top or bottom wall by its x, for
        // a left or right wall by its y; G decides when both are corners.
        auto slot = [&](const Point3& p) {
          if (side == 0 || side == 2) return p.x <= 0 ? 0 : 1;
          if (side == 1 || side == 3) return p.y >= 0 ? 0 : 1;
          return 0;
        };
        std::array<int32_t, 5> rec{-1, -1, -1, -1, side};
        const int s = cg >= 0 ? slot(pg) : slot(ph);
        const End& first = cg >= 0 ? eg : eh;
        rec[size_t(2 * s)] = first.front;
        rec[size_t(2 * s + 1)] = first.back;
        if (cg >= 0 && ch >= 0) {
          rec[size_t(2 * (1 - s))] = eh.front;
          rec[size_t(2 * (1 - s) + 1)] = eh.back;
        }
        corners->wallMaps.push_back(rec);
      }

      const MtlID wallId = (cg >= 0 || ch >= 0) && side >= 0 ? MtlID(11 + 2 * side) : ids.wallId;
      for (const auto& [a, b, c] : {std::array<int, 3>{g, gb, hb}, std::array<int, 3>{hb, h, g}}) {
        Face w;
        w.setVerts(a, b, c);
        w.flags = 0;
        w.setEdgeVisFlags(true, true, false);
        w.setMatID(wallId);
        w.smGroup = ids.wallSmooth;
        walls.push_back(w);
      }
      wallMaps.emplace_back(DWORD(eg.front), DWORD(eg.back), DWORD(eh.back));
      wallMaps.emplace_back(DWORD(eh.back), DWORD(eh.front), DWORD(eg.front));
      if (!esc.Poll()) return false;
    }
    if (!esc.Poll()) return false;
  }

  const int firstWall = m.getNumFaces();
  if (!walls.empty()) {
    MeshDelta delta(m);
    delta.Map(1).VCreate(mapVerts.data(), int(mapVerts.size()));
    delta.FCreate(walls.data(), int(walls.size()));
    delta.Map(1).FCreate(wallMaps.data(), int(wallMaps.size()));
    delta.Apply(m);
  }

  // One region per shelled element: its front and back vertices. An element
  // is every face reached through shared vertices, not only shared edges: a
  // fracture piece grows through diagonal neighbours, so its pixels may meet
  // at a single corner, and the piece must still get one thickness and one
  // lift (split at that corner, one of its faces would span two heights).
  const int nf = m.getNumFaces();
  const VertexFaces vf(m);
  BitArray seen(nf), assigned(m.getNumVerts());
  std::vector<TraceRegion> kept;
  for (TraceRegion& r : regions) {
    const int f = r.border.empty() ? -1 : r.border.front()[0];
    if (f >= 0 && !seen[f]) {
      for (int x : vf.Element(m, f, seen)) {
        if (x >= firstWall) continue;
        const Face& face = m.faces[size_t(x)];
        for (DWORD v : face.v) {
          if (assigned[int(v)]) continue;
          assigned.Set(int(v));
          (face.getMatID() > 5 ? r.backVerts : r.frontVerts).insert(int(v));
        }
      }
    }
    if (r.frontVerts.empty()) continue;
    r.border.clear();
    kept.push_back(std::move(r));
  }
  regions = std::move(kept);
  m.InvalidateGeomCache();
  m.InvalidateTopologyCache();
  return true;
}

bool ShellStage(Mesh& m, TraceWorkData& work, const TraceSettings& s, TraceEscapeState& esc) {
  work.interiorRegions.clear();
  work.exteriorRegions.clear();
  work.wallMapPairs.clear();
  work.cornerWallMaps.clear();
  work.cornerBackVerts = {-1, -1, -1, -1};
  const bool interior = s.shellInterior != 0 && (s.shellInteriorAmount != 0 || s.shellInteriorVar != 0);
  const bool exterior = s.shellExterior != 0 && (s.shellExteriorAmount != 0 || s.shellExteriorVar != 0);
  ExtendAmounts amounts;
  if (s.extend) amounts = {s.extendTop, s.extendLeft, s.extendBottom, s.extendRight};
  auto facesOf = [&](MtlID lo, MtlID hi) {
    BitArray set(m.getNumFaces());
    for (int f = 0; f < m.getNumFaces(); ++f) {
      const MtlID id = m.faces[size_t(f)].getMatID();
      if (id >= lo && id <= hi) set.Set(f);
    }
    return set;
  };
  if (exterior) {
    const BitArray set = facesOf(1, 5);
    if (set.AnyBitSet()) {
      ShellCorners corners{work.cornerVerts, work.cornerBackVerts, work.cornerWallMaps, work.extendFrameVerts};
      if (!BuildShell(m, set, work.exteriorRegions, work.wallMapPairs, amounts, ShellIds{8, 9, 0, 0}, &corners, esc))
        return false;
    }
  }
  if (interior) {
    const BitArray set = facesOf(0, 0);
    if (set.AnyBitSet() &&
        !BuildShell(m, set, work.interiorRegions, work.wallMapPairs, amounts, ShellIds{6, 7, 0, 0}, nullptr, esc))
      return false;
  }
  RemapFinalMaterialIds(m);
  return true;
}

void ApplyShellOffsets(Mesh& m, const TraceWorkData& work, const TraceSettings& s, int offsetMask) {
  crt_srand(unsigned(s.seed));
  const int nv = m.getNumVerts();
  std::vector<float> base(size_t(nv), 0.f);
  auto side = [&](const std::vector<TraceRegion>& regions, float amount, float var, bool offsets, float offset,
                  float offsetVar) {
    for (const TraceRegion& r : regions) {
      float h = amount;
      const int rh = crt_rand();
      if (var != 0) h = h + var * (2.f * float(rh) * 3.051851e-05f - 1.f);
      const int ro = crt_rand();
      float o = 0.f;
      if (offsets) {
        o = offset;
        if (offsetVar != 0) o = o + offsetVar * (2.f * float(ro) * 3.051851e-05f - 1.f);
      }
      for (int v : r.backVerts)
        if (v >= 0 && v < nv) {
          base[size_t(v)] = o;
          m.verts[size_t(v)].z = h < 0 ? o + h : o;
        }
      for (int v : r.frontVerts)
        if (v >= 0 && v < nv) {
          base[size_t(v)] = o;
          m.verts[size_t(v)].z = h > 0 ? o + h : o;
        }
    }
  };
  side(work.interiorRegions, s.shellInteriorAmount, s.shellInteriorVar, (offsetMask & 1) != 0, s.offsetInterior,
       s.offsetInteriorVar);
  side(work.exteriorRegions, s.shellExteriorAmount, s.shellExteriorVar, (offsetMask & 2) != 0, s.offsetExterior,
       s.offsetExteriorVar);
  UVVert* tv = m.mapVerts(1);
  const int nt = m.getNumMapVerts(1);
  // A script may set a map size below the parameter's range (its spinner
  // stops at 0.001): the smallest size stands in, so no height divides by 0.
  const float perUnit = 1.f / (s.shellMapSize >= 0.001f ? s.shellMapSize : 0.001f);
  for (const std::array<int32_t, 4>& p : work.wallMapPairs)
    for (int k = 0; k < 4; k += 2) {
      const int v = p[size_t(k)], mv = p[size_t(k + 1)];
      if (tv && v >= 0 && v < nv && mv >= 0 && mv < nt) tv[mv].y = (m.verts[size_t(v)].z - base[size_t(v)]) * perUnit;
    }
  m.InvalidateGeomCache();
}

}  // namespace trace
