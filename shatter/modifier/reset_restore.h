#pragma once
// The undo record of a gizmo reset: the object box, the six gizmo values and
// the counts of the fragment type before the fitting.
#include "host/core/hold.h"
#include "shatter/engine/lattice_fit.h"

namespace shatter {

class KestrovShatter;

class ResetRestore : public RestoreObj {
 public:
  ResetRestore(KestrovShatter* mod, const Box3& box, int32_t fragmentType)
      : modifier(mod), box(box), fragmentType(fragmentType) {}
  void Restore(int isUndo) override;
  void Redo() override;
  int Size() override { return 360; }
  void EndHold() override {}
  MSTR Description() override { return MSTR(L"Reset"); }

  KestrovShatter* modifier;
  Box3 box;
  GizmoMatrices gizmos;  // by GizmoIndex; identities until recorded
  std::array<int, 3> counts{0, 0, 0};
  int32_t fragmentType;
};

}  // namespace shatter
