#pragma once
// When the modifier fits its six gizmos and its lattice counts to the objects,
// and where the fitted gizmos go. The modifier keeps a LatticeFitState and
// asks these functions at the fixed points of each lattice build.
#include <array>

#include "host/geom/box3.h"
#include "shatter/engine/lattice_frame.h"
#include "shatter/engine/lattice.h"

struct LatticeFitState {
  bool resetPending = true;     // a reset is requested (a new modifier starts so)
  bool redoReset = false;       // the next fitting records no undo step
  bool loadedFromScene = false;  // the next build keeps the loaded gizmos and counts
  bool latticeBuilt = false;     // a lattice was built once
};

// Whether the object box is recomputed: always until a lattice stands, then
// only when a reset is pending or the box is empty.
bool ShouldRefreshObjectBox(const LatticeFitState& s, const Box3& objectBox);
// After a refresh: a new non-empty box of a modifier that was not just loaded
// requests a reset.
void NoteObjectBoxRefreshed(LatticeFitState& s, const Box3& objectBox);

struct FitDecision {
  bool fit = false;     // replace the gizmos and rewrite the counts
  bool record = false;  // record the state before it as one undo step
};
// The decision for fragment type 0 or 1. Consumes redoReset when it applies.
FitDecision DecideFit(LatticeFitState& s, const LatticeData& grid, int32_t fragmentType);
// Runs in every build after the decision (and after a fitting): marks the
// type fitted (both types after a load), ends the loaded state, notes the
// lattice as built, and clears the reset request when a fitting was done.
void FinishFit(LatticeFitState& s, LatticeData& grid, int32_t fragmentType, bool fitted);

// The six gizmos by reference number 1..6: Lattice, Mapping, Damage,
// Clusters, Center, Map.
enum GizmoIndex { kLatticeGizmo = 0, kMappingGizmo, kDamageGizmo, kClustersGizmo, kCenterGizmo, kMapGizmo };
using GizmoMatrices = std::array<Matrix3, 6>;
// Fitted placements: lattice and mapping at the box centre, unturned and
// unscaled; damage scaled to the stretched size grown once more by the offset
// growth; clusters, center and map scaled to the object box's size.
GizmoMatrices FittedGizmos(const LatticeFrame& frame, const Box3& objectBox);

// The matrix a lattice gizmo is drawn and edited with: its value without the
// rotation (the lattice is already turned by it), keeping scale and position.
Matrix3 LatticeGizmoDrawMatrix(const Matrix3& gizmo);
