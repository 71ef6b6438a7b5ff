// Face-level operations of Mesh: cloning, flipping, elements and appending.
#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "host/mesh/adjacency.h"
#include "host/mesh/mesh.h"

// The clones are appended after the existing faces and get their own vertices, so they are
// detached from the originals yet stay joined to each other. With 8 vertices and faces (2,5,6) and
// (2,6,7) in the set, the new vertices 8 to 11 copy 2, 5, 6 and 7, and the clones are (8,9,10) and
// (8,10,11).
void Mesh::CloneFaces(const BitArray& setIn) {
  const int nf = getNumFaces(), nv = getNumVerts();
  BitArray set = setIn;
  set.SetSize(nf, true);
  std::vector<int> src;
  for (int f = 0; f < nf; ++f)
    if (set[f]) src.push_back(f);
  if (src.empty()) return;

  // One copy of each vertex the set uses, in order of first use.
  std::vector<DWORD> copyOf(size_t(nv), UNDEFINED);
  std::vector<int> order;
  for (int f : src)
    for (DWORD v : faces[size_t(f)].v)
      if (v < DWORD(nv) && copyOf[v] == UNDEFINED) {
        copyOf[v] = DWORD(nv + int(order.size()));
        order.push_back(int(v));
      }
  setNumVerts(nv + int(order.size()), true);
  for (size_t i = 0; i < order.size(); ++i) {
    verts[size_t(nv) + i] = verts[size_t(order[i])];
    for (size_t c = 0; c < vdata_.size(); ++c)
      if (vdataOn_[c]) vdata_[c][size_t(nv) + i] = vdata_[c][size_t(order[i])];
  }

  ResizeFaceArrays(nf + int(src.size()), true);
  for (size_t i = 0; i < src.size(); ++i) {
    Face& cl = faces[size_t(nf) + i];
    cl = faces[size_t(src[i])];
    for (DWORD& v : cl.v) v = v < DWORD(nv) ? copyOf[v] : v;
  }
  for (MeshMap& m : maps_) {
    if (!m.IsUsed()) continue;
    const int nt = m.getNumVerts();
    // Map vertices are copied by the same scheme but separately for each channel, because map face
    // indices are independent of the vertex indices.
    std::vector<DWORD> tcopy(size_t(nt), UNDEFINED);
    for (size_t i = 0; i < src.size(); ++i) {
      TVFace tf = m.tf[size_t(src[i])];
      for (DWORD& t : tf.t) {
        if (t >= DWORD(nt)) continue;
        if (tcopy[t] == UNDEFINED) {
          tcopy[t] = DWORD(m.tv.size());
          m.tv.push_back(m.tv[t]);
        }
        t = tcopy[t];
      }
      m.tf[size_t(nf) + i] = tf;
    }
  }
  if (normalSpec_ && normalSpec_->GetNumFaces() > 0) {
    normalSpec_->SetNumFaces(nf);
    normalSpec_->CloneFaces(src);
  }
  faceData_.FacesClonedAndAppended(set);
}

// Swapping corners 1 and 2 reverses the winding while corner 0 stays first. Face (4,7,9) becomes
// (4,9,7): edge 0 now joins 4 and 9, formerly edge 2, while edge 1 still joins 7 and 9, so only
// the flags of edges 0 and 2 change places.
void Mesh::FlipNormal(int f) {
  if (f < 0 || f >= getNumFaces()) return;
  Face& fc = faces[size_t(f)];
  std::swap(fc.v[1], fc.v[2]);
  // Edges (0,1,2) become (2,1,0) in the new corner order.
  DWORD e0 = fc.getEdgeVis(0), e2 = fc.getEdgeVis(2);
  fc.setEdgeVis(0, e2 != 0);
  fc.setEdgeVis(2, e0 != 0);
  bool s0 = edgeSel[3 * f], s2 = edgeSel[3 * f + 2];
  edgeSel.Set(3 * f, s2);
  edgeSel.Set(3 * f + 2, s0);
  for (MeshMap& m : maps_)
    if (m.IsUsed() && f < m.getNumFaces()) std::swap(m.tf[size_t(f)].t[1], m.tf[size_t(f)].t[2]);
  if (normalSpec_ && f < normalSpec_->GetNumFaces()) normalSpec_->Face(f).Flip();
  InvalidateGeomCache();
}

