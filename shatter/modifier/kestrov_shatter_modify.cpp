// Evaluation of one modifier context: the object check, the context's record
// and the lattice stage. The input step and the later stages take the
// triangle mesh, which comes with the host's triangle object.
#include "shatter/modifier/kestrov_shatter.h"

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

}  // namespace shatter
