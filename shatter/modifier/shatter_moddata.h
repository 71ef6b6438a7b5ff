#pragma once
// The per-context cache of the shatter modifier: the input copy, the lattice
// and each stage's result with the validity interval of every piece of work.
// The host owns it as the context's local data.
#include <array>
#include <vector>

#include "host/core/modifier.h"
#include "host/mesh/mesh.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/damage/cluster_methods.h"
#include "shatter/engine/lattice.h"
#include "shatter/engine/relax.h"

class TriObject;

namespace shatter {

class KestrovShatter;

// How often each piece of the damage stage's work ran (the statistics of
// what an edit cost): the selection methods by their list's place.
struct DamageRuns {
  int32_t full = 0, refinish = 0;
  std::array<int32_t, 5> methods{};
};

struct DamageStageData {
  Mesh resultMesh;
  Mesh workMesh;
  Interval totalValidity = NEVER, innerValidity = NEVER, randomValidity = NEVER, bySizeValidity = NEVER,
           scratchesValidity = NEVER, chunksValidity = NEVER, noiseValidity = NEVER, materialValidity = NEVER,
           strValidity = NEVER;
  // Last result of each method: random, by size, scratches, dents, noise.
  std::array<std::vector<int32_t>, 5> selectionLists;
  DamageRuns runs;
};
enum DamageList { kRandomList = 0, kBySizeList, kScratchList, kDentList, kNoiseList };

// How often each piece of the clustering stage's work ran.
struct ClusterRuns {
  int32_t full = 0, cached = 0, refinish = 0, colours = 0;
  ClusteringRuns levels;  // rebuilt or adjusted method levels by bit
};

struct ClusterStageData {
  Mesh resultMesh;
  Mesh workMesh;
  Mesh debrisBackupMesh;
  int32_t levelMask = 0;
  ClusterLevel root;
  Interval clusteringValidity = NEVER, colorValidity = NEVER, materialValidity = NEVER, strValidity = NEVER;
  ClusterRuns runs;
};

class ShatterModData : public LocalModData {
 public:
  ShatterModData(KestrovShatter* owner, TriObject* source) : owner(owner), sourceObject(source) {}
  ShatterModData(const ShatterModData&) = delete;
  ShatterModData& operator=(const ShatterModData&) = delete;
  ~ShatterModData() override;
  // An empty record for the same owner: caches are never copied.
  LocalModData* Clone() override { return new ShatterModData(owner, sourceObject); }

  KestrovShatter* owner;
  Mesh* outputMesh = nullptr;  // one of the meshes below; null until a full evaluation
  Interval outputValidity = FOREVER;
  TriObject* sourceObject;
  LatticeData lattice;
  Interval inputValidity = NEVER;
  Mesh inputMesh;
  Interval fragmentValidity = NEVER;
  Interval latticeValidity = NEVER;
  Interval tetraValidity = NEVER;
  Interval fragMaterialValidity = NEVER;
  // Esc stopped the last lattice build: the lattice is empty until the user
  // asks for it again (a lattice setting or the Fragment button).
  bool latticeCancelled = false;
  Mesh fragmentMesh;
  float maxTetVolume = 0.0f;
  int32_t fragmentCount = 0;
  DamageStageData damage;
  ClusterStageData clusters;
  RelaxCache relax;  // shared by the damage and the clustering stage
  // The node's vertex-colour display before the preview colours; negative: nothing saved.
  std::array<int32_t, 3> vertexColorDisplay{-1, 1, -1};
  // Tetrahedra of the last fragment run: empty, surface, inner.
  std::array<std::vector<int32_t>, 3> sliceTetLists;
};

// Every damage interval to NEVER.
void InvalidateDamageStage(DamageStageData& damage);

// The invalidation procedures of the later stages, run over every context
// when a parameter or gizmo they depend on changes.
// The combined damage selection and everything built on it.
void InvalidateDamTotal(ShatterModData& d);
// One selection method, and with it the combined selection.
void InvalidateDamInner(ShatterModData& d);
void InvalidateDamRandom(ShatterModData& d);
void InvalidateDamBySize(ShatterModData& d);
void InvalidateDamScratches(ShatterModData& d);
void InvalidateDamChunks(ShatterModData& d);
void InvalidateDamNoise(ShatterModData& d);
void InvalidateDamMaterial(ShatterModData& d);
// The finishing pass (tessellation, relax, mapping) only.
void InvalidateDamSTR(ShatterModData& d);
// The cluster tree and everything built on it.
void InvalidateClClustering(ShatterModData& d);
void InvalidateClSTR(ShatterModData& d);
void InvalidateClColor(ShatterModData& d);
void InvalidateClMaterial(ShatterModData& d);
// The debris of the last clustering run off the working mesh, and back from
// its copy (the finishing pass then starts again from the working mesh).
void ClRemoveDebris(ShatterModData& d, TimeValue t);
void ClRestoreDebris(ShatterModData& d);

// The context's record when it is one of ours.
inline ShatterModData* ShatterDataOf(ModContext* mc) {
  return mc ? dynamic_cast<ShatterModData*>(mc->localData) : nullptr;
}

}  // namespace shatter
