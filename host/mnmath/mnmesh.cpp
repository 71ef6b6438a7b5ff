/*
 * Keeps a polygon mesh as vertex, edge and face tables that refer to each other by index, plus map
 * channels whose faces run parallel to the mesh faces. Edges are derived: adding faces clears
 * MN_MESH_FILLED_IN, and RebuildEdges recreates them from the face corners. Deletion only sets
 * MN_DEAD; the Collapse methods later squeeze out dead entries and renumber references to them.
 * The per-vertex edge and face lists are a cache guarded by vlistsValid_, built when vedg or vfac
 * finds it stale. PrepForPipeline compacts first, then fills in edges if needed.
 */
#include "host/mnmath/mnmesh.h"

#include <algorithm>

#include "host/mnmath/pair_map.h"

int MNFace::VertIndex(int vv) const {
  for (int i = 0; i < deg; ++i)
    if (vtx[i] == vv) return i;
  return -1;
}

void MNMapFace::Insert(int pos, int num) {
  pos = std::clamp(pos, 0, deg);
  // With corners 5 6 7, Insert(2) repeats the 6 and gives 5 6 6 7.
  int fill = deg == 0 ? 0 : tv[pos > 0 ? pos - 1 : 0];
  std::vector<int> add(size_t(std::max(num, 0)), fill);
  tv.Insert(pos, num, add.data());
  deg = tv.Count();
}

void MNMapFace::Delete(int pos, int num) {
  tv.Delete(pos, num);
  // Read back from the list, which may have removed fewer than num corners.
  deg = tv.Count();
}

// The hidden channels exist from the start, switched off by MNMap's default flags.
MNMesh::MNMesh() : maps_(size_t(NUM_HIDDENMAPS)) {}

// The gate to pass before following a face's corners: it promises at least three corners, each
// naming a live vertex in range. The face's edge indices are not checked.
bool MNMesh::FaceUsable(int ff) const {
  if (ff < 0 || ff >= FNum()) return false;
  const MNFace& fc = f[ff];
  if (fc.GetFlag(MN_DEAD) || fc.deg < 3 || fc.vtx.Count() < fc.deg) return false;
  for (int c = 0; c < fc.deg; ++c) {
    const int a = fc.vtx[c];
    if (a < 0 || a >= VNum() || v[a].GetFlag(MN_DEAD)) return false;
  }
  return true;
}

// Checks the vertex indices for range only; whether those vertices or the edge's faces are alive
// is left to the caller.
bool MNMesh::EdgeUsable(int ee) const {
  if (ee < 0 || ee >= ENum()) return false;
  const MNEdge& ed = e[ee];
  return !ed.GetFlag(MN_DEAD) && ed.v1 >= 0 && ed.v1 < VNum() && ed.v2 >= 0 && ed.v2 < VNum();
}

BaseInterface* MNMesh::GetInterface(Interface_ID id) {
  return id == FACEDATAMGR_INTERFACE ? &faceData_ : nullptr;
}

void MNMesh::ClearAndFree() {
  v.ZeroCount();
  e.ZeroCount();
  f.ZeroCount();
  // Channels are emptied but keep their on or off state.
  for (auto& m : maps_) m.ClearAndFree();
  vedg_.clear();
  vfac_.clear();
  vlistsValid_ = false;
  faceData_.AllFacesDeleted();
}

void MNMesh::setNumVerts(int n) {
  v.SetCount(n);
  vlistsValid_ = false;
}

void MNMesh::setNumFaces(int n) {
  int old = FNum();
  if (n < old) {
    // The face data is told before the table shrinks, in the old numbering: cutting 10 faces to 7
    // sets bits 7, 8 and 9.
    BitArray gone(old);
    for (int i = n; i < old; ++i) gone.Set(i);
    faceData_.FacesDeleted(gone);
  }
  f.SetCount(n);
  // Channels are cut but not grown here, so a live channel can have fewer faces than the mesh;
  // code that reads map faces has to check FNum().
  for (auto& m : maps_)
    if (!m.GetFlag(MN_MAP_DEAD) && m.FNum() > n) m.setNumFaces(n);
  if (n > old) faceData_.FacesCreated(ULONG(old), ULONG(n - old));
  if (n > old) flags_ &= ~MN_MESH_FILLED_IN;
  vlistsValid_ = false;
}

