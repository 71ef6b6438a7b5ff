// Which cached work lapses when a parameter or a gizmo changes: the lattice,
// input and fragment rows, the damage stage's and the finishing settings'
// (the clustering stage's rows are in kestrov_shatter_cluster_notify.cpp).
#include <climits>
#include <cmath>
#include <optional>

#include "host/core/hold.h"
#include "shatter/engine/lattice_build.h"
#include "shatter/modifier/kestrov_shatter.h"

namespace shatter {

namespace {

constexpr ParamID kFragmentUpdate = 1002, kLockSpin = 1012, kButtonReset = 1021, kMaxTetAmount = 1020,
                  kAbsErr = 1161, kPreWeld = 1070, kPreWeldThreshold = 1072, kPreCap = 1073, kPreShatter = 1155,
                  kMeshMaterialId = 1067, kFragmentGo = 1001;

bool IsCountId(int id) { return (id >= 1009 && id <= 1011) || (id >= 1171 && id <= 1173); }

bool IsLatticeShapeId(int id) {
  return id == lattice_param::kOffset || id == lattice_param::kNoiseScale || id == lattice_param::kFragmentSeed ||
         id == kAbsErr || id == 1183 || id == 1185 || id == 1187;
}

// Changes that need no work at all.
bool IsInertId(int id) {
  switch (id) {
    case 1002: case 1012: case 1023: case 1077: case 1123: case 1124: case 1125: case 1126: case 1160:
      return true;
    default:
      return false;
  }
}

// v x ratio, rounded half up, at least 1 and never past the largest count.
int LockedCount(int v, float ratio) {
  const double x = std::max(1.0, double(v) * double(ratio));
  const double rounded = std::floor(x) + ((x - std::floor(x)) >= 0.5 ? 1.0 : 0.0);
  return rounded >= double(INT_MAX) || !std::isfinite(rounded) ? INT_MAX : int(rounded);
}

// The new faces of every stage take the material id again; nothing is cut again.
void InvalidateMaterialIds(ShatterModData& d) {
  d.fragMaterialValidity = NEVER;
  d.damage.materialValidity = d.damage.strValidity = NEVER;
  d.clusters.materialValidity = d.clusters.strValidity = NEVER;
}

constexpr ParamID kClustersGo = 1022, kGlue = 1059, kRelax = 1062, kTessellate = 1065,
                  kMapScale = 1069, kPreserveNormals = 1074, kOptimize = 1075, kDamageGo = 1076,
                  kUpdateDamage = 1077, kAllInner = 1078, kRandom = 1080, kBySize = 1082, kDentCount = 1084,
                  kScrCount = 1091, kNoiseType = 1101, kNoiseLow = 1107, kNoiseHigh = 1109, kInvertGizmo = 1115,
                  kInvert = 1116, kMinTets = 1117, kSeed = 1120;

bool IsScratchShapeId(int id) { return id == 1093 || id == 1095 || id == 1097 || id == 1099 || id == 1100; }
bool IsDentShapeId(int id) { return id == 1086 || id == 1088 || id == 1089; }
bool IsNoiseSettingId(int id) {
  return id == 1104 || id == 1113 || id == 1114 || (id >= 1162 && id <= 1167) || id == kNoiseLow ||
         id == kNoiseHigh;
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

// The noise band keeps low <= high: the changed end is set back to the other.
void KeepNoiseOrder(IParamBlock2& pb, int changed, TimeValue t) {
  float low = 0, high = 0;
  Interval v = FOREVER;
  pb.GetValue(kNoiseLow, t, low, v);
  pb.GetValue(kNoiseHigh, t, high, v);
  if (!(low > high)) return;
  pb.EnableNotifications(FALSE);
  if (changed == kNoiseLow) pb.SetValue(kNoiseLow, t, high);
  else pb.SetValue(kNoiseHigh, t, low);
  pb.EnableNotifications(TRUE);
}

}  // namespace

// The rows of the damage stage and of the finishing settings; nothing when
// the id is not one of theirs.
std::optional<RefResult> KestrovShatter::NotifyDamageChange(int id, TimeValue t) {
  const auto on = [&](ParamID p) { return PeekIntParam(p, t) != 0; };
  const bool fragmentGo = on(kFragmentGo), damageGo = on(kDamageGo);
  const RefResult resultD = damageGo ? REF_SUCCEED : REF_DONTCARE;
  const RefResult resultG = fragmentGo && (damageGo || on(kClustersGo)) ? REF_SUCCEED : REF_DONTCARE;
  // A spinner held down with interactive damage off waits for its release.
  const bool gateD = !on(kUpdateDamage) && lastParamId < 0;
  const auto methods = [&](std::initializer_list<void (*)(ShatterModData&)> procs) {
    for (auto proc : procs) ForEachShatterData(this, proc);
    return resultD;
  };
  switch (id) {
    case kMapScale:
      ForEachShatterData(this, InvalidateClSTR);
      ForEachShatterData(this, InvalidateDamSTR);
      return fragmentGo ? REF_SUCCEED : REF_DONTCARE;
    case kRelax:
    case kTessellate:
      ForEachShatterData(this, InvalidateDamSTR);
      ForEachShatterData(this, InvalidateClSTR);
      return on(kGlue) ? resultG : REF_DONTCARE;
    case kGlue:
      ForEachShatterData(this, InvalidateDamTotal);
      ForEachShatterData(this, InvalidateClClustering);
      return resultG;
    case kOptimize:
      if (!on(kGlue)) return REF_DONTCARE;
      if (on(kOptimize)) {
        ForEachShatterData(this, InvalidateDamSTR);
        ForEachShatterData(this, InvalidateClSTR);
      } else {
        ForEachShatterData(this, InvalidateDamTotal);
        ForEachShatterData(this, InvalidateClClustering);
      }
      return resultG;
    case kPreserveNormals:
      if (!on(kPreserveNormals)) return REF_DONTCARE;
      ForEachShatterData(this, EnableNormals);
      return REF_SUCCEED;
    case kDamageGo:
      ForEachShatterData(this, InvalidateClClustering);
      return REF_SUCCEED;
    case kAllInner:
      ForEachShatterData(this, InvalidateDamInner);
      return REF_SUCCEED;
    case kInvertGizmo:
      ForEachShatterData(this, InvalidateDamTotal);
      return REF_SUCCEED;
    case kInvert:
    case kMinTets:
      return methods({InvalidateDamTotal});
    case kRandom: return gateD ? REF_DONTCARE : methods({InvalidateDamRandom});
    case kBySize: return gateD ? REF_DONTCARE : methods({InvalidateDamBySize});
    case kDentCount: return gateD ? REF_DONTCARE : methods({InvalidateDamChunks});
    case kScrCount: return gateD ? REF_DONTCARE : methods({InvalidateDamScratches});
    case kNoiseType: return gateD ? REF_DONTCARE : methods({InvalidateDamNoise});
    case kSeed:
      return gateD ? REF_DONTCARE
                   : methods({InvalidateDamChunks, InvalidateDamNoise, InvalidateDamRandom, InvalidateDamScratches});
    default: break;
  }
  if (IsScratchShapeId(id)) {
    if (PeekIntParam(kScrCount, t) == 0 || gateD) return REF_DONTCARE;
    return methods({InvalidateDamScratches});
  }
  if (IsDentShapeId(id)) {
    if (PeekIntParam(kDentCount, t) == 0 || gateD) return REF_DONTCARE;
    return methods({InvalidateDamChunks});
  }
  if (IsNoiseSettingId(id)) {
    if ((id == kNoiseLow || id == kNoiseHigh) && pblock) KeepNoiseOrder(*pblock, id, t);
    return gateD ? REF_DONTCARE : methods({InvalidateDamNoise});
  }
  return std::nullopt;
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
  if (message != REFMSG_CHANGE) return REF_SUCCEED;

  const TimeValue t = GetCOREInterface() ? GetCOREInterface()->GetTime() : 0;
  const bool fragmentUpdate = PeekIntParam(kFragmentUpdate, t) != 0;

  if (target == Gizmo(kRefLattice)) {
    if (!fragmentUpdate && transforming) return REF_SUCCEED;
    // A turned gizmo turns the lattice itself, so the lattice is rebuilt on
    // every change of its gizmo, not only on interactive rotation.
    ForEachShatterData(this, InvalidateFrVertices);
    return REF_SUCCEED;
  }
  if (target && target == Gizmo(kRefMapping)) {
    ForEachShatterData(this, InvalidateClSTR);
    ForEachShatterData(this, InvalidateDamSTR);
    return REF_SUCCEED;
  }
  if (target && target == Gizmo(kRefDamage)) {
    if (PeekIntParam(kUpdateDamage, t) == 0 && transforming) return REF_SUCCEED;
    ForEachShatterData(this, InvalidateDamTotal);
    return REF_SUCCEED;
  }
  if (const std::optional<RefResult> r = NotifyClusterGizmo(target, t)) return *r;
  if (target != pblock || !pblock) return REF_SUCCEED;

  int id = pblock->LastNotifyParamID();
  if (id < 0) id = lastParamId;
  const bool gateF = !fragmentUpdate && lastParamId < 0;

  if (IsInertId(id)) return REF_DONTCARE;
  if (const std::optional<RefResult> r = NotifyDamageChange(id, t)) return *r;
  if (const std::optional<RefResult> r = NotifyClusterChange(id, t)) return *r;
  if (id == lattice_param::kFragmentType) {
    ForEachShatterData(this, InvalidateFrVertices);
  } else if (id == kButtonReset) {
    if (theHold.Holding()) {
      fit.resetPending = true;
      ForEachShatterData(this, InvalidateFrVertices);
    }
  } else if (IsCountId(id)) {
    if (theHold.Holding() && PeekIntParam(kLockSpin, t)) {
      const int first = id <= 1011 ? 1009 : 1171;
      const int v = PeekIntParam(ParamID(id), t);
      pblock->EnableNotifications(FALSE);
      for (int a = 0; a < 3; ++a)
        if (first + a != id) pblock->SetValue(ParamID(first + a), t, LockedCount(v, lockRatios[size_t(a)]));
      pblock->EnableNotifications(TRUE);
    }
    if (gateF) return REF_DONTCARE;
    ForEachShatterData(this, InvalidateFrVertices);
  } else if (IsLatticeShapeId(id)) {
    if (gateF) return REF_DONTCARE;
    ForEachShatterData(this, InvalidateFrVertices);
  } else if (id == kMaxTetAmount) {
    if (gateF) return REF_DONTCARE;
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
    ForEachShatterData(this, InvalidateFrSlice);
  } else if (id == kPreWeld || id == kPreWeldThreshold || id == kPreCap) {
    if (!PeekIntParam(kPreShatter, t)) return REF_DONTCARE;
    if (id == kPreWeldThreshold && gateF) return REF_DONTCARE;
    ForEachShatterData(this, InvalidateInput);
  } else if (id == kPreShatter) {
    ForEachShatterData(this, InvalidateInput);
  } else if (id == kFragmentGo) {
    // Pressing Fragment again after an Esc-cancelled lattice build builds it anew.
    if (PeekIntParam(kFragmentGo, t)) ForEachShatterData(this, [](ShatterModData& d) {
      if (d.latticeCancelled) InvalidateFrVertices(d);
    });
  } else if (id == kMeshMaterialId) {
    ForEachShatterData(this, InvalidateMaterialIds);
    return fragmentUpdate || lastParamId >= 0 ? REF_SUCCEED : REF_DONTCARE;
  }
  return REF_SUCCEED;
}

void KestrovShatter::NotifyInputChanged(const Interval&, PartID partID, RefMessage, ModContext* mc) {
  if (!(partID & (PART_TOPO | PART_GEOM | PART_SELECT))) return;
  if (ShatterModData* d = ShatterDataOf(mc)) {
    d->inputValidity = NEVER;
    InvalidateFrVertices(*d);
  }
}

}  // namespace shatter
