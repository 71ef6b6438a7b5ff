/*
 * Keeps the list of parameter block descriptors of one class and drives what hangs on it: building
 * the automatic blocks of a new object, guarding the references that hold them, and opening and
 * closing their parameter maps. Blocks are found through the owner's reference number stored in
 * each descriptor, so they must have been made before editing begins. Maps opened by
 * BeginEditParams are remembered in a list that GetParamMap searches and EndEditParams empties.
 */
#include "host/paramblk2/classdesc2.h"

#include <algorithm>

#include "host/core/interface.h"
#include "host/paramblk2/plcb.h"
#include "host/win/resources.h"
#include "host/win/window.h"

ClassDesc2::~ClassDesc2() {
  // Descriptors are not deleted here; clearing their back pointer stops them from reaching a class
  // that is gone.
  for (ParamBlockDesc2* d : pbDescs_) d->cd = nullptr;
}

ParamBlockDesc2* ClassDesc2::GetParamBlockDescByID(BlockID id) {
  for (ParamBlockDesc2* d : pbDescs_)
    if (d->ID == id) return d;
  return nullptr;
}

ParamBlockDesc2* ClassDesc2::GetParamBlockDescByName(const MCHAR* name) {
  for (ParamBlockDesc2* d : pbDescs_)
    if (name && d->int_name == name) return d;
  return nullptr;
}

void ClassDesc2::AddParamBlockDesc(ParamBlockDesc2* pbd) {
  // A null or repeated descriptor is ignored; a duplicate would build the same block twice and
  // open its maps twice.
  if (pbd && std::find(pbDescs_.begin(), pbDescs_.end(), pbd) == pbDescs_.end()) pbDescs_.push_back(pbd);
}

void ClassDesc2::RemoveParamBlockDesc(ParamBlockDesc2* pbd) { std::erase(pbDescs_, pbd); }

void ClassDesc2::MakeAutoParamBlocks(ReferenceMaker* owner) {
  if (!owner) return;
  for (ParamBlockDesc2* d : pbDescs_)
    if (d->flags & P_AUTO_CONSTRUCT) owner->ReplaceReference(d->ref_no, CreateParameterBlock2(d, owner));
}

bool ClassDesc2::AcceptsReference(ReferenceMaker* maker, int which, ReferenceTarget* t) {
  for (ParamBlockDesc2* d : pbDescs_)
    if ((d->flags & P_AUTO_CONSTRUCT) && d->ref_no == which) {
      if (ParamBlock2PLCB::AwaitsOlderBlock(maker, which, t)) return true;
      auto* pb = dynamic_cast<IParamBlock2*>(t);
      // A null target fails the cast, which is what keeps this reference from being emptied.
      return pb && pb->GetDesc() == d;
    }
  return true;
}

void ClassDesc2::BeginEditParams(IObjParam* ip, ReferenceMaker* obj, ULONG, Animatable*) {
  if (!obj) return;
  for (ParamBlockDesc2* d : pbDescs_) {
    if (!(d->flags & P_AUTO_UI) || !(d->flags & P_AUTO_CONSTRUCT)) continue;
    auto* pb = dynamic_cast<IParamBlock2*>(obj->GetReference(d->ref_no));
    if (!pb) continue;
    for (const ParamMapDef& m : d->maps) {
      wchar_t title[256] = L"";
      if (m.title > 0) LoadStringW(HInstance(), UINT(m.title), title, 256);
      // The descriptor's procedure (a static one, or one handed over while
      // no map was open) goes to the map, which owns it from then on.
      ParamMap2UserDlgProc* proc = m.dlgProc;
      IParamMap2* map = CreateCPParamMap2(m.id, pb, ip, HInstance(), MAKEINTRESOURCE(m.dialog), title,
                                          DWORD(m.rollupFlags), proc);
      open_.push_back({d, pb, m.id, map});
    }
  }
}

void ClassDesc2::EndEditParams(IObjParam*, ReferenceMaker*, ULONG, Animatable*) {
  // The list is emptied before the first map is destroyed, so a lookup made during the teardown
  // cannot return a dying map.
  std::vector<OpenMap> closing = std::move(open_);
  open_.clear();
  for (OpenMap& o : closing) DestroyCPParamMap2(o.map);
}

IParamMap2* ClassDesc2::GetParamMap(ParamBlockDesc2* pbd, MapID id) {
  for (OpenMap& o : open_)
    if (o.desc == pbd && o.id == id) return o.map;
  return nullptr;
}
