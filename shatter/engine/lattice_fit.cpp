#include "shatter/engine/lattice_fit.h"

#include "host/geom/decomp.h"

bool ShouldRefreshObjectBox(const LatticeFitState& s, const Box3& objectBox) {
  return s.resetPending || !s.latticeBuilt || objectBox.IsEmpty();
}

void NoteObjectBoxRefreshed(LatticeFitState& s, const Box3& objectBox) {
  if (!s.loadedFromScene && !objectBox.IsEmpty()) s.resetPending = true;
}

FitDecision DecideFit(LatticeFitState& s, const LatticeData& grid, int32_t fragmentType) {
  FitDecision d;
  const bool typeFitted = fragmentType >= 0 && fragmentType < 2 && grid.gizmoFitted[size_t(fragmentType)];
  d.fit = !s.loadedFromScene && (s.resetPending || !s.latticeBuilt || !typeFitted);
  if (d.fit && s.resetPending && s.latticeBuilt) {
    if (s.redoReset)
      s.redoReset = false;
    else
      d.record = true;
  }
  return d;
}

void FinishFit(LatticeFitState& s, LatticeData& grid, int32_t fragmentType, bool fitted) {
  if (fitted) s.resetPending = false;
  if (s.loadedFromScene)
    grid.gizmoFitted = {1, 1};
  else if (fragmentType >= 0 && fragmentType < 2)
    grid.gizmoFitted[size_t(fragmentType)] = 1;
  s.loadedFromScene = false;
  s.latticeBuilt = true;
}

GizmoMatrices FittedGizmos(const LatticeFrame& frame, const Box3& objectBox) {
  GizmoMatrices g;
  const Point3 c = frame.centre;
  g[kLatticeGizmo].SetTranslate(c);
  g[kMappingGizmo].SetTranslate(c);
  const float grow = frame.growth;
  g[kDamageGizmo].SetScale(frame.stretched + Point3(grow, grow, grow));
  g[kDamageGizmo].SetTrans(c);
  const Point3 size = objectBox.IsEmpty() ? Point3() : objectBox.pmax - objectBox.pmin;
  for (int i : {kClustersGizmo, kMapGizmo, kCenterGizmo}) {
    g[size_t(i)].SetScale(size);
    g[size_t(i)].SetTrans(c);
  }
  return g;
}

Matrix3 LatticeGizmoDrawMatrix(const Matrix3& gizmo) {
  AffineParts parts;
  decomp_affine(gizmo, &parts);
  // The stretch factors on unturned axes, at the gizmo's position. A mirror
  // (the decomposition's sign) is left out: the lattice build turned the
  // lattice by the rotation that goes with it, so a mirrored gizmo acts as its
  // negated, unmirrored image and no tetrahedron is turned inside out.
  Matrix3 m = ScaleMatrix(parts.k);
  m.SetTrans(gizmo.GetTrans());
  return m;
}
