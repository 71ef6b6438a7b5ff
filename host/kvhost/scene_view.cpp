/*
 * Frames, draws, hit-tests and selects in a viewport over the scene. A viewport is built from the
 * camera a scene picture would use; drawing and hit testing make it the active one while the
 * objects work, then put the earlier one back. Hit testing fills the viewport's hit list, which
 * selection reads and empties inside one undo step. Both take the edited object and the sub-object
 * level from the interface, so the same click selects nodes at level 0 and sub-objects above it.
 */
#include "host/kvhost/scene_view.h"

#include "host/core/hold.h"
#include "host/core/inode.h"
#include "host/core/modifier.h"
#include "host/gfx/picture.h"
#include "host/kvhost/scene_picture.h"
#include "host/util/strings.h"
#include "host/kvhost/scene_mesh.h"

namespace kvhost {
namespace {

Object* WorldObject(INode* n, TimeValue t) {
  ObjectState os = n->EvalWorldState(t);
  return os.obj;
}

// The nodes whose stack holds the edited modifier, with its contexts.
struct ModUse {
  INode* node;
  ModContext* mc;
};
// Walks each node's stack from the top derived object down to the base object. A node is listed
// once per place the modifier holds in its stack, each with that place's own context, so callers
// must pass u.mc along with the node. A null modifier gives an empty list, which lets callers pass
// a failed cast straight in.
std::vector<ModUse> EditedModifierUses(Interface& ip, Modifier* mod) {
  std::vector<ModUse> out;
  if (!mod) return out;
  for (INode* n : ip.AllNodes())
    for (Object* o = n->GetObjectRef(); auto* d = dynamic_cast<IDerivedObject*>(o); o = d->GetObjRef())
      for (int i = 0; i < d->NumModifiers(); ++i)
        if (d->GetModifier(i) == mod) out.push_back({n, d->GetModContext(i)});
  return out;
}

std::vector<INode*> VisibleNodes(Interface& ip) {
  std::vector<INode*> out;
  for (INode* n : ip.AllNodes())
    if (!n->IsHidden()) out.push_back(n);
  return out;
}

}  // namespace

// Joins three sources: mesh vertices, object bound boxes and the edited modifier's boxes. Vertices
// that are not finite are left out one by one, since a single infinite coordinate would spoil the
// whole box. A scene with nothing to measure returns the box as constructed.
Box3 SceneExtents(Interface& ip, TimeValue t) {
  Box3 box;
  for (const SceneMesh& sm : CollectSceneMeshes(ip, t))
    for (const Point3& p : sm.mesh.verts)
      if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) box += p;
  ViewExp& vpt = ip.GetActiveViewExp();
  auto take = [&](const Box3& b) {
    if (!b.IsEmpty() && std::isfinite(b.pmin.x) && std::isfinite(b.pmax.x)) box += b;
  };
  for (INode* n : VisibleNodes(ip)) {
    if (Object* o = WorldObject(n, t)) {
      Box3 b;
      o->GetWorldBoundBox(t, n, &vpt, b);
      take(b);
    }
  }
  for (const ModUse& u : EditedModifierUses(ip, dynamic_cast<Modifier*>(ip.GetEditObject()))) {
    Box3 b;
    static_cast<Modifier*>(ip.GetEditObject())->GetWorldBoundBox(t, u.node, &vpt, b, u.mc);
    take(b);
  }
  return box;
}

std::unique_ptr<ViewExp> SceneViewport(Interface& ip, TimeValue t, const std::wstring& view, int width, int height,
                                       std::wstring* error) {
  // The pictures' framing, so a point of a picture is the viewport's too.
  PictureOptions o;
  o.width = width;
  o.height = height;
  PictureCamera cam;
  std::string why;
  if (!ScenePictureCamera(ip, t, view, o, cam, &why)) {
    if (error) *error = kv::FromUTF8(why);
    return nullptr;
  }
  return std::make_unique<ViewExp>(cam, width, height, view.empty() ? L"perspective" : view);
}

void DisplayScene(Interface& ip, TimeValue t, ViewExp& vpt) {
  ViewExp* before = &ip.GetActiveViewExp();
  ip.SetActiveViewExp(&vpt);
  GraphicsWindow* gw = vpt.getGW();
  for (INode* n : VisibleNodes(ip)) {
    Object* o = WorldObject(n, t);
    if (!o) continue;
    // Set anew for each node, because the previous object's Display may have left its own limits
    // or transform in the shared graphics window.
    gw->setRndLimits(GW_Z_BUFFER | GW_ILLUM);
    gw->setTransform(Matrix3());
    o->Display(t, n, &vpt, 0);
  }
  auto* mod = dynamic_cast<Modifier*>(ip.GetEditObject());
  for (const ModUse& u : EditedModifierUses(ip, mod)) {
    if (u.node->IsHidden()) continue;
    gw->setRndLimits(GW_Z_BUFFER | GW_ILLUM);
    gw->setTransform(Matrix3());
    mod->Display(t, u.node, &vpt, 0, u.mc);
  }
  ip.SetActiveViewExp(before == &vpt ? nullptr : before);
}

