/*
 * Holds a cracks modifier's references, its edit session in the command panel, the transform of
 * its centre gizmo and the interval over which its result stays good. SetReference is where both
 * references arrive, and the parameter and centre reads go through the two pointers it fills.
 * BeginEditParams sets file-wide state that the control updates, the move mode and the gizmo's
 * colour depend on, and EndEditParams clears it, so the two calls must come in pairs. A change
 * further down the stack only marks the context's cache stale, and the next ModifyObject rebuilds
 * it.
 */
#include "cracks/modifier/kv_cracks_mod.h"

#include "cracks/engine/cracks_data.h"
#include "cracks/modifier/cracks_classdesc.h"
#include "cracks/modifier/cracks_ids.h"
#include "cracks/modifier/cracks_pblock.h"
#include "cracks/modifier/cracks_strings.h"
#include "host/core/hold.h"
#include "host/win/custcont.h"
#include "host/win/window.h"

namespace cracks {

namespace {

// While a cracks modifier is edited in the command panel: the host
// interface of that edit and the move mode made for it (at most one edited
// cracks modifier at a time).
IObjParam* g_ip = nullptr;

// Owned by this file: BeginEditParams creates it, ActivateSubobjSel lends it to the host, and
// EndEditParams deletes it.
MoveModBoxCMode* g_moveMode = nullptr;

// The "Center" level and the types naming the selection level passed up
// the stack; named from the string table at first use.
GenSubObjType g_centerType(L"SubObjectIcons", 15);
GenSubObjType g_vertexType(L"SubObjectIcons", 1);
GenSubObjType g_edgeType(L"SubObjectIcons", 2);
GenSubObjType g_polygonType(L"SubObjectIcons", 4);

void NameSubObjTypes() {
  static bool named = false;
  if (named) return;
  named = true;
  // One lookup at a time: they share the loader's buffer.
  g_centerType.SetName(GetString(IDS_CENTER));
  g_vertexType.SetName(GetString(IDS_VERTEX));
  g_edgeType.SetName(GetString(IDS_EDGE));
  g_polygonType.SetName(GetString(IDS_POLYGON));
}

// The parameters GetValidity reads, in its order (all but frame and
// detachByElement).
constexpr ParamID kValidityParams[] = {kRadius,    kProbability,      kThreshold, kOpposite,
                                       kUseThreshold, kWeld,          kHideEdges, kWeldThreshold,
                                       kSeed,      kDemolitionRadius, kStackSelection, kFilterAngle,
                                       kUseFaceArea, kFaceArea};

// A spinner obtained with GetISpinner has to be given back with ReleaseISpinner. A control that
// yields no spinner is skipped.
void EnableSpinner(HWND rollout, int id, bool on) {
  if (ISpinnerControl* s = GetISpinner(GetDlgItem(rollout, id))) {
    s->Enable(on ? TRUE : FALSE);
    ReleaseISpinner(s);
  }
}

}  // namespace

IObjParam* EditedCracksInterface() { return g_ip; }

kvCracks_mod::kvCracks_mod() {
  CracksBlockDesc();  // registers the block with the descriptor
  // This creates the block and assigns it as a reference of this object, so pblock gets filled
  // through SetReference. The block must already be registered with the descriptor.
  GetCracksDesc()->MakeAutoParamBlocks(this);
  ReplaceReference(kRefCenter, NewDefaultPositionController());
}

kvCracks_mod::~kvCracks_mod() {
  // A dying modifier records nothing for undo.
  theHold.Suspend();
  // The references are dropped here, while the object is still a kvCracks_mod: from a base
  // destructor, virtual calls would no longer reach this class's GetReference and SetReference.
  DeleteAllRefsFromMe();
  theHold.Resume();
}

Class_ID kvCracks_mod::ClassID() { return kCracksClassID; }
void kvCracks_mod::GetClassName(MSTR& s) { s = GetText(IDS_CLASS_NAME); }
const MCHAR* kvCracks_mod::GetObjectName() { return GetText(IDS_CLASS_NAME); }

MSTR kvCracks_mod::SubAnimName(int i) { return i == kRefCenter ? MSTR(GetText(IDS_CENTER)) : MSTR(); }

BOOL kvCracks_mod::AssignController(Animatable* control, int subAnim) {
  // The centre is a position: a controller of any other kind would be read
  // into the gizmo's matrix as something it is not.
  auto* c = dynamic_cast<Control*>(control);
  // A null control, or one that is no Control, gives a null c, which AcceptsReference refuses, so
  // the centre cannot be emptied this way.
  if (subAnim != kRefCenter || !AcceptsReference(kRefCenter, c)) return FALSE;
  ReplaceReference(kRefCenter, c);
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  NotifyDependents(FOREVER, PART_ALL, REFMSG_SUBANIM_STRUCTURE_CHANGED);
  return TRUE;
}

IParamBlock2* kvCracks_mod::GetParamBlockByID(BlockID id) { return pblock && pblock->ID() == id ? pblock : nullptr; }

RefTargetHandle kvCracks_mod::GetReference(int i) {
  if (i == kRefBlock) return blockRef_;
  if (i == kRefCenter) return center;
  return nullptr;
}

bool kvCracks_mod::AcceptsReference(int which, RefTargetHandle t) {
  if (which != kRefCenter) return Modifier::AcceptsReference(which, t);
  auto* c = dynamic_cast<Control*>(t);
  return c && c->ControlKind() == Control::Kind::Position;
}

void kvCracks_mod::SetReference(int i, RefTargetHandle target) {
  if (i == kRefBlock) {
    // blockRef_ takes whatever arrives, pblock only a real IParamBlock2. A null target clears
    // both, since casting null gives null.
    blockRef_ = target;
    pblock = dynamic_cast<IParamBlock2*>(target);
  }
  if (i == kRefCenter) center = dynamic_cast<Control*>(target);
}

void kvCracks_mod::BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) {
  g_ip = ip;
  g_moveMode = new MoveModBoxCMode(this, ip);
  const TimeValue t = ip->GetTime();
  NotifyDependents(Interval(t, t), PART_ALL, REFMSG_BEGIN_EDIT);
  NotifyDependents(Interval(t, t), PART_ALL, REFMSG_MOD_DISPLAY_ON);
  // Set before UpdateControlEnables below, which does nothing without this flag. LocalValidity
  // answers NEVER for as long as it is set.
  SetAFlag(A_MOD_BEING_EDITED);
  GetCracksDesc()->BeginEditParams(ip, this, flags, prev);
  // The map is asked for after the descriptor's BeginEditParams, which builds the rollouts. If
  // there is no map the window stays null and UpdateControlEnables returns early.
  IParamMap2* map = GetCracksDesc()->GetParamMap(CracksBlockDesc(), kMapParameters);
  rolloutWnd = map ? map->GetHWnd() : nullptr;
  UpdateControlEnables();
}

