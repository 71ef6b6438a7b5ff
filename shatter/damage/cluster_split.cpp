/*
 * Cuts a cluster into connected pieces by classifying its tetrahedra against a surface, flood
 * filling each side, merging weak regions and smoothing the borders. The level slot of each
 * tetrahedron drives all of this: it tells which region owns the tetrahedron, and during the fill
 * it also marks what is still unclaimed. Regions grow in a local list and are spliced into the
 * level's list only once the split is certain. Slots and callers hold plain pointers to clusters,
 * which works because list nodes keep their addresses.
 */
#include "shatter/damage/cluster_split.h"

#include <algorithm>

#include "host/util/bitarray.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/damage/cluster_order.h"
#include "shatter/engine/buckets.h"
#include "shatter/engine/parallel_sort.h"
#include "shatter/engine/tetrahedron.h"

namespace {

constexpr int32_t kSmallRegion = 8;

// The region a tetrahedron's slot names at the level.
Cluster* SlotAt(const Tetrahedron* t, uint32_t level) { return t ? t->GetCluster(level) : nullptr; }

// The size of the lattice that owns the first member, used as the bound for tetrahedron ids; 0 for
// an empty cluster or a member without an owner.
size_t LatticeSize(const Cluster& c) {
  const Tetrahedron* t = c.NumTetras() > 0 ? c.GetTetra(0) : nullptr;
  return t && t->owner ? t->owner->size() : 0;
}

// A small or off-surface region joins the first neighbouring region of the
// same cut that is reached member by member, face by face.
Cluster* MergeTarget(const Cluster& region, const Cluster& src, uint32_t level) {
  for (const Tetrahedron* t : region.Tetras())
    for (int f = 0; f < 4; ++f) {
      Cluster* m = SlotAt(t->GetNeighbour(f), level);
      // The splitIndex test passes over pieces of earlier cuts of src that were given a nonzero
      // index.
      if (m && m != &region && m->GetSource() == &src && m->splitIndex == 0) return m;
    }
  return nullptr;
}

}  // namespace

// Keeps a reference to the plane, which must outlive this object. Swapping two corners reverses
// each face's winding, so the copy faces the other way.
SplitSurface::SplitSurface(const SplitPlane& plane, bool twoSided) : plane_(plane), twoSided_(twoSided) {
  if (!twoSided_) return;
  flipped_ = plane.mesh;
  for (Face& f : flipped_.faces) std::swap(f.v[0], f.v[2]);
  flipped_.InvalidateTopologyCache();
}

// The hit along the normal is tested first, so a point that meets the surface both ways counts as
// +1.
int SplitSurface::Side(const Point3& p, bool corner) const {
  if (plane_.HitAlongNormal(p) > 0) return 1;
  if (twoSided_) return plane_.HitAgainstNormal(p, flipped_) > 0 ? -1 : 0;
  return corner ? 0 : -1;
}

