#pragma once
// The damage stage's combination of its methods' selections into damaged
// tetrahedra (inside the Damage gizmo, optionally inverted, border-smoothed)
// and its damage level of the cluster tree: one cluster per face-connected
// group of equally marked tetrahedra, the damaged ones to be removed and the
// others to be glued.
#include <cstdint>
#include <vector>

#include "host/geom/matrix3.h"
#include "shatter/engine/tetrahedron.h"

class Cluster;
class ClusterLevel;

inline constexpr uint32_t kDamageLevel = 3;
inline constexpr const wchar_t* kDamagePrompt = L"Damage process...";

struct DamageCombineSettings {
  Matrix3 toGizmo;           // object space into the Damage gizmo's unit box (-0.5 .. 0.5)
  bool invertGizmo = false;  // damage_opt_invert_gizmo: keep what lies outside the box
  bool invert = false;       // damage_opt_inv: every other non-empty tetrahedron instead
};

// From the methods' lists joined (duplicates dropped, first occurrence
// kept): the gizmo restriction, the inversion, bit 27 on the result and two
// passes of border smoothing (a tetrahedron with three or more faces on
// missing, empty or differently marked neighbours changes state, unless
// unmarked on the excluded side of the gizmo). Returns the damaged indices.
std::vector<int32_t> CombineDamage(TetrahedronVector& tets, const std::vector<int32_t>& selected,
                                   const std::vector<int32_t>& emptyList, const DamageCombineSettings& s);

// One pass of the border smoothing, in index order (later tetrahedra see
// earlier changes): a non-empty tetrahedron with three or more faces on
// missing, empty or differently marked neighbours changes state, unless it
// is unmarked on the excluded side of the gizmo. Newly marked ones are
// appended to `damaged`.
void SmoothDamageBorder(TetrahedronVector& tets, const DamageCombineSettings& s, std::vector<int32_t>& damaged);

struct DamageClusters {
  ClusterLevel* level = nullptr;
  std::vector<Cluster*> remove, glue;
};

// The damage level (3) below the root, rebuilt: every face-connected group
// of equally marked non-empty tetrahedra of the root's clusters becomes a
// cluster; damaged ones carry CLUSTER_DAMAGED and go to `remove`, the others
// to `glue` (when glue is on). Undamaged groups of fewer than minTets
// tetrahedra (when minTets > 0) are damaged too.
DamageClusters BuildDamageClusters(ClusterLevel& root, TetrahedronVector& tets, bool glue, int32_t minTets);
