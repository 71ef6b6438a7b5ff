// The centre gizmo in the viewports: drawn as three circles of the radius
// with the host's centre mark, hit by its circles, bounded by their points.
#include "cracks/engine/crack_settings.h"
#include "cracks/engine/gizmo_circles.h"
#include "cracks/modifier/cracks_ids.h"
#include "cracks/modifier/kv_cracks_mod.h"
#include "host/gfx/viewexp.h"

namespace cracks {

namespace {

// Each segment goes out as a polyline of two points. Drawing, picking and bounding all come
// through here, so the three agree on the same lines.
void DrawGizmoCircles(float r, PolyLineProc& lp) {
  for (GizmoSegment s : MakeGizmoCircles(r)) lp.proc(s.data(), 2);
}

}  // namespace

float kvCracks_mod::GizmoRadius(TimeValue t) { return pblock ? ClampDistance(pblock->GetFloat(kRadius, t)) : 0.f; }

int kvCracks_mod::Display(TimeValue t, INode* node, ViewExp* vpt, int, ModContext* mc) {
  if (!vpt) return 0;
  GraphicsWindow* gw = vpt->getGW();
  const Matrix3 tm = GetGizmoTM(t, node, mc);
  const float r = GizmoRadius(t);
  const DWORD limits = gw->getRndLimits();
  // The old limits are put back before returning, as the window is shared with whatever is drawn
  // next.
  gw->setRndLimits(limits & ~GW_ILLUM);
  gw->setTransform(tm);
  IObjParam* ip = EditedCracksInterface();
  gw->setColor(LINE_COLOR, GetUIColor(ip && ip->GetSubObjectLevel() == 1 ? COLOR_SEL_GIZMOS : COLOR_GIZMOS));
  DrawLineProc lp(gw);
  DrawGizmoCircles(r, lp);
  // The mark's box has side r around the gizmo's origin: with r = 10 it runs from -5 to 5 on each
  // axis, while the circles reach 10.
  Box3 mark(Point3(-r / 2, -r / 2, -r / 2), Point3(r / 2, r / 2, r / 2));
  DrawCenterMark(lp, mark);
  gw->setRndLimits(limits);
  return 0;
}

int kvCracks_mod::HitTest(TimeValue t, INode* node, int type, int crossing, int, IPoint2* p, ViewExp* vpt,
                          ModContext* mc) {
  if (!vpt || !p) return FALSE;
  GraphicsWindow* gw = vpt->getGW();
  HitRegion hr;
  MakeHitRegion(hr, type, crossing, 4, p);
  gw->setHitRegion(&hr);
  const DWORD limits = gw->getRndLimits();
  // With GW_PICK the line calls are tested against the hit region instead of being drawn.
  gw->setRndLimits((limits | GW_PICK) & ~GW_ILLUM);
  gw->setTransform(GetGizmoTM(t, node, mc));
  gw->clearHitCode();
  DrawLineProc lp(gw);
  DrawGizmoCircles(GizmoRadius(t), lp);
  gw->setRndLimits(limits);
  // The limits are restored before this test, so a miss leaves the window as it was too.
  if (!gw->checkHitCode()) return FALSE;
  vpt->LogHit(node, mc, gw->getHitDistance(), 0);
  return TRUE;
}

void kvCracks_mod::GetWorldBoundBox(TimeValue t, INode* node, ViewExp*, Box3& box, ModContext* mc) {
  Matrix3 tm = GetGizmoTM(t, node, mc);
  // The proc takes each point through tm before adding it to its box.
  BoxLineProc lp(&tm);
  DrawGizmoCircles(GizmoRadius(t), lp);
  box = lp.Box();
}

}  // namespace cracks
