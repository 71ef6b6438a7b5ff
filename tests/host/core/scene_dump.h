/*
 * Writes one line of text per node, so two states of the scene compare as strings and a mismatch
 * shows the field that changed. Node data comes first, then parts that depend on the type of the
 * object. The order of AllNodes() is part of the result.
 */
#pragma once
// A text picture of the scene for before/after comparisons.
#include <sstream>
#include <string>

#include "../../fixtures/params/param_fixture.h"
#include "test_objects.h"

namespace kvtest {
using namespace kvfixture;

// Handles are left out where the scene was loaded: a loaded node gets a new one.
inline std::string Dump(bool handles = true) {
  std::ostringstream o;
  Interface* ip = GetCOREInterface();
  for (INode* n : ip->AllNodes()) {
    Matrix3 tm = n->GetNodeTM(0);
    o << kv::ToUTF8(n->GetName());
    if (handles) o << " h" << n->GetHandle();
    // The parent is used without a check, so a top-level node must have one too.
    o << " p" << kv::ToUTF8(n->GetParentNode()->GetName())
      << " t" << tm.GetTrans().x << "," << tm.GetTrans().y << "," << tm.GetTrans().z << " w" << n->GetWireColor()
      << " off" << n->GetObjOffsetPos().z;
    Object* obj = n->GetObjectRef();
    // Steps down to the object under the modifiers, so the type tests below also work for a node
    // with a stack.
    if (auto* d = dynamic_cast<IDerivedObject*>(obj)) {
      o << " mods" << d->NumModifiers();
      obj = d->GetObjRef();
    }
    if (auto* f = dynamic_cast<ParamFixture*>(obj)) {
      IParamBlock2* pb = f->pblock;
      INode* ref = pb->GetINode(pf_node);
      // A missing controller prints -1, which keeps it apart from one with 0 keys.
      o << " i" << pb->GetInt(pf_int) << " f" << pb->GetFloat(pf_float) << " s" << kv::ToUTF8(pb->GetStr(pf_string))
        << " n" << (ref ? kv::ToUTF8(ref->GetName()) : "-") << " tab" << pb->Count(pf_int_tab) << " alpha" << pb->GetAColor(pf_frgba).a << " nt" << pb->Count(pf_node_tab)
        << (pb->Count(pf_node_tab) > 1 && pb->GetINode(pf_node_tab, 0, 1) ? kv::ToUTF8(pb->GetINode(pf_node_tab, 0, 1)->GetName()) : "-")
        << " a"
        << pb->GetFloat(pf_anim_float, 160) << " k" << (pb->GetController(pf_anim_float) ? pb->GetController(pf_anim_float)->NumKeys() : -1);
    }
    if (auto* p = dynamic_cast<PointsObject*>(obj)) o << " pts" << p->pts.size();
    o << "\n";
  }
  return o.str();
}

}  // namespace kvtest
