// Local edits: removing a vertex by merging its faces, dropping collinear
// vertices, cleaning map vertices, and the topology self-check.
#include <algorithm>
#include <sstream>

#include "host/mnmath/mnmesh.h"

namespace {

// Drops every occurrence of x and leaves the order of the other entries as it was.
void ListRemove(Tab<int>& l, int x) { l.vec().erase(std::remove(l.begin(), l.end(), x), l.end()); }
// Appends x only when it is absent, so adding the same entry twice leaves one copy.
void ListAdd(Tab<int>& l, int x) {
  if (std::find(l.begin(), l.end(), x) == l.end()) l.Append(x);
}

}  // namespace

// Chains the faces round vv into one outline, stores it in the first face of the chain and marks
// the others dead. Each test that can return false comes before the first change to a face, edge
// or vertex, so a refusal leaves the topology as it was.
bool MNMesh::RemoveVertex(int vv) {
  EnsureFilledIn();
  if (vv < 0 || vv >= VNum() || v[vv].GetFlag(MN_DEAD)) return false;
  if (!vlistsValid_) BuildVertLists();
  std::vector<int> fan;
  for (int fi : vfac_[size_t(vv)])
    if (!f[fi].GetFlag(MN_DEAD)) fan.push_back(fi);
  // A vertex that no live face uses has no outline to merge, so marking it dead is enough.
  if (fan.empty()) {
    v[vv].SetFlag(MN_DEAD);
    return true;
  }
  for (int fi : fan) {
    const MNFace& fc = f[fi];
    // vv must fill exactly one corner of each face, because slotOf finds one slot only and the
    // outline is cut at that slot.
    if (std::count(fc.vtx.begin(), fc.vtx.begin() + fc.deg, vv) != 1 || fc.edg.Count() < fc.deg) return false;
    for (int c = 0; c < fc.deg; ++c)
      if (!EdgeUsable(fc.edg[c])) return false;  // damaged topology: leave it
  }
  // Order the fan: each face is followed by the face across its incoming
  // edge (vtx[k-1] -> vv). An open fan starts at the face whose outgoing
  // edge (vv -> vtx[k+1]) is open.
  auto slotOf = [&](int fi) { return f[fi].VertIndex(vv); };
  // Slot k of edg holds the edge from vtx[k] to vtx[k+1], so the edge coming into vv sits one slot
  // earlier, wrapping round: with vv at slot 0 of a quad it is slot 3.
  auto inEdge = [&](int fi) { const MNFace& fc = f[fi]; return fc.edg[(slotOf(fi) + fc.deg - 1) % fc.deg]; };
  auto outEdge = [&](int fi) { return f[fi].edg[slotOf(fi)]; };
  int start = fan[0];
  bool open = false;
  for (int fi : fan)
    if (e[outEdge(fi)].f2 < 0) { start = fi; open = true; break; }
  std::vector<int> order{start};
  for (size_t k = 0; k < fan.size(); ++k) {
    const MNEdge& ie = e[inEdge(order.back())];
    int nxt = ie.OtherFace(order.back());
    if (ie.f2 < 0 || nxt == start) break;
    // Coming back to a face other than the start means the faces do not form a simple ring.
    if (std::find(order.begin(), order.end(), nxt) != order.end()) return false;
    order.push_back(nxt);
  }
  // Faces the walk did not reach belong to a second fan that touches the first only at vv, and one
  // outline cannot hold both.
  if (order.size() != fan.size()) return false;

  // Map corners are merged slot for slot with the face corners, so a channel takes part only if
  // its corner counts match on the whole fan.
  std::vector<int> mapsOn;
  for (int mp = -NUM_HIDDENMAPS; mp < MNum(); ++mp) {
    const MNMap* m = M(mp);
    bool ok = !m->GetFlag(MN_MAP_DEAD);
    for (int fi : fan) ok = ok && fi < m->FNum() && m->F(fi)->deg == f[fi].deg;
    if (ok) mapsOn.push_back(mp);
  }
  // The merged outline: every face's corners from after vv round to before
  // it; a chain starts where the previous one ended.
  std::vector<int> nv;
  std::vector<std::vector<int>> ntv(mapsOn.size());
  for (int fi : order) {
    const MNFace& fc = f[fi];
    int k = slotOf(fi);
    for (int j = 1; j < fc.deg; ++j) {
      int c = (k + j) % fc.deg;
      // The shared corner is already in the outline, so the earlier face's map vertex is the one
      // kept there.
      if (j == 1 && !nv.empty() && nv.back() == fc.vtx[c]) continue;
      nv.push_back(fc.vtx[c]);
      for (size_t q = 0; q < mapsOn.size(); ++q) ntv[q].push_back(M(mapsOn[q])->F(fi)->tv[c]);
    }
  }
  // A closed fan ends on the corner it began with. Four quads round vv give 3 + 2 + 2 + 2 = 9
  // corners, and dropping the repeat leaves 8.
  if (!open && nv.size() > 1 && nv.front() == nv.back()) {
    nv.pop_back();
    for (auto& t : ntv) t.pop_back();
  }
  auto inFan = [&](int fi) { return fi >= 0 && std::find(order.begin(), order.end(), fi) != order.end(); };
  // Each side of the outline reuses its old edge; the side that closes an
  // open fan joins an open edge running the other way, or is new.
  std::vector<int> ne(nv.size(), -1);
  for (size_t i = 0; i < nv.size(); ++i) {
    int a = nv[i], b = nv[(i + 1) % nv.size()];
    for (int x : vedg_[size_t(a)]) {
      const MNEdge& ed = e[x];
      if (ed.GetFlag(MN_DEAD) || ed.OtherVert(a) != b || ed.Uses(vv)) continue;
      // f1 runs the edge from v1 to v2 and f2 runs it back, so the side a -> b belongs to f1 when
      // v1 is a and to f2 when v2 is a. Such an edge wins over a merely joinable one.
      bool mine = (ed.v1 == a && inFan(ed.f1)) || (ed.v2 == a && inFan(ed.f2));
      bool joinable = ed.f2 < 0 && ed.v1 == b;
      if (mine) { ne[i] = x; break; }
      if (joinable && ne[i] < 0) ne[i] = x;
    }
  }
  // Two triangles back to back round vv, for example, leave only two corners, which make no face.
  if (nv.size() < 3) return false;
  int keep = order[0];
  // The edges at vv go from the lists of their far ends here; vv's own list is cleared after the
  // loop because the loop is reading it.
  for (int x : vedg_[size_t(vv)]) {
    e[x].SetFlag(MN_DEAD);
    ListRemove(vedg_[size_t(e[x].OtherVert(vv))], x);
  }
  for (size_t i = 1; i < order.size(); ++i) f[order[i]].SetFlag(MN_DEAD);
  v[vv].SetFlag(MN_DEAD);
  vedg_[size_t(vv)].ZeroCount();
  vfac_[size_t(vv)].ZeroCount();
  MNFace& kf = f[keep];
  kf.SetDeg(int(nv.size()));
  for (size_t i = 0; i < nv.size(); ++i) {
    int a = nv[i], b = nv[(i + 1) % nv.size()];
    kf.vtx[int(i)] = a;
    int x = ne[i];
    if (x < 0) {
      x = NewEdge(a, b, keep);
    } else {
      MNEdge& ed = e[x];
      // A joined open edge has v1 == b, so the merged face lands in its vacant f2.
      if (ed.v1 == a) ed.f1 = keep;
      else ed.f2 = keep;
    }
    kf.edg[int(i)] = x;
    Tab<int>& vf = vfac_[size_t(a)];
    // Outline vertices may still list the faces just marked dead; these are replaced by the one
    // face that remains.
    for (size_t q = 1; q < order.size(); ++q) ListRemove(vf, order[q]);
    ListAdd(vf, keep);
  }
  for (size_t q = 0; q < mapsOn.size(); ++q) M(mapsOn[q])->F(keep)->MakePoly(int(ntv[q].size()), ntv[q].data());
  return true;
}