int MNMesh::NewVert(const Point3& p) {
  MNVert nv;
  nv.p = p;
  int at = v.Append(nv);
  // A new vertex has no edges or faces, so an empty entry in each list keeps the cache valid.
  if (vlistsValid_) {
    vedg_.emplace_back();
    vfac_.emplace_back();
  }
  return at;
}

// ---------------------------------------------------------------------------
// Map channels

void MNMesh::SetMapNum(int n) {
  size_t old = maps_.size();
  maps_.resize(size_t(std::max(n, 0) + NUM_HIDDENMAPS));
  // Added channels are switched on but hold no vertices or faces yet, unlike those made by
  // InitMap.
  for (size_t i = std::max(old, size_t(NUM_HIDDENMAPS)); i < maps_.size(); ++i) maps_[i].ClearFlag(MN_MAP_DEAD);
}

void MNMesh::EnsureFilledIn() {
  if (!GetFlag(MN_MESH_FILLED_IN)) FillInMesh();
}

MNMap* MNMesh::M(int mp) {
  // Channel numbers are shifted so that -NUM_HIDDENMAPS is entry 0; a channel outside the table
  // gives null.
  int i = mp + NUM_HIDDENMAPS;
  return i >= 0 && i < int(maps_.size()) ? &maps_[size_t(i)] : nullptr;
}

const MNMap* MNMesh::M(int mp) const {
  int i = mp + NUM_HIDDENMAPS;
  return i >= 0 && i < int(maps_.size()) ? &maps_[size_t(i)] : nullptr;
}

bool MNMesh::MapSupported(int mp) const {
  const MNMap* m = M(mp);
  return m && !m->GetFlag(MN_MAP_DEAD);
}

void MNMesh::InitMap(int mp) {
  if (mp >= MNum()) maps_.resize(size_t(mp + 1 + NUM_HIDDENMAPS));  // channels between stay off
  MNMap* m = M(mp);
  if (!m) return;
  m->ClearFlag(MN_MAP_DEAD);
  m->setNumVerts(VNum());
  // One map vertex per mesh vertex, starting at its position, which is why the faces below can
  // reuse their mesh corner indices unchanged.
  for (int i = 0; i < VNum(); ++i) m->V(i) = v[i].p;
  m->setNumFaces(FNum());
  for (int i = 0; i < FNum(); ++i) m->F(i)->MakePoly(f[i].deg, f[i].vtx.Addr(0));
}

void MNMesh::ClearMap(int mp) {
  MNMap* m = M(mp);
  if (!m) return;
  m->ClearAndFree();
  m->SetFlag(MN_MAP_DEAD);
}

namespace {
// Map faces [from, to) of m get the degree of their mesh face and corners on
// one map vertex at the origin: the host gives new faces no mapping of their own.
void FillDefaultMapFaces(MNMap& m, const Tab<MNFace>& faces, int from, int to) {
  if (m.FNum() < to) m.setNumFaces(to);
  int origin = -1;
  for (int i = from; i < to; ++i) {
    // Made on first need, so an empty range adds no vertex and one call shares a single vertex
    // among its faces.
    if (origin < 0) origin = m.NewVert(UVVert(0.f, 0.f, 0.f));
    MNMapFace* mf = m.F(i);
    mf->SetSize(faces[i].deg);
    for (int c = 0; c < mf->deg; ++c) mf->tv[c] = origin;
  }
}
}  // namespace

void MNMesh::DefaultMapFaces(int mp, int from) {
  MNMap* m = M(mp);
  if (!m || m->GetFlag(MN_MAP_DEAD)) return;
  (void)from;  // faces that already have a map face keep it
  int have = std::min(m->FNum(), FNum());
  // Drops map faces beyond the mesh's count, then pads the missing ones: with 3 map faces and 5
  // mesh faces, faces 3 and 4 get defaults.
  m->setNumFaces(have);
  FillDefaultMapFaces(*m, f, have, FNum());
}

// ---------------------------------------------------------------------------
// Building

