/*
 * Keeps a table of normals apart from the mesh's vertices: each face corner holds an index into
 * it, and a parallel bit array marks the explicit normals. Edits to faces change only the indexes,
 * so normals can be left without a user until CollapseDeadNormals packs the table. CheckNormals
 * brings everything in line with the parent mesh: it matches the face count, keeps specified and
 * explicit normals, computes the rest from smoothing groups and then collapses.
 */
#include "host/mesh/specified_normals.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "host/mesh/mesh.h"

// Reverses the winding with corner 0 fixed; the specified bits move with their ids, so binary 011
// becomes 101.
void MeshNormalFace::Flip() {
  std::swap(id_[1], id_[2]);
  int s1 = (spec_ >> 1) & 1, s2 = (spec_ >> 2) & 1;
  spec_ = (spec_ & 1) | (s2 << 1) | (s1 << 2);
}

bool MeshNormalSpec::SetNumFaces(int n) {
  faces_.resize(size_t(std::max(n, 0)));
  return true;
}

// Both arrays are resized together because explicit_ is indexed by normal id.
bool MeshNormalSpec::SetNumNormals(int n) {
  n = std::max(n, 0);
  normals_.resize(size_t(n));
  explicit_.SetSize(n, true);
  return true;
}

Point3 MeshNormalSpec::GetNormal(int face, int corner) const {
  if (face < 0 || face >= GetNumFaces()) return Point3();
  int id = faces_[size_t(face)].GetNormalID(corner);
  return id >= 0 && id < GetNumNormals() ? normals_[size_t(id)] : Point3();
}

// Appends a new normal instead of overwriting the old one, which other corners may share.
void MeshNormalSpec::SetNormal(int face, int corner, const Point3& n) {
  if (face < 0 || face >= GetNumFaces()) return;
  int id = GetNumNormals();
  SetNumNormals(id + 1);
  normals_[size_t(id)] = n;
  explicit_.Set(id);
  faces_[size_t(face)].SetNormalID(corner, id);
}

namespace {

// Angle-weighted normal of vertex corner c of face f, summed over the faces
// around the vertex that share a smoothing group with f (f alone when its
// group is 0).
Point3 SmoothedCornerNormal(const Mesh& m, const std::vector<std::vector<int>>& around, int f, int c) {
  const Face& face = m.faces[size_t(f)];
  DWORD v = face.v[c];
  Point3 sum;
  for (int g : around[v]) {
    const Face& o = m.faces[size_t(g)];
    if (g != f && (face.smGroup & o.smGroup) == 0) continue;
    // Finds the vertex's corner in this face, so k + 1 and k + 2 modulo 3 are the other two
    // corners.
    int k = o.GetVertIndex(v);
    Point3 p = m.verts[o.v[k]];
    Point3 a = (m.verts[o.v[(k + 1) % 3]] - p).Normalize();
    Point3 b = (m.verts[o.v[(k + 2) % 3]] - p).Normalize();
    // Rounding can push the dot product of unit vectors past 1, where acos gives NaN. Weighting by
    // angle makes two 45 degree triangles count the same as one of 90, so the way a flat side is
    // split does not tilt the result.
    float angle = std::acos(std::clamp(a % b, -1.f, 1.f));
    sum += m.FaceNormal(g) * angle;
  }
  Point3 n = sum.Normalize();
  // Contributions can cancel out, as with opposite faces; the face's own normal is used then.
  return n == Point3() ? m.FaceNormal(f) : n;
}

}  // namespace

void MeshNormalSpec::CheckNormals() {
  if (!parent_) {
    // Without a mesh nothing can be computed, so only ids past the end of the table are cleared.
    for (MeshNormalFace& f : faces_)
      for (int c = 0; c < 3; ++c)
        if (f.GetNormalID(c) >= GetNumNormals()) f.SetNormalID(c, -1);
    return;
  }
  const Mesh& m = *parent_;
  SetNumFaces(m.getNumFaces());
  std::vector<std::vector<int>> around(size_t(m.getNumVerts()));
  for (int f = 0; f < m.getNumFaces(); ++f)
    for (int c = 0; c < 3; ++c)
      if (m.faces[size_t(f)].v[c] < around.size()) around[m.faces[size_t(f)].v[c]].push_back(f);
  // Computed normals are shared by the corners of one vertex and smoothing
  // group; a face without smoothing group gets its own.
  std::map<std::pair<DWORD, DWORD>, int> shared;
  for (int f = 0; f < m.getNumFaces(); ++f) {
    const ::Face& face = m.faces[size_t(f)];
    MeshNormalFace& nf = faces_[size_t(f)];
    for (int c = 0; c < 3; ++c) {
      int id = nf.GetNormalID(c);
      bool valid = id >= 0 && id < GetNumNormals();
      // Other normals are recomputed even when their id is valid, so they follow changes to the
      // mesh.
      if (valid && (nf.GetSpecified(c) || explicit_[id])) continue;
      if (face.v[c] >= around.size()) { nf.SetNormalID(c, -1); continue; }
      // The key holds the whole group mask: faces with masks 1 and 3 smooth with each other but
      // may have different neighbours, so they get separate normals.
      std::pair<DWORD, DWORD> key{face.v[c], face.smGroup};
      auto it = face.smGroup ? shared.find(key) : shared.end();
      if (it != shared.end()) { nf.SetNormalID(c, it->second); continue; }
      int nid = GetNumNormals();
      SetNumNormals(nid + 1);
      normals_[size_t(nid)] = SmoothedCornerNormal(m, around, f, c);
      nf.SetNormalID(c, nid);
      if (face.smGroup) shared[key] = nid;
    }
  }
  // Must wait until the loop is done, since the ids in shared refer to the table before packing.
  CollapseDeadNormals();
  SetFlag(MESH_NORMAL_NORMALS_BUILT | MESH_NORMAL_NORMALS_COMPUTED);
}

