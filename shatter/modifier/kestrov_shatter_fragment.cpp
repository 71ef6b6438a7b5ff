// The fragment stage of one modifier context: the cached result brought up
// to date, or a new run of the fragment engine with the parameters read at
// the evaluation time. Prompts, the wait cursor, the Fragment button and the
// validity intervals are kept here; the engine touches none of them.
#include <cstdio>

#include "host/win/cursor.h"
#include "shatter/engine/fragment.h"
#include "shatter/engine/lattice_build.h"
#include "shatter/engine/lattice_fit.h"
#include "shatter/engine/mesh_finish.h"
#include "shatter/modifier/kestrov_shatter.h"
#include "shatter/modifier/shatter_esc.h"

namespace shatter {

namespace {

constexpr ParamID kMaxTetAmount = 1020;
constexpr ParamID kAbsErr = 1161;
constexpr ParamID kMeshMaterialId = 1067;
constexpr int kFragmentButton = 1001;
constexpr int kLimitMs = 10000, kAbortBuildingMs = 3000, kAbortSlicingMs = 5000;

// Version 1.00 shows the stage's prompt without the Esc hint.
constexpr const MCHAR* kStagePrompt = kHasFragmentTypes ? kFragmentPrompt : L"Fragment process...";

Interface* Core() { return GetCOREInterface(); }

// The pushed stage prompt and the wait cursor, both undone on every way out.
class BusyScope {
 public:
  BusyScope() {
    if (Interface* ip = Core()) ip->PushPrompt(kStagePrompt);
  }
  ~BusyScope() { Close(); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
  void ShowWaitCursor() {
    savedCursor_ = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    cursorShown_ = true;
  }
  // Restores the cursor and pops the prompt (once).
  void Close() {
    if (closed_) return;
    closed_ = true;
    if (cursorShown_) SetCursor(savedCursor_);
    if (Interface* ip = Core()) ip->PopPrompt();
  }

 private:
  bool closed_ = false;
  HCURSOR savedCursor_ = nullptr;
  bool cursorShown_ = false;
};

// The lattice frame in the space of the context's input mesh: the gizmo's
// move and scale (its rotation already turned the lattice), then the inverse
// of the context's transform.
Matrix3 LatticeToInput(const Matrix3& gizmo, const ModContext& mc) {
  Matrix3 m = LatticeGizmoDrawMatrix(gizmo);
  if (mc.tm) m = m * Inverse(*mc.tm);
  return m;
}

void ShowProgress(int percent) {
  wchar_t text[128];
  std::swprintf(text, sizeof text / sizeof text[0], kFragmentProgressPrompt, percent);
  if (Interface* ip = Core()) ip->ReplacePrompt(text);
}

}  // namespace

bool KestrovShatter::Fragment(TimeValue t, ModContext& mc) {
  ShatterModData* data = ShatterDataOf(&mc);
  if (!data) return false;
  Control* gizmo = Gizmo(kRefLattice);

  if (data->fragmentValidity.InInterval(t)) {
    if (!data->fragMaterialValidity.InInterval(t)) {
      Interval scratch = FOREVER;
      SetMaterialIdOfNewFaces(NewFaceMaterialIndex(GetIntParam(kMeshMaterialId, t, scratch)), data->fragmentMesh);
    }
    data->fragMaterialValidity = FOREVER;
    GetIntParam(kMeshMaterialId, t, data->fragMaterialValidity);
    data->tetraValidity = data->fragmentValidity = FOREVER & data->latticeValidity;
    GetIntParam(kMaxTetAmount, t, data->fragmentValidity);
    Matrix3 g;
    if (gizmo) gizmo->GetValue(t, &g, data->fragmentValidity, CTRL_RELATIVE);
    GetFloatParam(kAbsErr, t, data->fragmentValidity);
    data->fragmentValidity &= data->fragMaterialValidity;
    data->outputValidity &= data->fragmentValidity;
    levelMask |= 1;
    return true;
  }

  BusyScope busy;
  data->fragmentValidity = data->latticeValidity;
  data->fragMaterialValidity = data->inputValidity;
  InvalidateDamageStage(data->damage);
  ForEachShatterData(this, InvalidateClClustering);
  InitEscCheck(&EscCheckProcessId);

  FragmentSettings s;
  s.maxTetAmount = GetIntParam(kMaxTetAmount, t, data->fragmentValidity);
  s.rebuildTetrahedra = !data->tetraValidity.InInterval(t);
  // The tetrahedra's own interval is set only once they stand: a refused run
  // must leave them lapsed.
  Interval seedValidity = FOREVER;
  if (s.rebuildTetrahedra) s.fragmentSeed = GetIntParam(lattice_param::kFragmentSeed, t, seedValidity);
  Matrix3 g;
  if (gizmo) gizmo->GetValue(t, &g, data->fragmentValidity, CTRL_RELATIVE);
  s.latticeTM = LatticeToInput(g, mc);
  sliceTolerance = GetFloatParam(kAbsErr, t, data->fragmentValidity);
  s.tolerance = sliceTolerance;
  s.cellSize = cellSize;
  s.meshMaterialId = GetIntParam(kMeshMaterialId, t, data->fragMaterialValidity);

  FragmentCallbacks callbacks;
  callbacks.escPressed = [] { return IsEscPressedInOwnWindow(&EscCheckProcessId); };
  callbacks.forgetEsc = [] { InitEscCheck(&EscCheckProcessId); };
  callbacks.progress = ShowProgress;
  // The wait cursor covers the engine's whole run; BusyScope takes it back.
  busy.ShowWaitCursor();
  FragmentResult r = ::Fragment(s, data->inputMesh, data->lattice, data->clusters.root, callbacks);

  if (r.status != FragmentStatus::Done) {
    data->fragmentValidity = data->fragMaterialValidity = NEVER;
    if (r.status != FragmentStatus::Refused) {
      data->tetraValidity = NEVER;
      InitEscCheck(&EscCheckProcessId);
    }
    RefreshRolloutButton(rollouts[0], kFragmentButton, false);
    busy.Close();
    const int ms = r.status == FragmentStatus::Refused          ? kLimitMs
                   : r.status == FragmentStatus::AbortedBuilding ? kAbortBuildingMs
                                                                 : kAbortSlicingMs;
    const wchar_t* text = r.status == FragmentStatus::Refused ? kFragmentLimitText : kFragmentAbortText;
    if (Interface* ip = Core()) ip->DisplayTempPrompt(text, ms);
    return false;
  }

  data->fragmentMesh = std::move(r.mesh);
  data->fragmentCount = r.fragmentCount;
  data->maxTetVolume = r.maxTetVolume;
  data->sliceTetLists = std::move(r.sliceTetLists);
  data->tetraValidity = FOREVER & data->latticeValidity;
  data->fragmentValidity &= data->fragMaterialValidity;
  data->outputValidity &= data->fragmentValidity;
  levelMask |= 1;
  return true;
}

}  // namespace shatter
