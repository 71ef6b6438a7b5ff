#pragma once
// Strict weak orders on clusters and tetrahedra, for std::sort and
// tbb::parallel_sort (neither stable); they only read boxes, slots and links.
#include <cstdint>

#include "shatter/damage/cluster.h"
#include "shatter/damage/cluster_params.h"
#include "shatter/engine/tetrahedron.h"

// Larger box diagonal first.
struct ClusterSizeGreater {
  bool operator()(const Cluster* a, const Cluster* b) const {
    return a->BBox().Width().Length() > b->BBox().Width().Length();
  }
};

// Nearer to the params' centre first when bias > 0, else farther first.
struct ClusterCentreOrder {
  const ClusterParams* params;
  bool operator()(const Cluster* a, const Cluster* b) const {
    const float da = (a->BBox().Center() - params->centre).Length();
    const float db = (b->BBox().Center() - params->centre).Length();
    return params->bias > 0.0f ? da < db : da > db;
  }
};

// Fewer faces whose neighbour is in the cluster first.
struct TetraFewerNeighboursIn {
  const Cluster* cluster;
  int Count(const Tetrahedron* t) const {
    int n = 0;
    for (int f = 0; f < 4; ++f) {
      const Tetrahedron* nb = t->GetNeighbour(f);
      if (nb && nb->IsInCluster(cluster)) ++n;
    }
    return n;
  }
  bool operator()(const Tetrahedron* a, const Tetrahedron* b) const { return Count(a) < Count(b); }
};

struct TetraIdLess {
  bool operator()(const Tetrahedron* a, const Tetrahedron* b) const { return a->id < b->id; }
};
