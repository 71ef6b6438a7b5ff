// The cache object's core: construction and creation defaults, references
// and sub-anims, cloning, the scene chunks, what each parameter change
// invalidates, the host notifications while edited, and the edits of this
// object that other parts share.
#include "cache/object/kv_cache_obj.h"

#include <algorithm>
#include <unordered_set>

#include "cache/object/cache_classdesc.h"
#include "cache/object/cache_pblock.h"
#include "cache/object/cache_restore.h"
#include "cache/object/cache_strings.h"
#include "host/core/control.h"
#include "host/util/time.h"
#include "host/win/msgbox.h"
#include "host/win/process.h"

namespace kvcache {

// The registry is built on the first call, so its use does not depend on the order in which static
// objects are initialised.
KestrovTools::CacheRegistry& Registry() {
  static KestrovTools::CacheRegistry registry;
  return registry;
}

// Climbs the dependents with an explicit stack. Nodes are collected and not followed, while other
// reference targets are pushed, so a node that reaches the target through objects in between is
// found too. A null target gives an empty list.
std::vector<INode*> GetReferencingNodes(ReferenceTarget* target, bool firstOnly) {
  std::vector<INode*> nodes;
  if (!target) return nodes;
  std::vector<ReferenceTarget*> todo{target};
  std::unordered_set<ReferenceMaker*> seen;
  while (!todo.empty()) {
    ReferenceTarget* t = todo.back();
    todo.pop_back();
    for (ReferenceMaker* dep : t->Dependents()) {
      // Each dependent is handled once, which avoids duplicate nodes when several paths lead to
      // the same one and ends the walk if the paths meet again.
      if (!seen.insert(dep).second) continue;
      if (dep->SuperClassID() == BASENODE_CLASS_ID) {
        auto* node = static_cast<INode*>(dep);
        if (node->IsNodeDeleted()) continue;
        nodes.push_back(node);
        if (firstOnly) return nodes;
      } else if (dep->IsRefTarget()) {
        todo.push_back(static_cast<ReferenceTarget*>(dep));
      }
    }
  }
  return nodes;
}

INode* GetFirstReferencingNode(ReferenceTarget* target) {
  std::vector<INode*> n = GetReferencingNodes(target, true);
  return n.empty() ? nullptr : n.front();
}

bool IsValidCacheNode(kvCache_obj* obj, INode* node, bool checkList) {
  if (!obj || !node) return false;
  if (node->TestForLoop(FOREVER, obj) != REF_SUCCEED) return false;
  if (node->IsNodeDeleted()) return false;
  // Whatever depends on obj gets this flag set by the message below. It is cleared first so that
  // an old mark is not taken for a dependency, and cleared again after a hit so that none is left
  // behind.
  node->ClearAFlag(A_DEPENDENCY_TEST);
  obj->NotifyDependents(FOREVER, PART_ALL, REFMSG_TEST_DEPENDENCY);
  if (node->TestAFlag(A_DEPENDENCY_TEST)) {
    node->ClearAFlag(A_DEPENDENCY_TEST);
    return false;
  }
  const TimeValue t = GetCOREInterface()->GetTime();
  if (checkList) {
    IParamBlock2* pb = obj->GetParamBlock(0);
    for (int i = 0; pb && i < pb->Count(pb_nodes); ++i)
      if (pb->GetINode(pb_nodes, t, i) == node) return false;
  }
  Object* o = node->EvalWorldState(t).obj;
  return o && (o->IsSubClassOf(triObjectClassID) || o->CanConvertToType(triObjectClassID));
}

kvCache_obj::kvCache_obj(BOOL loading) {
  // The block has to exist before anything else here, since the defaults below are written through
  // pblock2. Clone passes TRUE as well, to skip the scene's range.
  GetCacheClassDesc()->MakeAutoParamBlocks(this);
  ReplaceReference(kRefGizmo, NewDefaultMatrix3Controller());
  if (!loading) {
    // The ranges start as the scene's animation range, in whole frames.
    SuspendAnimate();
    // With animate mode off the defaults become plain values and set no keys.
    AnimateOff();
    const Interval range = GetCOREInterface()->GetAnimRange();
    // The lower bound of 1 keeps the divisions below from dividing by zero. At 160 ticks per
    // frame, a range of 0 to 16000 ticks gives frames 0 and 100; a part of a frame is dropped.
    const int tpf = std::max(1, GetTicksPerFrame());
    const int start = range.Start() / tpf, end = range.End() / tpf;
    pblock2->SetValue(pb_playStart, 0, start);
    pblock2->SetValue(pb_recStart, 0, start);
    pblock2->SetValue(pb_explodeStart, 0, start);
    pblock2->SetValue(pb_recEnd, 0, end);
    pblock2->SetValue(pb_explodeEnd, 0, end);
    ResumeAnimate();
  } else {
    ClearAFlag(A_OBJ_CREATING);
  }
  pblock2->SetValue(pb_playFPS, 0, GetFrameRate());
}

kvCache_obj::~kvCache_obj() {
  // The registry knows this object by the address of state_, so it has to let go of it before the
  // state is freed and the address becomes invalid.
  Registry().ReleaseObject(&state_);
  state_.Free();
}

void kvCache_obj::GetClassName(MSTR& s) { s = LoadText(IDS_CLASS_NAME); }
const MCHAR* kvCache_obj::GetObjectName() { return GetString(IDS_CLASS_NAME); }
void kvCache_obj::InitNodeName(MSTR& s) { s = LoadText(IDS_INTERNAL_NAME); }

MSTR kvCache_obj::SubAnimName(int i) { return i == kRefGizmo ? MSTR(L"Gizmo") : MSTR(); }

RefTargetHandle kvCache_obj::GetReference(int i) {
  if (i == kRefBlock) return pblock2;
  if (i == kRefGizmo) return gizmo_;
  return nullptr;
}

bool kvCache_obj::AcceptsReference(int which, RefTargetHandle t) {
  if (which != kRefGizmo) return SimpleObject2::AcceptsReference(which, t);
  auto* c = dynamic_cast<Control*>(t);
  return !t || (c && c->ControlKind() == Control::Kind::Matrix3);
}

void kvCache_obj::SetReference(int i, RefTargetHandle t) {
  // The casts are unchecked; for the gizmo slot, AcceptsReference is the test that keeps other
  // controller kinds out.
  if (i == kRefBlock) pblock2 = static_cast<IParamBlock2*>(t);
  else if (i == kRefGizmo) gizmo_ = static_cast<Control*>(t);
}

BOOL kvCache_obj::AssignController(Animatable* control, int subAnim) {
  auto* c = dynamic_cast<Control*>(control);
  // A refusal comes before any change, so the present gizmo controller stays in place.
  if (subAnim != kRefGizmo || !c || c->ControlKind() != Control::Kind::Matrix3) return FALSE;
  ReplaceReference(kRefGizmo, c);
  NotifyDependents(FOREVER, 0, REFMSG_CONTROLREF_CHANGE);
  return TRUE;
}

void kvCache_obj::CreateGizmoController() {
  if (gizmo_) return;
  ReplaceReference(kRefGizmo, NewDefaultMatrix3Controller());
  NotifyDependents(FOREVER, 0, REFMSG_CONTROLREF_CHANGE);
}

void kvCache_obj::ResetTimes() {
  // Activation is not touched here; callers that need the triggers run again set activationDirty_
  // themselves. A last build time of -1 stands for no build yet.
  elementTimeValidity_.SetEmpty();
  lastBuildTime_ = -1;
  ivalid.SetEmpty();
}

// Renders use the render switches: everything is evaluated again.
void kvCache_obj::SetRendering(bool on) {
  if (on) SetAFlag(A_RENDER);
  else ClearAFlag(A_RENDER);
  // Set on entering and on leaving a render, so that neither the viewport nor the render goes on
  // with activation worked out under the other's switches.
  activationDirty_ = true;
  ResetTimes();
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

int kvCache_obj::RenderBegin(TimeValue, ULONG) {
  SetRendering(true);
  return 0;
}

int kvCache_obj::RenderEnd(TimeValue) {
  SetRendering(false);
  return 0;
}

Interval kvCache_obj::ObjectValidity(TimeValue t) {
  UpdateMesh(t);
  // The validity is the single tick t even if the mesh would hold for longer, so the object is
  // evaluated again at any other time.
  return Interval(t, t);
}

void kvCache_obj::InvalidateUI() {
  // A rollout that is not open has no map and is passed over.
  for (int m = kMapCacheFile; m <= kMapAbout; ++m)
    if (IParamMap2* map = pblock2 ? pblock2->GetMap(m) : nullptr) map->Invalidate();
}

BaseInterface* kvCache_obj::GetInterface(Interface_ID id) {
  if (id == kCacheFnsID) return static_cast<kvCache_mxs*>(this);
  return SimpleObject2::GetInterface(id);
}

ReferenceTarget* kvCache_obj::Clone(RemapDir& remap) {
  // The constructor gives the copy a block and a gizmo of its own, which the next two lines
  // replace with clones made through remap, so that references shared within one cloning operation
  // stay consistent.
  auto* copy = new kvCache_obj(TRUE);
  copy->ReplaceReference(kRefBlock, remap.CloneRef(pblock2));
  copy->ReplaceReference(kRefGizmo, remap.CloneRef(gizmo_));
  copy->selection_ = selection_;
  copy->state_.groups.Assign(state_.groups.Groups(), state_.groups.GetSelected());
  copy->elementFilter_ = elementFilter_;
  // The playback results are not copied. The copy starts with activation dirty and its times
  // empty, and works them out from its own block.
  copy->activationDirty_ = true;
  copy->ResetTimes();
  copy->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  BaseClone(this, copy, remap);
  return copy;
}

kvCacheReader* kvCache_obj::Reader() { return Registry().GetReaderOf(&state_); }

IOResult kvCache_obj::Save(ISave* isave) {
  BitArray bits;
  kvCacheReader* reader = Reader();
  // No reader, or one with an error, counts as zero elements and leads to the branch that keeps
  // the whole selection. There the highest selected index sets the size: 7 gives 8 bits. That sum
  // is made in 64 bits so that the largest index cannot overflow.
  const int n = reader && !reader->HasError() ? reader->GetNumElements() : 0;
  if (n > 0) {
    state_.groups.TrimElements(n);
    bits.SetSize(n);
  } else if (!selection_.empty()) {
    // Without a loaded cache the selection is kept whole, like the groups:
    // a file that is missing for a moment must not cost the selection.
    bits.SetSize(int(std::min<int64_t>(int64_t(*selection_.rbegin()) + 1, INT32_MAX)));
  }
  for (int32_t i : selection_)
    if (i >= 0) bits.Set(i);
  // Both chunks are written even when the first one fails, and the two results are joined at the
  // end.
  isave->BeginChunk(kSelectionChunk);
  const IOResult a = bits.Save(isave);
  isave->EndChunk();
  isave->BeginChunk(kGroupsChunk);
  const IOResult b = state_.groups.Save(*isave);
  isave->EndChunk();
  return a == IO_OK && b == IO_OK ? IO_OK : IO_ERROR;
}

IOResult kvCache_obj::Load(ILoad* iload) {
  // The groups start empty; the block (loaded on its own) keeps its
  // elementFrames entries.
  state_.groups.Clear();
  BitArray bits;
  IOResult res;
  // Chunks are recognised by their id, so their order does not matter, and one with an unknown id
  // is closed without being read.
  while ((res = iload->OpenChunk()) == IO_OK) {
    IOResult r = IO_OK;
    if (iload->CurChunkID() == kSelectionChunk) {
      r = bits.Load(iload);
    } else if (iload->CurChunkID() == kGroupsChunk) {
      bool incompatible = false;
      r = state_.groups.Load(*iload, &incompatible);
      if (incompatible)
        MessageBox(kv::HostMainWindow(), KestrovTools::kGroupsIncompatibleText,
                   KestrovTools::kGroupsIncompatibleCaption, MB_ICONWARNING);
    }
    // CloseChunk stands first in the condition so that the chunk is closed even when reading it
    // failed.
    if (iload->CloseChunk() == IO_ERROR || r == IO_ERROR) return IO_ERROR;
  }
  if (res == IO_ERROR) return IO_ERROR;
  // The selection is replaced only after all chunks were read without error. Without a selection
  // chunk, bits is empty and so is the selection.
  selection_.clear();
  for (int i = 0; i < bits.GetSize(); ++i)
    if (bits[i]) selection_.insert(selection_.end(), i);
  activationDirty_ = true;
  ResetTimes();
  return IO_OK;
}

int kvCache_obj::ReadInt(ParamID id, TimeValue t) {
  int v = 0;
  // GetValue narrows the interval it is given, so it starts as FOREVER; the result is not needed
  // here. Without a block the value is 0, which ReadBool turns into false.
  Interval iv = FOREVER;
  if (pblock2) pblock2->GetValue(id, t, v, iv);
  return v;
}

float kvCache_obj::ReadFloat(ParamID id, TimeValue t, int tab) {
  float v = 0;
  Interval iv = FOREVER;
  if (pblock2) pblock2->GetValue(id, t, v, iv, tab);
  return v;
}

INode* kvCache_obj::GetNode(TimeValue t, int i) {
  if (!pblock2 || i < 0 || i >= pblock2->Count(pb_nodes)) return nullptr;
  return pblock2->GetINode(pb_nodes, t, i);
}

void kvCache_obj::UpdateScaleUnits() {
  // The write comes back through NotifyRefChanged, where pb_scaleUnits counts as a timing
  // parameter, so the playback is invalidated without a further call.
  pblock2->SetValue(pb_scaleUnits, 0, UnitScale(ReadInt(pb_scaleUnitsFrom), ReadInt(pb_scaleUnitsTo)));
}

void kvCache_obj::InvalidateAndNotify(TimeValue t, bool activation, bool elementTimes, bool updateMesh, bool redraw) {
  if (activation) activationDirty_ = true;
  if (elementTimes) elementTimeValidity_.SetEmpty();
  lastBuildTime_ = -1;
  ivalid.SetEmpty();
  // The validity has to be emptied before this call, or the mesh could pass as current and stay as
  // it was.
  if (updateMesh) UpdateMesh(t);
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  if (redraw) GetCOREInterface()->RedrawViews(t);
}

void kvCache_obj::HoldSelection() {
  if (!theHold.Holding()) return;
  // The record is a snapshot of the present selection, so this must run before the selection is
  // changed. Outside an open hold nothing is recorded.
  theHold.Put(new Restore_Selection(GetCOREInterface()->GetTime(), this));
  SetAFlag(A_HELD);
}

void kvCache_obj::HoldGroups() {
  if (!theHold.Holding()) return;
  theHold.Put(new Restore_Groups(GetCOREInterface()->GetTime(), this));
  SetAFlag(A_HELD);
}

void kvCache_obj::SetGroupsFromUndo(std::vector<KestrovTools::CacheGroup> groups, int selected) {
  state_.groups.Assign(std::move(groups), selected);
  // Nothing is recorded here, since this puts back a state an undo record holds, and the
  // elementFrames entries are left alone.
  UpdateGroupList();
  elementTimeValidity_.SetEmpty();
  lastBuildTime_ = -1;
  ivalid.SetEmpty();
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

void kvCache_obj::SelectionChanged() {
  // The element times stay valid, because a selection changes how elements look and not when they
  // play.
  lastBuildTime_ = -1;
  ivalid.SetEmpty();
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  NotifyDependents(FOREVER, PART_SELECT | PART_DISPLAY, REFMSG_CHANGE);
}

void kvCache_obj::DeleteAllGroups(bool withUndo) {
  const TimeValue t = GetCOREInterface()->GetTime();
  if (withUndo) {
    theHold.Begin();  // joins a hold that is already open
    // The snapshot is taken before the groups are cleared, and the elementFrames entries go while
    // the hold is open, so that one undo step covers both.
    HoldGroups();
  }
  state_.groups.Clear();
  pblock2->SetCount(pb_elementFrames, 0);
  UpdateGroupList();
  if (withUndo) theHold.Accept(LoadText(IDS_UNDO_REMOVE_ALL_GROUPS));
  InvalidateAndNotify(t, false, true, false, true);
}

bool kvCache_obj::AddSelectedNodes() {
  Interface* ip = GetCOREInterface();
  if (ip->GetSelNodeCount() == 0) return false;
  std::vector<INode*> nodes;
  const int had = pblock2->Count(pb_nodes);
  auto add = [&](INode* n) {
    if (n && std::find(nodes.begin(), nodes.end(), n) == nodes.end()) nodes.push_back(n);
  };
  // The present entries go in first and keep their order; new nodes follow. Null entries and
  // duplicates are dropped by add.
  for (int i = 0; i < had; ++i) add(pblock2->GetINode(pb_nodes, 0, i));
  for (int i = 0; i < ip->GetSelNodeCount(); ++i)
    if (INode* n = ip->GetSelNode(i); IsValidCacheNode(this, n, true)) add(n);
  if (int(nodes.size()) == had) return false;
  // While this is set, NotifyRefChanged stops the changes of pb_nodes, so the loop below does not
  // refresh the rollout for each entry. One refresh follows at the end.
  nodeListSuspended_ = true;
  theHold.Begin();
  // The table gets its full size first, since the values are then written by index.
  pblock2->SetCount(pb_nodes, int(nodes.size()));
  for (size_t i = 0; i < nodes.size(); ++i)
    pblock2->SetValue(pb_nodes, 0, static_cast<ReferenceTarget*>(nodes[i]), int(i));
  theHold.Accept(LoadText(IDS_UNDO_SELECT_MULTIPLE));
  nodeListSuspended_ = false;
  UpdateNodeList();
  return true;
}

void kvCache_obj::BeginRangeDrag(bool record, int which) {
  RangeDrag& d = record ? recordDrag_ : explodeDrag_;
  d.state = which;
  // The end that is not dragged is the one saved: the start spinner (1) saves the end, the end
  // spinner saves the start.
  d.saved = ReadInt(which == 1 ? (record ? pb_recEnd : pb_explodeEnd) : (record ? pb_recStart : pb_explodeStart));
}

void kvCache_obj::EndRangeDrag(bool record) { (record ? recordDrag_ : explodeDrag_).state = 0; }

// While one end of a range is dragged across the other, the other is pushed
// along and returns to where it was when the drag comes back; outside a drag
// the other end is only pushed.
void kvCache_obj::KeepRangeOrdered(ParamID changed) {
  const bool record = changed == pb_recStart || changed == pb_recEnd;
  const ParamID startId = record ? pb_recStart : pb_explodeStart, endId = record ? pb_recEnd : pb_explodeEnd;
  const RangeDrag& d = record ? recordDrag_ : explodeDrag_;
  const int start = ReadInt(startId), end = ReadInt(endId);
  // The end that is not dragged is judged by its saved value. With start 0 and end 50, dragging
  // the start to 70 pushes the end to 70; going back to 60 sets it to 60, and at 40 it returns to
  // 50.
  const int s = d.state == 2 ? d.saved : start;
  const int e = d.state == 1 ? d.saved : end;
  auto set = [&](ParamID id, int v) {
    // With notifications on, this write would come back through NotifyRefChanged into this method.
    // The earlier setting is put back rather than simply switched on, so a caller that had them
    // off keeps them off.
    const BOOL was = pblock2->NotificationsEnabled();
    pblock2->DisableNotifications();
    pblock2->SetValue(id, 0, v);
    pblock2->EnableNotifications(was);
  };
  if (changed == startId) {
    if (s > e) set(endId, s);
    else if (d.state == 1 && e < end) set(endId, e);
  } else {
    if (e < s) set(startId, e);
    else if (d.state == 2 && s > start) set(startId, s);
  }
}

RefResult kvCache_obj::NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID,
                                        RefMessage message, BOOL propagate) {
  if (message == REFMSG_TARGET_SELECTIONCHANGE || message == REFMSG_NODE_WIRECOLOR_CHANGED ||
      message == REFMSG_NODE_DISPLAY_PROP_CHANGED)
    return REF_STOP;
  // The base class sees the message first, and its answer is returned on most paths below.
  // REF_STOP instead keeps a change from going on to the dependents.
  const RefResult base = SimpleObject2::NotifyRefChanged(changeInt, hTarget, partID, message, propagate);
  if (message != REFMSG_CHANGE) return base;
  const TimeValue now = GetCOREInterface()->GetTime();
  const bool interactive = ReadBool(pb_triggerInteractive, now);
  const int mode = ReadInt(pb_triggerMode, now);
  const bool graph = ReadBool(pb_playUseGraph, now);

  if (hTarget == gizmo_ && gizmo_) {
    // A moved gizmo alters the playback only when it is the trigger in use and triggers are
    // interactive; otherwise the activation already worked out is kept.
    if (interactive && mode == kTriggerGizmo) {
      activationDirty_ = true;
      ResetTimes();
    }
    return base;
  }
  if (hTarget != pblock2 || !pblock2) return base;
  // The id is kept in a local because calls further down write to the block themselves and can
  // change which parameter was notified last.
  const ParamID p = pblock2->LastNotifyParamID();
  if (p == pb_nodes) {
    // The node list does not affect the playback, so no tier is set for it. During undo or redo
    // the rollout is not refreshed from here.
    if (!IsEdited() || nodeListSuspended_) return REF_STOP;
    if (!theHold.RestoreOrRedoing()) UpdateNodeList();
    return base;
  }

  // Each tier includes the work of those after it: Activation runs the triggers again, Times works
  // out the element times again, and Mesh rebuilds only the mesh.
  enum class Tier { None, Activation, Times, Mesh } tier = Tier::None;
  auto in = [p](std::initializer_list<ParamID> ids) { return std::find(ids.begin(), ids.end(), p) != ids.end(); };
  const std::initializer_list<ParamID> timing = {pb_scaleUnits, pb_playStart,      pb_playSpeed,
                                                 pb_playFPS,    pb_playSpeedSteps, pb_playReverse};
  bool stop = false;
  // The first matching branch wins, so the costlier cases stand first. A change of pb_playSpeed
  // with the graph off gives Activation when interactive is on and the mode is 1, and Times when
  // interactive is off. With the graph on it matches no branch and invalidates nothing.
  if (interactive && in({pb_playInORT, pb_playOutORT, pb_triggerMode, pb_triggerInteractive, pb_triggerSteps,
                         pb_vpDeleteObjects})) {
    tier = Tier::Activation;
  } else if (interactive && p == pb_triggerOmni) {
    if (mode == kTriggerOmni) tier = Tier::Activation;
    else stop = true;
  } else if (interactive && !graph && mode >= 1 && in(timing)) {
    tier = Tier::Activation;
  } else if (!graph && (in(timing) || p == pb_vpDisplayCache)) {
    tier = Tier::Times;
  } else if (p == pb_playUseGraph || p == pb_elementFrames) {
    tier = Tier::Times;
  } else if (p == pb_playFrame) {
    // The frame value counts only while the graph drives the playback; otherwise stop ends the
    // handling with nothing invalidated.
    if (graph) tier = Tier::Times;
    else stop = true;
  } else if (in({pb_vpBoxMode, pb_vpInterpolate, pb_vpHideObjects, pb_loadTypeLocal})) {
    // The playback reads these switches from state_, so they are copied from the block before the
    // mesh is built again.
    state_.boxMode = ReadInt(pb_vpBoxMode) == 1;
    state_.interpolate = ReadInt(pb_vpInterpolate) == 1;
    state_.hideInvisible = ReadInt(pb_vpHideObjects) == 1;
    lastBuildTime_ = -1;
    tier = Tier::Mesh;
  }
  if (tier == Tier::Activation) activationDirty_ = true;
  if (tier == Tier::Activation || tier == Tier::Times) {
    elementTimeValidity_.SetEmpty();
    lastBuildTime_ = -1;
  }
  if (tier != Tier::None) ivalid.SetEmpty();
  if (stop) return base;

  switch (p) {
    case pb_fileName:
      // The reader of the former file is given up first, so that the next request opens the file
      // now named.
      Registry().ReleaseObject(&state_);
      activationDirty_ = true;
      ResetTimes();
      // Undo and redo bring the selection and groups back with their own records.
      if (!theHold.RestoreOrRedoing()) {
        if (theHold.Holding()) {
          // The snapshots are taken before the clearing below, so that undoing the new file name
          // also brings back the selection and groups that belonged to the old one.
          HoldSelection();
          HoldGroups();
        }
        selection_.clear();
        DeleteAllGroups(true);
      }
      UpdateRollouts(false);
      break;
    case pb_playUseGraph:
    case pb_vpDisplayCache:
    case pb_triggerMode:
    case pb_explodeReduce:
    case pb_explodeTo:
    case pb_vpDeleteObjects: UpdateRollouts(false); break;
    case pb_elementFrames: UpdateGroupControls(now); break;
    case pb_recStart:
    case pb_recEnd:
    case pb_explodeStart:
    // Runs for either end of either range; the method tells from the id which range it is and
    // which end moved.
    case pb_explodeEnd: KeepRangeOrdered(p); break;
    default: break;
  }
  return base;
}

}  // namespace kvcache