ClusterIter BuildClustersFromTetras(Cluster& src, const SplitSurface& surface, ClusterLevel& level) {
  std::list<Cluster>& list = level.GetClusters();
  const size_t tetCount = LatticeSize(src);
  if (src.NumTetras() < 2 || tetCount == 0) return list.end();
  const uint32_t lvl = level.GetLevel();

  const Box3& box = src.BBox();
  const int first = surface.Side(box[0], true);
  // Side 0 means the corner missed the surface, which proves nothing about the rest of the box, so
  // only eight equal nonzero corners rule out a cut.
  if (first != 0) {
    bool allSame = true;
    for (int c = 1; c < 8 && allSame; ++c) allSame = surface.Side(box[c], true) == first;
    if (allSame) return list.end();
  }

  // Sides of the members' centres, in parallel (each member its own entry).
  const std::vector<Tetrahedron*> members = src.Tetras();
  // One byte per member lets the threads write without sharing an element; the bit arrays are then
  // filled by a serial loop.
  std::vector<int8_t> memberSide(members.size());
  ParallelOverLarge(members.size(), [&](size_t i) { memberSide[i] = int8_t(surface.Side(members[i]->centre, false)); });
  BitArray above(static_cast<int>(tetCount)), below(static_cast<int>(tetCount));
  for (size_t i = 0; i < members.size(); ++i) {
    const uint32_t id = members[i]->id;
    if (id >= tetCount) continue;
    if (memberSide[i] > 0) above.Set(int(id));
    else if (memberSide[i] < 0) below.Set(int(id));
  }
  const auto sideOf = [&](const Tetrahedron* t) {
    if (t->id >= tetCount) return 0;
    return above[int(t->id)] ? 1 : below[int(t->id)] ? -1 : 0;
  };

  // With the members in id order, each region starts at the lowest unclaimed id, whatever order
  // src had before.
  std::vector<Tetrahedron*> sorted = members;
  ParallelStableSort(sorted, TetraIdLess{});
  src.ReorderTetras(std::move(sorted));

  std::list<Cluster> regions;
  for (Tetrahedron* start : src.Tetras()) {
    // A slot that no longer names src means an earlier region has already claimed this
    // tetrahedron.
    if (SlotAt(start, lvl) != &src) continue;
    Cluster& r = regions.emplace_back(&level, &src);
    const int side = sideOf(start);
    if (src.HasFlag(CLUSTER_DAMAGED)) r.SetFlags(CLUSTER_DAMAGED);
    if (side == 0) r.SetFlags(CLUSTER_OFF_SURFACE);
    r.AddTetra(start);
    // The region is its own work queue: NumTetras is read again on every turn, so members added
    // below are visited too.
    for (int32_t k = 0; k < r.NumTetras(); ++k)
      for (int f = 0; f < 4; ++f) {
        Tetrahedron* nb = r.GetTetra(k)->GetNeighbour(f);
        if (nb && SlotAt(nb, lvl) == &src && sideOf(nb) == side) r.AddTetra(nb);
      }
  }

  // Sizes are read as each region is reached, so one that has grown to 8 by earlier merges may
  // stay. A region without a target also stays, however small.
  for (auto it = regions.begin(); it != regions.end();) {
    if (!it->HasFlag(CLUSTER_OFF_SURFACE) && it->NumTetras() >= kSmallRegion) {
      ++it;
      continue;
    }
    Cluster* m = MergeTarget(*it, src, lvl);
    if (!m) {
      ++it;
      continue;
    }
    // Tested before the merge, on the target's own size: 20 off-surface members joining a region
    // of 5 mark the resulting 25 as off-surface, so it still looks for a neighbour if its turn is
    // yet to come.
    if (it->HasFlag(CLUSTER_OFF_SURFACE) && m->NumTetras() < kSmallRegion) m->SetFlags(CLUSTER_OFF_SURFACE);
    it->MergeInto(*m);
    it = regions.erase(it);
  }

  if (regions.size() < 2) {
    // Not split: the members go back to src (now in id order) before the
    // region goes, so its destruction leaves their slots alone.
    for (Tetrahedron* t : src.Tetras()) t->SetCluster(&src);
    return list.end();
  }
  std::vector<Cluster*> pieces;
  for (Cluster& r : regions) pieces.push_back(&r);
  SmoothClusterBorders(pieces, 2);
  // Taken before the splice, which empties regions but leaves iterators to its nodes valid.
  const ClusterIter firstPiece = regions.begin();
  list.splice(list.end(), regions);
  return firstPiece;
}

ClusterIter BuildClustersForLevel(Cluster& src, const SplitSurface& surface, ClusterLevel& level, int32_t splitIndex,
                                  std::vector<Cluster*>& created) {
  std::list<Cluster>& list = level.GetClusters();
  const ClusterIter first = BuildClustersFromTetras(src, surface, level);
  if (first == list.end()) return first;
  // src becomes the last piece; the piece itself goes.
  const ClusterIter last = std::prev(list.end());
  src.TakeMembers(*last);
  list.erase(last);
  for (ClusterIter it = first; it != list.end(); ++it) {
    it->splitIndex = splitIndex;
    created.push_back(&*it);
  }
  return first;
}

void SmoothClusterBorders(const std::vector<Cluster*>& clusters, int passes) {
  if (clusters.empty()) return;
  const uint32_t level = clusters.back()->GetLevel();
  // Moves take effect at once and later tests see them, so the result depends on the order of the
  // clusters.
  for (int pass = 0; pass < passes; ++pass)
    for (Cluster* c : clusters) {
      if (c->NumTetras() < 4) continue;
      bool lost = false;
      for (int32_t i = 0; i < c->NumTetras();) {
        Tetrahedron* t = c->GetTetra(i);
        int count = 0;
        Cluster* other = nullptr;
        bool free = false;
        // A second free face or a third cluster ends the walk, and the counts so far decide. Faces
        // in the order free, A, A, B move the tetrahedron to A; A, A, B, free leave it, because
        // the free face was not reached.
        for (int f = 0; f < 4; ++f) {
          Cluster* x = SlotAt(t->GetNeighbour(f), level);
          if (!x) {
            if (free) break;
            free = true;
          } else if (x == c) {
            continue;
          } else if (!other) {
            other = x;
            count = 1;
          } else if (x == other) {
            ++count;
          } else {
            break;
          }
        }
        if (count > 2 || (free && count > 1)) {
          other->AddTetra(t);
          c->RemoveTetra(t);
          lost = true;
          // A cluster of 4 can thus lose one member and is skipped in later passes, so smoothing
          // never empties a cluster.
          if (c->NumTetras() < 5) break;
          continue;  // the next member now sits at i
        }
        ++i;
      }
      if (lost) c->UpdateBBox();
    }
}

void SmoothClusterBorders(std::list<Cluster>& clusters, int passes) {
  std::vector<Cluster*> all;
  all.reserve(clusters.size());
  for (Cluster& c : clusters) all.push_back(&c);
  SmoothClusterBorders(all, passes);
}
