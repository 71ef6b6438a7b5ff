// Playback of the cache object: the mesh build at a time, the element times
// with their switches and groups, and the trigger activation.
#include "cache/engine/material_convert.h"
#include "cache/object/cache_strings.h"
#include "cache/object/kv_cache_obj.h"
#include "host/core/hold.h"
#include "host/core/control.h"
#include "host/core/light_objects.h"
#include "host/core/mtl.h"
#include "host/util/assets.h"
#include "host/util/time.h"

namespace kvcache {

using namespace KestrovTools;

namespace {

// BuildMesh leads the way: it gets a reader from the registry, loads it as the load type demands,
// has UpdateElementTimes fill state_ and then builds the mesh from that state. UpdateElementTimes
// runs the trigger activation, the switches and the element times in that order, because
// activation resets the elements. Work is skipped through ivalid and lastBuildTime_ for the mesh,
// elementTimeValidity_ for the times and activationDirty_ for the trigger, so a change must reset
// the matching one to take effect.
int LoadTypeOf(int local, int slave) {
  // A network render server has its own setting and never streams: 0 loads per sample, other
  // values preload. Elsewhere 0 streams, 1 loads per sample and the rest preload.
  if (GetCOREInterface()->IsNetServer()) return slave == 0 ? kLoadPerSample : kLoadPreload;
  return local == 0 ? kLoadStream : local == 1 ? kLoadPerSample : kLoadPreload;
}

// Both values are kept at 1 or more, so a division by either cannot meet zero.
SceneClock Clock() { return {std::max(1, GetTicksPerFrame()), std::max(1, GetFrameRate())}; }

// Gives the reader's material to the nodes of this object that have none,
// once per reader; the material then belongs to the scene.
void HandOverMaterial(kvCache_obj* obj, kvCacheReader& reader) {
  const CacheMaterial* record = reader.GetMaterial();
  if (!record) return;
  std::vector<INode*> nodes;
  for (INode* n : GetReferencingNodes(obj))
    if (!n->GetMtl()) nodes.push_back(n);
  if (!nodes.empty()) {
    // Undo recording is suspended so that the assignment leaves no entry of its own; Resume must
    // follow on every path.
    theHold.Suspend();
    if (Mtl* m = FromCacheMaterial(*record))
      for (INode* n : nodes) n->SetMtl(m);
    theHold.Resume();
  }
  reader.DetachMaterialLibrary();
}

}  // namespace

MSTR kvCache_obj::CacheFilePath() {
  const MCHAR* name = nullptr;
  Interval iv = FOREVER;
  if (pblock2) pblock2->GetValue(pb_fileName, 0, name, iv);
  // Resolved once per name: the mesh build asks at every frame.
  if (!(resolvedName_ == MSTR(name)) || resolvedName_.isNull()) {
    using namespace MaxSDK::AssetManagement;
    // Name and path are replaced together, so the stored path belongs to the stored name.
    resolvedName_ = MSTR(name);
    resolvedPath_ = IAssetManager::GetInstance()->GetAsset(resolvedName_, kAnimationAsset).GetFullFilePath();
  }
  return resolvedPath_;
}

void kvCache_obj::BuildMesh(TimeValue t) {
  if (ivalid.InInterval(t)) {
    lastBuildTime_ = t;
    return;
  }
  // Validity was lost but the time is that of the last build, so the mesh is only marked valid
  // again. A caller that needs a real rebuild must reset lastBuildTime_ too, as AnnounceSelection
  // does.
  if (t == lastBuildTime_) {
    ivalid.SetInstant(t);
    return;
  }
  // A hidden cache costs no mesh in the viewport, but a render still needs it and goes on.
  if (!TestAFlag(A_RENDER) && !ReadBool(pb_vpDisplayCache)) {
    if (mesh.getNumVerts() || mesh.getNumFaces()) mesh.FreeAll();
    return;
  }
  // The host offers no state that would defer the geometry invalidation.
  deferGeomInvalidate_ = false;
  const int loadType = LoadTypeOf(ReadInt(pb_loadTypeLocal), ReadInt(pb_loadTypeSlave));
  const MSTR path = CacheFilePath();
  kvCacheReader* reader = nullptr;
  bool added = false;
  if (!path.isNull()) {
    const AcquireResult a = Registry().Acquire(&state_, path.str());
    reader = a.reader;
    added = a.added;
    if (reader && !reader->HasError()) {
      reader->SetLoadType(loadType);
      if (loadType == kLoadPreload && !reader->AllSamplesLoaded()) {
        reader->SetProgressCallback(&kvCache_obj::ProgressCallback, this);
        SetProgressFormat(L"Reading Cache (%i %%) ...");
        UpdateStatus(GetString(IDS_STATUS_LOADING));
        {
          // The inner block ends the escape scope as soon as preloading returns, before the
          // progress display is taken down.
          EscapeScope esc(escape_);
          reader->PreloadAllSamples();
        }
        reader->ClearProgressCallback();
        EndProgress();
        GetCOREInterface()->RemoveTempPrompt();
      }
    }
  }
  // Cleared ahead of the build so that a failure leaves no markers of an earlier time.
  markerTMs_.clear();
  EvaluationRecord record;
  record.loadType = loadType;
  record.scaleUnits = ReadFloat(pb_scaleUnits);
  bool ok = false;
  if (reader && !reader->HasError()) {
    // The mesh build reads the element times from state_, so they must be set for t first.
    UpdateElementTimes(t, *reader, false);
    ok = BuildCacheMesh(*reader, mesh, markerTMs_, state_, record, added || rebuildTopology_);
    rebuildTopology_ = false;
    if (added) HandOverMaterial(this, *reader);
  }
  if (ok) {
    // The mesh holds for this one time only, so another time leads to a new build.
    ivalid.SetInstant(t);
    lastBuildTime_ = t;
    meshValid_ = true;
  } else {
    // After a failure neither shortcut at the top may hold, so validity and last time are both
    // reset and the next call tries again.
    if (mesh.getNumVerts() || mesh.getNumFaces()) mesh.FreeAll();
    meshValid_ = false;
    deferGeomInvalidate_ = false;
    ivalid.SetEmpty();
    lastBuildTime_ = -1;
  }
  UpdateStatus();
  if (added) UpdateFileInfo();
}

float kvCache_obj::SceneTimeToCacheTime(TimeValue t, kvCacheReader& reader) {
  PlaybackTiming timing;
  timing.useGraph = ReadBool(pb_playUseGraph);
  timing.reverse = ReadInt(pb_playReverse) == 1;
  timing.playStart = ReadInt(pb_playStart);
  timing.playFPS = float(ReadInt(pb_playFPS));
  timing.speedSteps = ReadInt(pb_playSpeedSteps);
  timing.speedAnimated = pblock2->GetController(pb_playSpeed) != nullptr;
  // Speed and frame are passed as functions because they can be animated and may be asked for at
  // times other than t.
  timing.speed = [this](TimeValue at) { return ReadFloat(pb_playSpeed, at); };
  timing.frame = [this](TimeValue at) { return ReadFloat(pb_playFrame, at); };
  return KestrovTools::SceneTimeToCacheTime(t, timing, Clock(), reader);
}

EvaluationSwitches kvCache_obj::Switches(TimeValue, bool forRender) {
  EvaluationSwitches s;
  const bool q = false;  // see deferGeomInvalidate_
  if (!TestAFlag(A_RENDER) && !forRender) {
    const bool deleteFaces = ReadInt(pb_vpDeleteObjects) == 1 && !q;
    s.boxMode = ReadInt(pb_vpBoxMode) == 1;
    s.isViewport = true;
    s.deleteInvisible = deleteFaces;
    // Deleting takes precedence: with both parameters on, deleteInvisible is true and
    // hideInvisible false.
    s.hideInvisible = ReadInt(pb_vpHideObjects) == 1 && !deleteFaces;
    s.interpolate = ReadInt(pb_vpInterpolate) == 1;
    s.invalidateGeometry = !q;
    s.matID = -1;
    s.applyMatID = false;
  } else {
    s.boxMode = ReadInt(pb_rendBoxMode) == 1;
    s.isViewport = false;
    // The parameter is phrased the other way round, so 1 turns deletion off.
    s.deleteInvisible = ReadInt(pb_rendDontDelete) != 1;
    s.hideInvisible = false;
    s.interpolate = ReadInt(pb_rendInterpolate) == 1;
    s.invalidateGeometry = true;
    // The parameter counts from 1 and the switch from 0, so 1 becomes 0.
    s.matID = ReadInt(pb_rendMatID) - 1;
    s.applyMatID = ReadInt(pb_rendApplyMatID) == 1;
  }
  return s;
}

void kvCache_obj::UpdateElementTimes(TimeValue t, kvCacheReader& reader, bool forRender) {
  if (elementTimeValidity_.InInterval(t)) return;
  elementTimeValidity_.SetInstant(t);
  // Without interactive triggering, activation is computed again whenever the start of the
  // animation range is evaluated, so a replay from there picks up trigger changes.
  if (ReadInt(pb_triggerMode) > 0 && !ReadBool(pb_triggerInteractive) && t == GetCOREInterface()->GetAnimRange().Start())
    activationDirty_ = true;
  UpdateActivation(t, reader);
  ApplySwitches(state_, Switches(t, forRender));
  ElementTimeInputs in;
  in.t = t;
  in.clock = Clock();
  in.cacheTime = SceneTimeToCacheTime(t, reader);
  in.useGraph = ReadBool(pb_playUseGraph);
  in.playReverse = ReadInt(pb_playReverse) == 1;
  in.playStart = ReadInt(pb_playStart);
  in.inORT = ReadInt(pb_playInORT);
  in.outORT = ReadInt(pb_playOutORT);
  in.activationDone = activationDone_;
  in.groupFrame = [this](int group, TimeValue at) {
    // A group past the end of the list plays at frame 0: with three entries, group 3 gets 0.
    return group < pblock2->Count(pb_elementFrames) ? ReadFloat(pb_elementFrames, at, group) : 0.f;
  };
  in.gizmoPosition = [this](TimeValue at) {
    CreateGizmoController();
    return GizmoTrigger(at).tm.GetTrans();
  };
  SetElementTimes(state_, reader, in);
}

TriggerState kvCache_obj::GizmoTrigger(TimeValue t) {
  TriggerState s;
  s.radius = kGizmoTriggerRadius;
  if (gizmo_) {
    Interval iv = FOREVER;
    gizmo_->GetValue(t, &s.tm, iv, CTRL_RELATIVE);
  }
  return s;
}

bool kvCache_obj::OmniTrigger(TimeValue t, INode* cacheNode, INode* omniNode, TriggerState& out) {
  if (!cacheNode || !omniNode || omniNode->IsNodeDeleted()) return false;
  auto* light = dynamic_cast<GenLight*>(omniNode->EvalWorldState(t).obj);
  if (!light || light->ClassID() != kOmniLightClassID) return false;
  // The light is brought into the cache object's space by the inverse of the object's matrix, the
  // same space the gizmo's matrix is in.
  out.tm = omniNode->GetNodeTM(t) * Inverse(cacheNode->GetObjTMAfterWSM(t));
  out.radius = light->GetAtten(t, ATTEN_END);
  return true;
}

void kvCache_obj::UpdateActivation(TimeValue, kvCacheReader& reader) {
  if (!activationDirty_) return;
  // Cleared before the early returns, so a missing trigger is not tried again at every frame but
  // only once something marks activation dirty.
  activationDirty_ = false;
  activationDone_ = false;
  const int n = reader.GetNumElements();
  state_.ResetElements(n);
  if (n == 0) return;
  TriggerProbe probe;
  const int mode = ReadInt(pb_triggerMode);
  if (mode == kTriggerGizmo && gizmo_) {
    probe = [this](TimeValue at) { return GizmoTrigger(at); };
  } else if (mode == kTriggerOmni) {
    INode* omni = pblock2->GetINode(pb_triggerOmni, 0);
    INode* cacheNode = GetFirstReferencingNode(this);
    TriggerState probeState;
    // The light is checked once at the current time. The probe below ignores the result, so at a
    // time when the light fails it yields a default TriggerState.
    if (!OmniTrigger(GetCOREInterface()->GetTime(), cacheNode, omni, probeState)) return;
    probe = [this, cacheNode, omni](TimeValue at) {
      TriggerState s;
      OmniTrigger(at, cacheNode, omni, s);
      return s;
    };
  } else {
    return;
  }
  ActivationInputs in;
  in.animRange = GetCOREInterface()->GetAnimRange();
  in.tpf = Clock().tpf;
  in.playStart = ReadInt(pb_playStart);
  in.useGraph = ReadBool(pb_playUseGraph);
  in.playReverse = ReadInt(pb_playReverse) == 1;
  in.triggerSteps = ReadInt(pb_triggerSteps);
  activationDone_ = ComputeActivation(state_, reader, probe, in, escape_);
}

}  // namespace kvcache
