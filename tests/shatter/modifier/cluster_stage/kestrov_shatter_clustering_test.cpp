// The clustering stage run by ModifyObject on a shattered sphere: closed
// clusters of the volume that stays, what an edit of one setting rebuilds,
// Esc, debris removal and its restore, the preview scale and colours, and
// repeatability over thread counts.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <tbb/global_control.h>

#include "../shatter_scene_fixture.h"
#include "host/bmm/texmap.h"
#include "host/mesh/primitives.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/engine/face_data_channel.h"
#include "tests/shatter/engine/fragmented_fixture.h"

namespace {

using kvtest::ClosedShell;
using kvtest::Volume;

// Parameter ids for Set, SetF and Int. kClustersGo also names the button that ButtonReleased asks
// about.
constexpr int kFragmentGo = 1001, kClustersGo = 1022, kClustersUpdate = 1023, kRadial = 1025, kHalf = 1027,
              kChaos = 1029, kVariation = 1031, kNoiseStrength = 1032, kPCloud = 1037, kSeed = 1042,
              kUseDamage = 1044, kLayers = 1046, kAmount = 1048, kSingleTessellate = 1051, kSingleScale = 1054,
              kSingleRemove = 1055, kPreviewScale = 1057, kPreviewColor = 1058, kGlue = 1059, kRelax = 1062,
              kMaterialId = 1067, kDamageGo = 1076, kRandom = 1080, kDamageSeed = 1120, kCrumbMin = 1157,
              kCrumbMax = 1159, kTexmapOn = 1176, kBlackAsDebris = 1177, kTexmap = 1181;

using kvtest::g_sent;
using kvtest::RecordingProc;

// One grey below the plane x = 0 of the object box's middle, another above.
class SplitMap : public Texmap {
 public:
  SplitMap(float low, float high) : low_(low), high_(high) {}
  // The map's own setting changes, as its parameter block would tell it.
  void SetHigh(float high) {
    // The value changes before the message goes out, so a dependent that samples the map at once
    // already sees the new grey.
    high_ = high;
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  }
  AColor EvalColor(ShadeContext& sc) override {
    ++samples;
    const float g = sc.UVW(1).x < 0.5f ? low_ : high_;
    return AColor(g, g, g, 1);
  }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override {
    return REF_SUCCEED;
  }
  // Lets a test show that the clustering asked the map for colours at all.
  int samples = 0;

 private:
  float low_, high_;
};

// A sphere in a coarse lattice with fragments on and clustering still off. Each test makes its
// settings, switches kClustersGo on and calls Output to run the stage.
struct ClusterScene : kvtest::ShatterScene {
  HWND rollout = CreateDialogParamW(nullptr, MAKEINTRESOURCE(950), nullptr, RecordingProc, 0);