int HitTestScene(Interface& ip, TimeValue t, ViewExp& vpt, int type, int crossing, int flags, IPoint2* points) {
  ViewExp* before = &ip.GetActiveViewExp();
  ip.SetActiveViewExp(&vpt);
  vpt.ClearHitList();
  GraphicsWindow* gw = vpt.getGW();
  HitRegion hr;
  MakeHitRegion(hr, type, crossing, 4, points);
  auto* edited = dynamic_cast<BaseObject*>(ip.GetEditObject());
  int level = ip.GetSubObjectLevel();
  // Sub-object hits are logged by the HitTest calls themselves through &vpt; their return values
  // are not used, and the count comes from the hit list at the end.
  if (edited && level > 0) {
    if (auto* mod = dynamic_cast<Modifier*>(edited)) {
      for (const ModUse& u : EditedModifierUses(ip, mod)) mod->HitTest(t, u.node, type, crossing, flags, points, &vpt, u.mc);
    } else {
      for (INode* n : VisibleNodes(ip)) {
        Object* base = n->GetObjectRef();
        while (auto* d = dynamic_cast<IDerivedObject*>(base)) base = d->GetObjRef();
        if (base == edited) edited->HitTest(t, n, type, crossing, flags, points, &vpt, nullptr);
      }
    }
  } else {
    std::vector<SceneMesh> meshes = CollectSceneMeshes(ip, t);
    for (INode* n : VisibleNodes(ip)) {
      Object* o = WorldObject(n, t);
      if (!o) continue;
      if ((flags & HIT_SELONLY) && !n->Selected()) continue;
      if ((flags & HIT_UNSELONLY) && n->Selected()) continue;
      gw->setRndLimits(GW_PICK | GW_Z_BUFFER);
      gw->setTransform(Matrix3());
      gw->setHitRegion(&hr);
      // Clears the previous node's hit, so the distance logged below belongs to this one.
      gw->clearHitCode();
      int hit = o->HitTest(t, n, type, crossing, flags, points, &vpt);
      if (!hit) {
        // An object without a hit test of its own is hit by its mesh.
        for (SceneMesh& sm : meshes)
          if (sm.node == n) {
            // The object's own HitTest may have changed the window's state, so the limits and the
            // region are set up again before the mesh is tried.
            gw->setRndLimits(GW_PICK | GW_Z_BUFFER);
            gw->setTransform(Matrix3());
            gw->setHitRegion(&hr);
            gw->clearHitCode();
            hit = sm.mesh.select(gw, nullptr, &hr, FALSE);
          }
      }
      if (hit) vpt.LogHit(n, nullptr, gw->getHitDistance(), 0);
    }
  }
  ip.SetActiveViewExp(before == &vpt ? nullptr : before);
  return vpt.HitCount();
}

int SelectInViewport(Interface& ip, TimeValue t, ViewExp& vpt, int type, int crossing, IPoint2* points, bool add) {
  int hits = HitTestScene(ip, t, vpt, type, crossing, 0, points);
  HitLog& log = vpt.GetSubObjHitList();
  auto* edited = dynamic_cast<BaseObject*>(ip.GetEditObject());
  int level = ip.GetSubObjectLevel();
  bool region = type != HITTYPE_POINT;
  theHold.Begin();
  if (edited && level > 0) {
    if (!add) edited->ClearSelection(level);
    // A click takes the nearest hit, a region every one.
    if (hits) edited->SelectSubComponent(region ? log.First() : log.ClosestHit(), TRUE, region ? TRUE : FALSE);
  } else {
    // Recorded before the flags change, while the old selection is still there to be put back by
    // undo.
    ip.HoldNodeSelection();
    if (!add) ip.ClearNodeSelection(FALSE);
    for (HitRecord* r = region ? log.First() : log.ClosestHit(); r; r = region ? r->next : nullptr)
      r->nodeRef->SetSelected(true);
  }
  theHold.Accept(L"Select");
  ip.RedrawViews(t);
  vpt.ClearHitList();
  return hits;
}

}  // namespace kvhost