// Flood fill across the face adjacency: the faces reachable from f are added to whatever set
// already holds. A caller asking repeatedly can pass af to save rebuilding the adjacency each
// time; it must describe the current faces.
void Mesh::ElementFromFace(int f, BitArray& set, AdjFaceList* af) {
  set.SetSize(getNumFaces(), true);
  if (f < 0 || f >= getNumFaces()) return;
  std::unique_ptr<AdjEdgeList> ownEdges;
  std::unique_ptr<AdjFaceList> ownFaces;
  if (!af) {
    ownEdges = std::make_unique<AdjEdgeList>(*this);
    ownFaces = std::make_unique<AdjFaceList>(*this, *ownEdges);
    af = ownFaces.get();
  }
  // Kept apart from set, so bits already set there do not stop the walk. Faces are marked when
  // queued, which keeps a face from entering the queue twice.
  BitArray seen(getNumFaces());
  std::deque<int> todo{f};
  seen.Set(f);
  while (!todo.empty()) {
    int g = todo.front();
    todo.pop_front();
    set.Set(g);
    for (DWORD n : (*af)[g].f)
      if (n != UNDEFINED && !seen[int(n)]) {
        seen.Set(int(n));
        todo.push_back(int(n));
      }
  }
}

void Mesh::Append(const Mesh& o) {
  // Appending a mesh to itself would read from the arrays being grown, so a copy serves as the
  // source.
  if (&o == this) {
    Mesh copy(o);
    Append(copy);
    return;
  }
  // Counts from before growth; nv and nf are the offsets at which the other mesh's vertices and
  // faces land.
  const int nv = getNumVerts(), nf = getNumFaces();
  const int ov = o.getNumVerts(), of = o.getNumFaces();
  // Channels present on either side exist on the result.
  for (int ch = -NUM_HIDDENMAPS; ch < o.getNumMaps(); ++ch)
    if (o.mapSupport(ch)) setMapSupport(ch);
  for (int c = 0; c < int(o.vdataOn_.size()); ++c)
    if (o.vdataOn_[size_t(c)]) setVDataSupport(c);
  const bool spec = HasSpecifiedNormals() || o.HasSpecifiedNormals();
  if (spec) {
    SpecifyNormals();
    normalSpec_->SetNumFaces(nf);
  }

  setNumVerts(nv + ov, true);
  std::copy(o.verts.begin(), o.verts.end(), verts.begin() + nv);
  for (int v = 0; v < ov; ++v) {
    vertSel.Set(nv + v, o.vertSel[v]);
    vertHide.Set(nv + v, o.vertHide[v]);
  }
  for (size_t c = 0; c < vdata_.size(); ++c)
    if (vdataOn_[c] && o.vDataSupport(int(c)))
      std::copy(o.vdata_[c].begin(), o.vdata_[c].end(), vdata_[c].begin() + nv);

  ResizeFaceArrays(nf + of, true);
  for (int f = 0; f < of; ++f) {
    Face fc = o.faces[size_t(f)];
    for (DWORD& v : fc.v) v += DWORD(nv);
    faces[size_t(nf + f)] = fc;
    faceSel.Set(nf + f, o.faceSel[f]);
    for (int k = 0; k < 3; ++k) edgeSel.Set(3 * (nf + f) + k, o.edgeSel[3 * f + k]);
  }
  for (int ch = -NUM_HIDDENMAPS; ch < getNumMaps(); ++ch) {
    if (!mapSupport(ch)) continue;
    MeshMap& m = Map(ch);
    // Map faces are offset by this channel's own map vertex count, not by nv: with 24 map vertices
    // present, index 5 becomes 29.
    const DWORD base = DWORD(m.tv.size());
    if (o.mapSupport(ch)) {
      const MeshMap& om = o.Map(ch);
      m.tv.insert(m.tv.end(), om.tv.begin(), om.tv.end());
      for (int f = 0; f < of; ++f) {
        TVFace tf = om.tf[size_t(f)];
        for (DWORD& t : tf.t) t += base;
        m.tf[size_t(nf + f)] = tf;
      }
    } else {
      // A channel the other mesh lacks gets the default: a map vertex per vertex.
      m.tv.resize(m.tv.size() + size_t(ov), ch == 0 ? UVVert(1.f, 1.f, 1.f) : UVVert());
      // Reads the other mesh's unshifted corners, as the ones already stored here include nv.
      // Corner 2 with base 24 gives map vertex 26.
      for (int f = 0; f < of; ++f)
        for (int k = 0; k < 3; ++k) m.tf[size_t(nf + f)].t[k] = o.faces[size_t(f)].v[k] + base;
    }
  }
  if (spec) {
    normalSpec_->SetNumFaces(nf);
    if (o.HasSpecifiedNormals()) normalSpec_->Append(*o.normalSpec_);
    else normalSpec_->AppendFaces(of);
  }
  faceData_.AppendFrom(o.faceData_, ULONG(nf), ULONG(of));
  InvalidateTopologyCache();
}