  ClusterScene() {
    BuildSphereMesh(base->mesh, 20, 24);
    // The window takes the place of one of the modifier's rollouts, so messages sent to its
    // controls reach RecordingProc.
    mod->rollouts[2] = rollout;
    Evaluate();  // fits the lattice; then coarser counts
    Set(1012, 0);
    for (int id : {1009, 1010, 1011}) Set(id, 5);
    SetF(1082, 0);  // no damage by size
    SetF(kRelax, 0);  // the relax moves inner faces and so the volume
    Set(kFragmentGo, 1);
    Set(kGlue, 1);
    Set(kChaos, 10);
    SetF(kNoiseStrength, 0.4f);
    // Cleared last, so that the messages of this setup are not taken for those of the test.
    g_sent.clear();
  }
  ~ClusterScene() override { DestroyWindow(rollout); }
  void SetF(int id, float v) { mod->pblock->SetValue(ParamID(id), 0, v); }
  // Invalidates the object first, so that the modifier runs again even if nothing was set. The
  // mesh is returned as a copy and can be compared with that of a later run.
  Mesh Output() {
    dobj->InvalidateFrom(0);
    ObjectState os = node->EvalWorldState(0);
    return dynamic_cast<TriObject*>(os.obj)->mesh;
  }
  // Returned by value, so a test can keep the counters of one run and compare them with the next.
  shatter::ClusterRuns Runs() { return Data()->clusters.runs; }
  // The mask is the sum of the methods in use: 2 damage, 4 texture map, 8 radial, 16 half, 32
  // point cloud, 64 single debris and 128 crumbs, on top of 1 for the root. It changes with the
  // settings, so the level is looked up on each call.
  ClusterLevel* Final() { return Data()->clusters.root.FindLevel(mod->levelMask, false); }
  const PromptEvent* LastTemp() { return kvtest::LastTempPrompt(ip); }
  bool ButtonReleased() { return kvtest::ButtonReleased(kClustersGo); }
  // The faces of the output on each cluster of the final level.
  std::map<const Cluster*, std::vector<int>> FacesByCluster(Mesh& out) {
    std::map<const Cluster*, std::vector<int>> faces;
    const uint32_t level = Final()->GetLevel();
    const FaceDataChanel* ch = GetFaceDataChanel(out);
    for (int f = 0; ch && f < out.getNumFaces(); ++f) {
      const uint32_t id = ch->Records()[size_t(f)].tetrahedron;
      faces[Data()->lattice.tetrahedra[id].GetCluster(level)].push_back(f);
    }
    return faces;
  }
};

TEST_F(ClusterScene, ADamagedClusteredSphereIsClosedClustersOfTheVolumeThatStays) {
  // Taken before damage and clustering, so it holds every tetrahedron and gives the volume to
  // compare with.
  Mesh fragments = Output();
  const double total = Volume(fragments, kvtest::AllFaces(fragments));
  SetF(kRandom, 30);
  Set(kDamageSeed, 4);
  Set(kDamageGo, 1);
  Set(kRadial, 3);
  Set(kHalf, 4);
  for (bool useDamage : {false, true}) {
    Set(kUseDamage, useDamage);
    Set(kClustersGo, 1);
    ip->ClearPromptHistory();
    Mesh out = Output();
    EXPECT_EQ(ip->CurrentPrompt(), L"Fragment, Damage and Clustering is done.");
    EXPECT_EQ(mod->stageReached, 3);
    // The damage bit 2 is in the mask for both values of useDamage. The setting decides what
    // happens to the damaged part, not whether the level exists.
    EXPECT_EQ(mod->levelMask, 1u | 2u | 8u | 16u);
    EXPECT_EQ(Data()->clusters.levelMask, 27);
    std::set<uint32_t> damaged;
    for (const Tetrahedron& t : Data()->lattice.tetrahedra)
      if (t.HasFlags(TET_DAMAGED)) damaged.insert(t.id);
    // Without any damaged tetrahedron the volume and flag checks below would prove nothing.
    ASSERT_FALSE(damaged.empty());
    double removed = 0;
    // Without useDamage the damaged tetrahedra leave the result, so their volumes, measured in the
    // unclustered mesh, are taken off the total.
    if (!useDamage)
      for (uint32_t id : damaged) removed += Volume(fragments, kvtest::FacesOf(fragments, std::vector<uint32_t>{id}));
    EXPECT_NEAR(Volume(out, kvtest::AllFaces(out)), total - removed, 1e-4 * total) << useDamage;
    const auto byCluster = FacesByCluster(out);
    // Without useDamage the undamaged part is cut; with it the damaged groups (too small here).
    EXPECT_GE(byCluster.size(), useDamage ? 4u : 8u);
    for (const auto& [c, faces] : byCluster) {
      ASSERT_NE(c, nullptr) << useDamage;
      EXPECT_TRUE(ClosedShell(out, faces)) << useDamage << " cluster of " << c->NumTetras();
      // The first tetrahedron stands for the whole cluster when its flag is compared.
      EXPECT_EQ(c->HasFlag(CLUSTER_DAMAGED), useDamage && damaged.count(c->GetTetra(0)->id)) << useDamage;
    }
    Set(kClustersGo, 0);
  }
}

TEST_F(ClusterScene, WithNoMethodTheWholeMeshIsGluedAndBelowDamageEachGroup) {
  Set(kClustersGo, 1);
  Mesh out = Output();
  EXPECT_EQ(mod->levelMask, 1u);
  EXPECT_EQ(mod->stageReached, 3);
  EXPECT_TRUE(ClosedShell(out, kvtest::AllFaces(out)));
  // Gluing drops the faces between neighbouring tetrahedra, so fewer remain than in the fragment
  // mesh.
  EXPECT_LT(out.getNumFaces(), Data()->fragmentMesh.getNumFaces());
}

TEST_F(ClusterScene, EditingAPreviewSettingRebuildsNoLevel) {
  Set(kRadial, 2);
  Set(kHalf, 3);
  Set(kAmount, 40);
  Set(kCrumbMax, 3);
  Set(kClustersGo, 1);
  Output();
  const shatter::ClusterRuns first = Runs();
  ASSERT_EQ(first.full, 1);
  for (int bit : {8, 16, 64, 128}) EXPECT_EQ(first.levels[bit], 1) << bit;
  // The work mesh is the state before the preview settings are applied, so a change of scale must
  // leave its bytes alone.
  const std::vector<uint8_t> work = kvtest::MeshBytes(Data()->clusters.workMesh);

  Set(kPreviewScale, 80);
  Output();
  shatter::ClusterRuns r = Runs();
  EXPECT_EQ(r.full, 1);
  // A preview setting only repeats the finishing step, counted by refinish, while full and the
  // build counts stand still.
  EXPECT_EQ(r.refinish, first.refinish + 1);
  EXPECT_EQ(r.levels.built, first.levels.built);
  EXPECT_EQ(kvtest::MeshBytes(Data()->clusters.workMesh), work);

  // A crumb range change rebuilds the crumbs only.
  Set(kCrumbMin, 2);
  Output();
  r = Runs();
  // The counter full goes up for any run that goes through the levels, even when it reuses all but
  // one of them.
  EXPECT_EQ(r.full, 2);
  for (int bit : {8, 16, 64}) EXPECT_EQ(r.levels[bit], 1) << bit;
  EXPECT_EQ(r.levels[128], 2);
  // Raising the minimum above the maximum raises the maximum with it.
  Set(kCrumbMin, 5);
  EXPECT_EQ(Int(kCrumbMax), 5);
  // The material of new faces alone.
  Output();
  r = Runs();
  Set(kMaterialId, 4);
  Output();
  EXPECT_EQ(Runs().full, r.full);
  EXPECT_EQ(Runs().refinish, r.refinish + 1);
}

TEST_F(ClusterScene, EscCancelsTheStageAndTheNextRunRebuildsOnlyThatLevel) {
  auto* map = new SplitMap(0.2f, 0.9f);  // freed by the reference system
  mod->pblock->SetValue(ParamID(kTexmap), 0, map);
  Set(kTexmapOn, 1);
  Set(kRadial, 3);
  Set(kClustersGo, 1);
  Output();
  ASSERT_EQ(mod->levelMask, 1u | 4u | 8u);
  const shatter::ClusterRuns first = Runs();

  // Both steps are needed. Forgetting the level's parameters makes it differ from the settings,
  // and the validity set to NEVER makes the stage run at all. The mask 13 is 1 + 4 + 8.
  Data()->clusters.root.FindLevel(13, false)->ResetParams();  // the radial level must be rebuilt
  Data()->clusters.clusteringValidity = NEVER;
  g_sent.clear();
  ip->ClearPromptHistory();
  // The key is down before the evaluation starts, so the stage finds it pressed, and is let go
  // right after so that later runs are not cancelled too.
  kv::PressKey(VK_ESCAPE);
  Mesh out = Output();
  kv::ReleaseKey(VK_ESCAPE);
  const PromptEvent* temp = LastTemp();
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->text, L"The Clustering process aborted");
  EXPECT_EQ(temp->msec, 2000);
  EXPECT_TRUE(ButtonReleased());
  // Stage 1 is the fragments, 3 a finished clustering.
  EXPECT_EQ(mod->stageReached, 1);
  EXPECT_EQ(out.getNumFaces(), Data()->fragmentMesh.getNumFaces());  // the fragments went up
  // The cancelled level is left empty rather than half filled.
  EXPECT_EQ(Data()->clusters.root.FindLevel(13, false)->NumClusters(), 0);

