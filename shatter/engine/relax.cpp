/*
 * Smooths selected or softly selected vertices by pulling them towards the average of their
 * neighbours along visible edges, in two passes. The cache holds the vertex adjacency, edge
 * visibility and selection, and is rebuilt when the counts or the validity no longer match.
 * Cluster sizes, found through the face data channel and the tetrahedra, hold back the vertices of
 * small fragments.
 */
#include "shatter/engine/relax.h"

#include "shatter/damage/cluster.h"
#include "shatter/engine/face_data_channel.h"
#include "shatter/engine/mesh_finish.h"

namespace {

int32_t Find(const Tab<int32_t>& list, int32_t v) {
  for (int i = 0; i < list.Count(); ++i)
    if (list[i] == v) return i;
  return -1;
}

}  // namespace

void RelaxCache::SetSize(int32_t n) {
  if (n == vertexCount) return;
  Free();
  vertexCount = n;
  if (n < 1) return;
  neighbours.assign(size_t(n), Tab<int32_t>());
  visibleEdges.assign(size_t(n), BitArray());
  faceCounts.assign(size_t(n), 0);
  selection.SetSize(n);
}

void RelaxCache::Free() {
  neighbours.clear();
  visibleEdges.clear();
  faceCounts.clear();
  faceCount = -1;
}

void RelaxCache::Build(const Mesh& mesh) {
  SetSize(mesh.getNumVerts());
  faceCount = mesh.getNumFaces();
  for (int32_t v = 0; v < vertexCount; ++v) {
    faceCounts[size_t(v)] = 0;
    neighbours[size_t(v)].ZeroCount();
    visibleEdges[size_t(v)].SetSize(0);
  }
  selection.ClearAll();
  for (const Face& f : mesh.faces) {
    if (f.v[0] >= DWORD(vertexCount) || f.v[1] >= DWORD(vertexCount) || f.v[2] >= DWORD(vertexCount)) continue;
    for (int c = 0; c < 3; ++c) {
      const int32_t v = int32_t(f.v[c]), a = int32_t(f.v[(c + 1) % 3]), b = int32_t(f.v[(c + 2) % 3]);
      Tab<int32_t>& list = neighbours[size_t(v)];
      const int32_t q = list.Count();
      ++faceCounts[size_t(v)];
      int32_t ka = Find(list, a);
      if (ka < 0) ka = list.Append(a);
      int32_t kb = Find(list, b);
      if (kb < 0) kb = list.Append(b);
      BitArray& vis = visibleEdges[size_t(v)];
      // Growing keeps the earlier bits. A new neighbour takes the visibility of this face's edge,
      // while a known one can only be turned on, so an edge counts as visible once one of its
      // faces shows it.
      if (list.Count() != q) vis.SetSize(list.Count(), true);
      // Edge c runs v -> a; edge c + 2 runs b -> v.
      if (f.getEdgeVis(c)) vis.Set(ka);
      else if (ka >= q) vis.Clear(ka);
      if (f.getEdgeVis((c + 2) % 3)) vis.Set(kb);
      else if (kb >= q) vis.Clear(kb);
    }
  }
  selection = mesh.vertSel;
  selection.SetSize(vertexCount, true);
  // From here on only a changed vertex or face count triggers a rebuild, so a caller that alters
  // the selection or edge visibility alone must reset the validity itself.
  validity = FOREVER;
}

bool RelaxInnerFaces(Mesh& mesh, uint32_t level, float factor, const TetrahedronVector& tets, RelaxCache& cache,
                     TimeValue t) {
  if (factor == 0 || factor > 1) return true;
  const FaceDataChanel* channel = GetFaceDataChanel(mesh);
  if (!channel || mesh.getNumVerts() == 0) return false;
  // Moving vertices makes transferred normals stale, so the mesh stops claiming to carry them.
  mesh.ClearFlag(kNormalsTransferred);

  const int nv = mesh.getNumVerts();
  BitArray small(nv), single(nv);
  const size_t n = std::min<size_t>(channel->Count(), mesh.faces.size());
  for (size_t f = 0; f < n; ++f) {
    if (!mesh.faceSel[int(f)]) continue;
    const uint32_t id = channel->Records()[f].tetrahedron;
    const Cluster* c = id < tets.size() ? tets[id].GetCluster(level) : nullptr;
    if (!c) continue;
    // Vertices on selected faces of a one-tetrahedron cluster stay put; those of clusters up to 19
    // move in the first pass only, at half strength. Where both marks meet, the first wins.
    BitArray* mark = c->NumTetras() == 1 ? &single : c->NumTetras() <= 19 ? &small : nullptr;
    if (mark)
      for (DWORD v : mesh.faces[f].v) mark->Set(int(v));
  }
  const float* weights = mesh.vDataSupport(VDATA_SELECT) ? mesh.vertexFloat(VDATA_SELECT) : nullptr;

  if (!cache.validity.InInterval(t) || cache.vertexCount != nv || cache.faceCount != mesh.getNumFaces())
    cache.Build(mesh);

  std::vector<Point3> start;
  for (int pass = 0; pass < 2; ++pass) {
    // Each pass reads from this snapshot, so the result does not depend on the vertex order.
    start.assign(mesh.verts.begin(), mesh.verts.begin() + cache.vertexCount);
    for (int32_t v = 0; v < cache.vertexCount; ++v) {
      const bool selected = cache.selection[v];
      const float weight = weights ? weights[v] : 0.0f;
      if (!selected && weight == 0) continue;
      if (single[v] || (pass == 1 && small[v])) continue;
      const Tab<int32_t>& list = cache.neighbours[size_t(v)];
      // A closed fan of 6 faces has 6 neighbours, an open one has 7; the surplus reveals the
      // border, which stays fixed.
      if (list.Count() < 1 || list.Count() > cache.faceCounts[size_t(v)]) continue;  // an open border
      Point3 sum;
      int k = 0;
      for (int j = 0; j < list.Count(); ++j)
        if (cache.visibleEdges[size_t(v)][j]) {
          sum += start[size_t(list[j])];
          ++k;
        }
      if (k == 0) continue;
      // With factor 0.8, a small cluster and soft weight 0.5, w is 0.8 * 0.5 * 0.5 = 0.2, so the
      // vertex moves a fifth of the way to the average.
      float w = factor;
      if (small[v]) w *= 0.5f;
      if (!selected) w *= weight;
      mesh.verts[size_t(v)] = start[size_t(v)] * (1 - w) + (sum / float(k)) * w;
    }
  }
  mesh.InvalidateGeomCache();
  return true;
}
