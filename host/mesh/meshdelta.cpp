/*
 * Applies edits directly to a private working mesh and copies the result out on Apply. The first
 * mesh given, through InitToMesh or the first weld, tessellation or detach, becomes that working
 * copy; meshes passed later are ignored. The creation calls, Move and FDelete do not take a mesh,
 * so the delta should be initialised before them. MapDelta objects hold no data of their own and
 * write into their owner's working mesh, with a cursor per channel that pairs new map faces with
 * new geometry faces.
 */
#include "host/mesh/meshdelta.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>

#include "host/mesh/adjacency.h"

// Faces from createdFrom_ upward count as created by this delta. Clearing the cursors makes each
// channel start again from that index.
void MeshDelta::InitToMesh(const Mesh& m) {
  work_ = m;
  started_ = true;
  createdFrom_ = m.getNumFaces();
  mapCursor_.clear();
}

void MeshDelta::Begin(const Mesh& m) {
  if (!started_) InitToMesh(m);
}

void MeshDelta::Apply(Mesh& m) {
  // Map faces may have been created in smaller or larger number than geometry faces, so each
  // channel is brought to one map face per face before the copy.
  for (int ch = -NUM_HIDDENMAPS; ch < work_.getNumMaps(); ++ch)
    if (work_.mapSupport(ch)) work_.Map(ch).setNumFaces(work_.getNumFaces(), true);
  if (&m != &work_) m = work_;
}

// --- creation ---

DWORD MeshDelta::VCreate(const Point3* p, int num, const BitArray* sel) {
  // The old count is also the first new index, and is returned unchanged when num is zero or
  // negative. Both p and sel are indexed from 0 for the new vertices, not by mesh index.
  const int at = work_.getNumVerts();
  if (num <= 0) return DWORD(at);
  work_.setNumVerts(at + num, true);
  for (int i = 0; i < num; ++i) {
    work_.verts[size_t(at + i)] = p ? p[i] : Point3();
    if (sel) work_.vertSel.Set(at + i, (*sel)[i]);
  }
  return DWORD(at);
}

DWORD MeshDelta::FCreate(const Face* f, int num) {
  const int at = work_.getNumFaces();
  if (num <= 0) return DWORD(at);
  work_.setNumFaces(at + num, true);
  for (int i = 0; i < num; ++i) work_.faces[size_t(at + i)] = f ? f[i] : Face();
  return DWORD(at);
}

void MeshDelta::FDelete(const BitArray& fdel) { work_.RemoveFaces(fdel); }

void MeshDelta::Move(int v, const Point3& d) {
  if (v >= 0 && v < work_.getNumVerts()) work_.verts[size_t(v)] += d;
}

MapDelta& MeshDelta::Map(int ch) {
  // The reference stays valid as further channels are added, because std::map does not move its
  // elements. The owner is set again on each call, so entries copied along with a MeshDelta point
  // to the right one.
  MapDelta& md = maps_[ch];
  md.owner_ = this;
  md.ch_ = ch;
  return md;
}

DWORD MapDelta::VCreate(const UVVert* v, int num) {
  Mesh& w = owner_->work_;
  if (!w.mapSupport(ch_)) w.setMapSupport(ch_);
  MeshMap& m = w.Map(ch_);
  // Read after the channel is enabled, so that it counts any map vertices the channel starts with.
  const DWORD at = DWORD(m.tv.size());
  for (int i = 0; i < num; ++i) m.tv.push_back(v ? v[i] : UVVert());
  return at;
}

DWORD MapDelta::FCreate(const TVFace* f, int num) {
  Mesh& w = owner_->work_;
  if (!w.mapSupport(ch_)) w.setMapSupport(ch_);
  MeshMap& m = w.Map(ch_);
  // Map faces pair with geometry faces: the first map face created goes to
  // the first geometry face this delta created (or appended after them).
  auto [it, fresh] = owner_->mapCursor_.try_emplace(ch_, owner_->createdFrom_);
  (void)fresh;
  // With 10 original faces, a first call for 2 map faces fills 10 and 11 and returns 10; the next
  // call starts at 12.
  const DWORD at = DWORD(it->second);
  for (int i = 0; i < num; ++i) {
    size_t idx = size_t(it->second++);
    if (idx >= m.tf.size()) m.tf.resize(idx + 1);
    m.tf[idx] = f ? f[i] : TVFace();
  }
  return at;
}