// Joins faces across invisible edges, one edge at a time, into the face on the f1 side. Edges keep
// naming the original faces during the loop, and owner leads from those to the face that absorbed
// them.
void MNMesh::MakePolyMesh() {
  EnsureFilledIn();
  std::vector<int> owner(static_cast<size_t>(FNum()));
  for (int i = 0; i < FNum(); ++i) owner[size_t(i)] = i;
  // Follows owner links to the surviving face, shortening the path on the way so that long chains
  // of merges stay cheap to look up.
  auto find = [&](int x) {
    while (owner[size_t(x)] != x) x = owner[size_t(x)] = owner[size_t(owner[size_t(x)])];
    return x;
  };
  std::vector<MNMap*> maps;
  for (auto& m : maps_)
    if (!m.GetFlag(MN_MAP_DEAD)) maps.push_back(&m);
  bool any = false;
  for (int ei = 0; ei < ENum(); ++ei) {
    if (!EdgeUsable(ei) || !e[ei].GetFlag(MN_EDGE_INVIS)) continue;
    const int a = e[ei].v1, b = e[ei].v2;
    if (e[ei].f1 < 0 || e[ei].f2 < 0) continue;
    const int fa = find(e[ei].f1), fb = find(e[ei].f2);
    // Both sides can already be one face after earlier merges; an edge inside it is then left
    // alone.
    if (fa == fb || !FaceUsable(fa) || !FaceUsable(fb)) continue;
    MNFace &A = f[fa], &B = f[fb];
    if (A.material != B.material) continue;
    // A runs a -> b, B runs b -> a; any other shared vertex would pinch.
    int ka = -1, kb = -1;
    for (int c = 0; c < A.deg; ++c)
      if (A.vtx[c] == a && A.vtx[(c + 1) % A.deg] == b) ka = c;
    for (int c = 0; c < B.deg; ++c)
      if (B.vtx[c] == b && B.vtx[(c + 1) % B.deg] == a) kb = c;
    if (ka < 0 || kb < 0) continue;
    int shared = 0;
    for (int c = 0; c < A.deg; ++c) shared += B.VertIndex(A.vtx[c]) >= 0;
    // Only a and b may be common to both faces, otherwise the joined outline would pass through a
    // vertex twice.
    if (shared != 2) continue;
    bool mapsFit = true;
    for (MNMap* m : maps)
      mapsFit = mapsFit && fa < m->FNum() && fb < m->FNum() && m->F(fa)->deg == A.deg && m->F(fb)->deg == B.deg;
    if (!mapsFit) continue;  // a channel the caller left short: keep the faces apart
    // The merged outline starts at b: A's corners from b round to a, then
    // B's after a up to before b; each corner keeps the edge it starts.
    std::vector<int> nv, ne;
    // Triangles A = (a, b, c) and B = (b, a, d) give the corners b, c, a, d and the edges bc, ca,
    // ad, db: 3 + 3 - 2 = 4 of each.
    for (int i = 1; i <= A.deg; ++i) nv.push_back(A.vtx[(ka + i) % A.deg]);
    for (int i = 2; i < B.deg; ++i) nv.push_back(B.vtx[(kb + i) % B.deg]);
    for (int i = 1; i < A.deg; ++i) ne.push_back(A.edg[(ka + i) % A.deg]);
    for (int i = 1; i < B.deg; ++i) ne.push_back(B.edg[(kb + i) % B.deg]);
    for (MNMap* m : maps) {
      const MNMapFace &ma = *m->F(fa), &mb = *m->F(fb);
      // The corners are gathered in t first because MakePoly overwrites the map face that ma
      // refers to. At a and b the map vertices of A are kept.
      std::vector<int> t;
      for (int i = 1; i <= A.deg; ++i) t.push_back(ma.tv[(ka + i) % A.deg]);
      for (int i = 2; i < B.deg; ++i) t.push_back(mb.tv[(kb + i) % B.deg]);
      m->F(fa)->MakePoly(int(t.size()), t.data());
    }
    const int deg = int(nv.size());
    A.SetDeg(deg);
    for (int i = 0; i < deg; ++i) {
      A.vtx[i] = nv[size_t(i)];
      A.edg[i] = ne[size_t(i)];
    }
    B.SetFlag(MN_DEAD);
    e[ei].SetFlag(MN_DEAD);
    owner[size_t(fb)] = fa;
    any = true;
  }
  if (!any) return;
  // Edges still name absorbed faces in f1 and f2, so the filled-in mark is withdrawn before the
  // mesh is collapsed and filled in again.
  flags_ &= ~MN_MESH_FILLED_IN;
  CollapseDeadStructs();
  FillInMesh();
}

