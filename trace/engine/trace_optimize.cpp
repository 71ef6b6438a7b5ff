/*
 * Deletes the unwanted side of the traced mesh and simplifies the sides that are kept.
 * RemoveAndOptimize drives the steps in a fixed order: deletion, face merging, removal of straight
 * border vertices, then edge visibility. A small bit mask of material ids tells the last two which
 * faces they may change. Visibility comes last because the steps before it can replace the mesh's
 * faces.
 */
#include "trace/engine/trace_optimize.h"

#include <cmath>
#include <functional>
#include <set>

#include "host/mesh/adjacency.h"
#include "host/mnmath/mnmesh.h"

namespace trace {

namespace {

// Bit id of classes stands for material id: a mask of 2 accepts material 1 and refuses 0. The id <
// 2 test comes first so that a large id never reaches the shift.
bool InClasses(MtlID id, unsigned classes) { return id < 2 && (classes >> id) & 1u; }

BitArray FacesOfMaterial(const Mesh& m, MtlID id) {
  BitArray set(m.getNumFaces());
  for (int f = 0; f < m.getNumFaces(); ++f)
    if (m.faces[size_t(f)].getMatID() == id) set.Set(f);
  return set;
}

}  // namespace

// Compares the cosine of the turn at p2 with a limit of roughly 0.1 degree. The points (0,0),
// (1,0), (2,0) pass, while (2,0.01) as the last one gives about 0.99995 and fails, as does a path
// that doubles back. Coinciding points count as straight, which also avoids a division by zero.
bool IsCollinear(const Point3& p1, const Point3& p2, const Point3& p3) {
  static const float kStraight = 0.99999845f;
  const Point3 d1 = p2 - p1, d2 = p3 - p2;
  const float a = d1.Length(), b = d2.Length();
  if (a == 0 || b == 0) return true;
  return DotProd(d1, d2) / (a * b) > kStraight;
}

// Open edges are shown whether or not autoEdge is set; autoEdge hides the shared ones, including
// those between the two materials. Each face's flag follows its own material, so an edge can
// change on one side only.
void SetBoundaryEdgeVisibility(Mesh& m, bool autoEdge, unsigned classes) {
  const AdjEdgeList ae(m);
  for (const MEdge& e : ae.edges) {
    const DWORD f0 = e.f[0], f1 = e.f[1];
    if (f0 == UNDEFINED) continue;
    Face& a = m.faces[f0];
    const int k0 = a.GetEdgeIndex(e.v[0], e.v[1]);
    if (k0 < 0) continue;
    if (f1 == UNDEFINED) {
      if (InClasses(a.getMatID(), classes)) a.setEdgeVis(k0, true);
      continue;
    }
    if (!autoEdge) continue;
    if (InClasses(a.getMatID(), classes)) a.setEdgeVis(k0, false);
    Face& b = m.faces[f1];
    const int k1 = b.GetEdgeIndex(e.v[0], e.v[1]);
    if (k1 >= 0 && InClasses(b.getMatID(), classes)) b.setEdgeVis(k1, false);
  }
}

bool RemoveCollinearBorderVerts(Mesh& m, unsigned classes, TraceEscapeState& esc) {
  MNMesh mm(m);
  MNMeshBorder border;
  mm.GetBorder(border, MNM_SL_OBJECT);
  // A border loop runs each edge's v1 to its v2, and v2 is where the next
  // edge starts: the vertex between two edges goes when they run straight
  // on and the border's face belongs to an optimised class.
  std::set<int, std::greater<int>> remove;
  for (int i = 0; i < border.Num(); ++i) {
    const Tab<int>& loop = *border.Loop(i);
    const int n = loop.Count();
    for (int j = 0; j < n; ++j) {
      const MNEdge& e = *mm.E(loop[j]);
      const MNEdge& next = *mm.E(loop[(j + 1) % n]);
      if (e.f1 < 0 || !InClasses(mm.F(e.f1)->material, classes)) continue;
      if (IsCollinear(mm.P(e.v1), mm.P(e.v2), mm.P(next.v2))) remove.insert(e.v2);
    }
  }
  if (remove.empty()) return true;
  for (int v : remove) {
    mm.RemoveVertex(v);
    // Only mm has been edited so far, so an abort here leaves m as it was passed in.
    if (!esc.Poll()) return false;
  }
  mm.CollapseDeadStructs();
  mm.OutToTri(m);
  return true;
}

bool RemoveAndOptimize(Mesh& m, const BitArray& interior, const BitArray& exterior, const OptimizeSettings& s,
                       TraceEscapeState& esc) {
  BitArray in = interior, ex = exterior;
  in.SetSize(m.getNumFaces(), true);
  ex.SetSize(m.getNumFaces(), true);
  BitArray del(m.getNumFaces());
  if (s.removeInterior) del |= in;
  if (s.removeExterior) del |= ex;
  if (del.AnyBitSet()) {
    BitArray iso;
    m.DeleteFaceSet(del, &iso);
    // Vertices that lost their last face are removed too.
    if (iso.AnyBitSet()) m.DeleteVertSet(iso);
    // Faces were renumbered: the kept side is found again by its material.
    in = s.removeInterior ? BitArray(m.getNumFaces()) : FacesOfMaterial(m, 0);
    ex = s.removeExterior ? BitArray(m.getNumFaces()) : FacesOfMaterial(m, 1);
  }
  // A removed side is never optimised, even when its optimise flag is set.
  const bool optInterior = s.optimizeInterior && !s.removeInterior;
  const bool optExterior = s.optimizeExterior && !s.removeExterior;
  if (!optInterior && !optExterior) return true;
  BitArray set(m.getNumFaces());
  if (optInterior) set |= in;
  if (optExterior) set |= ex;
  if (!set.AnyBitSet()) return true;
  const unsigned classes = (optInterior ? kOptimizeInteriorClass : 0u) | (optExterior ? kOptimizeExteriorClass : 0u);
  // The face selection confines Optimize to the chosen sides; afterwards the level is set to
  // object, whatever it was before.
  m.faceSel = set;
  m.selLevel = MESH_FACE;
  // The smallest normal float: only faces exactly in one plane merge.
  m.Optimize(1.1754944e-38f, 0.f, s.bias, 0.f, OPTIMIZE_SAVEMATBOUNDARIES, nullptr);
  m.selLevel = MESH_OBJECT;
  // An abort here returns with the deletion and merging already done in m but the edge visibility
  // not updated.
  if (s.removeCollinear && !RemoveCollinearBorderVerts(m, classes, esc)) return false;
  SetBoundaryEdgeVisibility(m, s.autoEdge, classes);
  m.InvalidateGeomCache();
  m.InvalidateTopologyCache();
  return true;
}

}  // namespace trace
