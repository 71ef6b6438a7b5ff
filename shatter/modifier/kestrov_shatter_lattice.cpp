// The lattice stage of the modifier: the build through the engine, the
// revalidation of a standing lattice, the object box, the gizmo fitting and
// its undo record.
#include <cmath>

#include "shatter/engine/lattice_build.h"
#include "shatter/modifier/kestrov_shatter.h"
#include "shatter/modifier/reset_restore.h"
#include "shatter/modifier/shatter_esc.h"
#include "shatter/modifier/shatter_strings.h"

namespace shatter {

namespace {

// Reference numbers of the gizmos in the order the fitting replaces them.
constexpr int kFitOrder[6] = {kRefLattice, kRefMapping, kRefDamage, kRefClusters, kRefMap, kRefCenter};
// ... and in the order a reset's undo sets them back.
constexpr int kRestoreOrder[6] = {kRefLattice, kRefMapping, kRefDamage, kRefClusters, kRefCenter, kRefMap};

class GetModifyBBoxProc : public ModContextEnumProc {
 public:
  Box3 box;
  BOOL proc(ModContext* mc) override {
    // A box reaching infinity (an input vertex that does) would fit the
    // gizmos to it; that input is refused, and its box is left out.
    if (mc && mc->box && !mc->box->IsEmpty() && IsFinite(mc->box->pmin) && IsFinite(mc->box->pmax)) box += *mc->box;
    return TRUE;
  }
};

TimeValue CurrentTime() {
  Interface* ip = GetCOREInterface();
  return ip ? ip->GetTime() : 0;
}

}  // namespace

// What the engine's lattice build asks, answered from the modifier at one
// time for one context; every read narrows the context's lattice validity.
class ShatterLatticeHost : public LatticeBuildHost {
 public:
  ShatterLatticeHost(KestrovShatter& mod, TimeValue t, ShatterModData& data) : mod_(mod), t_(t), data_(data) {}
  int ReadInt(int id) override { return mod_.GetIntParam(ParamID(id), t_, data_.latticeValidity); }
  Matrix3 LatticeGizmo() override {
    Matrix3 m;
    if (Control* c = mod_.Gizmo(kRefLattice)) c->GetValue(t_, &m, data_.latticeValidity, CTRL_RELATIVE);
    return m;
  }
  Box3 RefreshObjectBox() override {
    mod_.RefreshObjectBox();
    return mod_.objectBox;
  }
  bool FitGizmos(int32_t type, const LatticeFrame& frame, LatticeData& grid) override {
    return mod_.FitGizmos(t_, type, frame, grid);
  }
  void InitEscCheck() override { shatter::InitEscCheck(&EscCheckProcessId); }
  bool EscPressed() override { return IsEscPressedInOwnWindow(&EscCheckProcessId); }
  void PushPrompt(const MCHAR* text) override {
    if (Interface* ip = GetCOREInterface()) ip->PushPrompt(text);
  }
  void PopPrompt() override {
    if (Interface* ip = GetCOREInterface()) ip->PopPrompt();
  }
  bool HasFragmentTypes() const override { return kHasFragmentTypes; }

