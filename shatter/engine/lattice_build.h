#pragma once
// The lattice build of one modifier context: reads its settings through the
// owner's interface, fits the gizmos when the owner says so, and grows the
// lattice inside the lattice gizmo. Runs on the main thread.
#include "host/util/strings.h"
#include "shatter/engine/lattice_frame.h"
#include "shatter/engine/lattice.h"

// Parameter ids the lattice build reads.
namespace lattice_param {
inline constexpr int kFragmentType = 1188;
inline constexpr int kNumCubesX = 1009;         // 1009..1011
inline constexpr int kDensityX = 1171;          // 1171..1173
inline constexpr int kStretching[3] = {1183, 1185, 1187};
inline constexpr int kOffset = 1014;
inline constexpr int kNoiseScale = 1016;
inline constexpr int kFragmentSeed = 1018;
inline constexpr int kMaxTetAmount = 1020;     // read to refuse a lattice the limit cannot take
// First of the three count ids of a fragment type.
constexpr int CountIds(int32_t fragmentType) { return fragmentType == 1 ? kDensityX : kNumCubesX; }
}  // namespace lattice_param

inline constexpr const MCHAR* kBuildLatticePrompt = L"Build Lattice...[Hold Esc to cancel the process]";

// What the build needs of its owner (the modifier).
class LatticeBuildHost {
 public:
  virtual ~LatticeBuildHost() = default;
  // An integer parameter at the build time; the read narrows the lattice's validity.
  virtual int ReadInt(int paramId) = 0;
  // The lattice gizmo's transform at the build time; also narrows the validity.
  virtual Matrix3 LatticeGizmo() = 0;
  // Renews the object box when due and returns it.
  virtual Box3 RefreshObjectBox() = 0;
  // Fits the gizmos and the type's counts when due, marking grid.gizmoFitted;
  // true when it fitted (such a build cannot be cancelled).
  virtual bool FitGizmos(int32_t fragmentType, const LatticeFrame& frame, LatticeData& grid) = 0;
  virtual void InitEscCheck() = 0;
  virtual bool EscPressed() = 0;
  virtual void PushPrompt(const MCHAR* text) = 0;
  virtual void PopPrompt() = 0;
  // Version 1.00 knows cubes only: no type, density or stretching, no prompt.
  virtual bool HasFragmentTypes() const { return true; }
};

enum class LatticeBuildStatus {
  Built,          // a new lattice is in the grid
  EmptyBox,       // no object box: the previous lattice stays
  RefusedType,    // a fragment type without a cell shape: the grid is left empty
  OverLimit,      // the counts ask for more tetrahedra than max_tet_amount: the grid is
                  // left empty, its requestedCells set, and nothing is grown
};

struct LatticeBuildResult {
  LatticeBuildStatus status = LatticeBuildStatus::Built;
  LatticeFrame frame;
  Point3 cellSize;
  bool fitted = false;     // the gizmos were fitted by this build
  bool cancelled = false;  // Esc stopped the growth: the grid is left empty
};

LatticeBuildResult BuildLattice(LatticeBuildHost& host, LatticeData& grid);