int MNMesh::AddTri(int a, int b, int c, DWORD fl, MtlID mat, DWORD sm) {
  MNFace nf;
  nf.SetDeg(3);
  nf.vtx[0] = a;
  nf.vtx[1] = b;
  nf.vtx[2] = c;
  // -1 means no edge yet, so RebuildEdges finds no earlier edge to take flags from.
  for (int i = 0; i < 3; ++i) nf.edg[i] = -1;
  nf.flags = fl;
  nf.material = mat;
  nf.smGroup = sm;
  int at = f.Append(nf);
  // Runs after the append, because the default map faces take their degree from the mesh face.
  for (int mp = -NUM_HIDDENMAPS; mp < MNum(); ++mp) DefaultMapFaces(mp, at);
  faceData_.FacesCreated(ULONG(at), ULONG(1));
  vlistsValid_ = false;
  flags_ &= ~MN_MESH_FILLED_IN;
  return at;
}

// Sets only the two vertices and f1; the face's own edge list is left to the caller. While the
// vertex lists are valid they are kept up to date, so a and b must be existing vertices.
int MNMesh::NewEdge(int a, int b, int face) {
  MNEdge ne;
  ne.v1 = a;
  ne.v2 = b;
  ne.f1 = face;
  int at = e.Append(ne);
  if (vlistsValid_) {
    vedg_[size_t(a)].Append(at);
    vedg_[size_t(b)].Append(at);
  }
  return at;
}

namespace {

// Removes consecutive repeats (cyclically) from a face and its map faces.
void DropRepeatedCorners(MNFace& fc, std::vector<MNMapFace*>& mfs) {
  // i stays put after a removal, so longer runs collapse too: 1 2 2 2 3 becomes 1 2 3. When the
  // repeat wraps round, as in 1 2 3 1, corner 0 goes and the scan restarts because every corner
  // has shifted. The face may end up with fewer than three corners, which the caller has to
  // handle.
  for (int i = 0; i < fc.deg && fc.deg > 0;) {
    int n = (i + 1) % fc.deg;
    if (fc.deg > 1 && fc.vtx[i] == fc.vtx[n]) {
      fc.vtx.Delete(n, 1);
      fc.edg.Delete(n, 1);
      for (MNMapFace* mf : mfs)
        if (mf && mf->deg > n) mf->Delete(n, 1);
      --fc.deg;
      if (n == 0) i = 0;
    } else {
      ++i;
    }
  }
}

}  // namespace

// Without a memo, side flags come only from the edges the faces listed before.
void MNMesh::FillInMesh() { RebuildEdges(nullptr); }

namespace {
// Flags for the side a -> b of a face: an explicit entry in memo, else those
// of the edge the face listed there before, when it joins the same vertices.
DWORD SideFlags(const VertPairMap* memo, const Tab<MNEdge>& old, int was, int a, int b) {
  int fl = memo ? memo->Find(a, b, -1) : -1;
  if (fl >= 0) return DWORD(fl);
  if (was >= 0 && was < old.Count()) {
    const MNEdge& o = old[was];
    if ((o.v1 == a && o.v2 == b) || (o.v1 == b && o.v2 == a)) return o.flags;
  }
  return 0;
}
}  // namespace