 private:
  KestrovShatter& mod_;
  TimeValue t_;
  ShatterModData& data_;
};

void KestrovShatter::BuildLattice(TimeValue t, ShatterModData* data) {
  if (!data) return;
  data->latticeValidity = FOREVER;
  data->tetraValidity = NEVER;
  data->fragmentValidity = NEVER;
  ShatterLatticeHost host(*this, t, *data);
  const LatticeBuildResult r = ::BuildLattice(host, data->lattice);
  if (r.status == LatticeBuildStatus::RefusedType) {
    // Tried again at every evaluation, so a valid type set later (even while
    // changes are ignored for a pending reset) builds at once.
    data->latticeValidity = NEVER;
  } else {
    data->latticeCancelled = r.cancelled;
    latticeSize = r.frame.size;
    gizmoBox = r.frame.gizmoBox;
    latticeBox = r.frame.latticeBox;
    cellSize = r.cellSize;
  }
  data->outputValidity &= data->latticeValidity;
}

void KestrovShatter::RevalidateLattice(TimeValue t, ShatterModData* data) {
  Interval& v = data->latticeValidity;
  v = FOREVER;
  GetIntParam(lattice_param::kOffset, t, v);
  Matrix3 m;
  if (Control* c = Gizmo(kRefLattice)) c->GetValue(t, &m, v, CTRL_RELATIVE);
  const int32_t type = data->lattice.fragmentType;
  if (type == 0 || type == 1)
    for (int a = 0; a < 3; ++a) GetIntParam(ParamID(lattice_param::CountIds(type) + a), t, v);
  if (kHasFragmentTypes)
    for (int id : lattice_param::kStretching) GetIntParam(ParamID(id), t, v);
  GetIntParam(lattice_param::kNoiseScale, t, v);
  GetIntParam(lattice_param::kFragmentSeed, t, v);
}

void KestrovShatter::RefreshObjectBox() {
  if (!ShouldRefreshObjectBox(fit, objectBox)) return;
  GetModifyBBoxProc proc;
  EnumModContexts(&proc);
  objectBox = proc.box;
  NoteObjectBoxRefreshed(fit, objectBox);
}

Matrix3 KestrovShatter::GizmoValue(int ref, TimeValue t) {
  Matrix3 m;
  Interval valid = FOREVER;
  if (Control* c = Gizmo(ref)) c->GetValue(t, &m, valid, CTRL_RELATIVE);
  return m;
}

void KestrovShatter::SetGizmoValue(int ref, TimeValue t, const Matrix3& m) {
  if (Control* c = Gizmo(ref)) {
    SetXFormPacket packet(m, Matrix3());
    c->SetValue(t, &packet, 1, CTRL_ABSOLUTE);
  }
}

bool KestrovShatter::FitGizmos(TimeValue t, int32_t type, const LatticeFrame& frame, LatticeData& grid) {
  if (mapFromClusters_) {
    mapFromClusters_ = false;
    const bool wasTransforming = transforming;
    transforming = true;
    SetGizmoValue(kRefMap, t, GizmoValue(kRefClusters, t));
    transforming = wasTransforming;
  }
  const FitDecision d = DecideFit(fit, grid, type);
  if (d.fit && pblock) {
    const int countId = lattice_param::CountIds(type);
    ResetRestore* record = nullptr;
    if (d.record) {
      // A suspended hold cannot take the record; no hold is opened then.
      if (!theHold.Holding() && !theHold.IsSuspended()) theHold.Begin();
      if (theHold.Holding()) {
        record = new ResetRestore(this, objectBox, type);
        for (int a = 0; a < 3; ++a) record->counts[size_t(a)] = PeekIntParam(ParamID(countId + a), t);
        for (int i = 0; i < 6; ++i) record->gizmos[size_t(i)] = GizmoValue(kRestoreOrder[i], t);
      }
    }
    pblock->EnableNotifications(FALSE);
    const bool wasTransforming = transforming;
    transforming = true;
    const std::array<int, 3> counts = FitLatticeCounts(type, frame.size);
    for (int a = 0; a < 3; ++a) pblock->SetValue(ParamID(countId + a), t, counts[size_t(a)]);
    const GizmoMatrices placed = FittedGizmos(frame, objectBox);
    for (int ref : kFitOrder) {
      if (ref >= kNumReferences) continue;
      ReplaceReference(ref, NewDefaultMatrix3Controller(), TRUE);
      if (ref == kRefLattice || ref == kRefMapping) {
        SetXFormPacket move(frame.centre, Matrix3(), Matrix3());
        Gizmo(ref)->SetValue(t, &move, 1, CTRL_ABSOLUTE);
      } else {
        SetGizmoValue(ref, t, placed[size_t(ref - 1)]);
      }
    }
    transforming = wasTransforming;
    pblock->EnableNotifications(TRUE);
    if (record) {
      theHold.Put(record);
      theHold.Accept(GetString(IDS_RESET_UNDO));
    }
  }
  FinishFit(fit, grid, type, d.fit && pblock);
  return d.fit && pblock;
}

Matrix3& KestrovShatter::GizmoMatrix(Matrix3& result, TimeValue t, INode* node, ModContext* mc, Control* gizmo) {
  Matrix3 tm;
  if (node) tm = node->GetObjectTM(t);
  if (mc && mc->tm) tm = Inverse(*mc->tm) * tm;
  Matrix3 g;
  if (gizmo) {
    Interval valid = FOREVER;
    gizmo->GetValue(t, &g, valid, CTRL_RELATIVE);
    if (gizmo == Gizmo(kRefLattice)) g = LatticeGizmoDrawMatrix(g);
  }
  result = g * tm;
  return result;
}

void ResetRestore::Restore(int) {
  if (!modifier) return;
  KestrovShatter& m = *modifier;
  const TimeValue t = CurrentTime();
  m.objectBox = box;
  if (m.pblock) m.pblock->EnableNotifications(FALSE);
  const bool wasTransforming = m.transforming;
  m.transforming = true;
  if (m.pblock && (fragmentType == 0 || fragmentType == 1))
    for (int a = 0; a < 3; ++a)
      m.pblock->SetValue(ParamID(lattice_param::CountIds(fragmentType) + a), t, counts[size_t(a)]);
  for (int i = 0; i < 6; ++i)
    if (kRestoreOrder[i] < kNumReferences) m.SetGizmoValue(kRestoreOrder[i], t, gizmos[size_t(i)]);
  m.transforming = wasTransforming;
  if (m.pblock) m.pblock->EnableNotifications(TRUE);
  // The restored counts and gizmos arrive with notifications off or while
  // transforming, which invalidate nothing: rebuild the lattice explicitly.
  ForEachShatterData(modifier, InvalidateFrVertices);
}

void ResetRestore::Redo() {
  if (!modifier) return;
  modifier->fit.resetPending = true;
  modifier->fit.redoReset = true;
  ForEachShatterData(modifier, InvalidateFrVertices);
}

}  // namespace shatter
