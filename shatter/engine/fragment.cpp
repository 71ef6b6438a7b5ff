#include "shatter/engine/fragment.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "host/mesh/uvwmapper.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/engine/buckets.h"
#include "shatter/engine/cell_tables.h"
#include "shatter/engine/face_data_channel.h"
#include "shatter/engine/lattice.h"
#include "shatter/engine/mesh_adapters.h"
#include "shatter/engine/parallel_slice.h"
#include "shatter/engine/piece_cutter.h"
#include "shatter/engine/slice_batches.h"
#include "shatter/engine/tetra_build.h"
#include "shatter/engine/tsan_sync.h"

namespace {

using Range = tbb::blocked_range<int>;

Range All(size_t n) { return Range(0, int(n), 1); }

// New world positions; every point and edge is classified again.
void ParallelVertProc(std::vector<LatticeVertex>& points, const Matrix3& tm) {
  const auto body = [&](const Range& r) {
    TaskSyncScope sync;
    for (int i = r.begin(); i != r.end(); ++i) {
      LatticeVertex& p = points[size_t(i)];
      p.worldPos = tm.PointTransform(p.latticePos);
      std::atomic_ref<uint32_t>(p.flags).fetch_and(~POINT_TESTED, std::memory_order_relaxed);
      for (TetEdge* e : p.edges)
        std::atomic_ref<uint32_t>(e->flags).fetch_and(~EDGE_CLASSIFIED, std::memory_order_relaxed);
    }
  };
  const Range range = All(points.size());
  TaskRelease();
  tbb::parallel_for(range, body, tbb::auto_partitioner());
  TaskAcquire();
}

void ParallelClearFacesInTetraProc(TetrahedronVector& tets) {
  if (tets.empty()) return;
  const auto body = [&](const Range& r) {
    TaskSyncScope sync;
    for (int i = r.begin(); i != r.end(); ++i) tets[size_t(i)].faceIndex.clear();
  };
  const Range range = All(tets.size());
  TaskRelease();
  tbb::parallel_for(range, body, tbb::auto_partitioner());
  TaskAcquire();
}

// Whole inside tetrahedra as four triangles each, after the pieces.
void ParallelInsideTetraOut(const std::vector<int32_t>& inside, const TetrahedronVector& tets, int32_t material,
                            size_t mapChannels, FragmentPieces& out) {
  if (out.mapCorners.size() < mapChannels) out.mapCorners.resize(mapChannels);
  const size_t n = inside.size(), v0 = out.verts.size(), f0 = out.tris.size();
  out.verts.resize(v0 + 4 * n);
  out.tris.resize(f0 + 4 * n);
  out.records.resize(f0 + 4 * n);
  for (auto& corners : out.mapCorners) corners.resize(3 * (f0 + 4 * n));  // set by the box mapping
  const auto body = [&](const Range& r) {
    TaskSyncScope sync;
    for (int j = r.begin(); j != r.end(); ++j) {
      const Tetrahedron& t = tets[size_t(inside[size_t(j)])];
      const size_t vb = v0 + 4 * size_t(j), fb = f0 + 4 * size_t(j);
      for (size_t c = 0; c < 4; ++c) out.verts[vb + c] = t.corners[c]->worldPos;
      for (size_t k = 0; k < 4; ++k) {
        const int* fc = TetFaceCorners[k];
        out.tris[fb + k] = {{int32_t(vb) + fc[0], int32_t(vb) + fc[1], int32_t(vb) + fc[2]}, 0x8001,
                            uint16_t(material), 0};
        FaceRecord& rec = out.records[fb + k];
        rec.tetrahedron = t.id;
        rec.tetFace = int32_t(k);
        for (size_t c = 0; c < 3; ++c) rec.corners[c] = t.corners[size_t(fc[c])]->index;
      }
    }
  };
  const Range range = All(n);
  TaskRelease();
  tbb::parallel_for(range, body, tbb::auto_partitioner());
  TaskAcquire();
}

// The input's supported map channels, hidden ones included.
std::vector<PieceMapChannel> InputMaps(const Mesh& input) {
  std::vector<PieceMapChannel> maps;
  for (int ch = -NUM_HIDDENMAPS; ch < input.getNumMaps(); ++ch) {
    if (!input.mapSupport(ch)) continue;
    const MeshMap& m = input.Map(ch);
    PieceMapChannel c{ch, m.tv, {}};
    for (size_t f = 0; f < input.faces.size(); ++f) {
      const TVFace t = f < m.tf.size() ? m.tf[f] : TVFace();
      c.faces.push_back({int32_t(t.t[0]), int32_t(t.t[1]), int32_t(t.t[2])});
    }
    maps.push_back(std::move(c));
  }
  return maps;
}

// Map channels with one map vertex per face corner; the new faces get a box
// mapping (identity gizmo, no cap, tiles 1), the others keep the input's values.
void BuildFragmentMaps(const FragmentPieces& pieces, const std::vector<PieceMapChannel>& maps, Mesh& mesh) {
  const UVWMapper box(MAP_BOX, Matrix3());
  const int F = mesh.getNumFaces();
  for (size_t c = 0; c < maps.size() && c < pieces.mapCorners.size(); ++c) {
    const int ch = maps[c].channel;
    mesh.setMapSupport(ch);
    mesh.setNumMapVerts(ch, 3 * F);
    mesh.setNumMapFaces(ch, F);
    MeshMap& map = mesh.Map(ch);
    for (int f = 0; f < F; ++f) {
      map.tf[size_t(f)] = TVFace(DWORD(3 * f), DWORD(3 * f + 1), DWORD(3 * f + 2));
      const Face& face = mesh.faces[size_t(f)];
      const bool isNew = face.GetFlag(0x8000);
      const Point3 n = isNew ? mesh.FaceNormal(f) : Point3();
      for (size_t k = 0; k < 3; ++k) {
        const size_t at = 3 * size_t(f) + k;
        map.tv[at] = isNew ? box.MapPoint(mesh.verts[face.v[k]], n) : pieces.mapCorners[c][at];
      }
    }
  }
}

// The fragment mesh: new faces (bit 15) selected and given material m.
void BuildFragmentMesh(FragmentPieces& pieces, int32_t material, const std::vector<PieceMapChannel>& maps,
                       Mesh& mesh) {
  mesh.setNumVerts(int(pieces.verts.size()));
  mesh.setNumFaces(int(pieces.tris.size()));
  for (size_t i = 0; i < pieces.verts.size(); ++i) mesh.setVert(int(i), pieces.verts[i]);
  mesh.faceSel.SetSize(int(pieces.tris.size()));
  for (size_t i = 0; i < pieces.tris.size(); ++i) {
    const PieceTriangle& t = pieces.tris[i];
    Face& f = mesh.faces[i];
    f.setVerts(t.v[0], t.v[1], t.v[2]);
    f.flags = t.visibleEdges & EDGE_ALL;
    f.setSmGroup(t.smGroup);
    f.setMatID(t.material);
    if (t.flags & 0x8000) {
      f.SetFlag(0x8000);
      f.setMatID(MtlID(material));
      mesh.faceSel.Set(int(i));
    }
  }
  mesh.ClearFlag(0x2000000);
  BuildFragmentMaps(pieces, maps, mesh);
  AttachFaceDataChanel(mesh, std::move(pieces.records));
}

// faceIndex from the records; a record naming no tetrahedron is skipped.
// Faces are bucketed by tetrahedron (ascending within each), so every
// tetrahedron gets its faces inserted in face order, as one pass would.
void LinkFacesToTetrahedra(Mesh& mesh, TetrahedronVector& tets) {
  FaceDataChanel* channel = GetFaceDataChanel(mesh);
  if (!channel) return;
  const std::vector<FaceRecord>& records = channel->Records();
  const size_t n = std::min<size_t>(records.size(), size_t(mesh.getNumFaces()));
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (uint32_t i = 0; i < n; ++i)
    if (records[i].tetrahedron < tets.size()) pairs.emplace_back(records[i].tetrahedron, i);
  const Buckets faces = Group(tets.size(), pairs);
  ParallelOver(tets.size(), [&](size_t t) {
    faces.ForEach(t, [&](uint32_t f) { tets[t].faceIndex.emplace(records[f].tetFace, int32_t(f)); });
  });
}

float ParallelCalcVolumeTetra(TetrahedronVector& tets, const Mesh& mesh) {
  const auto body = [&](const Range& r, float best) {
    TaskSyncScope sync;
    for (int i = r.begin(); i != r.end(); ++i) {
      Tetrahedron& t = tets[size_t(i)];
      const float m = UpdateTetraGeometry(t, mesh);
      if (t.HasFlags(TET_SURFACE)) best = std::max(best, m);
    }
    return best;
  };
  const auto larger = [](float a, float b) { TaskSyncScope sync; return std::max(a, b); };
  const Range range = All(tets.size());
  TaskRelease();
  const float best = tbb::parallel_reduce(range, 0.0f, body, larger, tbb::auto_partitioner());
  TaskAcquire();
  return best;
}

struct Collected {
  [[no_unique_address]] TaskSyncMark syncMark;
  std::vector<Tetrahedron*> tets;
  Box3 box;
};

// One root cluster, id 0, of every tetrahedron whose fragment is not empty.
void ResetClusterTree(ClusterLevel& root, TetrahedronVector& tets) {
  root.ClearChildren();
  root.ClearClusters();
  root.SetMethod(CLUSTER_METHOD_FRAGMENT);
  root.SetLevel(1);
  Cluster* cluster = root.AddCluster(nullptr);
  const auto body = [&](const Range& r, Collected acc) {
    TaskSyncScope sync;
    for (int i = r.begin(); i != r.end(); ++i) {
      Tetrahedron& t = tets[size_t(i)];
      if (t.HasFlags(TET_EMPTY)) continue;
      acc.tets.push_back(&t);
      t.SetCluster(cluster);
      for (int c = 0; c < 4; ++c) acc.box += *t.GetVertexPos(c);
    }
    return acc;
  };
  const auto concat = [](Collected a, const Collected& b) {
    TaskSyncScope sync;
    a.tets.insert(a.tets.end(), b.tets.begin(), b.tets.end());
    a.box += b.box;
    return a;
  };
  const Collected identity;
  const Range range = All(tets.size());
  TaskRelease();
  Collected all = tbb::parallel_reduce(range, identity, body, concat, tbb::auto_partitioner());
  TaskAcquire();
  cluster->AddTetras(all.tets);
  cluster->IncludeBox(all.box);
}

// Slices every tetrahedron into the accumulator `all`, batch by batch: the
// batches are merged and reported in order on this thread, but several run at
// once, so that the cores the last cuts of one batch leave idle start on the
// next. Each tetrahedron of a batch is a task of its own with its own body;
// the bodies are joined in tetrahedron order, so a batch's result does not
// depend on what ran beside it. No task waits for other tasks: a worker's
// stack never holds a wait that other threads finish.
bool SliceInBatches(ParallelSlice<FragmentPieces>& all, const FragmentCallbacks& callbacks) {
  // A tetrahedron's body is made before it is handed to the scheduler; the
  // task refers to it, so nothing it reads is written after the hand-off.
  struct One {
    One(const ParallelSlice<FragmentPieces>& like, int32_t tet) : body(like.Fresh()), i(tet) {}
    void operator()() {
      TaskSyncScope sync;
      body(tbb::blocked_range<int>(i, i + 1));
    }
    ParallelSlice<FragmentPieces> body;
    int32_t i;
  };
  struct InFlight {
    std::vector<std::unique_ptr<One>> tets;
    tbb::task_group group;  // last: destroyed (waited for) before the bodies
  };
  const int32_t n = int32_t(all.tetrahedra->size());
  if (n == 0) return false;
  const SliceBatchPlan plan = SliceBatchPlan::For(n);
  const int32_t window = std::max(2, 4 * tbb::this_task_arena::max_concurrency());
  SliceControl& control = all.Control();
  control.cancelled.store(false);
  const auto forgetEsc = [&] {
    if (callbacks.forgetEsc) callbacks.forgetEsc();
  };
  forgetEsc();  // batch 0 starts now
  std::deque<std::unique_ptr<InFlight>> running;
  int32_t launched = 0;
  const auto launch = [&] {
    auto batch = std::make_unique<InFlight>();
    for (int32_t i = plan.Begin(launched); i < plan.End(launched, n); ++i)
      batch->tets.push_back(std::make_unique<One>(all, i));
    ++launched;
    TaskRelease();
    for (auto& one : batch->tets) batch->group.run(std::ref(*one));
    running.push_back(std::move(batch));
  };
  for (int32_t b = 0; b < plan.count; ++b) {
    while (launched < plan.count && launched < b + window) launch();
    InFlight& f = *running.front();
    f.group.wait();
    TaskAcquire();
    ParallelSlice<FragmentPieces> batch = all.Fresh();
    for (auto& one : f.tets) MergeSliceResult(batch, one->body);
    // Batch b may have finished before the key went down while the earlier
    // ones were shown: it is taken only if Esc is not held when its turn comes,
    // as if it had started then (a press before that start is forgotten).
    if (b > 0) forgetEsc();
    const bool escNow = b > 0 && control.escPressed && control.escPressed();
    if (batch.cancelled || control.cancelled.load() || escNow) {
      control.cancelled.store(true);  // the batches beside it stop at their next tetrahedron
      for (auto& other : running) other->group.wait();
      TaskAcquire();
      return false;
    }
    MergeSliceResult(all, batch);
    running.pop_front();
    if (callbacks.progress) callbacks.progress(plan.Percent(b));
  }
  return true;
}

float SliceTolerance(const FragmentSettings& s) {
  if (s.tolerance >= 0) return s.tolerance;
  return 0.0001f * std::min({s.cellSize.x, s.cellSize.y, s.cellSize.z});
}

// How near a cut plane a vertex must lie to count as on it. A vertex taken as
// on the plane stays where it is, so the caps through it are not flat and the
// pieces on the two sides of the plane no longer meet: the fragments lose or
// gain the volume between their caps (up to the tolerance times a cap's
// area), and vertices near a tetrahedron edge leave two caps folded onto one
// another. So the cuts classify as finely as single precision allows (a few
// units in the last place of the input's largest coordinate), never more
// coarsely than the absolute error asks; the classification's ray walks keep
// the absolute error as their step.
float CutTolerance(float tolerance, const Mesh& input) {
  float extent = 0;
  for (const Point3& p : input.verts)
    extent = std::max({extent, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  const float resolution =
      8.0f * std::numeric_limits<float>::epsilon() * std::max(extent, std::numeric_limits<float>::min());
  return std::min(tolerance, resolution);
}

FragmentResult Aborted(FragmentStatus status, LatticeData& lattice, ClusterLevel& root) {
  ClearTetrahedra(lattice.points, lattice.tetrahedra, lattice.edgeList, lattice.faceList, &root);
  FragmentResult r;
  r.status = status;
  return r;
}

}  // namespace

float UpdateTetraGeometry(Tetrahedron& t, const Mesh& mesh) {
  if (t.faceIndex.empty()) {
    Point3 c;
    for (int k = 0; k < 4; ++k) c += *t.GetVertexPos(k);
    t.centre = c / 4.0f;
    return TetraVolume(t);
  }
  std::set<DWORD> verts;
  for (const auto& [tetFace, face] : t.faceIndex)
    if (face >= 0 && face < mesh.getNumFaces())
      for (DWORD v : mesh.faces[size_t(face)].v) verts.insert(v);
  Point3 sum;
  t.box.Init();
  for (DWORD v : verts) {
    const Point3& p = mesh.getVert(int(v));
    sum += p;
    t.box += p;
  }
  t.centre = verts.empty() ? Point3() : sum / float(verts.size());
  const Point3 w = t.box.Width();
  t.size = w.x * w.y * w.z;
  return t.size;
}

FragmentResult Fragment(const FragmentSettings& settings, const Mesh& input, LatticeData& lattice,
                        ClusterLevel& root, const FragmentCallbacks& callbacks) {
  const int64_t cells = std::max(int64_t(lattice.CellCount()), lattice.requestedCells);
  const int64_t total = cells * TetrahedraPerCell(lattice.fragmentType);
  if (int64_t(settings.maxTetAmount) < total) return FragmentResult{};

  // What the classification and the cuts keep of the input does not depend
  // on the tetrahedra: it is made while they are built.
  const float tolerance = SliceTolerance(settings);
  std::optional<MeshSurfaceQuery> query;
  std::vector<PieceMapChannel> maps;
  std::unique_ptr<SlabPieceCutter> cutter;
  const auto prepareInput = [&] {
    TaskSyncScope sync;
    query.emplace(input);
    maps = InputMaps(input);
    cutter = MakePieceCutter(input.verts, input.faces, maps, CutTolerance(tolerance, input));
  };
  // The input is prepared by a task while this thread builds the
  // tetrahedra, so the build's parallel loops wait here and never inside a
  // worker (whose stack the scheduler's bookkeeping would then share with
  // other threads, out of the race detector's sight). The group lives on the
  // heap for the same reason: its counter is freed, not left on this stack.
  auto beside = std::make_unique<tbb::task_group>();
  TaskRelease();
  beside->run(std::ref(prepareInput));  // made before the hand-off; the task refers to it
  const bool built = !settings.rebuildTetrahedra ||
                     BuildLatticeTetrahedra(lattice, root, settings.fragmentSeed, callbacks.escPressed);
  beside->wait();
  TaskAcquire();
  beside.reset();
  if (!built) return Aborted(FragmentStatus::AbortedBuilding, lattice, root);

  if (!lattice.points.empty()) ParallelVertProc(lattice.points, settings.latticeTM);
  const int32_t material = settings.meshMaterialId > 0 ? settings.meshMaterialId - 1 : settings.meshMaterialId;
  ParallelClearFacesInTetraProc(lattice.tetrahedra);
  cutter->PrepareSlabs(lattice.tetrahedra);

  SliceControl control;
  control.escPressed = callbacks.escPressed;
  ParallelSlice<FragmentPieces> all(lattice.tetrahedra, *query, *cutter, tolerance, control);
  if (!SliceInBatches(all, callbacks)) return Aborted(FragmentStatus::AbortedSlicing, lattice, root);

  FragmentResult result;
  result.status = FragmentStatus::Done;
  result.sliceTetLists[0] = all.emptyTets;
  result.sliceTetLists[1] = all.surfaceTets;
  result.sliceTetLists[2] = all.insideTets;
  result.sliceTetLists[2].insert(result.sliceTetLists[2].end(), all.capsOnlyTets.begin(), all.capsOnlyTets.end());

  ParallelInsideTetraOut(all.insideTets, lattice.tetrahedra, material, maps.size(), all.mesh);
  result.capFailures = all.mesh.capFailures;
  BuildFragmentMesh(all.mesh, material, maps, result.mesh);
  LinkFacesToTetrahedra(result.mesh, lattice.tetrahedra);
  result.fragmentCount = all.fragmentCount;
  result.maxTetVolume = ParallelCalcVolumeTetra(lattice.tetrahedra, result.mesh);
  ResetClusterTree(root, lattice.tetrahedra);
  return result;
}
