// Open borders: following them as loops, closing them with faces and
// welding them together.
#include <algorithm>
#include <numeric>

#include "host/mnmath/mnmesh.h"
#include "host/mnmath/pair_map.h"

namespace {

// An edge with a face on its first side only (a damaged second side counts
// as none).
bool IsOpen(const MNMesh& m, int ei) {
  if (!m.EdgeUsable(ei)) return false;
  const MNEdge& ed = m.e[ei];
  return m.FaceUsable(ed.f1) && !m.FaceUsable(ed.f2);
}

// Slot of edge ed in face fc whose run ends at vertex end, or -1.
int SlotEndingAt(const MNFace& fc, int ed, int end) {
  if (fc.edg.Count() < fc.deg) return -1;
  for (int c = 0; c < fc.deg; ++c)
    if (fc.edg[c] == ed && fc.vtx[(c + 1) % fc.deg] == end) return c;
  return -1;
}

}  // namespace

// Arriving at vertex w along the open edge cur, turn through the fan of
// faces around w until the next open edge leaving w is found.
static int NextBorderEdge(const MNMesh& m, int cur) {
  const MNEdge& ce = m.e[cur];
  int w = ce.v2, face = ce.f1, ed = cur;
  for (int guard = 0; guard <= m.ENum(); ++guard) {
    const MNFace& fc = m.f[face];
    int slot = SlotEndingAt(fc, ed, w);
    if (slot < 0) return -1;
    int out = fc.edg[(slot + 1) % fc.deg];
    if (!m.EdgeUsable(out)) return -1;
    const MNEdge& oe = m.e[out];
    if (IsOpen(m, out)) return oe.v1 == w ? out : -1;
    int other = oe.OtherFace(face);
    if (oe.f1 == oe.f2) other = face;
    if (!m.FaceUsable(other)) return -1;
    face = other;
    ed = out;
    if (ed == cur) return -1;
  }
  return -1;
}

void MNMesh::GetBorder(MNMeshBorder& brd, int selLevel, DWORD fl) {
  EnsureFilledIn();
  brd.Clear();
  std::vector<char> seen(size_t(ENum()), 0);
  for (int start = 0; start < ENum(); ++start) {
    const MNEdge& se = e[start];
    if (seen[size_t(start)] || !IsOpen(*this, start)) continue;
    if (selLevel == MNM_SL_EDGE && !se.GetFlag(fl)) continue;
    Tab<int> loop;
    int cur = start;
    bool closed = false;
    while (cur >= 0 && !seen[size_t(cur)]) {
      seen[size_t(cur)] = 1;
      loop.Append(cur);
      cur = NextBorderEdge(*this, cur);
      if (cur == start) closed = true;
    }
    if (closed) brd.Append(std::move(loop));
  }
}

