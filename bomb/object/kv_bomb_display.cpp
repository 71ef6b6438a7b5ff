// The bomb in the viewports: its drawing, hit test and bounding boxes.
#include "bomb/object/bomb_ids.h"
#include "bomb/object/kv_bomb_obj.h"
#include "host/core/inode.h"
#include "host/gfx/graphics_window.h"
#include "host/gfx/viewexp.h"

namespace bomb {

namespace {

// The icon's scale at constant screen size: a fraction of the world width
// the viewport shows at the node.
constexpr float kScreenZoom = 0.005f;
// Pick tolerance in pixels around the cursor.
constexpr int kPickSize = 4;

// Each polyline is sent on its own so that separate strokes aren't joined. The cast is there
// because proc takes non-const points.
void Draw(GraphicsWindow* gw, const Polylines& lines) {
  DrawLineProc lp(gw);
  for (const Polyline& l : lines) lp.proc(const_cast<Point3*>(l.data()), int(l.size()));
}

}  // namespace

bool kvBomb_obj::ConstantScreenSize(TimeValue t) { return pblock && pblock->GetInt(kConstantScreenSize, t) != 0; }

// Also serves HitTest, so what can be picked is what is drawn. A frozen or dependent node that
// isn't selected keeps the colour already set in the window.
void kvBomb_obj::DrawGizmo(TimeValue t, INode* node, ViewExp* vpt) {
  if (!node || !vpt) return;
  const DWORD wire = node->GetWireColor();
  const BombShape s = Shape(t);
  const bool constant = ConstantScreenSize(t);
  if (!s.DrawsAnything()) return;
  GraphicsWindow* gw = vpt->getGW();
  Matrix3 m = node->GetObjectTM(t);
  const DWORD limits = gw->getRndLimits();
  if (node->Selected()) gw->setColor(LINE_COLOR, GetUIColor(COLOR_SELECTION));
  else if (!node->IsFrozen() && !node->Dependent()) gw->setColor(LINE_COLOR, Point3(Color(wire)));
  // The range goes first, while m is still unscaled; its size is in world units and must not
  // follow the screen zoom.
  if (s.DrawsRange()) {
    gw->setTransform(m);
    Draw(gw, RangeGizmo(s));
  }
  if (s.DrawsIcon()) {
    if (constant) {
      const float zoom = vpt->GetScreenScaleFactor(m.GetTrans()) * kScreenZoom;
      // Scales the three axis rows only. Scaling the translation row too would shift the icon away
      // from its node. With a scale factor of 400 the zoom is 2, so an icon of size 20 is drawn 40
      // high.
      for (int i = 0; i < 3; ++i) m.SetRow(i, m.GetRow(i) * zoom);
    }
    gw->setTransform(m);
    Draw(gw, Icon(s));
  }
  gw->setRndLimits(limits);
}

int kvBomb_obj::Display(TimeValue t, INode* node, ViewExp* vpt, int) {
  DrawGizmo(t, node, vpt);
  return 0;
}

// Draws the gizmo in pick mode and returns the hit code that leaves, after clearing any earlier
// one. DrawGizmo restores the limits it finds, so pick mode lasts until the caller's limits are
// put back here.
int kvBomb_obj::HitTest(TimeValue t, INode* node, int type, int crossing, int, IPoint2* p, ViewExp* vpt) {
  if (!node || !vpt || !p) return 0;
  HitRegion hr;
  MakeHitRegion(hr, type, crossing, kPickSize, p);
  GraphicsWindow* gw = vpt->getGW();
  gw->setTransform(node->GetObjectTM(t));
  const DWORD limits = gw->getRndLimits();
  gw->setRndLimits((limits | GW_PICK) & ~GW_ILLUM);
  gw->setHitRegion(&hr);
  gw->clearHitCode();
  DrawGizmo(t, node, vpt);
  const int hit = gw->checkHitCode();
  gw->setRndLimits(limits);
  return hit;
}

// Without a node or a view the zoom stays 1. LocalBox applies it to the icon alone, as the drawing
// does.
void kvBomb_obj::GetLocalBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) {
  float zoom = 1.f;
  if (ConstantScreenSize(t) && node && vpt)
    zoom = vpt->GetScreenScaleFactor(node->GetObjTMBeforeWSM(t).GetTrans()) * kScreenZoom;
  box = LocalBox(Shape(t), zoom);
}

// The result is axis-aligned, so for a rotated node it can be larger than the gizmo.
void kvBomb_obj::GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) {
  Box3 local;
  GetLocalBoundBox(t, node, vpt, local);
  box = node ? local * node->GetObjectTM(t) : local;
}

}  // namespace bomb