// Works in two passes. The first evens out each live face's lists, drops repeated corners and
// kills faces that can't be used. The second walks every side and joins it to an open edge running
// the other way, or starts a new edge. An edge therefore never has more than two faces: a third
// face on a side, or a neighbour wound the same way, gets an edge of its own.
void MNMesh::RebuildEdges(const VertPairMap* memo) {
  Tab<MNEdge> old;
  // The old edges are set aside, not discarded, because SideFlags still looks up their flags
  // through the faces' old edge indices.
  std::swap(old.vec(), e.vec());
  vlistsValid_ = false;
  std::vector<MNMapFace*> mfs;
  int nv = VNum();
  size_t corners = 0;
  for (int fi = 0; fi < FNum(); ++fi) {
    MNFace& fc = f[fi];
    if (fc.GetFlag(MN_DEAD)) continue;
    // The second pass reads one old edge index per corner, so the list must match the degree;
    // added entries are -1, meaning none.
    if (fc.edg.Count() != fc.deg) {
      int had = std::min(fc.edg.Count(), fc.deg);
      fc.edg.SetCount(fc.deg);
      for (int i = had; i < fc.deg; ++i) fc.edg[i] = -1;
    }
    bool bad = fc.vtx.Count() < fc.deg;
    for (int i = 0; i < fc.deg && !bad; ++i) bad |= fc.vtx[i] < 0 || fc.vtx[i] >= nv || v[fc.vtx[i]].GetFlag(MN_DEAD);
    if (!bad) {
      mfs.clear();
      for (auto& m : maps_)
        if (!m.GetFlag(MN_MAP_DEAD) && fi < m.FNum()) mfs.push_back(m.F(fi));
      DropRepeatedCorners(fc, mfs);
    }
    if (bad || fc.deg < 3) fc.SetFlag(MN_DEAD);
    else corners += size_t(fc.deg);
  }
  // Only a size estimate: in a closed mesh two sides share each edge, so 24 corners of a cube need
  // 12 edges.
  e.Resize(int(corners / 2 + 8));
  // Edges by their lower vertex, as singly linked lists.
  std::vector<int> head(size_t(nv), -1), next;
  next.reserve(corners / 2 + 8);
  for (int fi = 0; fi < FNum(); ++fi) {
    MNFace& fc = f[fi];
    if (fc.GetFlag(MN_DEAD)) continue;
    for (int i = 0; i < fc.deg; ++i) {
      int a = fc.vtx[i], b = fc.vtx[(i + 1) % fc.deg];
      int lo = std::min(a, b);
      int x = -1;
      for (int k = head[size_t(lo)]; k >= 0; k = next[size_t(k)]) {
        // Both directions search the same list. Side 2 -> 5 of one face opens an edge in list 2;
        // side 5 -> 2 of its neighbour also has 2 as lower vertex, finds that edge and becomes its
        // f2.
        const MNEdge& ed = e[k];
        if (ed.f2 < 0 && ed.v1 == b && ed.v2 == a) { x = k; break; }
      }
      if (x >= 0) {
        e[x].f2 = fi;
        fc.edg[i] = x;
        continue;
      }
      MNEdge ne;
      ne.v1 = a;
      ne.v2 = b;
      ne.f1 = fi;
      // MN_DEAD is masked out, as flags copied from a deleted edge would otherwise kill the new
      // one.
      ne.flags = SideFlags(memo, old, fc.edg[i], a, b) & ~MN_DEAD;
      fc.edg[i] = e.Append(ne);
      // next holds one entry per edge, so it must grow in step with e; the new edge becomes the
      // head of its list.
      next.push_back(head[size_t(lo)]);
      head[size_t(lo)] = fc.edg[i];
    }
  }
  flags_ |= MN_MESH_FILLED_IN;
}

void MNMesh::BuildVertLists() {
  vedg_.assign(size_t(VNum()), Tab<int>());
  vfac_.assign(size_t(VNum()), Tab<int>());
  for (int i = 0; i < ENum(); ++i) {
    if (!EdgeUsable(i)) continue;
    const MNEdge& ed = e[i];
    vedg_[size_t(ed.v1)].Append(i);
    // An edge with the same vertex at both ends is listed once.
    if (ed.v2 != ed.v1) vedg_[size_t(ed.v2)].Append(i);
  }
  for (int i = 0; i < FNum(); ++i) {
    if (!FaceUsable(i)) continue;
    const MNFace& fc = f[i];
    for (int c = 0; c < fc.deg; ++c) {
      Tab<int>& l = vfac_[size_t(fc.vtx[c])];
      if (l.IsEmpty() || l[l.Count() - 1] != i) l.Append(i);
    }
  }
  for (auto& l : vfac_) {
    std::sort(l.begin(), l.end());
    l.vec().erase(std::unique(l.begin(), l.end()), l.end());
  }
  vlistsValid_ = true;
}

// Rebuilds the lists if they are stale. vi must be a valid vertex, and the returned reference
// lasts only until the lists are rebuilt or cleared.
const Tab<int>& MNMesh::vedg(int vi) {
  if (!vlistsValid_) BuildVertLists();
  return vedg_[size_t(vi)];
}

const Tab<int>& MNMesh::vfac(int vi) {
  if (!vlistsValid_) BuildVertLists();
  return vfac_[size_t(vi)];
}

void MNMesh::InvalidateTopoCache(bool) {
  vlistsValid_ = false;
  vedg_.clear();
  vfac_.clear();
}

