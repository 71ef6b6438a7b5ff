// The damage stage of one modifier context: each selection method redone
// only when its own interval lapsed, the combined selection, the damage
// clusters and the glued mesh when theirs did, and the finishing pass or
// the new-face materials alone when only those settings changed.
#include <span>

#include "shatter/damage/cluster_level.h"
#include "shatter/damage/damage_methods.h"
#include "shatter/damage/damage_stage.h"
#include "shatter/engine/mesh_finish.h"
#include "shatter/modifier/kestrov_shatter.h"
#include "shatter/modifier/shatter_params.h"

namespace shatter {

namespace {

// Parameter ids of the stage.
constexpr ParamID kGlue = 1059, kMeshMaterialId = 1067, kAllInner = 1078, kRandom = 1080, kBySize = 1082,
                  kDentCount = 1084, kDentSize = 1086, kDentVar = 1088, kDentOnlySurface = 1089, kScrCount = 1091,
                  kScrLength = 1093, kScrWidth = 1095, kScrBend = 1097, kScrVar = 1099, kScrOnlySurface = 1100,
                  kNoiseType = 1101, kNoiseFrequency = 1104, kNoiseLow = 1107, kNoiseHigh = 1109,
                  kNoiseGain = 1113, kNoiseOnlySurface = 1114, kInvertGizmo = 1115, kInvert = 1116,
                  kMinTets = 1117, kSeed = 1120, kNoiseOctaves = 1162, kNoiseLacunarity = 1163,
                  kNoiseFractal = 1164, kNoiseInterp = 1165, kNoiseDistance = 1166, kNoiseReturn = 1167;

// kSeed stands in this list and the next two, and beside kRandom in methodIntervals, so a changing
// seed limits four of the five cached lists; the by-size one does not depend on it.
constexpr ParamID kScratchIds[] = {kScrCount, kScrLength, kScrWidth, kScrBend, kScrVar, kScrOnlySurface, kSeed};
constexpr ParamID kDentIds[] = {kDentCount, kDentSize, kDentVar, kDentOnlySurface, kSeed};
constexpr ParamID kNoiseIds[] = {kNoiseType, kNoiseFrequency, kNoiseLow, kNoiseHigh, kNoiseGain, kNoiseOnlySurface,
                                 kSeed};

}  // namespace

// Returns false, with the stage left as it was, when there is no lattice or the fragments do not
// hold at t. Otherwise the short path refreshes materials and finishing, or the full path rebuilds
// the damage from the fragment mesh; both rebuild the intervals around t and set the damage bit,
// 2, in levelMask.
bool KestrovShatter::Damage(TimeValue t, ObjectState*, ModContext& mc) {
  ShatterModData* data = ShatterDataOf(&mc);
  if (!data || data->lattice.tetrahedra.empty()) return false;
  DamageStageData& d = data->damage;
  TetrahedronVector& tets = data->lattice.tetrahedra;
  // Reads through an interval that is thrown away, so the read narrows no cached validity; the
  // time a value holds has to be taken separately, as methodIntervals does.
  const auto readInt = [&](ParamID id) { Interval v = FOREVER; return GetIntParam(id, t, v); };
  const auto readFloat = [&](ParamID id) { Interval v = FOREVER; return GetFloatParam(id, t, v); };
  // A method's interval: FOREVER narrowed by the reads of its parameters.
  const auto narrowed = [&](std::span<const ParamID> ids) {
    Interval v = FOREVER;
    for (ParamID id : ids) NarrowByParam(id, t, v);
    return v;
  };
  // Sets all six intervals afresh around t, which wipes out the record of which had lapsed. The
  // full path may call it only after its five tests; called earlier, every list would look current
  // and none would be redone.
  const auto methodIntervals = [&] {
    const ParamID inner[] = {kAllInner}, random[] = {kSeed, kRandom}, bySize[] = {kBySize};
    d.innerValidity = narrowed(inner);
    d.randomValidity = narrowed(random);
    d.bySizeValidity = narrowed(bySize);
    d.scratchesValidity = narrowed(kScratchIds);
    d.chunksValidity = narrowed(kDentIds);
    d.noiseValidity = narrowed(kNoiseIds);
  };
  // Gizmo times the inverse of mc.tm leads from the gizmo's frame to the object's space; Invert
  // turns that round, so the result takes object points into the gizmo's frame. The controller
  // narrows `valid`, which ties the damage to the time the gizmo keeps its value.
  const auto damageGizmo = [&](Interval& valid) {
    Matrix3 g;
    if (Control* c = Gizmo(kRefDamage)) c->GetValue(t, &g, valid, CTRL_RELATIVE);
    if (mc.tm) g = g * Inverse(*mc.tm);
    g.Invert();
    return g;
  };

  // The selection, the clusters and workMesh still hold at t, so no damage method runs on this
  // path.
  if (d.totalValidity.InInterval(t)) {
    ++d.runs.refinish;
    levelMask |= 2;
    if (!d.materialValidity.InInterval(t)) SetMaterialIdOfNewFaces(NewFaceMaterialIndex(readInt(kMeshMaterialId)), d.workMesh);
    d.materialValidity = FOREVER;
    GetIntParam(kMeshMaterialId, t, d.materialValidity);
    if (!d.strValidity.InInterval(t)) {
      FinishContext ctx = MakeFinishContext(t, *data);
      Interval scratch = FOREVER;
      Refinish(d.resultMesh, d.workMesh, levelMask, ReadFinishSettings(t, mc, scratch, readInt(kGlue) != 0), ctx);
    }
    d.strValidity = FOREVER;
    // Read only for the interval, after the test above has used the old one. Glue can be false
    // here because it is merely stored in the settings and narrows nothing.
    ReadFinishSettings(t, mc, d.strValidity, false);
    methodIntervals();
    d.totalValidity = data->fragmentValidity;
    for (ParamID id : {kMinTets, kInvertGizmo, kInvert}) GetIntParam(id, t, d.totalValidity);
    damageGizmo(d.totalValidity);
    d.totalValidity &= d.innerValidity & d.randomValidity & d.bySizeValidity & d.scratchesValidity &
                       d.chunksValidity & d.noiseValidity;
    data->outputValidity &= d.totalValidity & d.materialValidity & d.strValidity;
    return true;
  }
  // Leaving before PushPrompt keeps the prompts paired: past that call the only way out is the end
  // of the function.
  if (!data->fragmentValidity.InInterval(t)) return false;

  ++d.runs.full;
  Interface* ip = GetCOREInterface();
  if (ip) ip->PushPrompt(kDamagePrompt);
  data->clusters.clusteringValidity = NEVER;
  d.strValidity = d.materialValidity = FOREVER;
  d.totalValidity = data->fragmentValidity;
  // While a spinner is held the glue waits for its release.
  const bool glue = readInt(kGlue) != 0 && lastParamId >= 0;
  const int32_t minTets = GetIntParam(kMinTets, t, d.totalValidity);
  // Work starts from a copy, so the fragment stage's mesh stays free of damage and can serve the
  // next full run.
  d.resultMesh = data->fragmentMesh;
  ClearDamageMarks(tets);
  data->relax.validity = NEVER;

  const std::vector<int32_t>& surface = data->sliceTetLists[1];
  const std::vector<int32_t>& inner = data->sliceTetLists[2];
  std::vector<int32_t> selected;
  d.innerValidity = FOREVER;
  if (GetIntParam(kAllInner, t, d.innerValidity)) selected = inner;

  auto& lists = d.selectionLists;
  // Each list outlives the run in selectionLists and is redone only when t has left its own
  // interval. If t lies outside chunksValidity alone, DentDamage runs and the other four lists are
  // reused as they stand.
  if (!d.randomValidity.InInterval(t)) {
    ++d.runs.methods[kRandomList];
    lists[kRandomList] = RandomDamage(surface, readFloat(kRandom), readInt(kSeed));
  }
  if (!d.bySizeValidity.InInterval(t)) {
    ++d.runs.methods[kBySizeList];
    lists[kBySizeList] = DamageBySize(tets, surface, readFloat(kBySize), data->maxTetVolume);
  }
  if (!d.scratchesValidity.InInterval(t)) {
    ++d.runs.methods[kScratchList];
    ScratchSettings s;
    s.count = readInt(kScrCount);
    s.onlySurface = readInt(kScrOnlySurface) != 0;
    s.seed = readInt(kSeed);
    s.variation = readFloat(kScrVar);
    s.length = readFloat(kScrLength);
    s.width = readFloat(kScrWidth);
    s.bend = readFloat(kScrBend);
    lists[kScratchList] = ScratchDamage(tets, surface, s);
  }
  if (!d.chunksValidity.InInterval(t)) {
    ++d.runs.methods[kDentList];
    DentSettings s;
    s.count = readInt(kDentCount);
    s.onlySurface = readInt(kDentOnlySurface) != 0;
    s.seed = readInt(kSeed);
    s.variation = readFloat(kDentVar);
    s.size = readFloat(kDentSize);
    lists[kDentList] = DentDamage(tets, surface, s);
  }
  // The only method that is handed the inner tetrahedra as well as the surface ones.
  if (!d.noiseValidity.InInterval(t)) {
    ++d.runs.methods[kNoiseList];
    NoiseDamageSettings s;
    s.type = readInt(kNoiseType);
    s.onlySurface = readInt(kNoiseOnlySurface) != 0;
    s.seed = readInt(kSeed);
    s.frequency = readFloat(kNoiseFrequency);
    s.gain = readFloat(kNoiseGain);
    s.lacunarity = readFloat(kNoiseLacunarity);
    s.octaves = readInt(kNoiseOctaves);
    s.low = readFloat(kNoiseLow);
    s.high = readFloat(kNoiseHigh);
    s.fractal = readInt(kNoiseFractal);
    s.interpolation = readInt(kNoiseInterp);
    s.distance = readInt(kNoiseDistance);
    s.returnType = readInt(kNoiseReturn);
    lists[kNoiseList] = NoiseDamage(tets, surface, inner, s);
  }
  methodIntervals();
  // The lists are joined without removing repeats: with 2 in the random list and 2 and 9 in the
  // noise list, tetrahedron 2 enters `selected` twice.
  for (const auto& list : lists) selected.insert(selected.end(), list.begin(), list.end());
  d.totalValidity &= d.innerValidity & d.randomValidity & d.bySizeValidity & d.scratchesValidity &
                     d.chunksValidity & d.noiseValidity;

  DamageCombineSettings combine;
  combine.invertGizmo = GetIntParam(kInvertGizmo, t, d.totalValidity) != 0;
  combine.toGizmo = damageGizmo(d.totalValidity);
  combine.invert = GetIntParam(kInvert, t, d.totalValidity) != 0;
  CombineDamage(tets, selected, data->sliceTetLists[0], combine);
  const DamageClusters clusters = BuildDamageClusters(data->clusters.root, tets, glue, minTets);

  GetIntParam(kMeshMaterialId, t, d.materialValidity);  // the new faces have it from the fragment stage
  FinishContext ctx = MakeFinishContext(t, *data);
  // workMesh is filled along with the result because the short path's Refinish starts from it when
  // only the finishing settings have lapsed.
  FinishFirst(d.resultMesh, d.workMesh, clusters.remove, clusters.glue, kDamageLevel,
              ReadFinishSettings(t, mc, d.strValidity, glue), ctx);
  data->outputValidity &= d.totalValidity & d.materialValidity & d.strValidity;
  levelMask |= 2;
  if (ip) ip->PopPrompt();
  return true;
}

}  // namespace shatter
