/*
 * Connects the trace object to the host: its creation with defaults, its open rollouts, loading,
 * cloning and drawing it with the mouse. Dragging writes the size into the parameter block, from
 * which the mesh is built, while a changed image file goes straight to ReloadSource. The object
 * holds a plain pointer to a bitmap that may be freed first, so the pointer is checked for life
 * before use and given up in the destructor. The edit interface and the creation callback are
 * shared by the whole module and serve one object at a time.
 */
#include "trace/object/kv_trace.h"

#include <cmath>

#include "host/core/interface.h"
#include "host/gfx/viewexp.h"
#include "host/paramblk2/plcb.h"
#include "trace/engine/trace_param_ids.h"
#include "trace/object/trace_classdesc.h"
#include "trace/object/trace_ids.h"
#include "trace/object/trace_pblock.h"
#include "trace/object/trace_rollouts.h"
#include "trace/object/trace_strings.h"

namespace trace {

namespace {

// The host's edit interface while a trace object's rollouts are open.
IObjParam* g_editIp = nullptr;

kvTrace_objCreateCallBack g_createCallBack;

MSTR Text(UINT id) {
  const MCHAR* s = GetString(id);
  return s ? MSTR(s) : MSTR();
}

// The default size of the rendered texture-map square: three metres, in
// system units.
float TexmapSizeForUnits(int type, float scale) {
  switch (type) {
    case UNITS_INCHES: return 100.f * scale;
    case UNITS_FEET: return 8.33333f * scale;
    case UNITS_MILES: return 0.00157828f * scale;
    case UNITS_MILLIMETERS: return 3000.f * scale;
    case UNITS_CENTIMETERS: return 300.f * scale;
    case UNITS_METERS: return 3.f * scale;
    case UNITS_KILOMETERS: return 0.003f * scale;
    default: return 100.f;
  }
}

}  // namespace

kvTrace_obj::kvTrace_obj(BOOL loading) {
  GetTraceDesc()->MakeAutoParamBlocks(this);
  if (!loading && pblock2) {
    int type = UNITS_INCHES;
    float scale = 1.f;
    GetCOREInterface()->GetMasterUnitInfo(&type, &scale);
    // Keeps the default from becoming an animation key when the object is made with Auto Key on.
    SuspendAnimate();
    AnimateOff();
    pblock2->SetValue(kTexmapSize, 0, TexmapSizeForUnits(type, scale));
    ResumeAnimate();
  }
  SetAFlag(A_OBJ_CREATING);
}

kvTrace_obj::~kvTrace_obj() {
  ForgetNotifyBitmap();
  ForgetShownMap();
}

void kvTrace_obj::GetClassName(MSTR& s) { s = Text(IDS_CLASS_NAME); }
Class_ID kvTrace_obj::ClassID() { return kTraceClassID; }
const MCHAR* kvTrace_obj::GetObjectName() { return GetString(IDS_CLASS_NAME); }
void kvTrace_obj::InitNodeName(MSTR& s) { s = Text(IDS_INTERNAL_NAME); }
void kvTrace_obj::InvalidateUI() { TraceBlockDesc()->InvalidateUI(); }

IParamBlock2* kvTrace_obj::GetParamBlockByID(BlockID id) {
  return pblock2 && pblock2->ID() == id ? pblock2 : nullptr;
}

void kvTrace_obj::BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) {
  g_editIp = ip;
  SimpleObject2::BeginEditParams(ip, flags, prev);
  GetTraceDesc()->BeginEditParams(ip, this, flags, prev);
  // The rollout windows exist once the class description has opened them, so they are collected
  // after that call; a missing map leaves null.
  for (int i = 0; i < int(rolloutWindows_.size()); ++i) {
    IParamMap2* map = pblock2 ? pblock2->GetMap(i) : nullptr;
    rolloutWindows_[size_t(i)] = map ? map->GetHWnd() : nullptr;
  }
  InstallRolloutProcs(this);
  UpdateControlEnables(true);
}