int MNMesh::FindEdge(int a, int b) const {
  // This method is const and doesn't build the lists, so it finds nothing while they are stale;
  // call vedg or vfac first.
  if (!vlistsValid_ || a < 0 || a >= int(vedg_.size())) return -1;
  for (int x : vedg_[size_t(a)])
    if (e[x].OtherVert(a) == b && !e[x].GetFlag(MN_DEAD)) return x;
  return -1;
}

void MNMesh::PrepForPipeline() {
  // Compaction leaves MN_MESH_FILLED_IN as it was, so the edges are rebuilt only when that flag is
  // clear.
  CollapseDeadStructs();
  if (!GetFlag(MN_MESH_FILLED_IN)) FillInMesh();
}

// ---------------------------------------------------------------------------
// Flags

void MNMesh::ClearVFlags(DWORD fl) { for (auto& x : v) x.ClearFlag(fl); }
void MNMesh::ClearEFlags(DWORD fl) { for (auto& x : e) x.ClearFlag(fl); }
void MNMesh::ClearFFlags(DWORD fl) { for (auto& x : f) x.ClearFlag(fl); }

void MNMesh::SetEdgeVis(int ee, bool vis) {
  // The stored flag means invisible, hence the negation; an index out of range is ignored.
  if (ee >= 0 && ee < ENum()) e[ee].SetFlag(MN_EDGE_INVIS, !vis);
}

namespace {
template <typename T>
bool ByFlag(const Tab<T>& items, BitArray& set, DWORD fl, DWORD fmask) {
  // Without a mask, an item needs all bits of fl. A wider mask also demands that its other bits be
  // clear: fl 1 with mask 3 accepts flags 1 and 5 but not 3. Dead items are not filtered out.
  if (!fmask) fmask = fl;
  set.SetSize(items.Count());
  bool any = false;
  for (int i = 0; i < items.Count(); ++i)
    if ((items[i].flags & fmask) == fl) { set.Set(i); any = true; }
  return any;
}
}  // namespace

bool MNMesh::getFacesByFlag(BitArray& s, DWORD fl, DWORD fm) const { return ByFlag(f, s, fl, fm); }
bool MNMesh::getVerticesByFlag(BitArray& s, DWORD fl, DWORD fm) const { return ByFlag(v, s, fl, fm); }
bool MNMesh::getEdgesByFlag(BitArray& s, DWORD fl, DWORD fm) const { return ByFlag(e, s, fl, fm); }

