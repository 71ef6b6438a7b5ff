#include "shatter/modifier/kestrov_shatter.h"

#include <string>

#include "host/core/hold.h"
#include "host/util/strings.h"
#include "host/win/window.h"

#include "shatter/modifier/shatter_classdesc.h"
#include "shatter/modifier/shatter_esc.h"
#include "shatter/modifier/shatter_params.h"
#include "shatter/modifier/shatter_pblock.h"
#include "shatter/modifier/shatter_rollouts.h"
#include "shatter/modifier/shatter_strings.h"

namespace shatter {

namespace {

const MCHAR* const kGizmoNames[6] = {L"Lattice Gizmo", L"Mapping Gizmo", L"Damage Gizmo",
                                     L"Clusters Gizmo", L"Center Gizmo", L"Map Gizmo"};

// Clone order of the references.
constexpr int kCloneOrder[7] = {kRefBlock, kRefLattice, kRefMapping, kRefCenter, kRefDamage, kRefClusters, kRefMap};

class DataEnumProc : public ModContextEnumProc {
 public:
  explicit DataEnumProc(void (*action)(ShatterModData&)) : action_(action) {}
  BOOL proc(ModContext* mc) override {
    if (ShatterModData* d = ShatterDataOf(mc)) action_(*d);
    return TRUE;
  }