// The flag belongs to the normal, not the corner, so unselected faces sharing it are affected too.
// Asking for a selection without passing one changes nothing.
void MeshNormalSpec::MakeNormalsExplicit(bool useSel, const BitArray* sel, bool value) {
  for (int f = 0; f < GetNumFaces(); ++f) {
    if (useSel && (!sel || !(*sel)[f])) continue;
    for (int c = 0; c < 3; ++c) {
      int id = faces_[size_t(f)].GetNormalID(c);
      if (id >= 0 && id < GetNumNormals()) explicit_.Set(id, value);
    }
  }
}

void MeshNormalSpec::Clear() {
  faces_.clear();
  normals_.clear();
  explicit_.SetSize(0);
  flags_ = 0;
}

// Packs the kept faces in place, in order; out never passes f, so no unread face is overwritten.
void MeshNormalSpec::DeleteFaceSet(const BitArray& del) {
  size_t out = 0;
  for (size_t f = 0; f < faces_.size(); ++f)
    if (!del[int(f)]) faces_[out++] = faces_[f];
  faces_.resize(out);
}

void MeshNormalSpec::CloneFaces(const std::vector<int>& src) {
  // The conditional yields a copy, so growth of the vector cannot invalidate the source. Clones
  // share their source's normal ids.
  for (int f : src) faces_.push_back(f >= 0 && f < GetNumFaces() ? faces_[size_t(f)] : MeshNormalFace());
}

void MeshNormalSpec::AppendFaces(int n) { faces_.resize(faces_.size() + size_t(std::max(n, 0))); }

void MeshNormalSpec::Append(const MeshNormalSpec& o) {
  int base = GetNumNormals();
  SetNumNormals(base + o.GetNumNormals());
  for (int i = 0; i < o.GetNumNormals(); ++i) {
    normals_[size_t(base + i)] = o.normals_[size_t(i)];
    explicit_.Set(base + i, o.explicit_[i]);
  }
  for (MeshNormalFace f : o.faces_) {
    for (int c = 0; c < 3; ++c)
      if (f.GetNormalID(c) >= 0) f.SetNormalID(c, f.GetNormalID(c) + base);
    faces_.push_back(f);
  }
}

void MeshNormalSpec::CollapseDeadNormals() {
  // First marks used ids with 0, then numbers them in order: if only 0 and 2 of three normals are
  // used, the map is 0, -1, 1.
  std::vector<int> remap(normals_.size(), -1);
  for (const MeshNormalFace& f : faces_)
    for (int c = 0; c < 3; ++c)
      if (f.GetNormalID(c) >= 0 && f.GetNormalID(c) < GetNumNormals()) remap[size_t(f.GetNormalID(c))] = 0;
  int next = 0;
  std::vector<Point3> kept;
  std::vector<bool> ex;
  for (size_t i = 0; i < remap.size(); ++i) {
    if (remap[i] < 0) continue;
    remap[i] = next++;
    kept.push_back(normals_[i]);
    ex.push_back(explicit_[int(i)]);
  }
  for (MeshNormalFace& f : faces_)
    for (int c = 0; c < 3; ++c) {
      int id = f.GetNormalID(c);
      // Ids outside the old table become -1.
      f.SetNormalID(c, id >= 0 && id < int(remap.size()) ? remap[size_t(id)] : -1);
    }
  normals_ = std::move(kept);
  explicit_.SetSize(next);
  for (int i = 0; i < next; ++i) explicit_.Set(i, ex[size_t(i)]);
}