// Neither enables the channel nor moves the creation cursor; an unsupported channel or an index
// out of range is ignored.
void MapDelta::FSet(int f, const TVFace& tf) {
  Mesh& w = owner_->work_;
  if (w.mapSupport(ch_) && f >= 0 && f < w.Map(ch_).getNumFaces()) w.Map(ch_).tf[size_t(f)] = tf;
}

int MapDelta::outVNum() const { return owner_->work_.getNumMapVerts(ch_); }
int MapDelta::outFNum() const {
  return owner_->work_.mapSupport(ch_) ? owner_->work_.Map(ch_).getNumFaces() : 0;
}

// --- weld ---

namespace {

struct CellKey {
  int64_t x, y, z;
  bool operator==(const CellKey&) const = default;
};
struct CellHash {
  size_t operator()(const CellKey& k) const {
    return size_t(k.x * 73856093) ^ size_t(k.y * 19349663) ^ size_t(k.z * 83492791);
  }
};

// Floor keeps cells equally wide across zero: with cell 1, -0.5 falls in -1 and 0.5 in 0. The
// clamp stays far enough inside the int64 range for the search to add or subtract 1.
int64_t CellOf(float c, double cell) {
  double q = std::floor(double(c) / cell);
  return int64_t(std::clamp(q, -4e18, 4e18));
}

}  // namespace

bool MeshDelta::WeldByThreshold(const Mesh& m, const BitArray& vset, float thresh) {
  Begin(m);
  Mesh& w = work_;
  const int nv = w.getNumVerts();
  // Written as a negation so that NaN is refused along with negative values.
  if (!(thresh >= 0) || !std::isfinite(thresh)) return false;
  // With cells as wide as the threshold, any vertex within reach lies in the same or an adjoining
  // cell. A zero threshold uses width 1 to avoid dividing by zero, and then only equal positions
  // merge.
  const double cell = thresh > 0 ? double(thresh) : 1.0;
  const double t2 = double(thresh) * thresh;
  // Each candidate joins the lowest-numbered earlier representative within
  // reach, so the result does not depend on anything but vertex order.
  std::unordered_map<CellKey, std::vector<int>, CellHash> grid;
  std::vector<DWORD> target(static_cast<size_t>(nv));
  BitArray gone(nv);
  for (int v = 0; v < nv; ++v) {
    target[size_t(v)] = DWORD(v);
    const Point3& p = w.verts[size_t(v)];
    if (!vset[v] || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
    CellKey c{CellOf(p.x, cell), CellOf(p.y, cell), CellOf(p.z, cell)};
    int best = -1;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          auto it = grid.find({c.x + dx, c.y + dy, c.z + dz});
          if (it == grid.end()) continue;
          for (int r : it->second) {
            const Point3& q = w.verts[size_t(r)];
            double ddx = double(p.x) - q.x, ddy = double(p.y) - q.y, ddz = double(p.z) - q.z;
            if (ddx * ddx + ddy * ddy + ddz * ddz <= t2 && (best < 0 || r < best)) best = r;
          }
        }
    // Only representatives enter the grid, so merges do not chain. With threshold 1 and vertices
    // at x = 0, 0.8 and 1.6, the second joins the first, while the third is 1.6 from it and stays.
    // One lookup in target is therefore enough below.
    if (best >= 0) {
      target[size_t(v)] = DWORD(best);
      gone.Set(v);
    } else {
      grid[c].push_back(v);
    }
  }
  if (!gone.AnyBitSet()) return false;
  BitArray degenerate(w.getNumFaces());
  for (int f = 0; f < w.getNumFaces(); ++f) {
    Face& fc = w.faces[size_t(f)];
    for (DWORD& v : fc.v)
      if (v < DWORD(nv)) v = target[v];
    if (fc.v[0] == fc.v[1] || fc.v[1] == fc.v[2] || fc.v[0] == fc.v[2]) degenerate.Set(f);
  }
  // Both sets use the current numbering. The faces were redirected above, so none still refers to
  // a vertex in gone when those are removed.
  w.RemoveFaces(degenerate);
  w.RemoveVerts(gone);
  return true;
}

// --- detach ---