bool MNMesh::EliminateCollinearVerts() {
  EnsureFilledIn();
  if (!vlistsValid_) BuildVertLists();
  bool any = false;
  // Lists and edges are updated at each removal, so a run of collinear vertices shrinks one vertex
  // at a time within this pass.
  for (int vi = 0; vi < VNum(); ++vi) {
    if (v[vi].GetFlag(MN_DEAD)) continue;
    Tab<int>& le = vedg_[size_t(vi)];
    if (le.Count() != 2) continue;
    int e1 = le[0], e2 = le[1];
    MNEdge &a = e[e1], &b = e[e2];
    int pa = a.OtherVert(vi), pb = b.OtherVert(vi);
    if (pa == pb) continue;
    // The two edges may run in opposite directions, so their faces are compared both ways round.
    bool sameFaces = (a.f1 == b.f1 && a.f2 == b.f2) || (a.f1 == b.f2 && a.f2 == b.f1);
    if (!sameFaces || !FaceUsable(a.f1) || (a.f2 >= 0 && !FaceUsable(a.f2))) continue;
    Point3 da = v[pa].p - v[vi].p, db = v[pb].p - v[vi].p;
    double la = da.Length(), lb = db.Length();
    // The neighbours must lie on opposite sides of vi; a dot product of zero or more means a right
    // angle or a fold back.
    if (la == 0 || lb == 0 || (da % db) >= 0) continue;
    // The cross product's length is la * lb * sin(angle), so the limit is on the sine and does not
    // depend on scale. For lengths 10 and 20 it is 0.002.
    if ((da ^ db).Length() > 1e-5 * la * lb) continue;
    bool small = false;
    for (int fi : {a.f1, a.f2})
      if (fi >= 0 && f[fi].deg <= 3) small = true;
    // A triangle would drop to two corners, so the vertex stays if either face is that small.
    if (small) continue;
    for (int fi : {a.f1, a.f2}) {
      if (fi < 0) continue;
      MNFace& fc = f[fi];
      int k = fc.VertIndex(vi);
      // The face's two edges at vi become one: keep e1 in the slot before vi.
      int before = (k + fc.deg - 1) % fc.deg;
      fc.vtx.Delete(k, 1);
      // Written before the deletion, while the index still holds. With k = 0 in a five-sided face,
      // slot 4 gets e1 and then moves to slot 3, the closing side of the quad.
      fc.edg[before] = e1;
      fc.edg.Delete(k, 1);
      --fc.deg;
      // fc.deg is already lowered, so a matching map face has one corner more.
      for (auto& m : maps_)
        if (!m.GetFlag(MN_MAP_DEAD) && fi < m.FNum() && m.F(fi)->deg == fc.deg + 1) m.F(fi)->Delete(k, 1);
    }
    // Only the end at vi moves, so e1 keeps its direction and with it the meaning of f1 and f2.
    if (a.v1 == vi) a.v1 = pb;
    else a.v2 = pb;
    b.SetFlag(MN_DEAD);
    ListRemove(vedg_[size_t(pb)], e2);
    ListAdd(vedg_[size_t(pb)], e1);
    le.ZeroCount();
    vfac_[size_t(vi)].ZeroCount();
    v[vi].SetFlag(MN_DEAD);
    any = true;
  }
  return any;
}