int MNMesh::CreateFace(int degg, const int* vv) {
  EnsureFilledIn();
  if (degg < 3 || !vv) return -1;
  for (int i = 0; i < degg; ++i)
    if (vv[i] < 0 || vv[i] >= VNum() || v[vv[i]].GetFlag(MN_DEAD)) return -1;
  // Existing edges among the face's vertices: from the vertex lists when
  // they are up to date, else from one pass over the edges (cheaper than
  // rebuilding the lists for a single face).
  std::vector<int> local;
  if (!vlistsValid_) {
    std::vector<int> sorted(vv, vv + degg);
    std::sort(sorted.begin(), sorted.end());
    auto has = [&](int x) { return std::binary_search(sorted.begin(), sorted.end(), x); };
    for (int x = 0; x < ENum(); ++x)
      if (!e[x].GetFlag(MN_DEAD) && has(e[x].v1) && has(e[x].v2)) local.push_back(x);
  }
  auto between = [&](int a, int b, auto&& visit) {
    const auto& pool = vlistsValid_ ? vedg_[size_t(a)].vec() : local;
    for (int x : pool)
      if (!e[x].GetFlag(MN_DEAD) && e[x].Uses(a) && e[x].OtherVert(a) == b) visit(x);
  };
  // Check every side before changing anything.
  VertPairMap dir{size_t(degg)};  // pair -> bit 1: a<b direction used, bit 2: the other
  std::vector<int> join(size_t(degg), -1);
  for (int i = 0; i < degg; ++i) {
    int a = vv[i], b = vv[(i + 1) % degg];
    if (a == b) return -1;
    int bit = a < b ? 1 : 2;
    int have = dir.Find(a, b, 0);
    if (have & bit) return -1;  // the same side twice in one direction
    dir.Set(a, b, have | bit);
    bool refuse = false;
    between(a, b, [&](int x) {
      const MNEdge& ed = e[x];
      if (ed.f2 >= 0 || ed.v1 == a) refuse = refuse || join[size_t(i)] < 0;  // closed, or runs our way
      else if (join[size_t(i)] < 0) join[size_t(i)] = x;
    });
    if (join[size_t(i)] < 0 && refuse) return -1;
  }
  for (int i = 0; i < degg; ++i) {
    int a = vv[i], b = vv[(i + 1) % degg];
    if (dir.Find(a, b, 0) == 3 && join[size_t(i)] >= 0) return -1;
  }
  MNFace nf;
  nf.SetDeg(degg);
  for (int i = 0; i < degg; ++i) nf.vtx[i] = vv[i];
  int fi = f.Append(nf);
  VertPairMap made{size_t(degg)};  // sides created here, for bridges run both ways
  for (int i = 0; i < degg; ++i) {
    int a = vv[i], b = vv[(i + 1) % degg];
    int x = join[size_t(i)];
    if (x < 0) {
      int back = made.Find(a, b);
      if (back >= 0 && e[back].f2 < 0 && e[back].v1 == b) x = back;
    }
    if (x >= 0) {
      e[x].f2 = fi;
    } else {
      x = NewEdge(a, b, fi);
      made.Set(a, b, x);
    }
    f[fi].edg[i] = x;
    if (vlistsValid_) {
      Tab<int>& fl = vfac_[size_t(a)];
      if (fl.IsEmpty() || fl[fl.Count() - 1] != fi) fl.Append(fi);
    }
  }
  for (int mp = -NUM_HIDDENMAPS; mp < MNum(); ++mp) DefaultMapFaces(mp, fi);
  faceData_.FacesCreated(ULONG(fi), ULONG(1));
  return fi;
}

bool MNMesh::WeldOpposingEdges(DWORD fl) {
  EnsureFilledIn();
  VertPairMap openByPair{size_t(ENum())};
  std::vector<int> next(size_t(ENum()), -1);  // chains of open edges on one pair
  for (int i = ENum() - 1; i >= 0; --i) {
    if (!IsOpen(*this, i)) continue;
    next[size_t(i)] = openByPair.Find(e[i].v1, e[i].v2);
    openByPair.Set(e[i].v1, e[i].v2, i);
  }
  bool any = false;
  for (int i = 0; i < ENum(); ++i) {
    MNEdge& a = e[i];
    if (!IsOpen(*this, i) || !a.GetFlag(fl)) continue;
    for (int j = openByPair.Find(a.v1, a.v2); j >= 0; j = next[size_t(j)]) {
      MNEdge& b = e[j];
      if (j == i || !IsOpen(*this, j) || b.v1 != a.v2 || b.v2 != a.v1 || b.f1 == a.f1) continue;
      MNFace& fb = f[b.f1];
      for (int c = 0; c < fb.deg && c < fb.edg.Count(); ++c)
        if (fb.edg[c] == j) fb.edg[c] = i;
      a.f2 = b.f1;
      b.SetFlag(MN_DEAD);
      any = true;
      break;
    }
  }
  if (any) vlistsValid_ = false;
  return any;
}

