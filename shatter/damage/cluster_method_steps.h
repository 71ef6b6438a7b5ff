#pragma once
// What the clustering methods share: entering a method's level, which
// clusters of the parent level take part, whole copies, breadth-first
// growth, the engine's half of the cancel procedure, progress and Esc.
#include <cstdint>

#include "shatter/damage/cluster_level.h"
#include "shatter/damage/cluster_methods.h"
#include "shatter/engine/tetrahedron.h"

namespace cluster_steps {

inline constexpr float kDegToRad = 0.017453292f;
inline constexpr int32_t kMinCutMembers = 8;

struct StepLevel {
  ClusterLevel* level = nullptr;
  ClusterLevel* parent = nullptr;
};

// ORs the bit into the mask and finds (or creates) the method's level; no
// level when the tree does not end in one of this method.
inline StepLevel Enter(const ClusteringScene& scene, uint32_t& mask, int32_t bit) {
  mask |= uint32_t(bit);
  ClusterLevel* level = scene.root.FindLevel(mask, true);
  if (level->GetMethod() != bit || !level->GetParent() || !level->GetParams()) {
    mask &= ~uint32_t(bit);
    return {};
  }
  return {level, level->GetParent()};
}

// A parent cluster takes part when its damage flag matches useDamage; the
// texture and point-cloud methods also take every cluster of a path
// without the damage level.
inline bool TakesPart(const Cluster& p, const ClusteringSettings& s, uint32_t level, bool everyWithoutDamage) {
  if (everyWithoutDamage && !(level & uint32_t(CLUSTER_METHOD_DAMAGE))) return true;
  return p.HasFlag(CLUSTER_DAMAGED) == s.useDamage;
}

inline Cluster* CopyWhole(ClusterLevel& level, const Cluster& p) {
  Cluster* c = level.AddCluster(nullptr);
  c->Assign(p);
  return c;
}

// Adds every neighbour that `accept` takes, breadth-first over the list as
// it grows. accept must refuse tetrahedra that already have a cluster here.
template <class Accept>
void Grow(Cluster& c, Accept accept) {
  for (int32_t k = 0; k < c.NumTetras(); ++k)
    for (int f = 0; f < 4; ++f) {
      Tetrahedron* nb = c.GetTetra(k)->GetNeighbour(f);
      if (nb && accept(*nb)) c.AddTetra(nb);
    }
}

// The level as the next run must rebuild it, and the bit off the path.
inline StepResult Cancel(ClusterLevel& level, uint32_t& mask, int32_t bit) {
  level.ResetParams();
  level.ClearChildren();
  level.ClearClusters();
  mask &= ~uint32_t(bit);
  return StepResult::Cancelled;
}

inline bool Esc(const ClusteringScene& scene) { return scene.escPressed && scene.escPressed(); }
inline void Progress(const ClusteringScene& scene, int percent, bool cancellable) {
  if (scene.progress) scene.progress(percent, cancellable);
}

// Every parent cluster that takes part cut by the Clusters gizmo's box into
// face-connected regions inside and outside it (a cluster wholly inside, or
// below a texture level, is copied whole); small regions join a neighbour.
// Clusters that do not take part are copied with useDamage, else left out.
void GizmoSplitParents(const ClusteringSettings& s, ClusterLevel& parent, ClusterLevel& level);

}  // namespace cluster_steps
