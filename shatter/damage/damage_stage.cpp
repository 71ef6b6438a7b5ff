/*
 * Marks the selected tetrahedra as damaged, smooths the border of that set and groups the
 * tetrahedra by mark. TET_DAMAGED is the state the steps share: CombineDamage sets it,
 * SmoothDamageBorder flips it, and BuildDamageClusters reads it, so the clusters must be built
 * after the combination.
 */
#include "shatter/damage/damage_stage.h"

#include <algorithm>

#include "host/geom/box3.h"
#include "host/util/bitarray.h"
#include "shatter/damage/cluster_level.h"
#include "shatter/engine/buckets.h"

namespace {

const Box3 kUnitBox(Point3(-0.5f, -0.5f, -0.5f), Point3(0.5f, 0.5f, 0.5f));

bool Marked(const Tetrahedron& t) { return t.HasFlags(TET_DAMAGED); }

// Whether the centre lies on the side of the gizmo box that is cut away.
bool Excluded(const Tetrahedron& t, const DamageCombineSettings& s) {
  // Equality does both cases: with invertGizmo off, a centre outside the box gives false == false
  // and is excluded; with it on, a centre inside is.
  return kUnitBox.Contains(s.toGizmo.PointTransform(t.centre)) == s.invertGizmo;
}

}  // namespace

std::vector<int32_t> CombineDamage(TetrahedronVector& tets, const std::vector<int32_t>& selected,
                                   const std::vector<int32_t>& emptyList, const DamageCombineSettings& s) {
  const int n = int(tets.size());
  BitArray in(n);
  std::vector<int32_t> kept;
  for (int32_t i : selected) {
    if (i < 0 || i >= n || in[i]) continue;
    in.Set(i);
    if (Excluded(tets[size_t(i)], s)) continue;
    kept.push_back(i);
  }
  std::vector<int32_t> t;
  if (!s.invert) {
    t = std::move(kept);
  } else {
    // The complement is taken of what the gizmo kept, so a tetrahedron the gizmo rejected counts
    // as unselected and is damaged here. The indices in emptyList are not range-checked.
    BitArray skip(n);
    for (int32_t i : kept) skip.Set(i);
    for (int32_t i : emptyList) skip.Set(i);
    for (int i = 0; i < n; ++i)
      if (!skip[i]) t.push_back(i);
  }
  t.shrink_to_fit();
  ParallelOver(t.size(), [&](size_t k) { tets[size_t(t[k])].SetFlags(TET_DAMAGED); });

  for (int pass = 0; pass < 2; ++pass) SmoothDamageBorder(tets, s, t);
  // A pass can clear marks of tetrahedra already listed, so the list is filtered only after both
  // passes.
  std::erase_if(t, [&](int32_t i) { return !Marked(tets[size_t(i)]); });
  return t;
}

void SmoothDamageBorder(TetrahedronVector& tets, const DamageCombineSettings& s, std::vector<int32_t>& damaged) {
  for (Tetrahedron& x : tets) {
    if (x.HasFlags(TET_EMPTY)) continue;
    if (!Marked(x) && Excluded(x, s)) continue;
    int odd = 0;
    for (int f = 0; f < 4; ++f) {
      const Tetrahedron* nb = x.GetNeighbour(f);
      odd += !nb || nb->HasFlags(TET_EMPTY) || Marked(*nb) != Marked(x);
    }
    if (odd < 3) continue;
    if (Marked(x)) {
      x.ClearFlags(TET_DAMAGED);
    } else {
      x.SetFlags(TET_DAMAGED);
      damaged.push_back(int32_t(&x - tets.data()));
    }
  }
}

DamageClusters BuildDamageClusters(ClusterLevel& root, TetrahedronVector& tets, bool glue, int32_t minTets) {
  DamageClusters out;
  out.level = root.FindLevel(kDamageLevel, true);
  out.level->ClearChildren();
  out.level->ClearClusters();
  for (const Cluster& c : root.GetClusters())
    for (Tetrahedron* x : c.Tetras()) {
      if (x->HasCluster(kDamageLevel)) continue;
      Cluster* group = out.level->AddCluster(nullptr);
      const bool damaged = Marked(*x);
      if (damaged) {
        group->SetFlags(CLUSTER_DAMAGED);
        out.remove.push_back(group);
      } else if (glue) {
        out.glue.push_back(group);
      }
      group->AddTetra(x);
      // NumTetras is read again on each turn, so the group serves as its own queue: added
      // tetrahedra are visited later in the same loop, without recursion.
      for (int32_t k = 0; k < group->NumTetras(); ++k)
        for (int f = 0; f < 4; ++f) {
          Tetrahedron* nb = group->GetTetra(k)->GetNeighbour(f);
          if (nb && !nb->HasFlags(TET_EMPTY) && Marked(*nb) == damaged && !nb->HasCluster(kDamageLevel))
            group->AddTetra(nb);
        }
    }
  if (minTets > 0)
    for (Cluster& c : out.level->GetClusters()) {
      // With minTets 3, an undamaged group of two is removed and one of three stays.
      if (c.HasFlag(CLUSTER_DAMAGED) || c.NumTetras() >= minTets) continue;
      for (Tetrahedron* x : c.Tetras()) x->SetFlags(TET_DAMAGED);
      c.SetFlags(CLUSTER_DAMAGED);
      out.remove.push_back(&c);
      std::erase(out.glue, &c);
    }
  return out;
}
