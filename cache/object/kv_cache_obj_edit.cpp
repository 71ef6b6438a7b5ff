// The cache object while it is edited in the command panel: the rollouts
// and their window handles, the validators of three node parameters, the
// host notifications, the node pick mode of the Record rollout, and the
// create mouse callback. One object is edited at a time, so the editing
// state is one module record.
#include <algorithm>

#include "cache/object/cache_classdesc.h"
#include "cache/object/cache_pblock.h"
#include "cache/object/cache_strings.h"
#include "cache/object/kv_cache_obj.h"
#include "host/core/hold.h"
#include "host/core/light_objects.h"
#include "host/win/custcont.h"
#include "host/win/window.h"

namespace kvcache {
namespace {

// The node list of the cache object: IsValidCacheNode with the list test.
class kvCacheNodesValidator : public PBValidator {
 public:
  BOOL Validate(PB2Value& v) override { return owner && IsValidCacheNode(owner, Node(v), true); }
  kvCache_obj* owner = nullptr;
  static INode* Node(const PB2Value& v) {
    return v.r && v.r->SuperClassID() == BASENODE_CLASS_ID ? static_cast<INode*>(v.r) : nullptr;
  }
};

// The omni light of the trigger.
class kvCacheHelperValidator : public PBValidator {
 public:
  BOOL Validate(PB2Value& v) override {
    INode* n = kvCacheNodesValidator::Node(v);
    if (!n) return FALSE;
    Object* o = n->EvalWorldState(GetCOREInterface()->GetTime()).obj;
    return o && o->ClassID() == kOmniLightClassID;
  }
  kvCache_obj* owner = nullptr;
};

// The custom source of explode: alive, no loop with the object, not depending on it.
class kvCacheExplodeNodeValidator : public PBValidator {
 public:
  BOOL Validate(PB2Value& v) override {
    INode* n = kvCacheNodesValidator::Node(v);
    if (!owner || !n || n->TestForLoop(FOREVER, owner) != REF_SUCCEED || n->IsNodeDeleted()) return FALSE;
    n->ClearAFlag(A_DEPENDENCY_TEST);
    owner->NotifyDependents(FOREVER, PART_ALL, REFMSG_TEST_DEPENDENCY);
    const bool depends = n->TestAFlag(A_DEPENDENCY_TEST);
    n->ClearAFlag(A_DEPENDENCY_TEST);
    return depends ? FALSE : TRUE;
  }
  kvCache_obj* owner = nullptr;
};

// Picks nodes into `nodes` until right-click or a click on nothing.
class kvCachePickMode : public PickModeCallback, public PickNodeCallback {
 public:
  BOOL HitTest(IObjParam* ip, HWND, ViewExp*, IPoint2, int) override { return ip && ip->PickedNode() ? TRUE : FALSE; }
  BOOL Pick(IObjParam* ip, ViewExp*) override {
    INode* node = ip ? ip->PickedNode() : nullptr;
    if (!node || !obj) return TRUE;
    theHold.Begin();
    IParamBlock2* pb = obj->GetParamBlock(0);
    ReferenceTarget* r = node;
    pb->Append(pb_nodes, 1, &r);
    theHold.Accept(LoadText(IDS_UNDO_ADD_NODE));
    return FALSE;
  }
  BOOL RightClick(IObjParam*, ViewExp*) override { return TRUE; }
  void EnterMode(IObjParam* ip) override {
    if (ip) ip->PushPrompt(GetString(IDS_PICK_PROMPT));
    PressPick(true);
  }
  void ExitMode(IObjParam* ip) override {
    if (ip) ip->PopPrompt();
    PressPick(false);
  }
  // The Record rollout's Pick button shows whether the mode is on.
  void PressPick(bool on) {
    HWND record = obj ? obj->RolloutWindow(kMapRecord) : nullptr;
    if (ICustButton* b = record ? GetICustButton(GetDlgItem(record, 1005)) : nullptr) {
      b->SetCheck(on ? TRUE : FALSE);
      ReleaseICustButton(b);
    }
  }
  PickNodeCallback* GetFilter() override { return this; }
  BOOL Filter(INode* node) override { return IsValidCacheNode(obj, node, true) ? TRUE : FALSE; }
  kvCache_obj* obj = nullptr;
};

struct EditState {
  IObjParam* ip = nullptr;
  kvCache_obj* obj = nullptr;
  kvCacheNodesValidator nodes;
  kvCacheHelperValidator omni;
  kvCacheExplodeNodeValidator explode;
};

EditState& Edit() {
  static EditState state;
  return state;
}

void OnNodesPreDelete(void* param, NotifyInfo*) {
  if (auto* obj = static_cast<kvCache_obj*>(param)) obj->BeginNodeListSuspend();
}
void OnNodesPostDelete(void* param, NotifyInfo*) {
  if (auto* obj = static_cast<kvCache_obj*>(param)) {
    obj->EndNodeListSuspend();
    obj->UpdateNodeList();
  }
}
void OnUndoRedo(void* param, NotifyInfo*) {
  if (auto* obj = static_cast<kvCache_obj*>(param)) obj->UpdateNodeList();
}

struct Notification {
  NOTIFYPROC proc;
  int code;
};
constexpr Notification kNotifications[] = {{OnNodesPreDelete, NOTIFY_SEL_NODES_PRE_DELETE},
                                           {OnNodesPostDelete, NOTIFY_SEL_NODES_POST_DELETE},
                                           {OnUndoRedo, NOTIFY_SCENE_UNDO},
                                           {OnUndoRedo, NOTIFY_SCENE_REDO}};

}  // namespace

// Creation by mouse: the first point places the object, the second sets
// the icon size to twice its distance from the first. The headless host
// hands the points over in world units on the construction plane.
class kvCache_objCreateCallBack : public CreateMouseCallBack {
 public:
  int proc(ViewExp*, int msg, int point, int, IPoint2 m, Matrix3& mat) override {
    if (!ob) return CREATE_ABORT;
    const Point3 p(float(m.x), float(m.y), 0.f);
    switch (msg) {
      case MOUSE_FREEMOVE: return CREATE_CONTINUE;
      case MOUSE_POINT:
      case MOUSE_MOVE:
        if (point == 0) {
          ob->suspendSnap = TRUE;
          p0 = p;
          mat.SetTrans(p0);
        } else if (point == 1) {
          ob->pblock2->SetValue(pb_iconSize, 0, 2.f * Length(p - p0));
          if (msg == MOUSE_POINT) {
            ob->suspendSnap = FALSE;
            return CREATE_STOP;
          }
        }
        return CREATE_CONTINUE;
      case MOUSE_ABORT: return CREATE_ABORT;
      default: return CREATE_CONTINUE;
    }
  }
  kvCache_obj* ob = nullptr;
  Point3 p0;
};

namespace {
kvCache_objCreateCallBack g_createCallBack;
kvCachePickMode g_pickMode;
}  // namespace

CreateMouseCallBack* kvCache_obj::GetCreateMouseCallBack() {
  g_createCallBack.ob = this;
  return &g_createCallBack;
}

PickModeCallback* kvCache_obj::PickMode() {
  g_pickMode.obj = this;
  return &g_pickMode;
}

bool kvCache_obj::IsEdited() const { return Edit().obj == this && Edit().ip; }

HWND kvCache_obj::RolloutWindow(int map) {
  if (!IsEdited() || !pblock2) return nullptr;
  IParamMap2* m = pblock2->GetMap(map);
  return m ? m->GetHWnd() : nullptr;
}

HWND kvCache_obj::RollupWindow() { return RolloutWindow(kMapCacheFile); }

void kvCache_obj::BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) {
  EditState& e = Edit();
  e.ip = ip;
  e.obj = this;
  shownGroupMode_ = -2;
  GetCacheBlockDesc()->SetUserDlgProc(kMapGroups, NewGroupsDlgProc(this));
  GetCacheBlockDesc()->SetUserDlgProc(kMapExplode, NewExplodeDlgProc(this));
  GetCacheBlockDesc()->SetUserDlgProc(kMapCacheFile, NewCacheFileDlgProc(this));
  GetCacheBlockDesc()->SetUserDlgProc(kMapRecord, NewRecordDlgProc(this));
  GetCacheBlockDesc()->SetUserDlgProc(kMapPlayback, NewPlaybackDlgProc(this));
  SimpleObject2::BeginEditParams(ip, flags, prev);
  GetCacheClassDesc()->BeginEditParams(ip, this, flags, prev);
  e.nodes.owner = e.omni.owner = this;
  e.explode.owner = this;
  ParamBlockDesc2* desc = GetCacheBlockDesc();
  desc->SetValidator(pb_nodes, &e.nodes);
  desc->SetValidator(pb_triggerOmni, &e.omni);
  desc->SetValidator(pb_explodeToNode, &e.explode);
  if (ip) ip->RegisterTimeChangeCallback(this);
  for (const Notification& n : kNotifications) RegisterNotification(n.proc, this, n.code);
  UpdateRollouts(true);
  UpdateNodeList();
  UpdateGroupList();
  UpdateStatus();
  UpdateFileInfo();
}

void kvCache_obj::EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) {
  EditState& e = Edit();
  if (ip && ip->GetSubObjectLevel() != 0) ip->SetSubObjectLevel(0);
  GetCacheClassDesc()->EndEditParams(ip, this, flags, next);
  ParamBlockDesc2* desc = GetCacheBlockDesc();
  desc->SetValidator(pb_nodes, nullptr);
  desc->SetValidator(pb_triggerOmni, nullptr);
  desc->SetValidator(pb_explodeToNode, nullptr);
  if (ip) ip->UnRegisterTimeChangeCallback(this);
  for (const Notification& n : kNotifications) UnRegisterNotification(n.proc, this, n.code);
  SimpleObject2::EndEditParams(ip, flags, next);  // clears the creation flag
  if (e.obj == this) {
    e.ip = nullptr;
    e.obj = nullptr;
    e.nodes.owner = e.omni.owner = e.explode.owner = nullptr;
  }
}

// The rollouts' own controls are laid out by the rollout layer; these
// refreshes keep what the object shows in step while it is edited.

}  // namespace kvcache
