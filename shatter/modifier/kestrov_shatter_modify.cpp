// Evaluation of one modifier context: conversion to a triangle object, the
// context's record, the lattice stage, the input step, the stages and the
// output: the result of the last stage that succeeded (clustering, damage,
// fragment) or the (checked and repaired) input goes up the stack.
#include <algorithm>
#include <string>

#include "host/mesh/triobject.h"
#include "shatter/modifier/kestrov_shatter.h"
#include "shatter/modifier/shatter_input.h"

namespace shatter {

namespace {

constexpr const MCHAR* kNotGeometric = L"The object is not geometric!";
constexpr const MCHAR* kNoSelection = L"Sub-object selection: No selected items";
constexpr const MCHAR* kInputInvalid = L"PreShatter: Input mesh invalid";
constexpr const MCHAR* kReady = L"Kestrov Shatter Ready";
constexpr ParamID kFragmentGo = 1001, kClustersGo = 1022, kDamageGo = 1076, kPreserveNormals = 1074,
                  kPreviewColor = 1058;
constexpr int kFragmentButton = 1001;

void ReplacePrompt(const MCHAR* text) {
  if (Interface* ip = GetCOREInterface()) ip->ReplacePrompt(text);
}

void UpdateChannels(Object* obj, int lastChannel, const Interval& valid) {
  for (int c = 0; c <= lastChannel; ++c) obj->UpdateValidity(c, valid);
}

}  // namespace

TriObject* ConvertToTriObject(Object** slot, TimeValue t) {
  Object* obj = slot ? *slot : nullptr;
  if (!obj) return nullptr;
  if (obj->IsSubClassOf(triObjectClassID)) return dynamic_cast<TriObject*>(obj);
  if (!obj->CanConvertToType(triObjectClassID)) return nullptr;
  auto* tri = dynamic_cast<TriObject*>(obj->ConvertToType(t, triObjectClassID));
  if (tri && tri != obj) {
    *slot = tri;
    tri->UnlockObject();
  }
  return tri;
}

bool KestrovShatter::PreShatter(TimeValue t, Mesh& incoming, const Interval& candidate, ShatterModData* data) {
  if (!data) return false;
  if (candidate.Empty() || !candidate.InInterval(t)) return false;
  if (data->inputValidity.InInterval(t)) {
    data->inputValidity = candidate;
    data->outputValidity &= candidate;
    return true;
  }
  incoming.vertSel.ClearAll();
  incoming.faceSel.ClearAll();
  incoming.edgeSel.ClearAll();
  data->inputMesh = incoming;
  data->inputValidity = candidate;
  data->fragmentValidity = NEVER;
  Interval none = FOREVER;
  InputRepair repair;
  repair.enabled = PeekIntParam(1155, t) != 0;
  repair.weld = PeekIntParam(1070, t) != 0;
  repair.cap = PeekIntParam(1073, t) != 0;
  repair.weldThreshold = GetFloatParam(1072, t, none);
  // A vertex at infinity or NaN has no place to be cut at: the mesh is refused
  // whatever the repairs (it fragmented into nothing before).
  const bool finite = std::all_of(data->inputMesh.verts.begin(), data->inputMesh.verts.end(),
                                  [](const Point3& p) { return IsFinite(p); });
  if (!finite || !RepairInputMesh(data->inputMesh, repair)) {
    data->inputValidity = NEVER;
    return false;
  }
  data->outputValidity &= data->inputValidity;
  return true;
}

void KestrovShatter::ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode*) {
  TriObject* tri = os ? ConvertToTriObject(&os->obj, t) : nullptr;
  if (!tri) {
    // Replaced, not pushed: this runs at every evaluation and nothing would pop it.
    ReplacePrompt(kNotGeometric);
    return;
  }
  if (!mc.localData) mc.localData = new ShatterModData(this, tri);
  ShatterModData* data = ShatterDataOf(&mc);
  if (!data) return;
  data->outputValidity = FOREVER;

  if (data->latticeValidity.InInterval(t))
    RevalidateLattice(t, data);
  else
    BuildLattice(t, data);

  const bool hasBox = mc.box && !mc.box->IsEmpty();
  const Interval candidate = FOREVER & tri->ChannelValidity(t, TOPO_CHAN_NUM) & tri->ChannelValidity(t, GEOM_CHAN_NUM);
  if (!hasBox || !PreShatter(t, tri->GetMesh(), candidate, data)) {
    RefreshRolloutButton(rollouts[0], kFragmentButton, false);
    if (!hasBox) {
      ReplacePrompt(kNoSelection);
      return;
    }
    ReplacePrompt(kInputInvalid);
    // A mesh refused by the checks shows its copy, with the face by the open
    // edge selected; one refused for its validity was never copied and passes
    // on as it came.
    if (!candidate.Empty() && candidate.InInterval(t)) tri->GetMesh() = data->inputMesh;
    UpdateChannels(tri, DISP_ATTRIB_CHAN_NUM, data->outputValidity);
    UpdateStatistics(t);
    return;
  }

  ReplacePrompt(kReady);
  levelMask = 0;
  const bool fragmented = PeekIntParam(kFragmentGo, t) != 0 && Fragment(t, mc);
  const bool damaged = fragmented && PeekIntParam(kDamageGo, t) != 0 && Damage(t, os, mc);
  // Clustering runs whether or not the damage stage succeeded.
  const bool clustered = fragmented && PeekIntParam(kClustersGo, t) != 0 && Clustering(t, os, mc);
  stageReached = clustered ? 3 : damaged ? 2 : fragmented ? 1 : 0;
  data->outputMesh = clustered  ? &data->clusters.resultMesh
                     : damaged  ? &data->damage.resultMesh
                     : fragmented ? &data->fragmentMesh
                                  : &data->inputMesh;
  if (PeekIntParam(kPreserveNormals, t)) ApplyPreserveNormals(t, *data->outputMesh, data);
  tri->GetMesh() = *data->outputMesh;
  UpdateRolloutState(t, PeekIntParam(kPreviewColor, t), nullptr);
  UpdateStatistics(t);
  UpdateLatticeControls(t);
  if (fragmented) {
    std::wstring done = L"Fragment";
    if (damaged) done += L", Damage";
    if (clustered) done += L" and Clustering";
    done += L" is done.";
    ReplacePrompt(done.c_str());
  }
  UpdateChannels(tri, VERT_COLOR_CHAN_NUM, data->outputValidity);
}

}  // namespace shatter