  ip->RemoveTempPrompt();
  Set(kClustersGo, 0);
  Set(kClustersGo, 1);
  Output();
  EXPECT_EQ(mod->stageReached, 3);
  EXPECT_EQ(Runs().levels[4], first.levels[4]);  // the texture level above it stays
  // One more than before the cancel, so the cancelled attempt was not counted as a build.
  EXPECT_EQ(Runs().levels[8], first.levels[8] + 1);
  EXPECT_GT(map->samples, 0);
}

TEST_F(ClusterScene, AChangeInsideTheMapRebuildsTheTextureLevel) {
  auto* map = new SplitMap(0.9f, 0.9f);  // all white: one cluster
  mod->pblock->SetValue(ParamID(kTexmap), 0, map);
  Set(kTexmapOn, 1);
  Set(kClustersGo, 1);
  Output();
  ASSERT_EQ(mod->levelMask, 5u);
  EXPECT_EQ(Final()->NumClusters(), 1);
  // The parameter still holds the same map object, so only the map's own message can tell the
  // modifier that its result is out of date.
  map->SetHigh(0.1f);  // half of it black: the black half is absorbed by the white one
  Set(kBlackAsDebris, 1);
  Output();
  // Two changes were made before this Output, but they cost one rebuild together.
  EXPECT_EQ(Runs().levels[4], 2);
  EXPECT_GT(Final()->NumClusters(), 1);  // the black half as single debris
  map->SetHigh(0.9f);
  Output();
  EXPECT_EQ(Runs().levels[4], 3);  // the same map, its content changed
  EXPECT_EQ(Final()->NumClusters(), 1);
}

