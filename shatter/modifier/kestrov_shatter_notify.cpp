// Which cached work lapses when a parameter or a gizmo changes, and whether
// the change travels on to re-evaluate the stack. Most parameters follow one
// rule: an interactive gate (a held spinner waits for its release unless its
// stage is interactive), the invalidations of the work they feed and a
// result by the go switches; they are the table below. The others (lock
// ratios, order-keeping pairs, the buttons, control enabling) are coded.
#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <span>

#include "host/core/hold.h"
#include "shatter/modifier/kestrov_shatter.h"
#include "shatter/modifier/shatter_controls.h"

namespace shatter {

namespace {

using Proc = void (*)(ShatterModData&);

constexpr ParamID kFragmentGo = 1001, kFragmentUpdate = 1002, kLockSpin = 1012, kMaxTetAmount = 1020,
                  kButtonReset = 1021, kClustersGo = 1022, kClustersUpdate = 1023, kRadialCount = 1025,
                  kHalfCount = 1027, kPCloudCount = 1037, kBias = 1040, kUseDamage = 1044, kLayersCount = 1046,
                  kSingleAmount = 1048, kSingleRemove = 1055, kPreviewColor = 1058, kGlue = 1059, kRelax = 1062,
                  kTessellate = 1065, kMeshMaterialId = 1067, kMapScale = 1069, kPreWeld = 1070,
                  kPreWeldThreshold = 1072, kPreCap = 1073, kPreserveNormals = 1074, kOptimize = 1075,
                  kDamageGo = 1076, kUpdateDamage = 1077, kDentCount = 1084, kScrCount = 1091, kNoiseType = 1101,
                  kNoiseLow = 1107, kNoiseHigh = 1109, kSnapshot = 1121, kExplodeGo = 1122, kPreShatter = 1155,
                  kCrumbMin = 1157, kCrumbMax = 1159, kTexmapEnable = 1176, kTexmap = 1181, kFragmentType = 1188;

enum class Gate : uint8_t { None, Fragment, Damage, Clusters };
// REF_SUCCEED; REF_DONTCARE; D: with damage_go; C: with fragment_go and
// clusters_go; G: with fragment_go and damage_go or clusters_go.
enum class Result : uint8_t { Succeed, DontCare, D, C, G };

struct Rule {
  std::initializer_list<int> ids;
  Gate gate;
  std::initializer_list<Proc> procs;
  Result result;
  int needs = 0;  // REF_DONTCARE, invalidating nothing, while this parameter is 0
};

void InvalidateFrMaterial(ShatterModData& d) { d.fragMaterialValidity = NEVER; }

// The parameters whose rule is a gate, invalidations and a result.
const Rule kRules[] = {
    {{1002, 1012, 1023, 1077, 1123, 1124, 1125, 1126, 1160}, Gate::None, {}, Result::DontCare},
    {{kFragmentType}, Gate::None, {InvalidateFrVertices}, Result::Succeed},
    {{1009, 1010, 1011, 1171, 1172, 1173}, Gate::Fragment, {InvalidateFrVertices}, Result::Succeed},
    {{1014, 1016, 1018, 1161, 1183, 1185, 1187}, Gate::Fragment, {InvalidateFrVertices}, Result::Succeed},
    {{kGlue}, Gate::None, {InvalidateDamTotal, InvalidateClClustering}, Result::G},
    {{kDamageGo}, Gate::None, {InvalidateClClustering}, Result::Succeed},
    {{1078}, Gate::None, {InvalidateDamInner}, Result::Succeed},
    {{1115}, Gate::None, {InvalidateDamTotal}, Result::Succeed},
    {{1116, 1117}, Gate::None, {InvalidateDamTotal}, Result::D},
    {{1080}, Gate::Damage, {InvalidateDamRandom}, Result::D},
    {{1082}, Gate::Damage, {InvalidateDamBySize}, Result::D},
    {{kDentCount}, Gate::Damage, {InvalidateDamChunks}, Result::D},
    {{kScrCount}, Gate::Damage, {InvalidateDamScratches}, Result::D},
    {{1093, 1095, 1097, 1099, 1100}, Gate::Damage, {InvalidateDamScratches}, Result::D, kScrCount},
    {{1086, 1088, 1089}, Gate::Damage, {InvalidateDamChunks}, Result::D, kDentCount},
    {{1104, 1107, 1109, 1113, 1114, 1162, 1163, 1164, 1165, 1166, 1167, kNoiseType}, Gate::Damage,
     {InvalidateDamNoise}, Result::D},
    {{1120}, Gate::Damage, {InvalidateDamChunks, InvalidateDamNoise, InvalidateDamRandom, InvalidateDamScratches},
     Result::D},
    {{1176, 1177, 1178, 1181}, Gate::None, {InvalidateClClustering}, Result::C},
    {{1025, 1027, 1029, 1031, 1032, 1035, 1037, 1040, 1042, 1046, 1048, 1180, kCrumbMin, kCrumbMax},
     Gate::Clusters, {InvalidateClClustering}, Result::C},
    {{1051, 1054, 1057}, Gate::Clusters, {InvalidateClSTR}, Result::C},
};

const Rule* FindRule(int id) {
  for (const Rule& r : kRules)
    if (std::find(r.ids.begin(), r.ids.end(), id) != r.ids.end()) return &r;
  return nullptr;
}

// v x ratio, rounded half up, at least 1 and never past the largest count.
int LockedCount(int v, float ratio) {
  const double x = std::max(1.0, double(v) * double(ratio));
  const double rounded = std::floor(x) + ((x - std::floor(x)) >= 0.5 ? 1.0 : 0.0);
  return rounded >= double(INT_MAX) || !std::isfinite(rounded) ? INT_MAX : int(rounded);
}

// The output's normals again from the input, on the mesh of the last stage
// that succeeded (a damage or cluster working mesh refinishes from them).
void EnableNormals(ShatterModData& d) {
  if (!d.owner) return;
  const TimeValue t = GetCOREInterface() ? GetCOREInterface()->GetTime() : 0;
  switch (d.owner->stageReached) {
    case 1: d.owner->ApplyPreserveNormals(t, d.fragmentMesh, &d); break;
    case 2:
      d.damage.strValidity = NEVER;
      d.owner->ApplyPreserveNormals(t, d.damage.workMesh, &d);
      break;
    case 3:
      d.clusters.strValidity = NEVER;
      d.owner->ApplyPreserveNormals(t, d.clusters.workMesh, &d);
      break;
    default: break;
  }
}

// Every texture-map level of the tree, so that the next run rebuilds it.
void ResetTexmapLevels(ClusterLevel& level) {
  if (level.GetMethod() == CLUSTER_METHOD_TEXMAP) level.ResetParams();
  for (const auto& [bit, child] : level.GetChildren()) ResetTexmapLevels(*level.GetChild(bit));
}

}  // namespace

// The switches every notification reads, at the current time, narrowing nothing.
struct KestrovShatter::Switches {
  bool fragmentGo, damageGo, clustersGo, fragmentUpdate, clustersUpdate, updateDamage;
};

KestrovShatter::Switches KestrovShatter::ReadSwitches(TimeValue t) {
  const auto on = [&](ParamID id) { return PeekIntParam(id, t) != 0; };
  return {on(kFragmentGo), on(kDamageGo),       on(kClustersGo),
          on(kFragmentUpdate), on(kClustersUpdate), on(kUpdateDamage)};
}

bool KestrovShatter::HasTexmapClusters(TimeValue t) {
  return PeekIntParam(kTexmapEnable, t) != 0 && pblock && pblock->GetTexmap(kTexmap, t) != nullptr;
}

RefResult KestrovShatter::NotifyGizmoChange(Control* gizmo, const Switches& s, TimeValue t) {
  const auto gated = [&](bool interactive) { return !interactive && transforming; };
  const auto nonZero = [&](ParamID id) { return PeekIntParam(id, t) != 0; };
  if (gizmo == Gizmo(kRefLattice)) {
    if (gated(s.fragmentUpdate)) return REF_SUCCEED;
    // A turned gizmo turns the lattice itself, so the lattice is rebuilt on
    // every change of its gizmo, not only on interactive rotation.
    ForEachShatterData(this, InvalidateFrVertices);
  } else if (gizmo == Gizmo(kRefMapping)) {
    ForEachShatterData(this, InvalidateClSTR);
    ForEachShatterData(this, InvalidateDamSTR);
  } else if (gizmo == Gizmo(kRefDamage)) {
    if (gated(s.updateDamage)) return REF_SUCCEED;
    ForEachShatterData(this, InvalidateDamTotal);
  } else if (gizmo == Gizmo(kRefCenter)) {
    if (gated(s.clustersUpdate)) return REF_SUCCEED;
    float bias = 0;
    Interval none = FOREVER;
    if (pblock) pblock->GetValue(kBias, t, bias, none);
    if (bias != 0.0f || nonZero(kRadialCount)) ForEachShatterData(this, InvalidateClClustering);
  } else if (gizmo == Gizmo(kRefClusters)) {
    if (gated(s.clustersUpdate)) return REF_SUCCEED;
    if (nonZero(kRadialCount) || nonZero(kHalfCount) || nonZero(kPCloudCount) || nonZero(kSingleAmount) ||
        nonZero(kLayersCount) || HasTexmapClusters(t))
      ForEachShatterData(this, InvalidateClClustering);
  } else if (gizmo == Gizmo(kRefMap)) {
    if (gated(s.clustersUpdate)) return REF_SUCCEED;
    if (HasTexmapClusters(t)) ForEachShatterData(this, InvalidateClClustering);
  }
  return REF_SUCCEED;
}

void KestrovShatter::LockCounts(int id, TimeValue t) {
  if (!theHold.Holding() || !PeekIntParam(kLockSpin, t) || !pblock) return;
  const int first = id <= 1011 ? 1009 : 1171;
  const int v = PeekIntParam(ParamID(id), t);
  pblock->EnableNotifications(FALSE);
  lockingCounts_ = true;
  for (int a = 0; a < 3; ++a)
    if (first + a != id) pblock->SetValue(ParamID(first + a), t, LockedCount(v, lockRatios[size_t(a)]));
  lockingCounts_ = false;
  pblock->EnableNotifications(TRUE);
}

// The rollout records the ratios from the triple just before its change (1
// for the axis it changes) and keeps them through a drag, so that rounding
// never drifts; each step of the lock leaves the triple as the ratios give
// it. Ratios that do not give the triple as it stands (none recorded: zero,
// and every other count would drop to 1; recorded for another axis; left
// from an earlier change made with the lock off) are taken from the triple.
void KestrovShatter::KeepLockRatiosFor(int id, TimeValue t) {
  if (lockingCounts_ || !theHold.Holding() || !pblock || !PeekIntParam(kLockSpin, t)) return;
  const int first = id <= 1011 ? 1009 : 1171;
  const size_t axis = size_t(id - first);
  bool current = lockRatios[axis] == 1.0f;
  for (size_t a = 0; a < 3; ++a)
    if (a != axis)
      current &= LockedCount(PeekIntParam(ParamID(id), t), lockRatios[a]) == PeekIntParam(ParamID(first + int(a)), t);
  if (!current) RecordLockRatios(t, id);
}

void KestrovShatter::KeepOrder(int id, TimeValue t) {
  if (!pblock) return;
  Interval none = FOREVER;
  if (id == kNoiseLow || id == kNoiseHigh) {
    // The noise band keeps low <= high: the changed end goes back to the other.
    float low = 0, high = 0;
    pblock->GetValue(kNoiseLow, t, low, none);
    pblock->GetValue(kNoiseHigh, t, high, none);
    if (!(low > high)) return;
    pblock->EnableNotifications(FALSE);
    if (id == kNoiseLow) pblock->SetValue(kNoiseLow, t, high);
    else pblock->SetValue(kNoiseHigh, t, low);
    pblock->EnableNotifications(TRUE);
  } else if (id == kCrumbMin || id == kCrumbMax) {
    // Crumb sizes keep min <= max: the other end follows the changed one.
    const int low = PeekIntParam(kCrumbMin, t), high = PeekIntParam(kCrumbMax, t);
    if (!(high < low)) return;
    pblock->EnableNotifications(FALSE);
    if (id == kCrumbMin) pblock->SetValue(kCrumbMax, t, low);
    else pblock->SetValue(kCrumbMin, t, high);
    pblock->EnableNotifications(TRUE);
  }
}

std::optional<RefResult> KestrovShatter::NotifyCodedChange(int id, const Switches& s, TimeValue t) {
  const RefResult resultG = s.fragmentGo && (s.damageGo || s.clustersGo) ? REF_SUCCEED : REF_DONTCARE;
  const auto on = [&](ParamID p) { return PeekIntParam(p, t) != 0; };
  const auto all = [this](std::initializer_list<Proc> procs) {
    for (Proc p : procs) ForEachShatterData(this, p);
  };
  switch (id) {
    case kButtonReset:
      if (theHold.Holding()) {
        fit.resetPending = true;
        all({InvalidateFrVertices});
      }
      return REF_SUCCEED;
    case kFragmentGo:
      // Pressing Fragment again after an Esc-cancelled lattice build builds it anew.
      if (s.fragmentGo) ForEachShatterData(this, [](ShatterModData& d) {
          if (d.latticeCancelled) InvalidateFrVertices(d);
        });
      return REF_SUCCEED;
    case kMaxTetAmount: {
      if (!s.fragmentUpdate && lastParamId < 0) return REF_DONTCARE;
      // A lattice refused for the limit is built again under the new one.
      struct Refused : ModContextEnumProc {
        bool any = false;
        BOOL proc(ModContext* mc) override {
          if (ShatterModData* d = ShatterDataOf(mc); d && d->lattice.requestedCells > 0) {
            InvalidateFrVertices(*d);
            any = true;
          }
          return TRUE;
        }
      } refused;
      EnumModContexts(&refused);
      if (refused.any) return REF_SUCCEED;
      // Compared with the tetrahedra of the contexts that exist now.
      struct Sum : ModContextEnumProc {
        long long total = 0;
        BOOL proc(ModContext* mc) override {
          if (ShatterModData* d = ShatterDataOf(mc)) total += d->fragmentCount;
          return TRUE;
        }
      } sum;
      EnumModContexts(&sum);
      if (PeekIntParam(kMaxTetAmount, t) >= sum.total) return REF_DONTCARE;
      all({InvalidateFrSlice});
      return REF_SUCCEED;
    }
    case kPreWeld:
    case kPreWeldThreshold:
    case kPreCap:
      if (!on(kPreShatter)) return REF_DONTCARE;
      if (id == kPreWeldThreshold && !s.fragmentUpdate && lastParamId < 0) return REF_DONTCARE;
      all({InvalidateInput});
      return REF_SUCCEED;
    case kPreShatter:
      all({InvalidateInput});
      EnablePreShatterControls(on(kPreShatter));
      return REF_SUCCEED;
    case kPreserveNormals:
      if (!on(kPreserveNormals)) return REF_DONTCARE;
      all({EnableNormals});
      return REF_SUCCEED;
    case kMeshMaterialId:
      // The new faces of every stage take the material id again; nothing is cut again.
      all({InvalidateDamSTR, InvalidateClSTR, InvalidateDamMaterial, InvalidateFrMaterial, InvalidateClMaterial});
      return s.fragmentUpdate || lastParamId >= 0 ? REF_SUCCEED : REF_DONTCARE;
    case kMapScale:
      all({InvalidateClSTR, InvalidateDamSTR});
      return s.fragmentGo ? REF_SUCCEED : REF_DONTCARE;
    case kRelax:
    case kTessellate:
      all({InvalidateDamSTR, InvalidateClSTR});
      return on(kGlue) ? resultG : REF_DONTCARE;
    case kOptimize:
      if (!on(kGlue)) return REF_DONTCARE;
      if (on(kOptimize)) all({InvalidateDamSTR, InvalidateClSTR});
      else all({InvalidateDamTotal, InvalidateClClustering});
      return resultG;
    case kDamageGo:
      if (HWND clusters = rollouts[2]) EnableWindow(GetDlgItem(clusters, IDC_USE_DAMAGE_LABEL), s.damageGo);
      return std::nullopt;  // and the table's row
    case kNoiseType:
      if (!s.updateDamage && lastParamId < 0) return REF_DONTCARE;
      EnableNoiseControls(PeekIntParam(kNoiseType, t));
      return std::nullopt;
    case kSnapshot:
    case kExplodeGo:
      // Only inside the hold the host opened for the button, which then
      // undoes the new nodes with the button.
      if (theHold.Holding()) id == kExplodeGo ? Explode(t) : Snapshot(t);
      return REF_DONTCARE;
    case kTexmap:
      // The map itself may have changed (its own parameters): its levels are
      // rebuilt, not compared by the map's identity alone.
      ForEachShatterData(this, [](ShatterModData& d) { ResetTexmapLevels(d.clusters.root); });
      return std::nullopt;  // and the table's row
    case kClustersGo:
      UpdateRolloutState(t, on(kPreviewColor) && s.fragmentGo && s.clustersGo ? 1 : 0, nullptr);
      return s.fragmentGo ? REF_SUCCEED : REF_DONTCARE;
    case kUseDamage:
      all({InvalidateClClustering});
      return !s.damageGo ? REF_DONTCARE : s.fragmentGo && s.clustersGo ? REF_SUCCEED : REF_DONTCARE;
    case kSingleRemove: {
      const bool debris = PeekIntParam(kLayersCount, t) > 0 || PeekIntParam(kSingleAmount, t) > 0 ||
                          HasTexmapClusters(t);
      if (!s.fragmentGo || !s.clustersGo || !debris) return REF_DONTCARE;
      all({InvalidateClSTR, InvalidateClMaterial});
      if (on(kSingleRemove)) RemoveDebris(t);
      else all({ClRestoreDebris});
      return REF_SUCCEED;
    }
    case kPreviewColor:
      all({InvalidateClColor});
      if (!s.fragmentGo || !s.clustersGo) return REF_DONTCARE;
      UpdateRolloutState(t, on(kPreviewColor) ? 1 : 0, nullptr);
      return REF_SUCCEED;
    default:
      return std::nullopt;
  }
}

RefResult KestrovShatter::NotifyRefChanged(const Interval&, RefTargetHandle target, PartID&, RefMessage message,
                                           BOOL) {
  // A deleted target is forgotten whatever else is pending, so no pointer dangles.
  if (message == REFMSG_TARGET_DELETED) {
    if (target == pblock) pblock = nullptr;
    for (Control*& g : gizmos_)
      if (g == target) g = nullptr;
    return REF_SUCCEED;
  }
  // Until the pending reset has refitted the gizmos, changes are the fitting's own.
  if (fit.resetPending) return REF_DONTCARE;
  const TimeValue t = GetCOREInterface() ? GetCOREInterface()->GetTime() : 0;
  if (message == REFMSG_WANT_SHOWPARAMLEVEL) {
    // A disabled modifier shows no preview: the nodes get their display back.
    if (TestAFlag(A_WORK2) || TestAFlag(A_MOD_DISABLED)) UpdateRolloutState(t, -1, nullptr);
    return REF_SUCCEED;
  }
  if (message != REFMSG_CHANGE) return REF_SUCCEED;
  const Switches s = ReadSwitches(t);
  if (target && target != pblock) {
    for (int ref = 1; ref < kNumReferences; ++ref)
      if (target == Gizmo(ref)) return NotifyGizmoChange(Gizmo(ref), s, t);
    return REF_SUCCEED;
  }
  if (!pblock) return REF_SUCCEED;

  // A released spinner reports its own parameter; any other change is the
  // block's last reported one.
  int id = spinnerRelease_ ? -1 : pblock->LastNotifyParamID();
  if (id < 0) id = lastParamId;

  if (id == 1009 || id == 1010 || id == 1011 || id == 1171 || id == 1172 || id == 1173) LockCounts(id, t);
  if (id == kNoiseLow || id == kNoiseHigh || id == kCrumbMin || id == kCrumbMax) KeepOrder(id, t);
  if (const std::optional<RefResult> r = NotifyCodedChange(id, s, t)) return *r;

  const Rule* rule = FindRule(id);
  if (!rule) return REF_SUCCEED;
  if (rule->needs && PeekIntParam(ParamID(rule->needs), t) == 0) return REF_DONTCARE;
  const bool interactive = rule->gate == Gate::Fragment ? s.fragmentUpdate
                           : rule->gate == Gate::Damage ? s.updateDamage
                           : rule->gate == Gate::Clusters ? s.clustersUpdate
                                                          : true;
  if (!interactive && lastParamId < 0) return REF_DONTCARE;
  for (Proc p : rule->procs) ForEachShatterData(this, p);
  switch (rule->result) {
    case Result::Succeed: return REF_SUCCEED;
    case Result::DontCare: return REF_DONTCARE;
    case Result::D: return s.damageGo ? REF_SUCCEED : REF_DONTCARE;
    case Result::C: return s.fragmentGo && s.clustersGo ? REF_SUCCEED : REF_DONTCARE;
    case Result::G: return s.fragmentGo && (s.damageGo || s.clustersGo) ? REF_SUCCEED : REF_DONTCARE;
  }
  return REF_SUCCEED;
}

void KestrovShatter::RemoveDebris(TimeValue t) {
  struct Remove : ModContextEnumProc {
    TimeValue t = 0;
    BOOL proc(ModContext* mc) override {
      if (ShatterModData* d = ShatterDataOf(mc)) ClRemoveDebris(*d, t);
      return TRUE;
    }
  } remove;
  remove.t = t;
  EnumModContexts(&remove);
}

void KestrovShatter::NotifyInputChanged(const Interval&, PartID partID, RefMessage, ModContext* mc) {
  if (!(partID & (PART_TOPO | PART_GEOM | PART_SELECT))) return;
  if (ShatterModData* d = ShatterDataOf(mc)) {
    d->inputValidity = NEVER;
    InvalidateFrVertices(*d);
  }
}

}  // namespace shatter
