#include "shatter/damage/cluster_output.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "host/geom/random.h"
#include "shatter/engine/face_data_channel.h"

namespace {

// The tetrahedron whose fragment holds face f, when the record names one.
const Tetrahedron* TetOfFace(const FaceDataChanel& channel, int f, const TetrahedronVector& tets) {
  FaceRecord r;
  if (!GetFaceRecord(channel, size_t(f), r) || r.tetrahedron >= tets.size()) return nullptr;
  return &tets[r.tetrahedron];
}

// Faces below both counts (a channel out of step with its mesh reads no further).
int RecordedFaces(const Mesh& mesh, const FaceDataChanel& channel) {
  return std::min(mesh.getNumFaces(), int(std::min<ULONG>(channel.Count(), ULONG(INT32_MAX))));
}

void DeleteFacesAndLooseVerts(Mesh& mesh, const BitArray& faces) {
  if (faces.NumberSet() == 0) return;
  BitArray loose;
  mesh.DeleteFaceSet(faces, &loose);
  mesh.DeleteVertSet(loose);
  mesh.InvalidateGeomCache();
  mesh.InvalidateTopologyCache();
}

template <class Drop>
DebrisResult DeleteDebrisFaces(uint32_t mask, Mesh& mesh, ClusterLevel& root, const TetrahedronVector& tets,
                               Drop drop) {
  FaceDataChanel* channel = GetFaceDataChanel(mesh);
  if (!channel) return DebrisResult::NoChannel;
  const uint32_t level = root.FindLevel(mask, false)->GetLevel();
  BitArray faces(mesh.getNumFaces());
  for (int f = 0, n = RecordedFaces(mesh, *channel); f < n; ++f) {
    const Tetrahedron* t = TetOfFace(*channel, f, tets);
    const Cluster* c = t ? t->GetCluster(level) : nullptr;
    if (c && c->HasFlag(CLUSTER_DEBRIS) && drop(*t, *c)) faces.Set(f);
  }
  DeleteFacesAndLooseVerts(mesh, faces);
  return DebrisResult::Done;
}

}  // namespace

DebrisResult RemoveTinyDebrisFaces(uint32_t mask, Mesh& mesh, ClusterLevel& root, const TetrahedronVector& tets,
                                   const Box3& objectBox) {
  const Point3 e = objectBox.Width();
  const float limit = 0.0005f * std::min({e.x, e.y, e.z});
  return DeleteDebrisFaces(mask, mesh, root, tets, [&](const Tetrahedron& t, const Cluster& c) {
    const Point3 te = t.box.Width();
    return c.NumTetras() == 1 && std::max({te.x, te.y, te.z}) < limit;
  });
}

DebrisResult RemoveSingleTetsFromClusters(uint32_t mask, bool blackAsDebris, Mesh& mesh, ClusterLevel& root,
                                          const TetrahedronVector& tets) {
  if (!(mask & uint32_t(CLUSTER_METHOD_DEBRIS)) && !((mask & uint32_t(CLUSTER_METHOD_TEXMAP)) && blackAsDebris))
    return DebrisResult::Skipped;
  return DeleteDebrisFaces(mask, mesh, root, tets, [](const Tetrahedron&, const Cluster&) { return true; });
}