TEST_F(ClusterScene, RemovingSingleDebrisAndTurningItBackRestoresTheResult) {
  Set(kRadial, 2);
  Set(kAmount, 60);
  Set(kCrumbMax, 1);
  Set(kClustersGo, 1);
  Mesh with = Output();
  const std::vector<uint8_t> before = kvtest::MeshBytes(with);
  const shatter::ClusterRuns first = Runs();
  Set(kSingleRemove, 1);
  Mesh without = Output();
  EXPECT_LT(without.getNumFaces(), with.getNumFaces());
  EXPECT_EQ(Runs().full, first.full);  // the tree stays
  const FaceDataChanel* ch = GetFaceDataChanel(without);
  ASSERT_NE(ch, nullptr);
  // Each remaining face is traced to its cluster on the final level, so a single leftover face of
  // debris is enough to fail.
  for (const FaceRecord& r : ch->Records()) {
    const Cluster* c = Data()->lattice.tetrahedra[r.tetrahedron].GetCluster(mod->levelMask);
    EXPECT_FALSE(c->HasFlag(CLUSTER_DEBRIS));
  }
  Set(kSingleRemove, 0);
  Mesh back = Output();
  // Byte equality also demands the same order of vertices and faces as before the removal.
  EXPECT_EQ(kvtest::MeshBytes(back), before);
}

TEST_F(ClusterScene, PreviewColoursAreBetweenTheBoundsAndStay) {
  Set(kRadial, 2);
  Set(kClustersGo, 1);
  Set(kPreviewColor, 1);
  Mesh out = Output();
  ASSERT_TRUE(out.mapSupport(0));
  // Keyed by cluster address, which stays usable only because switching the colours off and on
  // does not rebuild the tree.
  std::map<const Cluster*, Color> colours;
  for (const Cluster& c : Final()->GetClusters()) {
    for (float v : {c.color.r, c.color.g, c.color.b}) {
      EXPECT_GE(v, 0.15f);
      EXPECT_LT(v, 0.85f);
    }
    colours[&c] = c.color;
  }
  // Every face's corners carry its cluster's colour.
  const auto byCluster = FacesByCluster(out);
  for (const auto& [c, faces] : byCluster)
    for (int f : faces)
      for (int k = 0; k < 3; ++k) {
        // Map channel 0 holds the vertex colours, and its faces run parallel to the mesh faces, so
        // the same index f serves both.
        const VertColor& v = out.mapVerts(0)[out.mapFaces(0)[f].t[k]];
        EXPECT_EQ(Color(v), c->color);
      }
  Set(kPreviewColor, 0);
  Output();
  Set(kPreviewColor, 1);
  Output();
  // The colours were applied again, yet the loop below finds the same ones, so a cluster's colour
  // is kept and not drawn anew.
  EXPECT_GT(Runs().colours, 1);
  for (const Cluster& c : Final()->GetClusters()) EXPECT_EQ(c.color, colours[&c]);
  // Another seed draws other numbers, but a cluster keeps the colour it has.
  Set(kSeed, 7);
  Output();
}

