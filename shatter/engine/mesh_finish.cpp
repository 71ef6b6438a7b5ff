/*
 * Finishes the fragment mesh by using the per-face records of its face data channel, which tell
 * the tetrahedron, lattice corners and source face behind each face. Glued clusters lose their
 * inner faces and have their pieces welded, first by lattice point and then by distance. Other
 * steps select and flag the inner faces, give flagged faces a material, and merge triangles cut
 * from one source face through a polygon mesh. Face counts and channel counts are compared before
 * records are read, because the loops index both by face number.
 */
#include "shatter/engine/mesh_finish.h"

#include <unordered_map>

#include "host/mesh/meshdelta.h"
#include "host/mnmath/mnmesh.h"
#include "shatter/damage/cluster.h"
#include "shatter/engine/face_data_channel.h"
#include "shatter/engine/tetrahedron.h"

namespace {

// The comparison is unsigned, so a record holding -1 fails it instead of indexing the bit array.
bool InComponent(const ClusterComponent& comp, const FaceRecord& r) {
  return r.tetrahedron < uint32_t(comp.members.GetSize()) && comp.members[int(r.tetrahedron)];
}

// Joins the corners of the component's whole inside tetrahedra that share a
// lattice point: the first listed corner's vertex stands for the key; the
// replaced vertices go into `replaced`.
void WeldByKeys(Mesh& mesh, const FaceDataChanel& channel, const ClusterComponent& comp, BitArray& replaced) {
  std::unordered_map<int32_t, std::vector<std::pair<int, int>>> byKey(8);  // key -> (corner, face)
  std::vector<int32_t> order;  // keys in first-seen order, for a fixed result
  const size_t n = std::min<size_t>(channel.Count(), mesh.faces.size());
  for (size_t f = 0; f < n; ++f) {
    const FaceRecord& r = channel.Records()[f];
    // A negative first corner means the record has no lattice points to weld by.
    if (!InComponent(comp, r) || r.corners[0] < 0) continue;
    for (int k = 0; k < 3; ++k) {
      auto [it, fresh] = byKey.try_emplace(r.corners[k]);
      if (fresh) order.push_back(r.corners[k]);
      it->second.emplace_back(k, int(f));
    }
  }
  for (int32_t key : order) {
    const auto& corners = byKey[key];
    const DWORD rep = mesh.faces[size_t(corners[0].second)].v[corners[0].first];
    for (size_t i = 1; i < corners.size(); ++i) {
      DWORD& v = mesh.faces[size_t(corners[i].second)].v[corners[i].first];
      // Without this skip the representative itself would land in `replaced` and be deleted while
      // faces still use it.
      if (v == rep) continue;
      // The distance weld looks only at vertices that lay on a deleted inner
      // face: the one standing for the point inherits that from those it replaces.
      if (mesh.vertSel[int(v)]) mesh.vertSel.Set(int(rep));
      replaced.Set(int(v));
      v = rep;
    }
  }
}

}  // namespace

// Splits the cluster into groups of tetrahedra connected through faces, by flood fill from each
// tetrahedron not yet visited. Ids at or above tetCount are left out, since the bit arrays are
// indexed by id.
std::vector<ClusterComponent> ClusterComponents(const Cluster& c, size_t tetCount) {
  std::vector<ClusterComponent> out;
  BitArray visited{int(tetCount)};
  for (const Tetrahedron* start : c.Tetras()) {
    if (start->id >= tetCount || visited[int(start->id)]) continue;
    ClusterComponent comp;
    comp.members.SetSize(int(tetCount));
    comp.tets.push_back(start);
    comp.members.Set(int(start->id));
    visited.Set(int(start->id));
    // The list doubles as the work queue: neighbours appended here are visited by later rounds, so
    // the size must be read again each time.
    for (size_t i = 0; i < comp.tets.size(); ++i)
      for (int f = 0; f < 4; ++f) {
        const Tetrahedron* nb = comp.tets[i]->GetNeighbour(f);
        if (!nb || nb->id >= tetCount || !nb->IsInCluster(&c) || comp.members[int(nb->id)]) continue;
        comp.tets.push_back(nb);
        comp.members.Set(int(nb->id));
        visited.Set(int(nb->id));
      }
    out.push_back(std::move(comp));
  }
  return out;
}