 private:
  void (*action_)(ShatterModData&);
};

}  // namespace

KestrovShatter::KestrovShatter() {
  for (int ref = 1; ref < kNumReferences; ++ref) ReplaceReference(ref, NewDefaultMatrix3Controller(), TRUE);
  InitEscCheck(&EscCheckProcessId);
  GetShatterBlockDesc();  // registers the block with the descriptor
  GetKestrovShatterDesc()->MakeAutoParamBlocks(this);
}

KestrovShatter::~KestrovShatter() {
  meshTetStats.clear();
  debrisStats.clear();
  // Dropping the references frees the block and the gizmos; a dying
  // modifier records nothing for undo.
  theHold.Suspend();
  DeleteAllRefsFromMe();
  theHold.Resume();
}

void KestrovShatter::GetClassName(MSTR& s) { s = GetString(IDS_CLASS_NAME); }
const MCHAR* KestrovShatter::GetObjectName() { return GetString(IDS_CLASS_NAME); }

MSTR KestrovShatter::SubAnimName(int i) {
  if (i == kRefBlock) return GetString(IDS_ROLL_LATTICE);
  if (i >= 1 && i < kNumReferences) return kGizmoNames[i - 1];
  return MSTR();
}

int KestrovShatter::SubNumToRefNum(int i) { return i >= 1 && i < kNumReferences ? i : -1; }

IParamBlock2* KestrovShatter::GetParamBlockByID(BlockID id) { return pblock && pblock->ID() == id ? pblock : nullptr; }

RefTargetHandle KestrovShatter::GetReference(int i) {
  if (i == kRefBlock) return pblock;
  if (i >= 1 && i < kNumReferences) return gizmos_[size_t(i - 1)];
  return nullptr;
}

bool KestrovShatter::AcceptsReference(int which, RefTargetHandle t) {
  if (which >= 1 && which < kNumReferences) {
    auto* c = dynamic_cast<Control*>(t);
    return c && c->SuperClassID() == CTRL_MATRIX3_CLASS_ID;
  }
  // The block slot: the descriptor knows its auto-constructed block.
  return GetKestrovShatterDesc()->AcceptsReference(this, which, t);
}

bool KestrovShatter::TakesSavedReferences(int savedCount, std::string* why) {
  // Both versions keep their references in one order; 1.00 lacks the last
  // one, the Map gizmo.
  constexpr int kVersion100References = 6, kVersion11References = 7;
  if (savedCount == kNumReferences) return true;
  if (kNumReferences == kVersion11References && savedCount == kVersion100References) {
    mapFromClusters_ = true;
    return true;
  }
  if (why)
    *why = kNumReferences == kVersion100References && savedCount == kVersion11References
               ? "the scene's Kestrov Shatter was saved by Version 1.1 (host 2018), which Version 1.00 cannot open"
               : "the scene's Kestrov Shatter has " + std::to_string(savedCount) + " references, which " +
                     kv::ToUTF8(kVersionText) + " cannot open";
  return false;
}

void KestrovShatter::SetReference(int i, RefTargetHandle target) {
  if (i == kRefBlock)
    pblock = dynamic_cast<IParamBlock2*>(target);
  else if (i >= 1 && i < kNumReferences)
    gizmos_[size_t(i - 1)] = dynamic_cast<Control*>(target);
}

namespace {
// The object box the gizmos and counts were fitted to, and whether a lattice
// was built on it. A lattice is sized from this box, which stops following
// the objects once built; with it a loaded scene builds the lattices it was
// saved with (the contexts' boxes alone may differ: a modifier shared by two
// nodes was fitted before the second one had a box).
constexpr USHORT kObjectBoxChunk = 0x0100;
}  // namespace

IOResult KestrovShatter::Save(ISave* isave) {
  Modifier::Save(isave);
  isave->BeginChunk(kObjectBoxChunk);
  isave->WriteValue(objectBox.pmin);
  isave->WriteValue(objectBox.pmax);
  isave->WriteValue(uint8_t(fit.latticeBuilt ? 1 : 0));
  isave->EndChunk();
  return IO_OK;
}

IOResult KestrovShatter::Load(ILoad* iload) {
  fit.loadedFromScene = true;
  fit.resetPending = false;
  if (ip) {
    // Loading while edited: the lattice and fragment caches of every context lapse.
    ModContextList list;
    INodeTab nodes;
    ip->GetModContexts(list, nodes);
    for (int n = 0; n < list.Count(); ++n)
      if (ShatterModData* d = ShatterDataOf(list[n])) InvalidateFrVertices(*d);
  }
  Modifier::Load(iload);
  IOResult r;
  while ((r = iload->OpenChunk()) == IO_OK) {
    if (iload->CurChunkID() == kObjectBoxChunk) {
      Box3 box;
      uint8_t built = 0;
      if (iload->ReadValue(box.pmin) != IO_OK || iload->ReadValue(box.pmax) != IO_OK ||
          iload->ReadValue(built) != IO_OK || built > 1)
        return IO_ERROR;
      // An empty box is stored as such; any other must be a finite box.
      if (!box.IsEmpty() && !(IsFinite(box.pmin) && IsFinite(box.pmax))) return IO_ERROR;
      objectBox = box;
      fit.latticeBuilt = built == 1 && !box.IsEmpty();
    }
    iload->CloseChunk();
  }
  return r == IO_END ? IO_OK : IO_ERROR;
}

ReferenceTarget* KestrovShatter::Clone(RemapDir& remap) {
  auto* clone = new KestrovShatter();
  // The copy takes the gizmos and counts as they stand: once this modifier
  // has placed them (or brought them from a scene), its copy keeps them at
  // its first build, as a loaded modifier does; a copy of one that never
  // built fits at its first evaluation, as the original would have.
  clone->fit.resetPending = false;
  clone->fit.loadedFromScene = fit.latticeBuilt || fit.loadedFromScene;
  DisableRefMsgs();
  if (clone->pblock) clone->pblock->EnableNotifications(FALSE);
  for (int ref : kCloneOrder)
    if (ref < kNumReferences) clone->ReplaceReference(ref, remap.CloneRef(GetReference(ref)));
  BaseClone(this, clone, remap);
  EnableRefMsgs();
  if (clone->pblock) clone->pblock->EnableNotifications(TRUE);
  return clone;
}

int KestrovShatter::GetIntParam(ParamID id, TimeValue t, Interval& valid, int tabIndex) {
  int v = 0;
  if (pblock) pblock->GetValue(id, t, v, valid, tabIndex);
  return v;
}

float KestrovShatter::GetFloatParam(ParamID id, TimeValue t, Interval& valid, int tabIndex) {
  float v = 0.0f;
  if (pblock) pblock->GetValue(id, t, v, valid, tabIndex);
  return v;
}

void KestrovShatter::NarrowByParam(ParamID id, TimeValue t, Interval& valid) {
  const ParamInfo* info = FindShatterParam(id);
  if (info && info->type == PType::Float) GetFloatParam(id, t, valid);
  else GetIntParam(id, t, valid);
}

int KestrovShatter::PeekIntParam(ParamID id, TimeValue t, int tabIndex) {
  Interval valid = FOREVER;
  return GetIntParam(id, t, valid, tabIndex);
}

void KestrovShatter::RefreshRolloutButton(HWND rollout, int controlId, bool press) {
  if (pblock) pblock->EnableNotifications(FALSE);
  for (int n = 0; n < 2; ++n) SendMessage(rollout, WM_COMMAND, WPARAM(controlId), press ? kPressCode : kReleaseCode);
  if (pblock) pblock->EnableNotifications(TRUE);
}

void ForEachShatterData(KestrovShatter* mod, void (*action)(ShatterModData&)) {
  DataEnumProc proc(action);
  mod->EnumModContexts(&proc);
}

void InvalidateFrVertices(ShatterModData& d) {
  d.latticeValidity = d.tetraValidity = d.fragmentValidity = d.fragMaterialValidity = NEVER;
}

void InvalidateFrSlice(ShatterModData& d) { d.fragmentValidity = d.fragMaterialValidity = NEVER; }

void InvalidateInput(ShatterModData& d) { d.inputValidity = NEVER; }

}  // namespace shatter
