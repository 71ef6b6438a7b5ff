/*
 * Implements the bomb object's life in the host: construction, references, editing, copying and
 * loading. Its values live in the parameter block, held as reference 0 in pblock, and the display
 * code gets them through Shape(). Begin and EndEditParams bracket an edit and set the globals and
 * window handle that UpdateControlEnables depends on; changes in the block reach it through
 * NotifyRefChanged.
 */
#include "bomb/object/kv_bomb_obj.h"

#include "bomb/object/bomb_classdesc.h"
#include "bomb/object/bomb_create.h"
#include "bomb/object/bomb_ids.h"
#include "bomb/object/bomb_pblock.h"
#include "bomb/object/bomb_strings.h"
#include "host/core/hold.h"
#include "host/paramblk2/plcb.h"
#include "host/win/custcont.h"
#include "host/win/window.h"

namespace bomb {

namespace {

// While a bomb is edited in the command panel: the bomb and the host
// interface of that edit.
kvBomb_obj* g_edited = nullptr;
IObjParam* g_ip = nullptr;

// The parameters ObjectValidity reads, in its order; rangeType is not
// animatable, so it could not narrow it and is left out.
constexpr ParamID kValidityParams[] = {kIconType, kIconSize, kShowIcon, kShowRange, kConstantScreenSize, kRange,
                                       kAngle,    kFrame,    kStrength, kChaos,     kSpin,               kShockwave};

// Does nothing when the rollout has no such spinner. The interface obtained must be released
// again.
void EnableSpinner(HWND rollout, int id, bool on) {
  if (ISpinnerControl* s = GetISpinner(GetDlgItem(rollout, id))) {
    s->Enable(on ? TRUE : FALSE);
    ReleaseISpinner(s);
  }
}

}  // namespace

kvBomb_obj* EditedBomb() { return g_edited; }

kvBomb_obj::kvBomb_obj() {
  BombBlockDesc();  // registers the block with the descriptor
  // Creates the block with its defaults and attaches it through SetReference. The creating flag
  // set next stays until EndEditParams.
  GetBombDesc()->MakeAutoParamBlocks(this);
  SetAFlag(A_OBJ_CREATING);
}

// The creation callback and the edit globals hold plain pointers to the bomb, so they are cleared
// before it goes.
kvBomb_obj::~kvBomb_obj() {
  CreationCallback().Forget(this);
  if (g_edited == this) {
    g_edited = nullptr;
    g_ip = nullptr;
  }
  // A dying bomb records nothing for undo.
  theHold.Suspend();
  // Must stay between Suspend and Resume, which have to remain paired.
  DeleteAllRefsFromMe();
  theHold.Resume();
}

void kvBomb_obj::GetClassName(MSTR& s) { s = GetText(IDS_CLASS_NAME); }
Class_ID kvBomb_obj::ClassID() { return kBombClassID; }
const MCHAR* kvBomb_obj::GetObjectName() { return GetText(IDS_CLASS_NAME); }
void kvBomb_obj::InitNodeName(MSTR& s) { s = GetText(IDS_INTERNAL_NAME); }

// A null target, or one that isn't a parameter block, leaves pblock null, which is why its users
// check it.
void kvBomb_obj::SetReference(int i, RefTargetHandle target) {
  if (i == kRefBlock) pblock = dynamic_cast<IParamBlock2*>(target);
}

void kvBomb_obj::BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) {
  g_edited = this;
  g_ip = ip;
  // Must precede GetParamMap: the rollout and its window exist only after this call.
  GetBombDesc()->BeginEditParams(ip, this, flags, prev);
  IParamMap2* map = GetBombDesc()->GetParamMap(BombBlockDesc(), kMapParameters);
  rolloutWnd = map ? map->GetHWnd() : nullptr;
  UpdateControlEnables();
}

// The edit state is cleared before the rollout closes, so a change notice arriving meanwhile makes
// UpdateControlEnables return at once.
void kvBomb_obj::EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) {
  g_edited = nullptr;
  g_ip = nullptr;
  rolloutWnd = nullptr;
  GetBombDesc()->EndEditParams(ip, this, flags, next);
  ClearAFlag(A_OBJ_CREATING);
}

// The angle applies only to the spherical gizmo and the range only when it is limited: iconType 1
// with rangeType 0 disables both spinners.
void kvBomb_obj::UpdateControlEnables() {
  if (g_edited != this || !g_ip || !rolloutWnd || !pblock) return;
  const TimeValue t = g_ip->GetTime();
  EnableSpinner(rolloutWnd, IDC_ANGLE_SPIN, pblock->GetInt(kIconType, t) == 0);
  EnableSpinner(rolloutWnd, IDC_RANGE_SPIN, pblock->GetInt(kRangeType, t) > 0);
}

RefResult kvBomb_obj::NotifyRefChanged(const Interval&, RefTargetHandle target, PartID&, RefMessage message, BOOL) {
  if (message == REFMSG_CHANGE && target == pblock && pblock) {
    const ParamID id = pblock->LastNotifyParamID();
    // Only these two parameters decide which spinners are enabled; dragging the range, for
    // example, updates nothing here.
    if (id == kIconType || id == kRangeType) UpdateControlEnables();
  }
  return REF_SUCCEED;
}

// Starts from FOREVER and is narrowed by the animated parameters; with none animated, or no block,
// it stays FOREVER.
Interval kvBomb_obj::ObjectValidity(TimeValue t) {
  Interval valid = FOREVER;
  if (pblock) pblock->GetValidity(t, valid, kValidityParams);
  return valid;
}

ReferenceTarget* kvBomb_obj::Clone(RemapDir& remap) {
  auto* clone = new kvBomb_obj();
  // The constructor has already given the clone a default block; this replaces it with the copy of
  // this bomb's block.
  clone->ReplaceReference(kRefBlock, remap.CloneRef(pblock));
  BaseClone(this, clone, remap);
  return clone;
}

CreateMouseCallBack* kvBomb_obj::GetCreateMouseCallBack() {
  // The callback is shared, so it has to be pointed at this bomb before the host uses it; proc
  // aborts when it has none.
  CreationCallback().SetObj(this);
  return &CreationCallback();
}

IOResult kvBomb_obj::Load(ILoad* iload) {
  const IOResult r = HelperObject::Load(iload);
  // The block has had one layout only: nothing older to convert.
  iload->RegisterPostLoadCallback(new ParamBlock2PLCB(nullptr, 0, BombBlockDesc(), this, kRefBlock));
  return r;
}

// Without a block both display flags are off, so nothing is drawn and the local box is empty. The
// interval is dropped because callers here need only the values; ObjectValidity reports how long
// they hold.
BombShape kvBomb_obj::Shape(TimeValue t) {
  Interval ignored = FOREVER;
  if (pblock) return ReadShape(pblock, t, ignored);
  BombShape none;
  none.showIcon = none.showRange = false;
  return none;
}

}  // namespace bomb
