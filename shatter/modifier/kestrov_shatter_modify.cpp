// Evaluation of one modifier context: the object check, the context's record
// and the lattice stage. The input step and the later stages take the
// triangle mesh, which comes with the host's triangle object.
#include "shatter/modifier/kestrov_shatter.h"
#include "shatter/modifier/shatter_input.h"

namespace shatter {

namespace {
constexpr const MCHAR* kNotGeometric = L"The object is not geometric!";
}  // namespace

void KestrovShatter::ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode*) {
  if (!os || !os->obj) return;
  Object* obj = os->obj;
  if (!obj->IsSubClassOf(triObjectClassID) && !obj->CanConvertToType(triObjectClassID)) {
    // Replaced, not pushed: this runs at every evaluation and nothing pops it.
    if (Interface* ip = GetCOREInterface()) ip->ReplacePrompt(kNotGeometric);
    return;
  }
  if (!mc.localData) mc.localData = new ShatterModData(this, nullptr);
  ShatterModData* data = ShatterDataOf(&mc);
  if (!data) return;
  data->outputValidity = FOREVER;
  if (data->latticeValidity.InInterval(t))
    RevalidateLattice(t, data);
  else
    BuildLattice(t, data);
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
  if (!RepairInputMesh(data->inputMesh, repair)) {
    data->inputValidity = NEVER;
    return false;
  }
  data->outputValidity &= data->inputValidity;
  return true;
}

}  // namespace shatter
