#include "cracks/engine/crack_mesh.h"

#include <cmath>
#include <vector>

#include "cracks/engine/crack_pairing.h"
#include "host/win/crt.h"

namespace cracks {

namespace {

// Seams between faces whose unit normals agree this closely are hidden.
constexpr float kFlatSeam = 0.9999f;

bool InScope(const MNMesh& m, const kvCracksData& cache, int i) { return m.FaceUsable(i) && cache.faceSel[i]; }

// Deletes the faces with the removal flag (their surviving vertices keep
// the flag) and welds the borders; true when the weld changed the mesh.
bool RemoveAndWeld(MNMesh& m, const CrackSettings& s, const CrackLimits& l, CrackOutcome& out) {
  m.getFacesByFlag(out.removed, kRemovalFlag);
  m.ClearVFlags(kRemovalFlag);
  m.PropegateComponentFlags(MNM_SL_VERTEX, kRemovalFlag, MNM_SL_FACE, kRemovalFlag);
  m.DeleteFlaggedFaces(kRemovalFlag);
  m.CollapseDeadStructs();
  if (!s.weld) return false;
  for (int i = 0; i < m.VNum(); ++i) m.V(i)->SetFlag(kWeldFlag);
  m.ClearSpecifiedNormals();
  if (!m.WeldBorderVerts(l.weldThreshold, kWeldFlag)) return false;
  m.CollapseDeadStructs();
  m.InvalidateTopoCache();
  m.FillInMesh();
  return true;
}

// Hides the edges at the surviving vertices of removed faces where their
// two faces lie flat against each other.
int HideSeams(MNMesh& m) {
  m.ClearEFlags(kWeldFlag);
  m.PropegateComponentFlags(MNM_SL_EDGE, kWeldFlag, MNM_SL_VERTEX, kRemovalFlag);
  int hidden = 0;
  for (int i = 0; i < m.ENum(); ++i) {
    const MNEdge& e = *m.E(i);
    if (!m.EdgeUsable(i) || !e.GetFlag(kWeldFlag) || !m.FaceUsable(e.f1) || !m.FaceUsable(e.f2)) continue;
    if (!m.GetEdgeVis(i)) continue;
    if (DotProd(m.GetFaceNormal(e.f1, true), m.GetFaceNormal(e.f2, true)) > kFlatSeam) {
      m.SetEdgeVis(i, false);
      ++hidden;
    }
  }
  return hidden;
}

}  // namespace

CentreGizmo::CentreGizmo(const Matrix3& tm) : inverse_(Inverse(tm)), centre_(tm.GetTrans()) {}

bool CentreGizmo::Protects(const MNMesh& m, const kvCracksData& cache, int i, const CrackLimits& l,
                           bool useFaceArea) const {
  if (!l.Protects()) return false;
  const Point3& c = cache.centres[size_t(i)];
  if (!((c * inverse_).Length() <= l.radius)) return false;
  if (useFaceArea && !(m.GetFaceNormal(i).Length() <= l.areaLimit)) return false;
  // A face centred on the gizmo's centre has no direction to it: the zero
  // vector gives a dot product of 0, and the face is protected.
  return std::fabs(DotProd(Normalize(c - centre_), cache.normals[size_t(i)])) < l.angleLimit;
}

CrackOutcome CrackMesh(MNMesh& m, const kvCracksData& cache, const CrackSettings& s, const Matrix3& gizmo) {
  CrackOutcome out;
  out.removed.SetSize(m.FNum());
  const CrackLimits l = DeriveLimits(s);
  const CentreGizmo centre(gizmo);
  crt_srand(unsigned(s.seed));

  m.ClearVFlags(MN_SEL);
  m.ClearEFlags(MN_SEL);
  m.ClearFFlags(MN_SEL | kScopeFlag | kRemovalFlag);
  const bool cacheFits = cache.CountsMatch(m) && int(cache.centres.size()) == m.FNum() &&
                         int(cache.normals.size()) == m.FNum();
  const int faces = cacheFits ? m.FNum() : 0;

  if (!s.useThreshold) {
    for (int i = 0; i < faces; ++i) {
      if (!InScope(m, cache, i)) continue;
      m.F(i)->SetFlag(kScopeFlag);
      ++out.scope;
      if (centre.Protects(m, cache, i, l, s.useFaceArea)) continue;
      m.F(i)->SetFlag(kRemovalFlag);
      ++out.marks;
    }
  } else {
    std::vector<CrackCandidate> candidates;
    for (int i = 0; i < faces; ++i) {
      const float r = float(crt_rand()) * (1.f / 32767.f);
      if (!InScope(m, cache, i)) continue;
      m.F(i)->SetFlag(kScopeFlag);
      ++out.scope;
      if (r > l.probabilityLimit && centre.Protects(m, cache, i, l, s.useFaceArea)) continue;
      // A centre off at infinity or NaN is at no finite distance from any
      // other and never pairs; it is kept out of the tree.
      if (!IsFinite(cache.centres[size_t(i)])) continue;
      candidates.push_back({i, cache.centres[size_t(i)]});
    }
    out.candidates = int(candidates.size());
    if (candidates.size() >= 2) {
      const CandidateTree tree(candidates);
      const PairingResult pairs = PairCoincidentFaces(m, candidates, l.t2, s.opposite, tree);
      for (int i = 0; i < m.FNum(); ++i)
        if (pairs.paired[i]) m.F(i)->SetFlag(kRemovalFlag);
      out.marks = pairs.marks;
    }
  }

  if (out.marks != 0) {
    out.welded = RemoveAndWeld(m, s, l, out);
    if (out.welded && s.hideEdges) out.hiddenEdges = HideSeams(m);
  }

  m.PropegateComponentFlags(MNM_SL_VERTEX, MN_SEL, MNM_SL_FACE, kScopeFlag);
  m.PropegateComponentFlags(MNM_SL_EDGE, MN_SEL, MNM_SL_VERTEX, MN_SEL, true);
  m.PropegateComponentFlags(MNM_SL_FACE, MN_SEL, MNM_SL_FACE, kScopeFlag);
  return out;
}

}  // namespace cracks