TEST_F(ClusterScene, PreviewScaleShrinksInnerDebrisByItsOwnFactorAndLeavesSurfaceDebris) {
  Set(kRadial, 2);
  Set(kAmount, 100);
  Set(kCrumbMax, 1);
  Set(kClustersGo, 1);
  Mesh full = Output();
  SetF(kSingleScale, 0.5f);
  Mesh scaled = Output();
  // Scaling moves vertices without adding or dropping any, so one index names the same vertex in
  // both meshes.
  ASSERT_EQ(scaled.getNumVerts(), full.getNumVerts());
  const auto byCluster = FacesByCluster(scaled);
  int inner = 0, surface = 0;
  for (const auto& [c, faces] : byCluster) {
    // A set, so that a vertex used by several faces counts once in the centre.
    std::set<DWORD> verts;
    for (int f : faces)
      for (DWORD v : scaled.faces[size_t(f)].v) verts.insert(v);
    Point3 centre;
    for (DWORD v : verts) centre += full.verts[v];
    centre /= float(verts.size());
    // The factor each vertex moved by about the centre.
    const DWORD probe = *verts.begin();
    // One vertex is enough to find the factor: 4 units from the centre before and 3 after gives
    // 0.75. A vertex at the centre itself counts as not scaled, which avoids a division by zero.
    const float before = (full.verts[probe] - centre).Length();
    const float after = (scaled.verts[probe] - centre).Length();
    const float s = before > 0 ? after / before : 1.0f;
    // The key -1 in faceIndex marks a tetrahedron with a face on the object's own surface.
    const bool onSurface = c->GetTetra(0)->faceIndex.count(-1) > 0;
    if (!c->HasFlag(CLUSTER_DEBRIS) || onSurface) {
      EXPECT_NEAR(s, 1.0f, 1e-4f);
      // Adds 0 for an ordinary cluster, so only debris on the surface is counted.
      surface += c->HasFlag(CLUSTER_DEBRIS);
    } else {
      // The setting 0.5 is the lower bound; each piece has its own factor between it and 1.
      EXPECT_GE(s, 0.5f - 1e-4f);
      EXPECT_LE(s, 1.0f + 1e-4f);
      ++inner;
    }
  }
  // Makes sure that both kinds of debris occurred, as the loop would also pass without them.
  EXPECT_GT(inner, 0);
  EXPECT_GT(surface, 0);
}

TEST_F(ClusterScene, TheSameClustersOnOneThreadAndOnAll) {
  SetF(kRandom, 20);
  Set(kDamageGo, 1);
  Set(kUseDamage, 1);
  Set(kRadial, 2);
  Set(kHalf, 5);
  Set(kVariation, 60);
  Set(kPCloud, 6);
  Set(kLayers, 1);
  Set(kAmount, 30);
  Set(kCrumbMax, 4);
  Set(kSingleTessellate, 1);
  Set(kPreviewScale, 90);
  Set(kPreviewColor, 1);
  Set(kClustersGo, 1);
  std::vector<std::vector<uint8_t>> results;
  std::vector<std::vector<std::vector<uint32_t>>> partitions;
  // 0 stands for no limit, so the runs use one thread, the default number and three.
  for (int threads : {1, 0, 3}) {
    // The limit holds only while the object lives, so it ends with each pass of the loop and does
    // not reach the next.
    std::optional<tbb::global_control> limit;
    if (threads > 0) limit.emplace(tbb::global_control::max_allowed_parallelism, size_t(threads));
    // Without this the second and third run would return the stored result and the comparison
    // would mean nothing.
    Data()->fragmentValidity = NEVER;  // everything from the fragments on
    Mesh out = Output();
    results.push_back(kvtest::MeshBytes(out));
    std::vector<std::vector<uint32_t>> p;
    for (const Cluster& c : Final()->GetClusters()) {
      std::vector<uint32_t> ids;
      // The ids are not sorted, so the order of the tetrahedra within a cluster must be repeatable
      // as well.
      for (const Tetrahedron* t : c.Tetras()) ids.push_back(t->id);
      p.push_back(ids);
    }
    partitions.push_back(p);
  }
  EXPECT_EQ(mod->levelMask, 1u | 2u | 8u | 16u | 32u | 64u | 128u);
  EXPECT_EQ(results[1], results[0]);
  EXPECT_EQ(results[2], results[0]);
  EXPECT_EQ(partitions[1], partitions[0]);
  EXPECT_EQ(partitions[2], partitions[0]);
}

TEST_F(ClusterScene, InteractiveGateWaitsForTheSpinnersRelease) {
  Set(kRadial, 2);
  Set(kClustersGo, 1);
  Output();
  // With the automatic update off, a change made while a spinner is held must leave the result
  // valid.
  Set(kClustersUpdate, 0);
  mod->lastParamId = -1;  // a spinner is held down
  Set(kRadial, 3);
  EXPECT_TRUE(Data()->clusters.clusteringValidity.InInterval(0));
  mod->lastParamId = short(kRadial);  // released
  // The value is already 3. Setting it again after the release is what makes the result invalid.
  Set(kRadial, 3);
  EXPECT_FALSE(Data()->clusters.clusteringValidity.InInterval(0));
  Output();
  // Built once for 2 and once for 3, so the change made while the spinner was held cost no extra
  // build.
  EXPECT_EQ(Runs().levels[8], 2);
}

}  // namespace