namespace {

// The faces of fset with the vertices and map vertices they use, in order.
Mesh ExtractFaces(const Mesh& src, const BitArray& fset) {
  // Copying everything and deleting the complement brings channels and selections along without
  // handling them one by one.
  Mesh out(src);
  BitArray rest(src.getNumFaces());
  for (int f = 0; f < src.getNumFaces(); ++f) rest.Set(f, !fset[f]);
  out.DeleteFaceSet(rest);
  out.DeleteIsoVerts();
  out.DeleteIsoMapVerts();
  return out;
}

// Gives the faces of fset their own copies of the vertices (and map
// vertices) they share with faces outside it.
void MakeOwnElement(Mesh& w, const BitArray& fset) {
  const int nv = w.getNumVerts(), nf = w.getNumFaces();
  BitArray inSet(nv), outSet(nv);
  for (int f = 0; f < nf; ++f)
    for (DWORD v : w.faces[size_t(f)].v) (fset[f] ? inSet : outSet).Set(int(v));
  // For each old vertex, the index of its copy. With faces (0,1,2) and (2,1,3), 4 vertices and
  // only the second face in the set, 2 maps to 4 and 1 to 5, and that face becomes (4,5,3).
  std::vector<DWORD> copyOf(size_t(nv), UNDEFINED);
  std::vector<int> order;
  for (int f = 0; f < nf; ++f) {
    if (!fset[f]) continue;
    for (DWORD& v : w.faces[size_t(f)].v) {
      if (v >= DWORD(nv) || !outSet[int(v)]) continue;
      if (copyOf[v] == UNDEFINED) {
        copyOf[v] = DWORD(nv + int(order.size()));
        order.push_back(int(v));
      }
    }
  }
  w.setNumVerts(nv + int(order.size()), true);
  for (size_t i = 0; i < order.size(); ++i) {
    w.verts[size_t(nv) + i] = w.verts[size_t(order[i])];
    w.vertSel.Set(nv + int(i), w.vertSel[order[i]]);
    // The channel pointer is fetched after setNumVerts, since growing the arrays may move them.
    for (int c = 0; c < MAX_VERTDATA; ++c)
      if (float* d = w.vertexFloat(c)) d[size_t(nv) + i] = d[order[i]];
  }
  for (int f = 0; f < nf; ++f)
    if (fset[f])
      for (DWORD& v : w.faces[size_t(f)].v)
        if (v < DWORD(nv) && copyOf[v] != UNDEFINED) v = copyOf[v];
  for (int ch = -NUM_HIDDENMAPS; ch < w.getNumMaps(); ++ch) {
    if (!w.mapSupport(ch)) continue;
    MeshMap& m = w.Map(ch);
    const int nt = m.getNumVerts();
    BitArray tin(nt), tout(nt);
    for (int f = 0; f < nf; ++f)
      for (DWORD t : m.tf[size_t(f)].t) (fset[f] ? tin : tout).Set(int(t));
    std::vector<DWORD> tcopy(size_t(nt), UNDEFINED);
    for (int f = 0; f < nf; ++f) {
      if (!fset[f]) continue;
      for (DWORD& t : m.tf[size_t(f)].t) {
        if (t >= DWORD(nt) || !tout[int(t)]) continue;
        if (tcopy[t] == UNDEFINED) {
          // The index is taken before the push, when the size equals the position the copy will
          // get.
          tcopy[t] = DWORD(m.tv.size());
          m.tv.push_back(m.tv[t]);
        }
        t = tcopy[t];
      }
    }
  }
}

}  // namespace

void MeshDelta::Detach(const Mesh& m, Mesh* out, const BitArray& fsetIn, bool detachFaces, bool delFaces,
                       bool makeElement) {
  Begin(m);
  if (!detachFaces) return;
  BitArray fset = fsetIn;
  // Gives the set one bit per working face, as the helpers index it by every face.
  fset.SetSize(work_.getNumFaces(), true);
  // Extraction has to precede the deletion below, which renumbers the working faces.
  if (out) *out = ExtractFaces(work_, fset);
  if (!delFaces) return;
  if (makeElement && !out) {
    MakeOwnElement(work_, fset);
    return;
  }
  BitArray iso;
  // DeleteFaceSet reports the isolated vertices in iso, which RemoveVerts then needs in the same
  // numbering.
  work_.DeleteFaceSet(fset, &iso);
  work_.RemoveVerts(iso);
}
