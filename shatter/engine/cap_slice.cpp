/*
 * Closes the holes that a plane cut leaves in a piece. CollectBorderLoops reads the cut edges into
 * loops laid out in plane coordinates, and CapSlice turns each ordered group into one polygon
 * face, welds it to the border and flags it. Loops are gathered before the first cap is made,
 * because making a cap clears the cut bit throughout the mesh.
 */
#include "shatter/engine/cap_slice.h"

#include <algorithm>
#include <cmath>

#include "host/mnmath/mnmesh.h"
#include "shatter/engine/cap_loops.h"

namespace {

// Any right-handed frame whose Z axis is the plane normal.
void PlaneAxes(const Point3& N, Point3& u, Point3& v) {
  // For a unit N the seed is never close to parallel: below 0.6 the cross product is at least 0.8
  // long, otherwise N.y is at most 0.8 in size and the length is at least 0.6. Normalize therefore
  // has no near-zero vector to divide.
  const Point3 seed = std::fabs(N.x) < 0.6f ? Point3(1, 0, 0) : Point3(0, 1, 0);
  u = (seed ^ N).Normalize();
  v = N ^ u;
}

bool EdgeCanCap(const MNMesh& m, const MNEdge& e) {
  if (!e.GetFlag(kCutEdge)) return false;
  if (e.f1 >= 0 && m.F(e.f1)->GetFlag(kNoCapFace)) return false;
  if (e.f2 >= 0 && m.F(e.f2)->GetFlag(kNoCapFace)) return false;
  return true;
}

void ClearEdgeFlag(MNMesh& m, DWORD bits) { m.ClearEFlags(bits); }

void MarkFaceEdges(MNMesh& m, int face) {
  const MNFace* f = m.F(face);
  for (int i = 0; i < f->deg; ++i) m.E(f->edg[i])->SetFlag(kCutMark);
}

// Makes the cap face of one polygon; -1 when the mesh refuses it either way round.
int TriangulateBorderLoop(MNMesh& piece, std::vector<int> polygon) {
  int out = piece.CreateFace(int(polygon.size()), polygon.data());
  if (out < 0) {
    std::reverse(polygon.begin(), polygon.end());
    out = piece.CreateFace(int(polygon.size()), polygon.data());
  }
  if (out < 0) return -1;
  piece.InvalidateTopoCache(true);
  const int faceCount = piece.FNum();
  // The weld may renumber faces, so the new face carries a mark by which it is found again.
  piece.F(out)->SetFlag(kNewFaceMark);
  // Only the new face's open edges keep the cut bit, which limits the weld to this cap and leaves
  // other openings alone.
  ClearEdgeFlag(piece, kCutEdge);
  const MNFace* f = piece.F(out);
  for (int i = 0; i < f->deg; ++i) {
    MNEdge* e = piece.E(f->edg[i]);
    if (e->f2 < 0) e->SetFlag(kCutEdge);
  }
  piece.WeldOpposingEdges(kCutEdge);
  if (piece.FNum() < faceCount || !piece.F(out)->GetFlag(kNewFaceMark)) {
    out = -1;
    for (int i = 0; i < piece.FNum() && out < 0; ++i)
      if (!piece.F(i)->GetFlag(MN_DEAD) && piece.F(i)->GetFlag(kNewFaceMark)) out = i;
    if (out < 0) return -1;
  }
  piece.F(out)->ClearFlag(kNewFaceMark);
  MarkFaceEdges(piece, out);
  return out;
}

}  // namespace

bool CollectBorderLoops(const Point3& N, float d, MNMesh& piece, CapLoops& caps, CapResult& result) {
  MNMeshBorder border;
  piece.GetBorder(border, MNM_SL_EDGE, kCutEdge);
  if (border.Num() == 0) return true;
  Point3 u, v;
  PlaneAxes(N, u, v);
  for (int l = 0; l < border.Num(); ++l) {
    const Tab<int>& edges = *border.Loop(l);
    BorderLoop loop;
    bool ok = true;
    for (int i = 0; i < edges.Count() && ok; ++i) {
      const MNEdge& e = *piece.E(edges[i]);
      ok = EdgeCanCap(piece, e);
      const Point3& p = piece.P(e.v1);
      // N * d is perpendicular to u and v, so these dot products already equal coordinates
      // measured from the frame's origin.
      loop.push_back({e.v1, double(p % u), double(p % v)});
    }
    if (!ok || loop.size() < 3) {
      ++result.loopsDropped;
      continue;
    }
    caps.loops.push_back(std::move(loop));
  }
  caps.frame.SetRow(0, u);
  caps.frame.SetRow(1, v);
  caps.frame.SetRow(2, N);
  caps.frame.SetRow(3, N * d);
  if (caps.loops.empty()) return true;
  return OrderBorderLoops(caps);
}

CapResult CapSlice(const Point3& N, float d, MNMesh& piece, unsigned extraFlags) {
  CapResult result;
  CapLoops caps;
  CollectBorderLoops(N, d, piece, caps, result);
  for (const LoopGroup& g : caps.groups) {
    int out = TriangulateBorderLoop(piece, GroupPolygon(g, false));
    if (out < 0 && g.indices.size() > 1) {
      out = TriangulateBorderLoop(piece, GroupPolygon(g, true));
      // The retry caps the outer loop alone: a group of three indices adds two open holes.
      if (out >= 0) result.holesOpen += int(g.indices.size()) - 1;
    }
    if (out < 0) {
      ++result.holesOpen;
      continue;
    }
    piece.F(out)->SetFlag(kCapFace | extraFlags);
    ++result.caps;
  }
  return result;
}
