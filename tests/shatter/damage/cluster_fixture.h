#pragma once
// A block of cube cells split into tetrahedra (5 per cell) with their
// centres, boxes and sizes, and the root level of one cluster of them all,
// as the fragment stage leaves them; and small helpers to read clusters.
#include <algorithm>
#include <set>
#include <vector>

#include "shatter/damage/cluster_level.h"
#include "shatter/engine/tetra_build.h"
#include "tests/shatter/engine/lattice_fixture.h"

namespace kvtest {

inline void MakeFragmentRoot(ClusterLevel& root, TetrahedronVector& tets) {
  root.Clear();
  root.SetMethod(CLUSTER_METHOD_FRAGMENT);
  root.SetLevel(1);
  Cluster* all = root.AddCluster(nullptr);
  for (Tetrahedron& t : tets) all->AddTetra(&t);
}

struct TetBlock {
  LatticeData lattice;
  ClusterLevel root;

  TetBlock(int nx, int ny, int nz, float cell = 1.0f, const Point3& origin = {0, 0, 0}) {
    lattice = MakeLattice(0, nx, ny, nz, {cell, cell, cell}, origin);
    BuildLatticeTetrahedra(lattice, root, 7, nullptr);
    for (Tetrahedron& t : lattice.tetrahedra) {
      Point3 c;
      for (int k = 0; k < 4; ++k) c += *t.GetVertexPos(k);
      t.centre = c / 4.0f;
      t.size = TetraVolume(t);
    }
    MakeFragmentRoot(root, lattice.tetrahedra);
  }
  TetBlock(const TetBlock&) = delete;
  TetrahedronVector& tets() { return lattice.tetrahedra; }
  Cluster& all() { return root.GetClusters().front(); }
};

// Every tetrahedron of a level's clusters, each once: false when one is in
// two clusters or a member's slot names another cluster.
inline bool SlotsAgree(const ClusterLevel& level) {
  std::set<const Tetrahedron*> seen;
  for (const Cluster& c : level.GetClusters())
    for (const Tetrahedron* t : c.Tetras()) {
      if (!seen.insert(t).second || t->GetCluster(level.GetLevel()) != &c) return false;
    }
  return true;
}

inline size_t MemberCount(const ClusterLevel& level) {
  size_t n = 0;
  for (const Cluster& c : level.GetClusters()) n += size_t(c.NumTetras());
  return n;
}

// The members of each cluster as sorted ids, in list order: a structure to compare.
inline std::vector<std::vector<uint32_t>> Partition(const ClusterLevel& level) {
  std::vector<std::vector<uint32_t>> out;
  for (const Cluster& c : level.GetClusters()) {
    std::vector<uint32_t> ids;
    for (const Tetrahedron* t : c.Tetras()) ids.push_back(t->id);
    std::sort(ids.begin(), ids.end());
    out.push_back(std::move(ids));
  }
  return out;
}

}  // namespace kvtest