// Sets or clears flTo on components of one level according to flFrom on their neighbours at
// another, and returns how many targets really changed. With ampersand every neighbour must carry
// the flag, otherwise one is enough: a quad with 3 of 4 corners flagged passes only without it.
int MNMesh::PropegateComponentFlags(int slTo, DWORD flTo, int slFrom, DWORD flFrom,
                                    bool ampersand, bool set) {
  auto levelCount = [&](int sl) {
    return sl == MNM_SL_VERTEX ? VNum() : sl == MNM_SL_EDGE ? ENum() : sl == MNM_SL_FACE ? FNum() : 0;
  };
  auto fromFlag = [&](int i) {
    const MNFlagged& c = slFrom == MNM_SL_VERTEX ? static_cast<const MNFlagged&>(v[i])
                         : slFrom == MNM_SL_EDGE ? static_cast<const MNFlagged&>(e[i])
                                                 : static_cast<const MNFlagged&>(f[i]);
    return !c.GetFlag(MN_DEAD) && c.GetFlag(flFrom);
  };
  auto target = [&](int i) -> MNFlagged& {
    return slTo == MNM_SL_VERTEX ? static_cast<MNFlagged&>(v[i])
           : slTo == MNM_SL_EDGE ? static_cast<MNFlagged&>(e[i])
                                 : static_cast<MNFlagged&>(f[i]);
  };
  int nTo = levelCount(slTo);
  // An empty level, or a level number not known here, ends the work with 0 changes.
  if (!nTo || !levelCount(slFrom)) return 0;
  // For each target: how many neighbours of the source level it has, and
  // how many of them carry the flag.
  std::vector<int> total(size_t(nTo), 0), hits(size_t(nTo), 0);
  auto touch = [&](int to, int from) {
    ++total[size_t(to)];
    // A dead source still counts in total but never as a hit, so it blocks the ampersand test.
    if (fromFlag(from)) ++hits[size_t(to)];
  };
  if (slTo == slFrom) {
    // On equal levels each component is its own sole neighbour, so the flag is simply carried
    // over.
    for (int i = 0; i < nTo; ++i) touch(i, i);
  } else if (slFrom == MNM_SL_FACE || slTo == MNM_SL_FACE) {
    // Faces list their corners and edges, so one walk over the faces serves both directions; only
    // the arguments of touch swap.
    const int comp = slTo == MNM_SL_FACE ? slFrom : slTo;
    const int compCount = levelCount(comp);
    for (int fi = 0; fi < FNum(); ++fi) {
      if (!FaceUsable(fi)) continue;
      const MNFace& fc = f[fi];
      for (int c = 0; c < fc.deg; ++c) {
        int idx = comp == MNM_SL_VERTEX ? fc.vtx[c] : c < fc.edg.Count() ? fc.edg[c] : -1;
        if (idx < 0 || idx >= compCount) continue;
        if (slTo == MNM_SL_FACE) touch(fi, idx);
        else touch(idx, fi);
      }
    }
  } else {
    for (int ei = 0; ei < ENum(); ++ei) {
      if (!EdgeUsable(ei)) continue;
      const MNEdge& ed = e[ei];
      for (int end : {ed.v1, ed.v2}) {
        if (slTo == MNM_SL_EDGE) touch(ei, end);
        else touch(end, ei);
      }
    }
  }
  int changed = 0;
  for (int i = 0; i < nTo; ++i) {
    MNFlagged& t = target(i);
    // Targets without neighbours are skipped, since 0 hits of 0 would pass the ampersand test.
    if (t.GetFlag(MN_DEAD) || !total[size_t(i)]) continue;
    bool hit = ampersand ? hits[size_t(i)] == total[size_t(i)] : hits[size_t(i)] > 0;
    if (!hit) continue;
    // Compared before and after, so a target that already had the wanted state isn't counted.
    DWORD before = t.flags;
    t.SetFlag(flTo, set);
    changed += t.flags != before;
  }
  return changed;
}

// ---------------------------------------------------------------------------
// Geometry

Point3 MNMesh::GetFaceCenter(int ff) const {
  // Gives the plain average of the corners, not an area centre; an unusable face yields the zero
  // point.
  if (!FaceUsable(ff)) return Point3();
  const MNFace& fc = f[ff];
  Point3 c;
  for (int i = 0; i < fc.deg; ++i) c += v[fc.vtx[i]].p;
  return c / float(fc.deg);
}

Point3 MNMesh::GetFaceNormal(int ff, bool nrmlz) const {
  if (!FaceUsable(ff)) return Point3();
  const MNFace& fc = f[ff];
  double n[3] = {0, 0, 0};
  const Point3& o = v[fc.vtx[0]].p;  // relative to a corner, for precision
  // Adds the cross products of a triangle fan from corner 0, so concave faces work as well.
  // Unnormalized, the length is twice the area: a unit square in XY, counter-clockwise, gives (0,
  // 0, 2).
  for (int i = 1; i + 1 < fc.deg; ++i) {
    Point3 a = v[fc.vtx[i]].p - o, b = v[fc.vtx[i + 1]].p - o;
    n[0] += double(a.y) * b.z - double(a.z) * b.y;
    n[1] += double(a.z) * b.x - double(a.x) * b.z;
    n[2] += double(a.x) * b.y - double(a.y) * b.x;
  }
  Point3 r(n[0], n[1], n[2]);
  return nrmlz ? r.Normalize() : r;
}

// ---------------------------------------------------------------------------
// Deletion and compaction

void MNMesh::KillUnusedEdgesAndVerts() {
  std::vector<char> used(size_t(VNum()), 0);
  for (auto& ed : e) {
    if (ed.GetFlag(MN_DEAD)) continue;
    bool d1 = !FaceUsable(ed.f1);
    bool d2 = !FaceUsable(ed.f2);
    if (d1 && d2) { ed.SetFlag(MN_DEAD); continue; }
    if (d1) {  // the surviving face becomes f1, so the edge runs its way
      std::swap(ed.v1, ed.v2);
      ed.f1 = ed.f2;
    }
    if (d1 || d2) ed.f2 = -1;
  }
  for (int fi = 0; fi < FNum(); ++fi) {
    if (!FaceUsable(fi)) continue;
    const MNFace& fc = f[fi];
    for (int c = 0; c < fc.deg; ++c) used[size_t(fc.vtx[c])] = 1;
  }
  for (int i = 0; i < VNum(); ++i)
    if (!used[size_t(i)]) v[i].SetFlag(MN_DEAD);
  vlistsValid_ = false;
}

