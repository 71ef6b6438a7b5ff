// The cache object in the viewports: its mesh, icon, markers, element boxes
// and gizmo, hit testing, bound boxes, the two sub-object levels with the
// element selection (each change undoable) and the gizmo's transforms.
#include <memory>

#include "cache/engine/mesh_convert.h"
#include "cache/object/cache_icon.h"
#include "cache/object/cache_pblock.h"
#include "cache/object/kv_cache_obj.h"
#include "host/core/hold.h"
#include "host/core/subobject.h"
#include "host/gfx/graphics_window.h"
#include "host/gfx/hitrecord.h"
#include "host/gfx/viewexp.h"

namespace kvcache {
namespace {

// Drawing and picking save the window's render limits, change them for their passes and put them
// back before returning. Mesh, icon and element boxes are refreshed on demand, so each path calls
// the update it needs before it reads the result. At selLevel_ 0 the icon and markers are drawn,
// at 1 the element boxes, at 2 the gizmo circles. Element picking logs indices, which the
// selection methods store in selection_ between HoldSelection and AnnounceSelection. Move, Rotate
// and Scale change only the gizmo's controller.
constexpr float kGizmoRadius = 40;
constexpr int kPickPixels = 4;
// kForcedWire masks the bits kept from the current limits; the other two are then added,
// kWireLimits for drawing and kPickWire for picking.
constexpr DWORD kForcedWire = 0x800020, kWireLimits = 0x200001, kPickWire = 0x201001;
constexpr int kUISelection = 0, kUIFreeze = 2;

GenSubObjType g_elementsType(L"SubObjectIcons", 5);
GenSubObjType g_gizmoType(L"SubObjectIcons", 14);

Material Uniform(const Point3& c) {
  Material m;
  m.Ka = m.Kd = m.Ks = c;
  return m;
}

Point3 WireColor(INode* node) { return Point3(Color(node->GetWireColor())); }

// The line colour and material of wireframe drawing.
Material ChooseWireColor(GraphicsWindow* gw, INode* node, bool subLevel) {
  Point3 c;
  // Frozen or sub-object state wins over Selected, so while elements or the gizmo are edited the
  // selection colour is left for them and the object itself steps back.
  if (node->IsFrozen() || subLevel) c = GetUIColor(kUIFreeze);
  else if (node->Selected()) c = GetUIColor(kUISelection);
  else c = WireColor(node);
  gw->setColor(LINE_COLOR, c);
  return Uniform(c);
}

}  // namespace

ISubObjType* kvCache_obj::GetSubObjType(int i) {
  if (!*g_elementsType.GetName()) g_elementsType.SetName(L"Elements");
  if (!*g_gizmoType.GetName()) g_gizmoType.SetName(L"Gizmo");
  // The host counts sub-object types from 0 while selLevel_ counts from 1, and -1 asks for the
  // current one. Level 2 gives index 1, the gizmo; level 0 gives -1 again and so a null result.
  if (i == -1) i = selLevel_ - 1;
  if (i == 0) return &g_elementsType;
  if (i == 1) return &g_gizmoType;
  return nullptr;
}

// The object TM applies the object offset first, so multiplying by the inverse offset in front
// cancels it and the icon stays at the node's pivot when the offset is changed.
Matrix3 kvCache_obj::GetIconTM(TimeValue t, INode* node) {
  return node ? Inverse(node->GetObjOffsetTM()) * node->GetObjectTM(t) : Matrix3();
}

void kvCache_obj::UpdateIconMesh(TimeValue) {
  const float size = ReadFloat(pb_iconSize, 0);
  // The flag is needed beside the size because iconBuiltFor_ says nothing until a first build has
  // been made.
  if (iconBuilt_ && size == iconBuiltFor_) return;
  BuildIconMesh(size, icon_);
  iconBuiltFor_ = size;
  iconBuilt_ = true;
}

Matrix3 kvCache_obj::GizmoTM(TimeValue t) {
  if (!gizmo_) CreateGizmoController();
  Matrix3 tm;
  Interval valid = FOREVER;
  // A relative GetValue applies the controller to the matrix passed in, so tm has to start as the
  // default matrix. It is also the result if no controller could be created.
  if (gizmo_) gizmo_->GetValue(t, &tm, valid, CTRL_RELATIVE);
  return tm;
}

// Element times go into state_ first, then the samples for those times, then one box per element.
// False means there is no usable reader, and the boxes of an earlier call are left as they were.
bool kvCache_obj::UpdateElementBoxes(TimeValue t) {
  kvCacheReader* reader = Reader();
  if (!reader || reader->HasError()) return false;
  UpdateElementTimes(t, *reader, false);
  reader->SampleElements(state_);
  // A negative count is raised to 0 before the cast, since as size_t it would become a huge size.
  const size_t n = size_t(std::max(0, reader->GetNumElements()));
  elementBoxes_.resize(n);
  // Flags are cleared for all elements first. An element without a box keeps whatever mesh its
  // slot held before, so users of elementBoxes_ must test boxValid_ for the same index.
  boxValid_.assign(n, false);
  KestrovTools::CacheMesh box;
  for (size_t i = 0; i < n; ++i) {
    if (!reader->GetBoxMesh(box, int(i), state_)) continue;
    ToHostMesh(box, elementBoxes_[i]);
    boxValid_[i] = true;
  }
  return true;
}

int kvCache_obj::Display(TimeValue t, INode* node, ViewExp* vpt, int flags) {
  if (!node || !vpt || !OKtoDisplay(t)) return 0;
  GraphicsWindow* gw = vpt->getGW();
  const DWORD limits = gw->getRndLimits();
  gw->setTransform(node->GetObjectTM(t));
  const bool showCache = ReadBool(pb_vpDisplayCache), showIcon = ReadBool(pb_vpDisplayIcon);
  const bool markers = ReadBool(pb_vpShowMarkers) && !ReadBool(pb_vpDeleteObjects);
  // Forced wireframe applies only where the view is not already in wireframe, so a wireframe view
  // keeps its own limits.
  const bool wire = (limits & GW_WIREFRAME) != 0, forced = !wire && ReadBool(pb_vpWireframe);
  if (forced) gw->setRndLimits((limits & kForcedWire) | kWireLimits);
  Material nodeMtl = Uniform(WireColor(node));
  // ChooseWireColor also sets the line colour of the window, so it is called only when lines will
  // be drawn.
  Material drawMtl = wire || forced ? ChooseWireColor(gw, node, selLevel_ != 0) : nodeMtl;
  RECT* damage = (flags & 0x1) ? vpt->GetDamageRect() : nullptr;
  if (showCache) {
    UpdateMesh(t);
    gw->setMaterial(drawMtl);
    if (meshValid_) mesh.render(gw, &drawMtl, damage, COMP_ALL, 1);
  }
  if (selLevel_ == 2) {
    if (!(gw->getRndLimits() & GW_WIREFRAME)) gw->setRndLimits((limits & kForcedWire) | kWireLimits);
    // The gizmo matrix is relative to the object, so it comes before the object TM.
    gw->setTransform(GizmoTM(t) * node->GetObjectTM(t));
    gw->setColor(LINE_COLOR, GetUIColor(kUISelection));
    for (std::vector<Point3>& circle : CacheGizmoCircles(kGizmoRadius))
      gw->polyline(int(circle.size()), circle.data(), nullptr, FALSE);
  } else if (selLevel_ == 1) {
    if (UpdateElementBoxes(t)) {
      if (!(gw->getRndLimits() & GW_WIREFRAME)) gw->setRndLimits((limits & kForcedWire) | kWireLimits);
      const int n = int(elementBoxes_.size());
      Material selected = Uniform(GetUIColor(kUISelection)), other = Uniform(WireColor(node));
      // One pass per colour sets the material twice instead of once per element. With three
      // elements and 1 selected, pass 0 draws box 1 and pass 1 draws boxes 0 and 2.
      for (int pass = 0; pass < 2; ++pass) {
        Material& m = pass == 0 ? selected : other;
        gw->setColor(LINE_COLOR, m.Kd);
        gw->setMaterial(m);
        for (int i = 0; i < n; ++i)
          if (boxValid_[size_t(i)] && (selection_.count(i) != 0) == (pass == 0))
            elementBoxes_[size_t(i)].render(gw, &m, damage, COMP_ALL, 1);
      }
    }
  } else if (showIcon || (showCache && markers)) {
    Material m = ChooseWireColor(gw, node, false);
    gw->setRndLimits(kWireLimits);
    if (!markerTMs_.empty() && showCache && markers) {
      // Markers lie in object space and rely on the object TM set at the top, so they must be
      // drawn before the icon replaces the transform.
      gw->clearHitCode();
      for (const Matrix3& tm : markerTMs_) {
        Point3 at = tm.GetTrans();
        gw->marker(&at, X_MRKR);
      }
      gw->checkHitCode();
    }
    if (showIcon) {
      UpdateIconMesh(t);
      gw->setTransform(GetIconTM(t, node));
      icon_.render(gw, &m, nullptr, COMP_ALL, 1);
    }
  }
  // The window is shared with other objects, so the limits found on entry are put back whichever
  // branch ran.
  gw->setRndLimits(limits);
  return 0;
}

int kvCache_obj::HitTest(TimeValue t, INode* node, int type, int crossing, int flags, IPoint2* p, ViewExp* vpt) {
  if (!node || !vpt || !p) return 0;
  HitRegion hr;
  MakeHitRegion(hr, type, crossing, kPickPixels, p);
  GraphicsWindow* gw = vpt->getGW();
  const DWORD limits = gw->getRndLimits();
  Material m = Uniform(WireColor(node));
  // Picking follows what is drawn: with forced wireframe in a shaded view the mesh is picked by
  // its lines, otherwise with the view's own limits, less illumination.
  if ((limits & GW_WIREFRAME) || !ReadBool(pb_vpWireframe)) gw->setRndLimits((limits & ~GW_ILLUM) | GW_PICK);
  else gw->setRndLimits((limits & kForcedWire) | kPickWire);
  gw->setHitRegion(&hr);
  gw->setTransform(node->GetObjectTM(t));
  gw->clearHitCode();
  int hit = 0;
  const int abort = (flags & 0x8) ? TRUE : FALSE;
  if (ReadBool(pb_vpDisplayCache)) {
    UpdateMesh(t);
    if (meshValid_ && mesh.select(gw, &m, &hr, abort, 1)) hit = 1;
  }
  gw->setRndLimits(kPickWire);
  // Mesh, icon and markers are tried in that order, and a hit on one skips the rest.
  if (!hit && ReadBool(pb_vpDisplayIcon)) {
    UpdateIconMesh(t);
    gw->setTransform(GetIconTM(t, node));
    if (icon_.select(gw, &m, &hr, abort, 1)) hit = 1;
  }
  if (!hit && (type == HITTYPE_POINT || crossing) && !markerTMs_.empty() && ReadBool(pb_vpShowMarkers) &&
      !ReadBool(pb_vpDeleteObjects)) {
    // The icon test may have left its own transform and hit code behind, and both would falsify
    // the marker test.
    gw->setTransform(node->GetObjectTM(t));
    gw->clearHitCode();
    for (const Matrix3& tm : markerTMs_) {
      Point3 at = tm.GetTrans();
      gw->marker(&at, X_MRKR);
    }
    hit = gw->checkHitCode() ? 1 : 0;
  }
  gw->setRndLimits(limits);
  return hit;
}

int kvCache_obj::HitTest(TimeValue t, INode* node, int type, int crossing, int flags, IPoint2* p, ViewExp* vpt,
                         ModContext* mc) {
  if (!node || !vpt || !p) return 0;
  HitRegion hr;
  MakeHitRegion(hr, type, crossing, kPickPixels, p);
  GraphicsWindow* gw = vpt->getGW();
  const DWORD limits = gw->getRndLimits();
  if (limits & GW_WIREFRAME) gw->setRndLimits((limits & ~GW_ILLUM) | GW_PICK);
  else gw->setRndLimits((limits & kForcedWire) | kPickWire);
  gw->setHitRegion(&hr);
  gw->setTransform(node->GetObjectTM(t));
  gw->clearHitCode();
  if (UpdateElementBoxes(t)) {
    Material m = Uniform(WireColor(node));
    for (int i = 0; i < int(elementBoxes_.size()); ++i) {
      const bool selected = selection_.count(i) != 0;
      // Flag 0x1 limits the test to selected elements and 0x4 to unselected ones; elements without
      // a valid box are passed over.
      if (((flags & 0x1) && !selected) || ((flags & 0x4) && selected) || !boxValid_[size_t(i)]) continue;
      if (elementBoxes_[size_t(i)].select(gw, &m, &hr, (flags & 0x8) ? TRUE : FALSE, 1)) {
        // The element index travels as the hit info, which SelectSubComponent and SubObjectIndex
        // read back. Clearing the hit code afterwards gives the next element a fresh start.
        vpt->LogHit(node, mc, gw->getHitDistance(), DWORD(i));
        gw->clearHitCode();
      }
    }
  }
  gw->setRndLimits(limits);
  return 0;
}

void kvCache_obj::GetLocalBoundBox(TimeValue t, INode* node, ViewExp*, Box3& box) {
  UpdateMesh(t);
  box.Init();
  if (ReadBool(pb_vpDisplayIcon)) {
    UpdateIconMesh(t);
    if (icon_.getNumVerts() > 0) {
      // The box is wanted in object space but the icon is placed without the object offset, so its
      // bounds are taken through the inverse offset, matching GetIconTM.
      const Matrix3 inv = node ? Inverse(node->GetObjOffsetTM()) : Matrix3();
      box = icon_.getBoundingBox(&inv);
    }
  }
  if (meshValid_ && mesh.getNumVerts() > 0 && ReadBool(pb_vpDisplayCache)) box += mesh.getBoundingBox();
}

void kvCache_obj::GetWorldBoundBox(TimeValue t, INode* node, ViewExp* vpt, Box3& box) {
  Box3 local;
  GetLocalBoundBox(t, node, vpt, local);
  box.Init();
  // An empty box has no meaningful corners to transform, so the caller gets the freshly
  // initialised box.
  if (local.IsEmpty()) return;
  const Matrix3 tm = node ? node->GetObjectTM(t) : Matrix3();
  // All eight corners are needed: after a rotation the two extreme corners alone no longer span
  // the box.
  for (int i = 0; i < 8; ++i) box += local[i] * tm;
}

void kvCache_obj::AnnounceSelection(PartID parts) {
  // Both values must go. With only ivalid emptied, BuildMesh would see the same time as its last
  // build and declare the old mesh valid again.
  lastBuildTime_ = -1;
  ivalid.SetEmpty();
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  GetCOREInterface()->RedrawViews(GetCOREInterface()->GetTime());
  NotifyDependents(FOREVER, parts, REFMSG_CHANGE);
}

namespace {
// The transform modes of the object being edited (one at a time).
struct SubObjModes {
  BaseObject* owner = nullptr;
  std::unique_ptr<MoveModBoxCMode> move;
  std::unique_ptr<RotateModBoxCMode> rotate;
  std::unique_ptr<NUScaleModBoxCMode> scale;
  std::unique_ptr<UScaleModBoxCMode> uscale;
  std::unique_ptr<SquashModBoxCMode> squash;
  std::unique_ptr<SelectModBoxCMode> select;
  // Modes are bound to one object, so they are replaced only when another object asks.
  // ActivateSubobjSel hands out raw pointers to them, and this record keeps the ownership.
  void For(BaseObject* obj, IObjParam* ip) {
    if (owner == obj) return;
    owner = obj;
    move = std::make_unique<MoveModBoxCMode>(obj, ip);
    rotate = std::make_unique<RotateModBoxCMode>(obj, ip);
    scale = std::make_unique<NUScaleModBoxCMode>(obj, ip);
    uscale = std::make_unique<UScaleModBoxCMode>(obj, ip);
    squash = std::make_unique<SquashModBoxCMode>(obj, ip);
    select = std::make_unique<SelectModBoxCMode>(obj, ip);
  }
};
SubObjModes g_modes;
}  // namespace

void kvCache_obj::ActivateSubobjSel(int level, XFormModes& modes) {
  IObjParam* ip = GetIObjParam();
  g_modes.For(this, ip);
  if (level == 1) modes = XFormModes(nullptr, nullptr, nullptr, nullptr, nullptr, g_modes.select.get());
  else if (level == 2)
    modes = XFormModes(g_modes.move.get(), g_modes.rotate.get(), g_modes.scale.get(), g_modes.uscale.get(),
                       g_modes.squash.get(), nullptr);
  else modes = XFormModes();
  // The level is stored before the announcement because the redraw it triggers reads selLevel_.
  selLevel_ = level;
  AnnounceSelection(PART_SELECT | PART_SUBSEL_TYPE | PART_DISPLAY);
  if (ip) ip->PipeSelLevelChanged();
}

void kvCache_obj::SelectSubComponent(HitRecord* hits, BOOL selected, BOOL all, BOOL) {
  HoldSelection();
  // Without `all` the loop ends after the first hit. Inserting a selected element or erasing an
  // unselected one changes nothing.
  for (HitRecord* h = hits; h; h = all ? h->Next() : nullptr) {
    const int e = int(h->hitInfo);
    if (selected) selection_.insert(e);
    else selection_.erase(e);
  }
  AnnounceSelection(PART_SELECT | PART_DISPLAY);
}

int kvCache_obj::SubObjectIndex(HitRecord* hit) { return hit ? int(hit->hitInfo) : 0; }

void kvCache_obj::ClearSelection(int) {
  HoldSelection();
  selection_.clear();
  AnnounceSelection(PART_SELECT | PART_DISPLAY);
}

void kvCache_obj::SelectAll(int) {
  HoldSelection();
  // Cleared before the reader is checked, so without a usable reader the selection ends up empty.
  selection_.clear();
  kvCacheReader* reader = Reader();
  if (reader && !reader->HasError())
    for (int i = 0; i < reader->GetNumElements(); ++i) selection_.insert(selection_.end(), i);
  AnnounceSelection(PART_SELECT | PART_DISPLAY);
}

void kvCache_obj::InvertSelection(int) {
  HoldSelection();
  kvCacheReader* reader = Reader();
  // A second set is filled because selection_ is still being read. Of four elements with 1 and 3
  // selected, 0 and 2 remain; indices past the element count drop out.
  ElementSet inverted;
  if (reader && !reader->HasError())
    for (int i = 0; i < reader->GetNumElements(); ++i)
      if (!selection_.count(i)) inverted.insert(inverted.end(), i);
  selection_ = std::move(inverted);
  AnnounceSelection(PART_SELECT | PART_DISPLAY);
}

// The centre is the plain mean of the selected box centres in object space, whatever the box
// sizes. Indices out of range or without a box are skipped, and false is returned if none is left
// to divide by.
bool kvCache_obj::SelectionCentre(TimeValue t, Point3& centre) {
  if (!UpdateElementBoxes(t)) return false;
  Point3 sum;
  int count = 0;
  for (int e : selection_) {
    if (e < 0 || e >= int(elementBoxes_.size()) || !boxValid_[size_t(e)]) continue;
    sum += elementBoxes_[size_t(e)].getBoundingBox().Center();
    ++count;
  }
  if (count == 0) return false;
  centre = sum / float(count);
  return true;
}

void kvCache_obj::GetSubObjectCenters(SubObjAxisCallback* cb, TimeValue t, INode* node, ModContext*) {
  if (!cb || !node) return;
  const Matrix3 tm = node->GetObjectTM(t);
  if (selLevel_ == 2) {
    cb->Center(GizmoTM(t).GetTrans() * tm, 0);
    return;
  }
  Point3 c;
  if (SelectionCentre(t, c)) cb->Center(c * tm, 0);
}

void kvCache_obj::GetSubObjectTMs(SubObjAxisCallback* cb, TimeValue t, INode* node, ModContext*) {
  if (!cb || !node) return;
  Matrix3 tm = node->GetObjectTM(t);
  if (selLevel_ == 2) {
    cb->TM(GizmoTM(t) * tm, 0);
    return;
  }
  if (!Reader() || Reader()->HasError()) return;
  Point3 c;
  // The axis keeps the node's orientation and moves to the selection centre; without a centre it
  // stays at the node's own position.
  if (SelectionCentre(t, c)) tm.SetTrans(c * tm);
  cb->TM(tm, 0);
}

void kvCache_obj::Move(TimeValue t, Matrix3& partm, Matrix3& tmAxis, Point3& val, BOOL) {
  if (!gizmo_) CreateGizmoController();
  if (!gizmo_) return;
  SetXFormPacket pckt(val, partm, tmAxis);
  // A relative SetValue adds the packet's move to the controller's present value instead of
  // replacing it, so successive drags accumulate.
  gizmo_->SetValue(t, &pckt, TRUE, CTRL_RELATIVE);
}

void kvCache_obj::Rotate(TimeValue t, Matrix3& partm, Matrix3& tmAxis, Quat& val, BOOL localOrigin) {
  if (!gizmo_) CreateGizmoController();
  if (!gizmo_) return;
  // Unlike a move, rotation and scaling depend on the point they turn about, so localOrigin goes
  // into the packet.
  SetXFormPacket pckt(val, localOrigin, partm, tmAxis);
  gizmo_->SetValue(t, &pckt, TRUE, CTRL_RELATIVE);
}

void kvCache_obj::Scale(TimeValue t, Matrix3& partm, Matrix3& tmAxis, Point3& val, BOOL localOrigin) {
  if (!gizmo_) CreateGizmoController();
  if (!gizmo_) return;
  SetXFormPacket pckt(val, localOrigin, partm, tmAxis);
  gizmo_->SetValue(t, &pckt, TRUE, CTRL_RELATIVE);
}

}  // namespace kvcache
