#pragma once
// The split of a cluster by a cutting surface into face-connected pieces
// that lie on one side of it, and the smoothing of the borders between the
// clusters of a list.
#include <cstdint>
#include <list>
#include <vector>

#include "host/mesh/mesh.h"
#include "shatter/damage/cluster.h"
#include "shatter/damage/split_plane.h"

class ClusterLevel;

// A surface prepared for side tests. One-sided (by half): +1 where the ray
// along the normal meets the plane, otherwise 0 for a box corner and -1 for
// a tetrahedron. Two-sided (radial): +1 as before, -1 where the ray against
// the normal meets the flipped plane, 0 off the plane's reach.
class SplitSurface {
 public:
  SplitSurface(const SplitPlane& plane, bool twoSided);
  int Side(const Point3& p, bool corner) const;
  bool TwoSided() const { return twoSided_; }

 private:
  const SplitPlane& plane_;
  bool twoSided_;
  Mesh flipped_;  // every face with its first and third corner swapped
};

using ClusterIter = std::list<Cluster>::iterator;

// Cuts src (a cluster of `level`) into face-connected regions of one side,
// merges regions off the surface or of fewer than 8 members into a
// neighbouring region, smooths the borders and appends the regions to the
// level's list. Returns the first region, or the end of the list when src
// was not split (all box corners on one side, or one region left); src then
// keeps its members (sorted by id in the second case), box and slots. src
// itself stays in the list with its member list unchanged; its members'
// slots name the regions.
ClusterIter BuildClustersFromTetras(Cluster& src, const SplitSurface& surface, ClusterLevel& level);

// The same, keeping src as one of the pieces: src takes over the last
// region. The other pieces get `splitIndex` and are appended to `created`.
ClusterIter BuildClustersForLevel(Cluster& src, const SplitSurface& surface, ClusterLevel& level, int32_t splitIndex,
                                  std::vector<Cluster*>& created);

// Moves border tetrahedra of each cluster (of 4 members or more) into the
// one neighbouring cluster most of their faces touch: three faces on it, or
// two with a free face (no neighbour, or one without a cluster) and no third
// cluster seen first. A cluster stops losing members in a pass below 5.
// The level is that of the list's last cluster.
void SmoothClusterBorders(const std::vector<Cluster*>& clusters, int passes);
// Over every cluster of a list, in order.
void SmoothClusterBorders(std::list<Cluster>& clusters, int passes);