void kvCracks_mod::EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) {
  GetCracksDesc()->EndEditParams(ip, this, flags, next);
  // The rollout was closed by the call above, so its handle must not be used again.
  rolloutWnd = nullptr;
  ClearAFlag(A_MOD_BEING_EDITED);
  const TimeValue t = ip->GetTime();
  NotifyDependents(Interval(t, t), PART_ALL, REFMSG_END_EDIT);
  NotifyDependents(Interval(t, t), PART_ALL, REFMSG_MOD_DISPLAY_OFF);
  if (g_moveMode) {
    // The host has to let go of the mode before it is deleted, or it could be left with a dangling
    // pointer.
    ip->DeleteMode(g_moveMode);
    delete g_moveMode;
    g_moveMode = nullptr;
  }
  g_ip = nullptr;
}

// Reads three switches at the current time and enables what hangs on them. With kUseThreshold 0
// and kWeld 1, for example, the threshold, probability and seed spinners are disabled while the
// weld threshold and the hide edges box stay usable.
void kvCracks_mod::UpdateControlEnables() {
  if (!g_ip || !TestAFlag(A_MOD_BEING_EDITED) || !rolloutWnd || !pblock) return;
  const TimeValue t = g_ip->GetTime();
  const bool useThreshold = pblock->GetInt(kUseThreshold, t) != 0;
  const bool weld = pblock->GetInt(kWeld, t) != 0;
  const bool useFaceArea = pblock->GetInt(kUseFaceArea, t) != 0;
  EnableSpinner(rolloutWnd, IDC_THRESHOLD_SPIN, useThreshold);
  EnableSpinner(rolloutWnd, IDC_PROBABILITY_SPIN, useThreshold);
  EnableSpinner(rolloutWnd, IDC_SEED_SPIN, useThreshold);
  EnableSpinner(rolloutWnd, IDC_WELD_THRESHOLD_SPIN, weld);
  if (HWND hide = GetDlgItem(rolloutWnd, IDC_HIDE_EDGES)) EnableWindow(hide, weld ? TRUE : FALSE);
  EnableSpinner(rolloutWnd, IDC_FACE_AREA_SPIN, useFaceArea);
}

RefResult kvCracks_mod::NotifyRefChanged(const Interval&, RefTargetHandle target, PartID&, RefMessage message,
                                         BOOL) {
  // The extra test of pblock matters when it is null: a null target would then compare equal and
  // the next line would dereference it.
  if (message == REFMSG_CHANGE && target == pblock && pblock) {
    const ParamID id = pblock->LastNotifyParamID();
    if (id == kUseThreshold || id == kWeld || id == kUseFaceArea) UpdateControlEnables();
  }
  return REF_SUCCEED;
}