bool MNMesh::DeleteFlaggedFaces(DWORD fl) {
  bool any = false;
  for (auto& fc : f)
    if (!fc.GetFlag(MN_DEAD) && fc.GetFlag(fl)) { fc.SetFlag(MN_DEAD); any = true; }
  // Faces already dead don't count, so a repeated call finds nothing, skips this sweep and returns
  // false.
  if (any) KillUnusedEdgesAndVerts();
  return any;
}

namespace {
// New index of every live item (-1 for dead ones); returns the live count.
template <typename T>
int LiveRemap(const Tab<T>& items, std::vector<int>& remap) {
  // For live, dead, live the result is 0, -1, 1 with a count of 2.
  remap.assign(size_t(items.Count()), -1);
  int n = 0;
  for (int i = 0; i < items.Count(); ++i)
    if (!items[i].GetFlag(MN_DEAD)) remap[size_t(i)] = n++;
  return n;
}
template <typename T>
void Compact(Tab<T>& items, const std::vector<int>& remap) {
  int n = 0;
  for (int i = 0; i < items.Count(); ++i)
    if (remap[size_t(i)] >= 0) {
      // The target n never passes i, so moving entries forward in place overwrites only entries
      // already moved or dropped.
      if (n != i) items[n] = std::move(items[i]);
      ++n;
    }
  items.SetCount(n);
}
int Remapped(const std::vector<int>& remap, int i) {
  // Dead targets and indices out of range both become -1.
  return i >= 0 && i < int(remap.size()) ? remap[size_t(i)] : -1;
}
}  // namespace

void MNMesh::CollapseDeadVerts() {
  std::vector<int> remap;
  // With nothing dead the tables and the vertex lists stay untouched.
  if (LiveRemap(v, remap) == VNum()) return;
  // References are renumbered along with the table. One to a dead vertex turns into -1, which
  // EdgeUsable and FaceUsable reject.
  for (auto& ed : e) { ed.v1 = Remapped(remap, ed.v1); ed.v2 = Remapped(remap, ed.v2); }
  for (auto& fc : f)
    for (int c = 0; c < fc.deg; ++c) fc.vtx[c] = Remapped(remap, fc.vtx[c]);
  Compact(v, remap);
  vlistsValid_ = false;
}

void MNMesh::CollapseDeadEdges() {
  std::vector<int> remap;
  if (LiveRemap(e, remap) == ENum()) return;
  for (auto& fc : f)
    for (int c = 0; c < fc.edg.Count(); ++c) fc.edg[c] = Remapped(remap, fc.edg[c]);
  Compact(e, remap);
  vlistsValid_ = false;
}

void MNMesh::CollapseDeadFaces() {
  std::vector<int> remap;
  if (LiveRemap(f, remap) == FNum()) return;
  BitArray gone(FNum());
  for (int i = 0; i < FNum(); ++i)
    if (remap[size_t(i)] < 0) gone.Set(i);
  // Reported before compaction, while face numbers still match the bits in gone.
  faceData_.FacesDeleted(gone);
  for (auto& ed : e) { ed.f1 = Remapped(remap, ed.f1); ed.f2 = Remapped(remap, ed.f2); }
  for (auto& m : maps_) {
    if (m.GetFlag(MN_MAP_DEAD)) continue;
    std::vector<int> mremap(remap);
    // A channel's face count can differ from the mesh's: a shorter one cuts the copy of the remap,
    // and in a longer one the surplus faces get -1 and are dropped.
    mremap.resize(size_t(m.FNum()), -1);
    Compact(m.f, mremap);
  }
  Compact(f, remap);
  vlistsValid_ = false;
}

