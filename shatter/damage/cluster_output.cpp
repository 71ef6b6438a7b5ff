/*
 * Turns the finished clusters into changes of the output mesh: debris faces deleted, debris caps
 * refined and smoothed, clusters shrunk and coloured for preview. A face is tied to its cluster
 * through its record, which names a tetrahedron, and through that tetrahedron's cluster at the
 * level of the mask. That level must already exist, since the lookup creates none and its result
 * is used directly. Deletion and tessellation renumber faces and vertices, so indices gathered
 * before them do not hold afterwards.
 */
#include "shatter/damage/cluster_output.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "host/geom/random.h"
#include "host/mesh/meshdelta.h"
#include "shatter/engine/mesh_finish.h"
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
  // Count is capped before the cast so that a huge value cannot turn negative.
  return std::min(mesh.getNumFaces(), int(std::min<ULONG>(channel.Count(), ULONG(INT32_MAX))));
}

// Faces go first because that call reports which vertices they leave loose. With an empty set the
// mesh and its caches stay as they are.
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
  // Faces are only marked in this loop and deleted together afterwards: deleting one at once would
  // renumber the rest while records are still looked up by face number.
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
  // An object box of 100 x 40 x 20 gives a limit of 0.01. The tetrahedron's largest extent must be
  // below it, so a sliver of 0.02 x 0.001 x 0.001 stays. A flat object box gives 0 and nothing is
  // removed.
  const float limit = 0.0005f * std::min({e.x, e.y, e.z});
  return DeleteDebrisFaces(mask, mesh, root, tets, [&](const Tetrahedron& t, const Cluster& c) {
    const Point3 te = t.box.Width();
    return c.NumTetras() == 1 && std::max({te.x, te.y, te.z}) < limit;
  });
}

DebrisResult RemoveSingleTetsFromClusters(uint32_t mask, bool blackAsDebris, Mesh& mesh, ClusterLevel& root,
                                          const TetrahedronVector& tets) {
  // The same condition as DebrisPresent in cluster_methods.h; a change to one needs the other.
  if (!(mask & uint32_t(CLUSTER_METHOD_DEBRIS)) && !((mask & uint32_t(CLUSTER_METHOD_TEXMAP)) && blackAsDebris))
    return DebrisResult::Skipped;
  return DeleteDebrisFaces(mask, mesh, root, tets, [](const Tetrahedron&, const Cluster&) { return true; });
}

