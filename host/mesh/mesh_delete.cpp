// Face and vertex deletion with renumbering. Every per-face array (faces,
// selections, map faces, normal faces, face data channels) and every
// per-vertex array (selections, vertex data) is compacted the same way.
#include <vector>

#include "host/mesh/mesh.h"

namespace {

// Survivors slide down in place and keep their order. The write index never passes the read index,
// so no element is overwritten before it is read. With five elements and bits 1 and 3 set,
// elements 0, 2 and 4 end up at 0, 1 and 2.
template <typename T>
void Compact(std::vector<T>& v, const BitArray& del) {
  size_t out = 0;
  for (size_t i = 0; i < v.size(); ++i)
    if (!del[int(i)]) v[out++] = v[i];
  v.resize(out);
  // A mesh that lost most of its elements gives their memory back (an
  // optimised pixel grid keeps a small fraction of its faces).
  if (out < v.capacity() / 2) v.shrink_to_fit();
}

void CompactBits(BitArray& bits, const BitArray& del, int oldCount) {
  BitArray kept(oldCount);
  int out = 0;
  for (int i = 0; i < oldCount; ++i)
    if (!del[i]) kept.Set(out++, bits[i]);
  kept.SetSize(out, true);
  bits = kept;
}

}  // namespace

// Vertices stay even when their last face goes; callers that want them gone follow with
// RemoveVerts. The set is copied because it may be faceSel itself, which is compacted partway
// through.
void Mesh::RemoveFaces(const BitArray& delIn) {
  int n = getNumFaces();
  BitArray del = delIn;
  del.SetSize(n, true);
  if (!del.AnyBitSet()) return;
  // edgeSel holds three bits per face, so deleting face 2 must drop bits 6, 7 and 8.
  BitArray delEdges(3 * n);
  for (int f = 0; f < n; ++f)
    if (del[f]) for (int k = 0; k < 3; ++k) delEdges.Set(3 * f + k);
  Compact(faces, del);
  CompactBits(faceSel, del, n);
  CompactBits(edgeSel, delEdges, 3 * n);
  for (MeshMap& m : maps_)
    if (m.IsUsed()) Compact(m.tf, del);
  if (normalSpec_ && normalSpec_->GetNumFaces() > 0) normalSpec_->DeleteFaceSet(del);
  faceData_.FacesDeleted(del);
  InvalidateTopologyCache();
}

// Deletes no faces: a corner on a deleted vertex is redirected to vertex 0, so faces using such
// vertices have to be removed first. With four vertices and 1 deleted, remap is 0, UNDEFINED, 1, 2
// and a corner on 3 becomes 2.
void Mesh::RemoveVerts(const BitArray& delIn) {
  int n = getNumVerts();
  BitArray del = delIn;
  del.SetSize(n, true);
  if (!del.AnyBitSet()) return;
  std::vector<DWORD> remap(size_t(n), UNDEFINED);
  DWORD next = 0;
  for (int v = 0; v < n; ++v)
    if (!del[v]) remap[size_t(v)] = next++;
  for (Face& f : faces)
    for (DWORD& v : f.v)
      if (v < DWORD(n)) v = remap[v] == UNDEFINED ? 0 : remap[v];
  Compact(verts, del);
  CompactBits(vertSel, del, n);
  CompactBits(vertHide, del, n);
  for (size_t c = 0; c < vdata_.size(); ++c)
    if (vdataOn_[c]) Compact(vdata_[c], del);
  InvalidateTopologyCache();
}

// isoVert receives the vertices that only deleted faces used; ones no face used beforehand stay
// clear. Its numbering remains valid afterwards because removing faces does not renumber vertices.
void Mesh::DeleteFaceSet(const BitArray& setIn, BitArray* isoVert) {
  int nf = getNumFaces(), nv = getNumVerts();
  BitArray set = setIn;
  set.SetSize(nf, true);
  if (isoVert) {
    isoVert->SetSize(nv);
    for (int f = 0; f < nf; ++f)
      if (set[f]) for (DWORD v : faces[size_t(f)].v) isoVert->Set(int(v));
    for (int f = 0; f < nf; ++f)
      if (!set[f]) for (DWORD v : faces[size_t(f)].v) isoVert->Clear(int(v));
  }
  RemoveFaces(set);
}

void Mesh::DeleteVertSet(const BitArray& setIn) {
  BitArray set = setIn;
  set.SetSize(getNumVerts(), true);
  if (!set.AnyBitSet()) return;
  BitArray faceDel(getNumFaces());
  for (int f = 0; f < getNumFaces(); ++f)
    for (DWORD v : faces[size_t(f)].v)
      if (set[int(v)]) faceDel.Set(f);
  // Faces go while their corners still match the numbering of set; RemoveVerts then renumbers what
  // remains.
  RemoveFaces(faceDel);
  RemoveVerts(set);
}

void Mesh::DeleteIsoVerts() {
  BitArray unused(getNumVerts());
  unused.SetAll();
  for (const Face& f : faces)
    for (DWORD v : f.v) unused.Clear(int(v));
  RemoveVerts(unused);
}

// A value of only below -NUM_HIDDENMAPS selects every supported channel.
void Mesh::DeleteIsoMapVerts(int only) {
  for (int ch = -NUM_HIDDENMAPS; ch < getNumMaps(); ++ch) {
    if ((only >= -NUM_HIDDENMAPS && ch != only) || !mapSupport(ch)) continue;
    MeshMap& m = Map(ch);
    int n = m.getNumVerts();
    BitArray unused(n);
    unused.SetAll();
    for (const TVFace& tf : m.tf)
      for (DWORD t : tf.t) unused.Clear(int(t));
    if (!unused.AnyBitSet()) continue;
    // The 0 given to unused entries is never read, since an index found in a map face was cleared
    // from unused.
    std::vector<DWORD> remap(size_t(n), 0);
    DWORD next = 0;
    for (int i = 0; i < n; ++i)
      if (!unused[i]) remap[size_t(i)] = next++;
    for (TVFace& tf : m.tf)
      for (DWORD& t : tf.t)
        if (t < DWORD(n)) t = remap[t];
    Compact(m.tv, unused);
  }
}

void Mesh::DeleteSelected() {
  if (selLevel == MESH_VERTEX) {
    DeleteVertSet(vertSel);
  } else if (selLevel == MESH_FACE) {
    BitArray iso;
    DeleteFaceSet(faceSel, &iso);
    RemoveVerts(iso);
  }
}