void kvTrace_obj::EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) {
  SimpleObject2::EndEditParams(ip, flags, next);
  GetTraceDesc()->EndEditParams(ip, this, flags, next);
  g_editIp = nullptr;
  ClearAFlag(A_OBJ_CREATING);
  // The rollouts are closed by now, so RolloutWindow must answer null from here on.
  rolloutWindows_.fill(nullptr);
}

IOResult kvTrace_obj::Load(ILoad* iload) {
  // Registered before the base class loads, so that a block saved in an older layout is converted
  // once loading is over.
  iload->RegisterPostLoadCallback(
      new ParamBlock2PLCB(LegacyTraceVersions(), kLegacyTraceVersionCount, TraceBlockDesc(), this, 0));
  return SimpleObject2::Load(iload);
}

ReferenceTarget* kvTrace_obj::Clone(RemapDir& remap) {
  // Made as when loading, so the copied texture-map size stays as it is.
  auto* c = new kvTrace_obj(TRUE);
  // Takes the place of the block the constructor made. The working data is not copied, and the
  // emptied validity makes the clone build its own mesh.
  c->ReplaceReference(0, remap.CloneRef(GetReference(0)));
  c->ivalid.SetEmpty();
  BaseClone(this, c, remap);
  return c;
}

CreateMouseCallBack* kvTrace_obj::GetCreateMouseCallBack() {
  g_createCallBack.ob = this;
  return &g_createCallBack;
}

int kvTrace_obj::Changed(unsigned long) {
  ReloadSource();
  return 1;
}

void kvTrace_obj::ForgetNotifyBitmap() {
  // The life test comes first because the pointer may be stale; the target test leaves a
  // registration taken over by another object in place.
  if (notifyBitmap_ && TheManager->IsLive(notifyBitmap_, notifyBitmapSerial_) &&
      notifyBitmap_->GetNotify() == static_cast<BitmapNotify*>(this))
    notifyBitmap_->SetNotify(nullptr);
  notifyBitmap_ = nullptr;
  notifyBitmapSerial_ = 0;
}

int kvTrace_objCreateCallBack::proc(ViewExp* vpt, int msg, int point, int, IPoint2 m, Matrix3& mat) {
  if (!vpt) return CREATE_ABORT;
  if (msg == MOUSE_FREEMOVE) {
    vpt->SnapPreview(m, m, nullptr, SNAP_IN_3D);
    return CREATE_CONTINUE;
  }
  if (msg != MOUSE_POINT && msg != MOUSE_MOVE) return Step(msg, point, Point3(), mat);
  // The mouse position snapped onto the construction plane.
  return Step(msg, point, vpt->SnapPoint(m, m, nullptr, SNAP_IN_3D), mat);
}

// Point 0 fixes the first corner; point 1 follows the mouse until the click that ends creation.
// Corners (0, 0) and (4, -2) put the object at (2, -1) with width 4 and length 2.
int kvTrace_objCreateCallBack::Step(int msg, int point, const Point3& p, Matrix3& mat) {
  if (msg == MOUSE_ABORT) return CREATE_ABORT;
  if (msg != MOUSE_POINT && msg != MOUSE_MOVE) return CREATE_CONTINUE;
  if (point == 0) {
    // Keeps the object from snapping to itself while it is being drawn.
    ob->suspendSnap = TRUE;
    p0 = p;
    mat.SetTrans(p0);
    return CREATE_CONTINUE;
  }
  if (point == 1) {
    p1 = p;
    mat.SetTrans((p0 + p1) * 0.5f);
    if (ob->pblock2) {
      ob->pblock2->SetValue(kWidth, 0, std::fabs(p1.x - p0.x));
      ob->pblock2->SetValue(kLength, 0, std::fabs(p1.y - p0.y));
    }
    if (msg == MOUSE_POINT) {
      ob->suspendSnap = FALSE;
      return CREATE_STOP;
    }
  }
  return CREATE_CONTINUE;
}

}  // namespace trace