void ApplyPreviewScale(uint32_t mask, Mesh& mesh, float singleScale, float previewScale, ClusterLevel& root,
                       const TetrahedronVector& tets) {
  const FaceDataChanel* channel = GetFaceDataChanel(mesh);
  if (!channel) return;
  ClusterLevel* final = root.FindLevel(mask, false);
  const uint32_t level = final->GetLevel();
  const bool all = previewScale < 1.0f;
  std::unordered_map<const Cluster*, size_t> place;
  std::vector<const Cluster*> order;
  for (const Cluster& c : final->GetClusters()) {
    place.emplace(&c, order.size());
    order.push_back(&c);
  }
  // Each cluster's vertices, each index once.
  std::vector<std::vector<DWORD>> verts(order.size());
  std::vector<size_t> stamp(size_t(mesh.getNumVerts()), SIZE_MAX);
  for (int f = 0, n = RecordedFaces(mesh, *channel); f < n; ++f) {
    const Tetrahedron* t = TetOfFace(*channel, f, tets);
    const Cluster* c = t ? t->GetCluster(level) : nullptr;
    if (!c || (!all && !c->HasFlag(CLUSTER_DEBRIS))) continue;
    const auto at = place.find(c);
    if (at == place.end()) continue;
    for (DWORD v : mesh.faces[size_t(f)].v)
      if (v < stamp.size() && stamp[v] != at->second) {
        stamp[v] = at->second;
        verts[at->second].push_back(v);
      }
  }
  for (size_t k = 0; k < order.size(); ++k) {
    const Cluster& c = *order[k];
    if (c.NumTetras() == 0 || verts[k].empty() || (!all && !c.HasFlag(CLUSTER_DEBRIS))) continue;
    Point3 centre;
    for (DWORD v : verts[k]) centre += mesh.verts[v];
    centre /= float(verts[k].size());
    float s = previewScale;
    if (c.HasFlag(CLUSTER_DEBRIS)) {
      const bool surface = std::any_of(c.Tetras().begin(), c.Tetras().end(),
                                       [](const Tetrahedron* t) { return t->faceIndex.count(-1) > 0; });
      if (!surface) {
        // The same factor for this tetrahedron at every evaluation.
        Random r;
        r.srand(unsigned(c.GetTetra(0)->seed));
        const int x = r.rand() % 10001;
        s = ((1.0f - singleScale) * float(x) * 0.0001f + singleScale) * previewScale;
      }
    }
    for (DWORD v : verts[k]) mesh.verts[v] = centre + (mesh.verts[v] - centre) * s;
  }
  mesh.InvalidateGeomCache();
}

void ApplyPreviewColors(uint32_t mask, Mesh& mesh, int32_t seed, ClusterLevel& root, const TetrahedronVector& tets) {
  const FaceDataChanel* channel = GetFaceDataChanel(mesh);
  if (!channel) return;
  if (!mesh.mapSupport(0)) mesh.setMapSupport(0, true);
  if (mesh.getNumMapVerts(0) != mesh.getNumVerts()) mesh.setNumMapVerts(0, mesh.getNumVerts(), true);
  mesh.setNumMapFaces(0, mesh.getNumFaces(), true);
  TVFace* mapFaces = mesh.mapFaces(0);
  for (int f = 0; f < mesh.getNumFaces(); ++f)
    mapFaces[f].setTVerts(mesh.faces[size_t(f)].v);

  ClusterLevel* final = root.FindLevel(mask, false);
  Random r;
  r.srand(unsigned(seed));
  // A draw of the host generator as 0.15 .. 0.85.
  const auto draw = [&r] { return float(double(r.rand()) / (double(Random::s_rand_max) + 1.0) * 0.7 + 0.15); };
  for (Cluster& c : final->GetClusters()) {
    const float red = draw(), green = draw(), blue = draw();
    if (c.color.r < 0.1f) c.color = Color(red, green, blue);
  }
  const uint32_t level = final->GetLevel();
  VertColor* colours = mesh.mapVerts(0);
  const int mapVerts = mesh.getNumMapVerts(0);
  for (int f = 0, n = RecordedFaces(mesh, *channel); f < n; ++f) {
    const Tetrahedron* t = TetOfFace(*channel, f, tets);
    const Cluster* c = t ? t->GetCluster(level) : nullptr;
    if (!c) continue;
    for (DWORD v : mesh.faces[size_t(f)].v)
      if (int(v) < mapVerts) colours[v] = VertColor(c->color.r, c->color.g, c->color.b);
  }
}