// The order matters: inner faces are deleted first, then corners are welded by lattice point, then
// the remaining selected vertices by distance. With nothing to remove or glue it succeeds without
// touching the mesh; without a channel it returns false before any change.
bool GlueClusterFaces(Mesh& mesh, const std::vector<Cluster*>& remove, const std::vector<Cluster*>& glue,
                      size_t tetCount, float absErr) {
  if (remove.empty() && glue.empty()) return true;
  if (!GetFaceDataChanel(mesh)) return false;

  BitArray faces(mesh.getNumFaces());
  for (const Cluster* c : remove) c->MarkFaces(faces);
  for (const Cluster* c : glue) c->MarkInnerFaces(mesh, faces, mesh.vertSel);
  BitArray gone;
  mesh.DeleteFaceSet(faces, &gone);

  std::vector<ClusterComponent> components;
  for (const Cluster* c : glue)
    for (ClusterComponent& comp : ClusterComponents(*c, tetCount)) components.push_back(std::move(comp));

  // The deletion kept the channel in step with the faces.
  FaceDataChanel* channel = GetFaceDataChanel(mesh);
  // `gone` already holds the vertices left isolated by the face deletion, and the welds add the
  // ones they replace. Deleting renumbers vertices, so it waits until all components are done.
  for (const ClusterComponent& comp : components) WeldByKeys(mesh, *channel, comp, gone);
  mesh.DeleteVertSet(gone);

  channel = GetFaceDataChanel(mesh);
  for (const ClusterComponent& comp : components) {
    // A single tetrahedron has no inner joint to close.
    if (comp.tets.size() < 2) continue;
    // Built afresh per component, because applying a weld can renumber vertices. Holding only this
    // component's vertices keeps it from being welded to a separate piece that lies within absErr.
    BitArray set(mesh.getNumVerts());
    const size_t n = std::min<size_t>(channel->Count(), mesh.faces.size());
    for (size_t f = 0; f < n; ++f) {
      if (!InComponent(comp, channel->Records()[f])) continue;
      for (DWORD v : mesh.faces[f].v)
        if (mesh.vertSel[int(v)]) set.Set(int(v));
    }
    if (!set.AnyBitSet()) continue;
    MeshDelta delta(mesh);
    if (delta.WeldByThreshold(mesh, set, absErr)) delta.Apply(mesh);
    channel = GetFaceDataChanel(mesh);
  }
  mesh.InvalidateGeomCache();
  mesh.InvalidateTopologyCache();
  return true;
}

// Starts with all vertices and edges selected and lets each outer face clear its own, so a vertex
// shared by an inner and an outer face ends up unselected. A record with tetFace of 0 or more
// marks an inner face.
void SelectInnerFaces(Mesh& mesh) {
  const FaceDataChanel* channel = GetFaceDataChanel(mesh);
  if (!channel || mesh.getNumVerts() == 0) return;
  mesh.vertSel.SetSize(mesh.getNumVerts());
  mesh.vertSel.SetAll();
  mesh.edgeSel.SetSize(3 * mesh.getNumFaces());
  mesh.edgeSel.SetAll();
  mesh.faceSel.SetSize(mesh.getNumFaces(), true);
  const size_t n = std::min<size_t>(channel->Count(), mesh.faces.size());
  for (size_t f = 0; f < n; ++f) {
    const bool inner = channel->Records()[f].tetFace >= 0;
    Face& face = mesh.faces[f];
    mesh.faceSel.Set(int(f), inner);
    if (inner) {
      face.SetFlag(kNewFaceFlag);
      continue;
    }
    face.ClearFlag(kNewFaceFlag);
    for (int k = 0; k < 3; ++k) {
      mesh.vertSel.Clear(int(face.v[k]));
      // Each face owns three consecutive edge bits: face 5 has 15, 16 and 17.
      mesh.edgeSel.Clear(int(3 * f) + k);
    }
  }
}

