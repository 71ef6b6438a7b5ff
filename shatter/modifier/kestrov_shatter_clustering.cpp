// The clustering stage of one modifier context: the method levels of the
// cluster tree kept or rebuilt by their settings, the glued result with its
// debris handling and previews, or, while the tree holds, only the
// finishing pass, the new-face materials or the colours again.
#include <cstdio>

#include "host/bmm/texmap.h"
#include "shatter/damage/cluster_output.h"
#include "shatter/engine/mesh_finish.h"
#include "shatter/modifier/kestrov_shatter.h"
#include "shatter/modifier/shatter_esc.h"

namespace shatter {

namespace {

constexpr ParamID kRadialCount = 1025, kHalfCount = 1027, kChaos = 1029, kVariation = 1031, kNoiseStrength = 1032,
                  kNoiseScale = 1035, kPCloudCount = 1037, kBias = 1040, kSeed = 1042, kUseDamage = 1044,
                  kLayers = 1046, kAmount = 1048, kSingleTessellate = 1051, kSingleScale = 1054,
                  kSingleRemove = 1055, kPreviewScale = 1057, kPreviewColor = 1058, kGlue = 1059,
                  kMeshMaterialId = 1067, kDamageGo = 1076, kCrumbMin = 1157, kCrumbMax = 1159,
                  kTexmapOn = 1176, kBlackAsDebris = 1177, kTile = 1178, kThreshold = 1180, kTexmap = 1181;
constexpr int kClustersButton = 1022;
constexpr int kClustersRollout = 2;
constexpr int kTempPromptMs = 2000;

Interface* Core() { return GetCOREInterface(); }

void ShowProgress(int percent, bool cancellable) {
  wchar_t text[128];
  std::swprintf(text, sizeof text / sizeof text[0],
                cancellable ? kClusteringProgressPrompt : kClusteringUncancellablePrompt, percent);
  if (Interface* ip = Core()) ip->ReplacePrompt(text);
}

void ReplacePrompt(const wchar_t* text) {
  if (Interface* ip = Core()) ip->ReplacePrompt(text);
}

// The settings of the output side: the debris switches and the previews.
struct OutputSettings {
  // The defaults mean no effect: a scale of 1 leaves the mesh as it is, and the hooks below apply
  // scaling only for values under 1.
  bool singleTessellate = false, singleRemove = false, blackAsDebris = false, previewColor = false;
  float previewScale = 1.0f, singleScale = 1.0f;
};

}  // namespace

// Every read that passes clustering narrows it to the time span over which that value holds, so
// the caller gets the settings and the tree's lifetime in one call. A new setting that shapes the
// tree has to be read through clustering too, or animating it would leave a stale tree in use.
ClusteringSettings KestrovShatter::ReadClusteringSettings(TimeValue t, const ModContext& mc, Interval& clustering) {
  ClusteringSettings s;
  Interval none = FOREVER;
  // The damage switch goes to a throwaway interval; the callers in Clustering intersect the damage
  // stage's own validity when it is on.
  s.damageOn = GetIntParam(kDamageGo, t, none) != 0;
  s.seed = GetIntParam(kSeed, t, clustering);
  s.bias = GetFloatParam(kBias, t, clustering);
  // The short circuit means use-damage is read, and narrows clustering, only while damage is on.
  s.useDamage = s.damageOn && GetIntParam(kUseDamage, t, clustering) != 0;
  if (kHasTextureClusters) {
    if (pblock) pblock->GetValue(kTexmap, t, s.texmap, clustering);
    s.threshold = GetFloatParam(kThreshold, t, clustering);
    s.tile = GetIntParam(kTile, t, clustering) != 0;
    s.texmapOn = GetIntParam(kTexmapOn, t, clustering) != 0;
    s.blackAsDebris = GetIntParam(kBlackAsDebris, t, clustering) != 0;
  }
  s.radialCount = GetIntParam(kRadialCount, t, clustering);
  s.halfCount = GetIntParam(kHalfCount, t, clustering);
  s.pcloudCount = GetIntParam(kPCloudCount, t, clustering);
  s.layers = GetIntParam(kLayers, t, clustering);
  s.amount = GetIntParam(kAmount, t, clustering);
  s.crumbMin = GetIntParam(kCrumbMin, t, clustering);
  s.crumbMax = GetIntParam(kCrumbMax, t, clustering);
  s.noiseStrength = GetFloatParam(kNoiseStrength, t, clustering);
  s.noiseScale = GetFloatParam(kNoiseScale, t, clustering);
  s.chaos = GetIntParam(kChaos, t, clustering);
  s.variation = GetIntParam(kVariation, t, clustering);
  // Brings the Center and Clusters gizmos from the modifier context's space into object space; a
  // context without a matrix gets a default Matrix3 instead.
  const Matrix3 toObject = mc.tm ? Inverse(*mc.tm) : Matrix3();
  const auto gizmo = [&](int ref) {
    Matrix3 m;
    // CTRL_RELATIVE applies the controller's value to the matrix passed in, so m has to be set up
    // before the call. A missing gizmo leaves m as it was.
    if (Control* c = Gizmo(ref)) c->GetValue(t, &m, clustering, CTRL_RELATIVE);
    return m;
  };
  s.centreTM = gizmo(kRefCenter) * toObject;
  s.centre = s.centreTM.GetTrans();
  s.clustersTM = gizmo(kRefClusters) * toObject;
  // Unlike the other two, this matrix is handed over without the inverse context matrix.
  if (kHasTextureClusters) s.mapTM = gizmo(kRefMap);
  return s;
}

// True only when the removal reports Done; a missing face data channel shows the failure prompt
// and gives false like every other outcome.
bool KestrovShatter::RemoveSingleTets(TimeValue t, uint32_t mask, Mesh& mesh, ShatterModData& data) {
  Interval none = FOREVER;
  const bool blackAsDebris = kHasTextureClusters && GetIntParam(kBlackAsDebris, t, none) != 0;
  const DebrisResult r =
      RemoveSingleTetsFromClusters(mask, blackAsDebris, mesh, data.clusters.root, data.lattice.tetrahedra);
  if (r == DebrisResult::NoChannel)
    if (Interface* ip = Core()) ip->DisplayTempPrompt(kRemoveSingleTetsFailed, kTempPromptMs);
  return r == DebrisResult::Done;
}

// Works on workMesh with the owner's current level mask, and does nothing for a record without an
// owner. resultMesh is untouched here; it follows when Clustering refinishes from workMesh after
// strValidity has lapsed.
void ClRemoveDebris(ShatterModData& d, TimeValue t) {
  if (d.owner) d.owner->RemoveSingleTets(t, d.owner->levelMask, d.clusters.workMesh, d);
}

// Has two paths. While clusteringValidity covers t the tree is kept and only the lapsed parts
// among materials, finishing and colours are redone; otherwise the levels are run again from the
// fragment mesh. Both paths end by intersecting the four validities into outputValidity.
bool KestrovShatter::Clustering(TimeValue t, ObjectState*, ModContext& mc) {
  ShatterModData* data = ShatterDataOf(&mc);
  if (!data || data->lattice.tetrahedra.empty()) return false;
  if (!data->fragmentValidity.InInterval(t)) return false;
  ClusterStageData& c = data->clusters;
  TetrahedronVector& tets = data->lattice.tetrahedra;
  Interval none = FOREVER;
  const auto readOutput = [&](Interval& valid) {
    OutputSettings o;
    o.singleRemove = GetIntParam(kSingleRemove, t, valid) != 0;
    // The preview scale is a percentage: 80 becomes 0.8.
    o.previewScale = float(GetIntParam(kPreviewScale, t, valid)) * 0.01f;
    // With single debris removed there is nothing left to scale, so the scale stays 1 and its
    // parameter is not read, which keeps its animation from narrowing the interval.
    o.singleScale = o.singleRemove ? 1.0f : GetFloatParam(kSingleScale, t, valid);
    o.singleTessellate = GetIntParam(kSingleTessellate, t, valid) != 0;
    // This and the preview colour go to the throwaway interval because they are tracked elsewhere:
    // black-as-debris by the tree's interval, the colour switch by colourInterval.
    o.blackAsDebris = kHasTextureClusters && GetIntParam(kBlackAsDebris, t, none) != 0;
    o.previewColor = GetIntParam(kPreviewColor, t, none) != 0;
    return o;
  };
  // The tree's interval: the fragments, the damage when it is on, and every
  // setting and gizmo the levels are built from.
  const auto clusteringInterval = [&] {
    Interval v = data->fragmentValidity;
    if (GetIntParam(kDamageGo, t, none)) v &= data->damage.totalValidity;
    // Called only for its narrowing of v; the settings it returns are dropped.
    ReadClusteringSettings(t, mc, v);
    return v;
  };
  const auto writeColours = [&](Mesh& m) {
    ++c.runs.colours;
    // Reads the mask from the context's record, so c.levelMask must be current before this runs.
    ApplyPreviewColors(uint32_t(c.levelMask), m, GetIntParam(kSeed, t, none), c.root, tets);
  };
  const auto colourInterval = [&] {
    Interval v = FOREVER;
    GetIntParam(kPreviewColor, t, v);
    GetIntParam(kSeed, t, v);
    return v;
  };

  if (c.clusteringValidity.InInterval(t)) {
    ++c.runs.cached;
    levelMask |= uint32_t(c.levelMask);
    const uint32_t mask = uint32_t(c.levelMask);
    if (!c.materialValidity.InInterval(t))
      SetMaterialIdOfNewFaces(NewFaceMaterialIndex(GetIntParam(kMeshMaterialId, t, none)), c.workMesh);
    // Validities are rebuilt from FOREVER and then narrowed by fresh reads, since intersecting
    // with the old lapsed interval could never widen it again.
    c.materialValidity = FOREVER;
    GetIntParam(kMeshMaterialId, t, c.materialValidity);
    if (!c.strValidity.InInterval(t)) {
      ++c.runs.refinish;
      const OutputSettings o = readOutput(none);
      const bool glue = GetIntParam(kGlue, t, none) != 0;
      const bool debris = DebrisPresent(mask, o.blackAsDebris);
      FinishHooks hooks;
      hooks.beforeMapping = [&](Mesh& m) {
        if (o.singleTessellate && debris) TessellateDebris(t, mask, m, c.root, tets, data->relax, glue);
      };
      hooks.afterMapping = [&](Mesh& m) {
        if (o.singleScale < 1.0f || o.previewScale < 1.0f)
          ApplyPreviewScale(mask, m, o.singleScale, o.previewScale, c.root, tets);
      };
      FinishContext ctx = MakeFinishContext(t, *data);
      Refinish(c.resultMesh, c.workMesh, mask, ReadFinishSettings(t, mc, none, glue), ctx, hooks);
      // The refinished mesh no longer carries the preview colours, so they are made due again for
      // the check below.
      c.colorValidity = NEVER;
    }
    c.strValidity = FOREVER;
    readOutput(c.strValidity);
    // Only the interval matters here, so the returned settings are ignored.
    ReadFinishSettings(t, mc, c.strValidity, false);
    if (!c.colorValidity.InInterval(t) && GetIntParam(kPreviewColor, t, none)) writeColours(c.resultMesh);
    c.colorValidity = colourInterval();
    c.clusteringValidity = clusteringInterval();
    data->outputValidity &= c.clusteringValidity & c.materialValidity & c.strValidity & c.colorValidity;
    return true;
  }

  ++c.runs.full;
  Interface* ip = Core();
  // Each exit below has to pop this prompt: the cancelled one and the normal one.
  if (ip) ip->PushPrompt(kClusteringPrompt);
  InitEscCheck(&EscCheckProcessId);
  const bool damageOn = GetIntParam(kDamageGo, t, none) != 0;
  c.materialValidity = FOREVER;
  GetIntParam(kMeshMaterialId, t, c.materialValidity);
  c.strValidity = FOREVER;
  c.clusteringValidity = data->fragmentValidity;
  if (damageOn) c.clusteringValidity &= data->damage.totalValidity;
  const ClusteringSettings s = ReadClusteringSettings(t, mc, c.clusteringValidity);
  const OutputSettings o = readOutput(c.strValidity);
  // While a spinner is held the glue waits for its release.
  const bool glue = GetIntParam(kGlue, t, none) != 0 && lastParamId >= 0;
  const FinishSettings finish = ReadFinishSettings(t, mc, c.strValidity, glue);
  // Each full run restarts from the fragment mesh, so faces removed or scaled by an earlier run do
  // not add up.
  c.resultMesh = data->fragmentMesh;
  // The methods work with a local mask; the modifier's levelMask is written only after success, so
  // a cancelled run leaves it alone.
  uint32_t mask = levelMask;
  ReplacePrompt(kClusteringPrompt);

  ClusteringScene scene(c.root, tets);
  scene.t = t;
  if (mc.tm) scene.contextTM = *mc.tm;
  scene.objectBox = objectBox;
  scene.gizmoBox = gizmoBox;
  scene.cellSize = cellSize;
  scene.escPressed = [] { return IsEscPressedInOwnWindow(&EscCheckProcessId); };
  scene.progress = ShowProgress;
  if (!RunClusteringMethods(scene, s, mask, &c.runs.levels)) {
    // Releases the button with notifications off, so cancelling does not itself set off another
    // evaluation.
    RefreshRolloutButton(rollouts[kClustersRollout], kClustersButton, false);
    // resultMesh already holds the bare fragments at this point, so none of the four intervals may
    // let a later call take the cached path.
    c.clusteringValidity = c.colorValidity = c.materialValidity = c.strValidity = NEVER;
    if (ip) {
      ip->PopPrompt();
      ip->DisplayTempPrompt(kClusteringAbortedText, kTempPromptMs);
    }
    return false;
  }

  ClusterLevel* final = c.root.FindLevel(mask, false);
  std::vector<Cluster*> remove, glued;
  // Below the damage level without useDamage the damaged tetrahedra have no
  // cluster: their faces go.
  if (final->HasMethod(uint32_t(CLUSTER_METHOD_DAMAGE)) && !s.useDamage)
    for (Cluster& d : c.root.FindLevel(3, false)->GetClusters())
      if (d.HasFlag(CLUSTER_DAMAGED)) remove.push_back(&d);
  if (glue) {
    for (Cluster& k : final->GetClusters()) glued.push_back(&k);
    ReplacePrompt(kGluingPrompt);
  }
  const bool debris = DebrisPresent(final->GetLevel(), o.blackAsDebris);
  FinishHooks hooks;
  hooks.afterSelect = [&](Mesh& m) {
    if (glue) ReplacePrompt(kClusteringPrompt);
    if (debris &&
        RemoveTinyDebrisFaces(mask, m, c.root, tets, objectBox) == DebrisResult::NoChannel && ip)
      ip->DisplayTempPrompt(kRemoveSingleTetsFailed, kTempPromptMs);
    // The order matters: the backup is taken after the tiny debris has gone but before single
    // tetrahedra are removed, so it still holds the faces that removal takes away.
    c.debrisBackupMesh = m;
    if (o.singleRemove && debris) RemoveSingleTets(t, mask, m, *data);
    // The face set has just changed, so relax data cached for the earlier mesh cannot be reused.
    data->relax.validity = NEVER;
  };
  hooks.beforeMapping = [&](Mesh& m) {
    if (o.singleTessellate && debris) TessellateDebris(t, mask, m, c.root, tets, data->relax, glue);
  };
  hooks.afterMapping = [&](Mesh& m) {
    // A preview scale of 0.8 applies even without debris, while a single scale of 0.5 counts only
    // when debris is present.
    if (o.previewScale < 1.0f || (o.singleScale < 1.0f && debris))
      ApplyPreviewScale(mask, m, o.singleScale, o.previewScale, c.root, tets);
    // Set before the colours are written, because writeColours takes its mask from here.
    c.levelMask = int32_t(mask);
    c.colorValidity = colourInterval();
    if (o.previewColor) writeColours(m);
  };
  FinishContext ctx = MakeFinishContext(t, *data);
  FinishFirst(c.resultMesh, c.workMesh, remove, glued, mask, finish, ctx, hooks);
  // Vertices and faces were changed directly, so the mesh's cached bounds, normals and topology
  // have to be dropped.
  c.resultMesh.InvalidateGeomCache();
  c.resultMesh.InvalidateTopologyCache();
  data->outputValidity &= c.clusteringValidity & c.materialValidity & c.strValidity & c.colorValidity;
  c.levelMask = int32_t(mask);
  levelMask = mask;
  if (ip) ip->PopPrompt();
  return true;
}

}  // namespace shatter