int MNMesh::FillInBorders(MNMeshBorder* b) {
  MNMeshBorder own;
  MNMeshBorder& brd = b ? *b : own;
  GetBorder(brd, MNM_SL_OBJECT);
  int made = 0;
  for (int i = 0; i < brd.Num(); ++i) {
    const Tab<int>& loop = *brd.Loop(i);
    std::vector<int> vl;
    for (int k = loop.Count() - 1; k >= 0; --k) vl.push_back(e[loop[k]].v2);
    if (CreateFace(int(vl.size()), vl.data()) >= 0) ++made;
  }
  return made;
}

// Union-find clusters whose representative is the lowest index.
namespace {
int Root(std::vector<int>& parent, int i) {
  while (parent[size_t(i)] != i) i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
  return i;
}
}  // namespace

bool MNMesh::WeldBorderVerts(float thresh, DWORD fl) {
  EnsureFilledIn();
  std::vector<int> cand;
  std::vector<char> onBorder(size_t(VNum()), 0);
  for (int ei = 0; ei < ENum(); ++ei)
    if (IsOpen(*this, ei)) onBorder[size_t(e[ei].v1)] = onBorder[size_t(e[ei].v2)] = 1;
  for (int i = 0; i < VNum(); ++i)
    if (onBorder[size_t(i)] && !v[i].GetFlag(MN_DEAD) && v[i].GetFlag(fl) && IsFinite(v[i].p)) cand.push_back(i);
  if (cand.size() < 2 || !(thresh >= 0)) return false;
  std::sort(cand.begin(), cand.end(), [&](int a, int b) {
    return v[a].p.x != v[b].p.x ? v[a].p.x < v[b].p.x : a < b;
  });
  std::vector<int> parent(static_cast<size_t>(VNum()));
  std::iota(parent.begin(), parent.end(), 0);
  double t2 = double(thresh) * thresh;
  bool any = false;
  for (size_t i = 0; i < cand.size(); ++i)
    for (size_t j = i + 1; j < cand.size() && double(v[cand[j]].p.x) - v[cand[i]].p.x <= thresh; ++j) {
      Point3 dv = v[cand[j]].p - v[cand[i]].p;
      if (double(dv.x) * dv.x + double(dv.y) * dv.y + double(dv.z) * dv.z > t2) continue;
      int ra = Root(parent, cand[i]), rb = Root(parent, cand[j]);
      if (ra == rb) continue;
      parent[size_t(std::max(ra, rb))] = std::min(ra, rb);
      any = true;
    }
  if (!any) return false;
  // Each cluster moves to its centroid and keeps its lowest vertex.
  std::vector<double> sum(size_t(VNum()) * 3, 0.0);
  std::vector<int> count(size_t(VNum()), 0);
  for (int i : cand) {
    int r = Root(parent, i);
    for (int k = 0; k < 3; ++k) sum[size_t(r) * 3 + size_t(k)] += v[i].p[k];
    ++count[size_t(r)];
  }
  VertPairMap memo{size_t(ENum())};
  for (int ei = 0; ei < ENum(); ++ei)
    if (EdgeUsable(ei)) memo.Set(Root(parent, e[ei].v1), Root(parent, e[ei].v2), int(e[ei].flags));
  for (int fi = 0; fi < FNum(); ++fi) {
    if (!FaceUsable(fi)) continue;  // damaged faces die in the rebuild
    MNFace& fc = f[fi];
    for (int c = 0; c < fc.deg; ++c) fc.vtx[c] = Root(parent, fc.vtx[c]);
  }
  for (int i : cand) {
    int r = Root(parent, i);
    if (r != i) { v[i].SetFlag(MN_DEAD); continue; }
    double n = count[size_t(r)];
    v[i].p = Point3(sum[size_t(r) * 3] / n, sum[size_t(r) * 3 + 1] / n, sum[size_t(r) * 3 + 2] / n);
  }
  RebuildEdges(&memo);
  return true;
}