ReferenceTarget* kvCracks_mod::Clone(RemapDir& remap) {
  // The constructor has already given the clone a default block and centre, which the next two
  // calls replace. Cloning through remap keeps objects shared within the copied set shared among
  // the copies.
  auto* clone = new kvCracks_mod();
  clone->ReplaceReference(kRefBlock, remap.CloneRef(pblock));
  clone->ReplaceReference(kRefCenter, remap.CloneRef(center));
  BaseClone(this, clone, remap);
  return clone;
}

IOResult kvCracks_mod::Load(ILoad* iload) {
  const IOResult r = Modifier::Load(iload);
  // The conversion waits until loading is over, when the block has been read in full. Only then
  // can a block of an older layout be replaced at kRefBlock.
  iload->RegisterPostLoadCallback(
      new ParamBlock2PLCB(OlderCracksVersions(), kOlderCracksVersionCount, CracksBlockDesc(), this, kRefBlock));
  return r;
}

Matrix3 kvCracks_mod::GetGizmoTM(TimeValue t, INode* node, ModContext* mc) {
  Matrix3 tm;
  Interval ignored = FOREVER;
  if (center) center->GetValue(t, &tm, ignored, CTRL_RELATIVE);
  // Points are rows, so the leftmost factor acts first. The context's matrix leads from object
  // space into the modifier's space, hence its inverse here to come back.
  if (mc && mc->tm) tm = tm * Inverse(*mc->tm);
  if (node) tm = tm * node->GetObjTMBeforeWSM(t);
  return tm;
}

// The values are thrown away; each read only narrows the interval. A centre constant over 0 to 100
// and a radius constant over 50 to 200 leave 50 to 100.
Interval kvCracks_mod::GetValidity(TimeValue t) {
  Interval valid = FOREVER;
  Matrix3 tm;
  if (center) center->GetValue(t, &tm, valid, CTRL_RELATIVE);
  if (!pblock) return valid;
  for (ParamID id : kValidityParams) {
    if (pblock->GetParameterType(id) == TYPE_INT || pblock->GetParameterType(id) == TYPE_BOOL) {
      int v = 0;
      pblock->GetValue(id, t, v, valid);
    } else {
      float v = 0.f;
      pblock->GetValue(id, t, v, valid);
    }
  }
  return valid;
}

// NEVER during an edit makes the stack keep the input of this modifier cached, so a turned spinner
// need not evaluate the modifiers beneath it again.
Interval kvCracks_mod::LocalValidity(TimeValue t) { return TestAFlag(A_MOD_BEING_EDITED) ? NEVER : GetValidity(t); }

void kvCracks_mod::NotifyInputChanged(const Interval&, PartID partID, RefMessage, ModContext* mc) {
  if (!(partID & (PART_TOPO | PART_GEOM | PART_SELECT | PART_SUBSEL_TYPE)) || !mc) return;
  if (auto* data = dynamic_cast<kvCracksData*>(mc->localData)) data->validity = NEVER;
}

void kvCracks_mod::Move(TimeValue t, Matrix3& partm, Matrix3& tmAxis, Point3& val, BOOL) {
  if (!center) return;
  // The drag is given along the axes of tmAxis and is turned into the space of partm. As a vector
  // it ignores translation: with partm the identity and tmAxis a quarter turn about z, (5, 0, 0)
  // becomes (0, 5, 0).
  Point3 offset = VectorTransform(tmAxis * Inverse(partm), val);
  center->SetValue(t, &offset, TRUE, CTRL_RELATIVE);
}

void kvCracks_mod::ActivateSubobjSel(int level, XFormModes& modes) {
  // Only the move slot is filled, so this level offers no rotating or scaling. At other levels
  // modes is left untouched.
  if (level == 1) modes = XFormModes(g_moveMode, nullptr, nullptr, nullptr, nullptr, nullptr);
  // The gizmo's colour depends on the sub-object level, so the viewports have to redraw.
  NotifyDependents(FOREVER, PART_DISPLAY, REFMSG_CHANGE);
}

void kvCracks_mod::GetSubObjectCenters(SubObjAxisCallback* cb, TimeValue t, INode* node, ModContext* mc) {
  cb->Center(GetGizmoTM(t, node, mc).GetTrans(), 0);
}

void kvCracks_mod::GetSubObjectTMs(SubObjAxisCallback* cb, TimeValue t, INode* node, ModContext* mc) {
  cb->TM(GetGizmoTM(t, node, mc), 0);
}

// Index 0 is the modifier's own level, and -1 asks for the one it passes up the stack. Null stands
// for the object level there.
ISubObjType* kvCracks_mod::GetSubObjType(int i) {
  NameSubObjTypes();
  if (i == 0) return &g_centerType;
  if (i != -1 || !pblock) return nullptr;
  switch (pblock->GetInt(kStackSelection)) {
    case 1: return &g_vertexType;
    case 2: return &g_edgeType;
    case 3: return &g_polygonType;
    default: return nullptr;
  }
}

}  // namespace cracks