void MNMesh::EliminateIsoMapVerts() {
  for (int mp = -NUM_HIDDENMAPS; mp < MNum(); ++mp) EliminateIsoMapVerts(mp);
}

void MNMesh::EliminateIsoMapVerts(int mp) {
  MNMap* m = M(mp);
  if (!m || m->GetFlag(MN_MAP_DEAD)) return;
  // -1 marks an unused map vertex and 0 a used one; the next loop replaces each 0 with the new
  // index.
  std::vector<int> remap(size_t(m->VNum()), -1);
  for (int i = 0; i < m->FNum(); ++i) {
    if (i < FNum() && f[i].GetFlag(MN_DEAD)) continue;
    const MNMapFace& mf = *m->F(i);
    for (int c = 0; c < mf.deg; ++c)
      if (mf.tv[c] >= 0 && mf.tv[c] < m->VNum()) remap[size_t(mf.tv[c])] = 0;
  }
  int n = 0;
  for (int i = 0; i < m->VNum(); ++i)
    if (remap[size_t(i)] == 0) {
      // Packs in place, which is sound because n never passes i. If vertices 0, 2 and 4 of five
      // are used, remap becomes 0, -1, 1, -1, 2.
      m->v[n] = m->v[i];
      remap[size_t(i)] = n++;
    }
  if (n == m->VNum()) return;
  m->setNumVerts(n);
  for (int i = 0; i < m->FNum(); ++i) {
    MNMapFace& mf = *m->F(i);
    // Dead faces are rewritten too; an index whose vertex was dropped, or that was out of range,
    // becomes 0.
    for (int c = 0; c < mf.deg; ++c)
      mf.tv[c] = mf.tv[c] >= 0 && mf.tv[c] < int(remap.size()) && remap[size_t(mf.tv[c])] >= 0
                     ? remap[size_t(mf.tv[c])] : 0;
  }
}