// Relies on the new-face flag, so the inner faces must have been flagged beforehand.
void SetMaterialIdOfNewFaces(MtlID material, Mesh& mesh) {
  for (Face& f : mesh.faces)
    if (f.GetFlag(kNewFaceFlag)) f.setMatID(material);
}

void ClearMeshFlags(Mesh& mesh, DWORD bits) { mesh.ClearFlag(bits); }

// Hides the edges between faces that come from the same source face, then removes vertices that no
// visible edge holds. Returns false before removing anything when no such edge is found.
bool OptimizePolyMesh(MNMesh& mesh, FaceDataChanel* channel) {
  if (!channel) return false;
  BitArray remove(mesh.VNum());
  remove.SetAll();
  int hidden = 0;
  const auto source = [&](int face) {
    FaceRecord r;
    return face >= 0 && GetFaceRecord(*channel, size_t(face), r) ? r.sourceFace : -1;
  };
  for (int e = 0; e < mesh.ENum(); ++e) {
    const MNEdge& ed = *mesh.E(e);
    if (ed.GetFlag(MN_DEAD)) continue;
    if (ed.f1 >= 0 && ed.f2 >= 0) {
      const int s = source(ed.f1);
      // The s >= 0 test matters because two faces without a source both yield -1 and would
      // otherwise count as a match.
      if (s >= 0 && s == source(ed.f2)) {
        mesh.SetEdgeVis(e, false);
        ++hidden;
      }
    }
    if (mesh.GetEdgeVis(e)) {
      remove.Clear(ed.v1);
      remove.Clear(ed.v2);
    }
  }
  if (hidden == 0) return false;
  for (int v = 0; v < mesh.VNum(); ++v) {
    if (remove[v] || mesh.V(v)->GetFlag(MN_DEAD)) continue;
    bool anyVisible = false;
    for (int e : mesh.vedg(v)) anyVisible |= mesh.GetEdgeVis(e);
    if (!anyVisible) remove.Set(v);
  }
  // Removed vertices are only marked dead here, so the indices in `remove` stay valid through the
  // loop; the collapse that renumbers comes last.
  for (int v = 0; v < mesh.VNum(); ++v)
    if (remove[v] && !mesh.V(v)->GetFlag(MN_DEAD)) mesh.RemoveVertex(v);
  mesh.EliminateCollinearVerts();
  mesh.EliminateIsoMapVerts();
  mesh.CollapseDeadStructs();
  return true;
}

// Works on a polygon copy and writes back only if something was merged, so `mesh` is unchanged for
// the NoChannel and Unchanged results.
OptimizeResult OptimizeOutputMesh(Mesh& mesh, const std::function<void(Mesh&)>& transferNormals) {
  MNMesh poly(mesh);
  FaceDataChanel* channel = GetFaceDataChanel(poly);
  if (!channel) return OptimizeResult::NoChannel;
  if (!OptimizePolyMesh(poly, channel)) return OptimizeResult::Unchanged;
  // Read before the conversion overwrites the mesh.
  const bool hadNormals = mesh.GetFlag(kNormalsTransferred) != 0;
  poly.PrepForPipeline();
  poly.OutToTri(mesh);
  // The polygon mesh keeps selections and records but not this plug-in's
  // face flag: the inner faces get their mark back from their records, as
  // the fragment stage marks its own after converting.
  if (const FaceDataChanel* out = GetFaceDataChanel(mesh)) {
    const size_t n = std::min<size_t>(out->Count(), mesh.faces.size());
    for (size_t f = 0; f < n; ++f)
      if (out->Records()[f].tetFace >= 0) mesh.faces[f].SetFlag(kNewFaceFlag);
  }
  // The rewritten mesh has different faces, so the old mark no longer holds; normals are
  // transferred again only if they had been before.
  mesh.ClearFlag(kNormalsTransferred);
  if (hadNormals && transferNormals) transferNormals(mesh);
  mesh.InvalidateGeomCache();
  mesh.InvalidateTopologyCache();
  return OptimizeResult::Optimized;
}