void MNMesh::CollapseDeadStructs() {
  // Damaged faces die; edges of dead faces go too, and broken edges.
  for (int fi = 0; fi < FNum(); ++fi)
    if (!f[fi].GetFlag(MN_DEAD) && !FaceUsable(fi)) f[fi].SetFlag(MN_DEAD);
  for (int ei = 0; ei < ENum(); ++ei) {
    MNEdge& ed = e[ei];
    if (ed.GetFlag(MN_DEAD)) continue;
    if (!EdgeUsable(ei)) { ed.SetFlag(MN_DEAD); continue; }
    // References to unusable faces are cleared, then a lone f2 moves to f1 with the ends swapped,
    // so the edge still runs in its face's direction. An edge left with no face dies.
    if (!FaceUsable(ed.f1)) ed.f1 = -1;
    if (!FaceUsable(ed.f2)) ed.f2 = -1;
    if (ed.f1 < 0 && ed.f2 >= 0) { std::swap(ed.v1, ed.v2); ed.f1 = ed.f2; ed.f2 = -1; }
    if (ed.f1 < 0) ed.SetFlag(MN_DEAD);
  }
  // Faces go first, so the later passes renumber only surviving ones. Vertices go only if already
  // marked dead; one merely left without faces stays.
  CollapseDeadFaces();
  CollapseDeadEdges();
  CollapseDeadVerts();
}

// ---------------------------------------------------------------------------
// Append

MNMesh& MNMesh::operator+=(const MNMesh& from) {
  // Appending to the tables while looping over them would not work, so adding a mesh to itself
  // goes through a copy.
  if (&from == this) {
    MNMesh copy(from);
    return *this += copy;
  }
  int nv = VNum(), ne = ENum(), nf = FNum();
  for (const MNVert& x : from.v) v.Append(x);
  for (MNEdge x : from.e) {
    // Indices of the added part move up by the old counts: with 8 vertices here, its vertex 2
    // becomes 10. Negative face and edge references mean none and stay as they are.
    x.v1 += nv;
    x.v2 += nv;
    if (x.f1 >= 0) x.f1 += nf;
    if (x.f2 >= 0) x.f2 += nf;
    e.Append(x);
  }
  for (MNFace x : from.f) {
    for (int c = 0; c < x.deg; ++c) {
      x.vtx[c] += nv;
      if (c < x.edg.Count() && x.edg[c] >= 0) x.edg[c] += ne;
    }
    f.Append(x);
  }
  if (from.MNum() > MNum()) maps_.resize(from.maps_.size());  // new channels start off
  for (int mp = -NUM_HIDDENMAPS; mp < MNum(); ++mp) {
    MNMap& dst = *M(mp);
    const MNMap* src = from.M(mp);
    bool srcOn = src && !src->GetFlag(MN_MAP_DEAD);
    bool dstOn = !dst.GetFlag(MN_MAP_DEAD);
    if (!dstOn && !srcOn) continue;
    if (!dstOn) {  // this side lacks the channel: defaults for its own faces
      dst.ClearAndFree();
      dst.ClearFlag(MN_MAP_DEAD);
    }
    // This side's map faces are brought to exactly nf before anything is added, so that the added
    // ones line up with their mesh faces. With nf 6 and 4 map faces, faces 4 and 5 get defaults
    // and the added ones start at 6.
    int own = std::min(dst.FNum(), nf);
    dst.setNumFaces(own);
    FillDefaultMapFaces(dst, f, own, nf);
    if (!srcOn) {
      FillDefaultMapFaces(dst, f, nf, FNum());
      continue;
    }
    // Taken after the defaults above, which may have added a vertex; an earlier count would shift
    // the added corners wrongly.
    int mv = dst.VNum();
    for (const UVVert& uv : src->v) dst.v.Append(uv);
    for (int i = 0; i < from.FNum(); ++i) {
      // A source channel shorter than its mesh gets a default face here, keeping later map faces
      // in step.
      if (i >= src->FNum()) { FillDefaultMapFaces(dst, f, nf + i, nf + i + 1); continue; }
      MNMapFace mf = src->f[i];
      for (int c = 0; c < mf.deg; ++c) mf.tv[c] += mv;
      dst.f.Append(mf);
    }
  }
  flags_ |= from.flags_;
  vlistsValid_ = false;
  // nf is where the added faces begin, and the second count is how many there are.
  faceData_.AppendFrom(from.faceData_, ULONG(nf), ULONG(from.FNum()));
  return *this;
}
