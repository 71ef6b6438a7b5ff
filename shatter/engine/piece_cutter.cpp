#include "shatter/engine/piece_cutter.h"

#include <cmath>
#include <limits>

#include <tbb/parallel_for.h>

#include "host/mnmath/mnmesh.h"
#include "shatter/engine/cap_slice.h"
#include "shatter/engine/lattice.h"
#include "shatter/engine/tsan_sync.h"

namespace {

class MNMeshPieceCutter : public SlabPieceCutter {
 public:
  MNMeshPieceCutter(const std::vector<Point3>& verts, const std::vector<Face>& faces,
                    const std::vector<PieceMapChannel>& maps, float tolerance);
  PieceOutcome Cut(const Tetrahedron& t, FragmentPieces& out) const override;
  void PrepareSlabs(const TetrahedronVector& tets) override;

 private:
  const MNMesh& SourceFor(const Tetrahedron& t) const;

  MNMesh input_;
  // Closed slabs of the input between two parallel planes; a tetrahedron
  // that lies well inside one is cut from the slab, a much smaller copy.
  int axis_ = 0;
  float slabLo_ = 0, slabWidth_ = 0, margin_ = 0;
  std::vector<std::unique_ptr<MNMesh>> slabs_[2];  // two families, offset by half a width
  float tolerance_;
  int sourceMap_ = 0;  // map channel carrying each face's input index
  std::vector<int32_t> channels_;
};

void CopyMapChannel(MNMesh& m, const PieceMapChannel& c) {
  m.InitMap(c.channel);
  MNMap* map = m.M(c.channel);
  if (!map) return;
  map->setNumVerts(int(c.verts.size()));
  for (size_t i = 0; i < c.verts.size(); ++i) map->V(int(i)) = c.verts[i];
  for (int f = 0; f < m.FNum() && size_t(f) < c.faces.size(); ++f) {
    MNMapFace& mf = *map->F(f);
    mf.SetSize(3);
    for (int k = 0; k < 3; ++k) {
      const int32_t tv = c.faces[size_t(f)][size_t(k)];
      mf[k] = tv >= 0 && size_t(tv) < c.verts.size() ? tv : 0;
    }
  }
}

// The map values of a triangle's corners (zero where the channel has none).
void AppendMapCorners(const MNMesh& m, int channel, int face, std::vector<Point3>& out) {
  const MNMap* map = m.M(channel);
  const MNMapFace* mf = map && face < map->FNum() ? map->F(face) : nullptr;
  for (int k = 0; k < 3; ++k) {
    const int tv = mf && k < mf->deg ? (*mf)[k] : -1;
    out.push_back(tv >= 0 && tv < map->VNum() ? map->V(tv) : Point3());
  }
}

// Every face's corners get map vertices of value (face index, 0, 0), so the
// pieces cut from a face (cuts interpolate between equal values) remember it.
int AddSourceFaceMap(MNMesh& m) {
  const int mp = std::max(m.MNum(), 2);
  m.InitMap(mp);
  MNMap& map = *m.M(mp);
  map.setNumVerts(0);
  for (int i = 0; i < m.FNum(); ++i) {
    MNMapFace& mf = *map.F(i);
    mf.SetSize(m.F(i)->deg);
    for (int k = 0; k < mf.deg; ++k) mf[k] = map.NewVert(UVVert(float(i), 0.0f, 0.0f));
  }
  return mp;
}

int32_t SourceFace(const MNMesh& m, int mp, int face) {
  const MNMap* map = m.M(mp);
  if (!map || face >= map->FNum() || map->F(face)->deg < 1) return -1;
  const int tv = (*map->F(face))[0];
  if (tv < 0 || tv >= map->VNum()) return -1;
  return int32_t(std::lround(map->V(tv).x));
}

// ADAPTER (until the polygon mesh converts from the triangle mesh itself).
MNMeshPieceCutter::MNMeshPieceCutter(const std::vector<Point3>& verts, const std::vector<Face>& faces,
                                     const std::vector<PieceMapChannel>& maps, float tolerance)
    : tolerance_(tolerance) {
  input_.setNumVerts(int(verts.size()));
  for (size_t i = 0; i < verts.size(); ++i) input_.P(int(i)) = verts[i];
  for (const Face& f : faces) {
    if (f.v[0] >= verts.size() || f.v[1] >= verts.size() || f.v[2] >= verts.size()) continue;
    input_.AddTri(int(f.v[0]), int(f.v[1]), int(f.v[2]), 0, f.getMatID(), f.getSmGroup());
  }
  input_.FillInMesh();
  // Faces with bad corners were skipped: the map triangles follow the kept faces.
  std::vector<size_t> kept;
  for (size_t i = 0; i < faces.size(); ++i)
    if (faces[i].v[0] < verts.size() && faces[i].v[1] < verts.size() && faces[i].v[2] < verts.size()) kept.push_back(i);
  // An edge hidden in every triangle that has it (a quad's diagonal) stays
  // hidden through the cuts, which keep edge flags on both halves.
  std::vector<char> shown(size_t(input_.ENum()), 0);
  for (size_t f = 0; f < kept.size(); ++f)
    for (int k = 0; k < 3; ++k)
      if (faces[kept[f]].getEdgeVis(k)) shown[size_t(input_.F(int(f))->edg[k])] = 1;
  for (int e = 0; e < input_.ENum(); ++e)
    if (!shown[size_t(e)]) input_.SetEdgeVis(e, false);
  for (const PieceMapChannel& c : maps) {
    PieceMapChannel keptFaces{c.channel, c.verts, {}};
    for (size_t i : kept) keptFaces.faces.push_back(i < c.faces.size() ? c.faces[i] : std::array<int32_t, 3>{0, 0, 0});
    CopyMapChannel(input_, keptFaces);
    channels_.push_back(c.channel);
  }
  sourceMap_ = AddSourceFaceMap(input_);
}

struct TetPlane {
  Point3 N;  // into the tetrahedron
  float d;
};

std::array<TetPlane, 4> Planes(const Tetrahedron& t) {
  std::array<TetPlane, 4> planes{};
  for (size_t k = 0; k < 4; ++k) {
    const Point3& a = t.corners[size_t(TetFaceCorners[k][0])]->worldPos;
    const Point3& b = t.corners[size_t(TetFaceCorners[k][1])]->worldPos;
    const Point3& c = t.corners[size_t(TetFaceCorners[k][2])]->worldPos;
    const Point3 N = -((b - a) ^ (c - a)).Normalize();
    planes[k] = {N, N % a};
  }
  return planes;
}

int LiveVerts(const MNMesh& m) {
  int n = 0;
  for (int i = 0; i < m.VNum(); ++i) n += !m.V(i)->GetFlag(MN_DEAD);
  return n;
}

// The tetrahedron face a cap triangle lies on: the plane its corners are nearest.
int32_t CapPlane(const MNMesh& m, const MNFace& f, const std::array<TetPlane, 4>& planes) {
  int32_t best = 0;
  float bestDist = std::numeric_limits<float>::max();
  for (int32_t k = 0; k < 4; ++k) {
    float worst = 0;
    for (int i = 0; i < f.deg; ++i)
      worst = std::max(worst, std::fabs(planes[size_t(k)].N % m.P(f.vtx[i]) - planes[size_t(k)].d));
    if (worst < bestDist) { bestDist = worst; best = k; }
  }
  return best;
}

void MarkCut(MNMesh& piece) {
  piece.ClearVFlags(kCutEdge);
  piece.PropegateComponentFlags(MNM_SL_VERTEX, kCutEdge | kCutMark, MNM_SL_VERTEX, MN_SEL, false, true);
  piece.ClearEFlags(kCutEdge | MN_SEL);
  piece.PropegateComponentFlags(MNM_SL_EDGE, kCutEdge | kCutMark | MN_SEL, MNM_SL_VERTEX, MN_SEL, true, true);
}

// A cut through an earlier cap of the tetrahedron (across a ring's bridge,
// or the diagonals of a cap split to take several crossings) leaves vertices
// on the line where the two planes meet, inside the solid. The fragments on
// the other sides of that tetrahedron edge have none there, so a cluster
// glued across the edge would not close: each such vertex goes, its two cap
// faces merged into one polygon. What stays on the edge are the points
// where it crosses the input's surface, the same for every tetrahedron
// around it.
void DropCutVertsInsideCaps(MNMesh& piece, int firstNew) {
  for (int v = firstNew; v < piece.VNum(); ++v) {
    if (piece.V(v)->GetFlag(MN_DEAD)) continue;
    unsigned plane = 0;
    int faces = 0;
    bool inside = true;
    for (int f : piece.vfac(v)) {
      const MNFace& fc = *piece.F(f);
      if (fc.GetFlag(MN_DEAD)) continue;
      const unsigned p = fc.flags & kCapOfAnyPlane;
      inside &= p != 0 && (faces == 0 || p == plane);
      plane = p;
      ++faces;
    }
    if (inside && faces == 2) piece.RemoveVertex(v);
  }
}

void AxisBounds(const Tetrahedron& t, int axis, float& lo, float& hi) {
  lo = hi = t.corners[0]->worldPos[axis];
  for (const LatticeVertex* v : t.corners) {
    lo = std::min(lo, v->worldPos[axis]);
    hi = std::max(hi, v->worldPos[axis]);
  }
}

// Slab k of a family: [slabLo + (k + family / 2) W, ... + W).
bool SlabOf(float lo, float hi, float slabLo, float W, float margin, int family, int& k) {
  const float origin = slabLo + 0.5f * W * float(family);
  k = int(std::floor((lo - origin) / W));
  return k >= 0 && lo >= origin + float(k) * W + margin && hi <= origin + float(k + 1) * W - margin;
}

void CapCut(MNMesh& m, const Point3& N, float d, float tolerance, int& failures) {
  m.Slice(N, d, tolerance, false, true, true, MN_SEL);
  MarkCut(m);
  failures += CapSlice(N, d, m).holesOpen;
}

void MNMeshPieceCutter::PrepareSlabs(const TetrahedronVector& tets) {
  Box3 box;
  for (int i = 0; i < input_.VNum(); ++i) box += input_.P(i);
  if (tets.empty() || box.IsEmpty()) return;
  const Point3 w = box.Width();
  axis_ = w.x >= w.y && w.x >= w.z ? 0 : w.y >= w.z ? 1 : 2;
  float extent = 0;
  for (const Tetrahedron& t : tets) {
    float lo, hi;
    AxisBounds(t, axis_, lo, hi);
    extent = std::max(extent, hi - lo);
  }
  margin_ = 4 * tolerance_ + w[axis_] * 1e-5f;
  slabWidth_ = 2 * (extent + 2 * margin_);
  const int count = int(std::ceil(w[axis_] / slabWidth_)) + 1;
  if (!(slabWidth_ > 0) || count < 3 || count > 4096) return;  // too few slabs to pay off
  slabLo_ = box.pmin[axis_] - slabWidth_ * 0.25f;
  // Only the slabs some tetrahedron crossing the mesh's box needs.
  std::vector<char> used[2] = {std::vector<char>(size_t(count), 0), std::vector<char>(size_t(count), 0)};
  for (const Tetrahedron& t : tets) {
    float lo, hi;
    AxisBounds(t, axis_, lo, hi);
    for (int fam = 0; fam < 2; ++fam) {
      int k;
      if (SlabOf(lo, hi, slabLo_, slabWidth_, margin_, fam, k) && k < count) {
        used[fam][size_t(k)] = 1;
        break;
      }
    }
  }
  std::vector<std::pair<int, int>> todo;
  for (int fam = 0; fam < 2; ++fam) {
    slabs_[fam].resize(size_t(count));
    for (int k = 0; k < count; ++k)
      if (used[fam][size_t(k)]) todo.emplace_back(fam, k);
  }
  Point3 N;
  N[axis_] = 1;
  const auto build = [&](int j) {
    TaskSyncScope sync;
    const auto [fam, k] = todo[size_t(j)];
    const float start = slabLo_ + 0.5f * slabWidth_ * float(fam) + float(k) * slabWidth_;
    auto slab = std::make_unique<MNMesh>(input_);
    int failures = 0;
    CapCut(*slab, N, start, tolerance_, failures);
    CapCut(*slab, -N, -(start + slabWidth_), tolerance_, failures);
    if (failures) return;  // its tetrahedra are cut from the whole input
    slab->CollapseDeadStructs();
    slab->ClearVFlags(MN_SEL | kCutEdge | kCutMark);
    slab->ClearEFlags(MN_SEL | kCutEdge | kCutMark);
    slabs_[fam][size_t(k)] = std::move(slab);
  };
  TaskRelease();
  tbb::parallel_for(0, int(todo.size()), build);
  TaskAcquire();
}

const MNMesh& MNMeshPieceCutter::SourceFor(const Tetrahedron& t) const {
  if (slabWidth_ > 0) {
    float lo, hi;
    AxisBounds(t, axis_, lo, hi);
    for (int fam = 0; fam < 2; ++fam) {
      int k;
      if (SlabOf(lo, hi, slabLo_, slabWidth_, margin_, fam, k) && size_t(k) < slabs_[fam].size()) {
        if (slabs_[fam][size_t(k)]) return *slabs_[fam][size_t(k)];
        break;
      }
    }
  }
  return input_;
}

PieceOutcome MNMeshPieceCutter::Cut(const Tetrahedron& t, FragmentPieces& out) const {
  MNMesh piece(SourceFor(t));
  const auto planes = Planes(t);
  int capFailures = 0;
  for (size_t k = 0; k < planes.size(); ++k) {
    const TetPlane& p = planes[k];
    const int firstNew = piece.VNum();
    piece.Slice(p.N, p.d, tolerance_, false, true, true, MN_SEL);
    if (LiveVerts(piece) <= 3) return PieceOutcome::Vanished;
    if (k > 0) DropCutVertsInsideCaps(piece, firstNew);
    MarkCut(piece);
    capFailures += CapSlice(p.N, p.d, piece, kCapOfPlane[k]).holesOpen;
  }
  piece.CollapseDeadStructs();
  piece.Triangulate();
  bool surface = false;
  const int32_t base = int32_t(out.verts.size());
  for (int i = 0; i < piece.VNum(); ++i) out.verts.push_back(piece.P(i));
  for (int i = 0; i < piece.FNum(); ++i) {
    const MNFace& f = *piece.F(i);
    if (f.GetFlag(MN_DEAD) || f.deg != 3) continue;
    const bool cap = f.GetFlag(0x8000);
    surface |= !cap;
    uint8_t visible = 0;
    for (int k = 0; k < 3; ++k) {
      const int e = k < f.edg.Count() ? f.edg[k] : -1;
      visible |= uint8_t(e < 0 || e >= piece.ENum() || piece.GetEdgeVis(e) ? 1 << k : 0);
    }
    out.tris.push_back({{base + f.vtx[0], base + f.vtx[1], base + f.vtx[2]}, f.flags, f.material, f.smGroup, visible});
    FaceRecord r;
    r.tetrahedron = t.id;
    r.tetFace = cap ? CapPlane(piece, f, planes) : -1;
    r.sourceFace = cap ? -1 : SourceFace(piece, sourceMap_, i);
    out.records.push_back(r);
    if (out.mapCorners.size() < channels_.size()) out.mapCorners.resize(channels_.size());
    for (size_t c = 0; c < channels_.size(); ++c) AppendMapCorners(piece, channels_[c], i, out.mapCorners[c]);
  }
  out.capFailures += capFailures;
  return surface ? PieceOutcome::Surface : PieceOutcome::CapsOnly;
}

}  // namespace

std::unique_ptr<SlabPieceCutter> MakePieceCutter(const std::vector<Point3>& verts, const std::vector<Face>& faces,
                                                 const std::vector<PieceMapChannel>& maps, float tolerance) {
  return std::make_unique<MNMeshPieceCutter>(verts, faces, maps, tolerance);
}