bool TessellateDebris(TimeValue t, uint32_t mask, Mesh& mesh, ClusterLevel& root, const TetrahedronVector& tets,
                      RelaxCache& cache, bool glue) {
  const FaceDataChanel* channel = GetFaceDataChanel(mesh);
  if (!channel) return false;
  mesh.ClearFlag(kNormalsTransferred);
  BitArray marked(int(tets.size()));
  for (const Cluster& c : root.FindLevel(mask, false)->GetClusters())
    if (c.HasFlag(CLUSTER_DEBRIS) && c.NumTetras() > 0 && (glue || c.NumTetras() == 1) &&
        c.GetTetra(0)->id < tets.size())
      marked.Set(int(c.GetTetra(0)->id));
  // The channel pointer is captured by reference, so after it is fetched again below this test
  // reads the channel of the tessellated mesh.
  const auto onMarked = [&](int f) {
    FaceRecord r;
    return GetFaceRecord(*channel, size_t(f), r) && r.tetrahedron < tets.size() && marked[int(r.tetrahedron)];
  };
  mesh.faceSel.SetSize(mesh.getNumFaces(), true);
  BitArray faces(mesh.getNumFaces());
  for (int f = 0, n = RecordedFaces(mesh, *channel); f < n; ++f)
    if (mesh.faceSel[f] && onMarked(f)) faces.Set(f);
  if (faces.AnyBitSet()) {
    MeshDelta delta(mesh);
    delta.EdgeTessellate(mesh, faces, 0.0f);
    delta.Apply(mesh);
    mesh.faceSel.SetSize(mesh.getNumFaces(), true);
  }

  // Only the vertices inside the debris caps move: none a surface face uses.
  const int nv = mesh.getNumVerts();
  BitArray inside(nv), outside(nv);
  channel = GetFaceDataChanel(mesh);
  for (int f = 0; f < mesh.getNumFaces(); ++f) {
    // An unselected face pins each vertex it uses. A selected face on no marked tetrahedron enters
    // neither set, so it neither frees its vertices nor holds them.
    BitArray* set = !mesh.faceSel[f] ? &outside : (channel && onMarked(f)) ? &inside : nullptr;
    if (set)
      for (DWORD v : mesh.faces[size_t(f)].v)
        if (v < DWORD(nv)) set->Set(int(v));
  }
  const float* weights = mesh.vDataSupport(VDATA_SELECT) ? mesh.vertexFloat(VDATA_SELECT) : nullptr;
  if (!cache.validity.InInterval(t) || cache.vertexCount != nv) cache.Build(mesh);
  std::vector<Point3> start;
  for (int pass = 0; pass < 2; ++pass) {
    // Neighbours are read from the positions at the start of the pass, so the result does not
    // depend on the order of the vertices.
    start = mesh.verts;
    for (int32_t v = 0; v < std::min(nv, cache.vertexCount); ++v) {
      if (!inside[v] || outside[v]) continue;
      const bool selected = cache.selection[v];
      const float weight = weights ? weights[v] : 0.0f;
      if (!selected && weight == 0.0f) continue;
      const Tab<int32_t>& list = cache.neighbours[size_t(v)];
      // A closed fan of six faces has six neighbours, but an open fan of five faces has six as
      // well: more neighbours than faces means a border vertex, which stays put.
      if (list.Count() < 1 || list.Count() > cache.faceCounts[size_t(v)]) continue;
      Point3 sum;
      int k = 0;
      for (int j = 0; j < list.Count(); ++j)
        if (cache.visibleEdges[size_t(v)][j] && list[j] < nv) {
          sum += start[size_t(list[j])];
          ++k;
        }
      if (k == 0) continue;
      // A selected vertex at 0 whose neighbours average 10 moves to 3 in the first pass and, if
      // they stay still, to 5.1 in the second. A soft weight of 0.5 lowers the factor to 0.15.
      const float w = selected ? 0.3f : 0.3f * weight;
      mesh.verts[size_t(v)] = start[size_t(v)] * (1.0f - w) + (sum / float(k)) * w;
    }
  }
  mesh.InvalidateGeomCache();
  mesh.InvalidateTopologyCache();
  return true;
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
  // Holds the index of the last cluster that listed each vertex, so neighbouring faces of one
  // fragment do not list a shared corner again and weight the mean towards it. SIZE_MAX matches no
  // cluster.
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
        // x runs from 0 to 10000 and slides the factor from singleScale to 1. With singleScale
        // 0.2, x 5000 and previewScale 0.5 it is (0.8 * 0.5 + 0.2) * 0.5 = 0.3.
        s = ((1.0f - singleScale) * float(x) * 0.0001f + singleScale) * previewScale;
      }
    }
    for (DWORD v : verts[k]) mesh.verts[v] = centre + (mesh.verts[v] - centre) * s;
  }
  // Only positions changed, so the topology cache can stay.
  mesh.InvalidateGeomCache();
}

std::vector<int32_t> FaceClusters(const Mesh& mesh, uint32_t mask, ClusterLevel& root, const TetrahedronVector& tets) {
  std::vector<int32_t> out(size_t(mesh.getNumFaces()), -1);
  const FaceDataChanel* channel = GetFaceDataChanel(const_cast<Mesh&>(mesh));
  if (!channel) return out;
  ClusterLevel* final = root.FindLevel(mask, false);
  std::unordered_map<const Cluster*, int32_t> place;
  for (const Cluster& c : final->GetClusters()) place.emplace(&c, int32_t(place.size()));
  for (int f = 0, n = RecordedFaces(mesh, *channel); f < n; ++f) {
    const Tetrahedron* t = TetOfFace(*channel, f, tets);
    // A tetrahedron without a cluster at this level looks up null, which is not in the map, and
    // its face keeps -1.
    const auto at = t ? place.find(t->GetCluster(final->GetLevel())) : place.end();
    if (at != place.end()) out[size_t(f)] = at->second;
  }
  return out;
}

void ApplyPreviewColors(uint32_t mask, Mesh& mesh, int32_t seed, ClusterLevel& root, const TetrahedronVector& tets) {
  const FaceDataChanel* channel = GetFaceDataChanel(mesh);
  if (!channel) return;
  if (!mesh.mapSupport(0)) mesh.setMapSupport(0, true);
  // One map vertex per mesh vertex, and map faces with the mesh's own indices, let the last loop
  // use the same v for both.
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
    // Three draws are made even for a cluster that keeps its colour, so a new colour depends on
    // the seed and the place in the list, not on which others were coloured before. Red below 0.1
    // means no colour yet; a drawn red is at least 0.15 and cannot be mistaken for that.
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
