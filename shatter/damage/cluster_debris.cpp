// Debris: single tetrahedra peeled in layers from the borders between
// clusters, and crumbs, small clumps of such debris of random size.
#include "shatter/damage/cluster_method_steps.h"
#include "shatter/damage/cluster_order.h"
#include "shatter/damage/cluster_split.h"
#include "shatter/engine/parallel_sort.h"

using namespace cluster_steps;

namespace {

// Every parent cluster copied whole, without its damage mark.
void CopyParents(ClusterLevel& parent, ClusterLevel& level) {
  for (const Cluster& p : parent.GetClusters()) CopyWhole(level, p)->ClearFlags(CLUSTER_DAMAGED);
}

// How much of layer L (of n tetrahedra) is peeled with `layers` layers and
// `amount` percent of the last: all of the earlier ones, a share of the last.
int64_t Take(int L, int64_t n, int32_t layers, int32_t amount) {
  if (L < layers) return n;
  if (L == layers) return n * amount / 100;
  return 0;
}

// The members of c with a face on another cluster of the level, fewest
// neighbours inside c first.
ByDebrisParams::Layer BorderLayer(const Cluster& c, uint32_t lvl) {
  ByDebrisParams::Layer layer;
  for (Tetrahedron* t : c.Tetras())
    for (int f = 0; f < 4; ++f) {
      const Tetrahedron* nb = t->GetNeighbour(f);
      const Cluster* other = nb ? nb->GetCluster(lvl) : nullptr;
      if (other && other != &c) {
        layer.push_back(t);
        break;
      }
    }
  ParallelStableSort(layer, TetraFewerNeighboursIn{&c});
  return layer;
}

}  // namespace

StepResult ClusterDebrisLayers(const ClusteringScene& scene, const ClusteringSettings& s, uint32_t& mask) {
  const auto [level, parent] = Enter(scene, mask, CLUSTER_METHOD_DEBRIS);
  if (!level) return StepResult::Kept;
  const ByDebrisParams want(s.layers + 1, s.amount);
  auto& L = static_cast<ByDebrisParams&>(*level->GetParams());
  if (L.Equals(want)) return StepResult::Kept;
  const int32_t oldLayers = L.layers, oldAmount = L.amount;

  level->ClearChildren();
  if (level->NumClusters() == 0) CopyParents(*parent, *level);
  const bool shrinking = want.layers < oldLayers || (want.layers == oldLayers && want.amount < oldAmount);
  const uint32_t lvl = level->GetLevel();
  const int parents = parent->NumClusters();
  std::list<Cluster>& list = level->GetClusters();
  int i = 0;
  // The copied clusters come first; the debris, which has a source, after them.
  for (auto it = list.begin(); it != list.end() && !it->GetSource(); ++it, ++i) {
    Progress(scene, parents > 0 ? 100 * i / parents : 0, false);
    Cluster& c = *it;
    if (c.HasFlag(CLUSTER_DEBRIS)) continue;
    std::vector<ByDebrisParams::Layer>& layers = L.layerLists[&c];
    if (!shrinking) {
      for (int layer = 1; layer <= want.layers; ++layer) {
        if (int(layers.size()) < layer) layers.push_back(BorderLayer(c, lvl));
        const ByDebrisParams::Layer& peel = layers[size_t(layer - 1)];
        const int64_t n = int64_t(peel.size());
        const int64_t prev = Take(layer, n, oldLayers, oldAmount), wanted = Take(layer, n, want.layers, want.amount);
        for (int64_t j = prev; j < wanted; ++j) {
          Tetrahedron* t = peel[size_t(j)];
          c.RemoveTetra(t);
          Cluster* d = level->AddCluster(&c);
          d->SetFlags(CLUSTER_DEBRIS);
          d->AddTetra(t);
        }
        if (wanted > prev) L.made += int32_t(wanted - prev);
      }
      continue;
    }
    for (int layer = 1; layer <= oldLayers && layer <= int(layers.size()); ++layer) {
      const ByDebrisParams::Layer& peel = layers[size_t(layer - 1)];
      const int64_t n = int64_t(peel.size());
      const int64_t wanted = Take(layer, n, want.layers, want.amount), prev = Take(layer, n, oldLayers, oldAmount);
      if (prev <= wanted || wanted >= n) continue;
      // From the debris of entry `wanted` on, everything peeled off c goes back.
      const Tetrahedron* from = peel[size_t(wanted)];
      auto d = std::find_if(list.begin(), list.end(),
                            [&](const Cluster& x) { return x.NumTetras() == 1 && x.GetTetra(0) == from; });
      while (d != list.end()) {
        if (d->GetSource() != &c) {
          ++d;
          continue;
        }
        c.AddTetra(d->GetTetra(0));
        d = list.erase(d);
        --L.made;
      }
    }
  }
  level->SetParams(want);
  return StepResult::Built;
}

StepResult ClusterCrumbs(const ClusteringScene& scene, const ClusteringSettings& s, uint32_t& mask) {
  const auto [level, parent] = Enter(scene, mask, CLUSTER_METHOD_CRUMBS);
  if (!level) return StepResult::Kept;
  ByCrumbParams want(s.seed, std::min(s.crumbMin, s.crumbMax), std::max(s.crumbMin, s.crumbMax));
  if (level->GetParams()->Equals(want)) return StepResult::Kept;

  level->Clear();
  CopyParents(*parent, *level);
  Random r;
  r.srand(unsigned(s.seed));
  const uint32_t lvl = level->GetLevel();
  std::list<Cluster>& list = level->GetClusters();
  int kept = 0;
  for (auto it = list.begin(); it != list.end();) {
    Progress(scene, 100 * kept / std::max(1, level->NumClusters()), false);
    Cluster& c = *it;
    if (c.HasFlag(CLUSTER_ABSORBED)) {
      it = list.erase(it);
      continue;
    }
    ++kept;
    if (c.HasFlag(CLUSTER_DEBRIS)) {
      ++want.made;
      const int size = RandomIntBetween(r, want.maxSize + 1, want.minSize);
      if (size != 1)
        for (int32_t k = 0; k < c.NumTetras() && c.NumTetras() < size; ++k)
          for (int f = 0; f < 4 && c.NumTetras() < size; ++f) {
            Tetrahedron* nb = c.GetTetra(k)->GetNeighbour(f);
            Cluster* d = nb ? nb->GetCluster(lvl) : nullptr;
            if (!d || d == &c || d->NumTetras() != 1 || d->HasFlag(CLUSTER_ABSORBED) || !d->HasFlag(CLUSTER_DEBRIS))
              continue;
            d->SetFlags(CLUSTER_ABSORBED);
            c.AddTetra(nb);
          }
    }
    ++it;
  }
  // Clusters absorbed after the pass went past them.
  list.remove_if([](const Cluster& c) { return c.HasFlag(CLUSTER_ABSORBED); });
  SmoothClusterBorders(list, 2);
  level->SetParams(want);
  return StepResult::Built;
}