// Returns an empty string when every check passes, otherwise a short text on what failed. A write
// position of zero means nothing has been reported yet, and the outer loops stop once it moves.
std::string MNMesh::CheckTopology() const {
  std::ostringstream err;
  for (int fi = 0; fi < FNum() && err.tellp() == 0; ++fi) {
    const MNFace& fc = f[fi];
    if (fc.GetFlag(MN_DEAD)) continue;
    if (fc.deg < 3 || fc.vtx.Count() != fc.deg || fc.edg.Count() != fc.deg) { err << "face " << fi << " size"; break; }
    for (int c = 0; c < fc.deg; ++c) {
      int a = fc.vtx[c], b = fc.vtx[(c + 1) % fc.deg], x = fc.edg[c];
      if (a < 0 || a >= VNum() || v[a].GetFlag(MN_DEAD)) { err << "face " << fi << " vertex " << a; break; }
      if (x < 0 || x >= ENum() || e[x].GetFlag(MN_DEAD)) { err << "face " << fi << " edge " << x; break; }
      const MNEdge& ed = e[x];
      // As f1 the face must run the edge from v1 to v2, as f2 from v2 to v1.
      bool asF1 = ed.f1 == fi && ed.v1 == a && ed.v2 == b;
      bool asF2 = ed.f2 == fi && ed.v2 == a && ed.v1 == b;
      if (!asF1 && !asF2) { err << "face " << fi << " corner " << c << " edge " << x << " mismatch"; break; }
    }
  }
  for (int ei = 0; ei < ENum() && err.tellp() == 0; ++ei) {
    const MNEdge& ed = e[ei];
    if (ed.GetFlag(MN_DEAD)) continue;
    // The reverse check: each face an edge names must list that edge among its own.
    for (int fi : {ed.f1, ed.f2}) {
      if (fi < 0) continue;
      if (fi >= FNum() || f[fi].GetFlag(MN_DEAD) ||
          std::find(f[fi].edg.begin(), f[fi].edg.end(), ei) == f[fi].edg.end()) {
        err << "edge " << ei << " face " << fi;
        break;
      }
    }
    // Only f2 may be empty on a live edge; an open edge keeps its one face in f1.
    if (ed.f1 < 0) err << "edge " << ei << " without face";
  }
  for (int mp = -NUM_HIDDENMAPS; mp < MNum() && err.tellp() == 0; ++mp) {
    const MNMap* m = M(mp);
    if (m->GetFlag(MN_MAP_DEAD)) continue;
    if (m->FNum() != FNum()) { err << "map " << mp << " face count"; break; }
    for (int fi = 0; fi < FNum(); ++fi) {
      if (f[fi].GetFlag(MN_DEAD)) continue;
      const MNMapFace& mf = *m->F(fi);
      bool ok = mf.deg == f[fi].deg && mf.tv.Count() == mf.deg;
      for (int c = 0; ok && c < mf.deg; ++c) ok = mf.tv[c] >= 0 && mf.tv[c] < m->VNum();
      if (!ok) { err << "map " << mp << " face " << fi; break; }
    }
  }
  return err.str();
}
