// Which clustering work lapses when a clustering parameter or the Center,
// Clusters or Map gizmo changes; the crumb sizes kept in order; single
// debris taken off or given back to the working mesh.
#include <functional>

#include "shatter/modifier/kestrov_shatter.h"

namespace shatter {

namespace {

constexpr ParamID kFragmentGo = 1001, kClustersGo = 1022, kClustersUpdate = 1023, kRadialCount = 1025,
                  kHalfCount = 1027, kPCloudCount = 1037, kBias = 1040, kUseDamage = 1044, kLayers = 1046,
                  kAmount = 1048, kSingleTessellate = 1051, kSingleScale = 1054, kSingleRemove = 1055,
                  kPreviewScale = 1057, kPreviewColor = 1058, kDamageGo = 1076, kCrumbMin = 1157,
                  kCrumbMax = 1159, kTexmapOn = 1176, kBlackAsDebris = 1177, kTile = 1178, kThreshold = 1180,
                  kTexmap = 1181;

// The settings the cluster tree is built from, with their own rows below.
bool IsTreeSettingId(int id) {
  switch (id) {
    case 1025: case 1027: case 1029: case 1031: case 1032: case 1035: case 1037: case 1040: case 1042: case 1046:
    case 1048: case kThreshold:
      return true;
    default:
      return false;
  }
}

// Every texture-map level of the tree, so that the next run rebuilds it.
void ResetTexmapLevels(ClusterLevel& level) {
  if (level.GetMethod() == CLUSTER_METHOD_TEXMAP) level.ResetParams();
  for (const auto& [bit, child] : level.GetChildren()) ResetTexmapLevels(*level.GetChild(bit));
}

// The crumb sizes keep min <= max: the other one follows the changed one.
void KeepCrumbOrder(IParamBlock2& pb, int changed, TimeValue t) {
  int lo = 0, hi = 0;
  Interval v = FOREVER;
  pb.GetValue(kCrumbMin, t, lo, v);
  pb.GetValue(kCrumbMax, t, hi, v);
  if (hi >= lo) return;
  pb.EnableNotifications(FALSE);
  if (changed == kCrumbMin) pb.SetValue(kCrumbMax, t, lo);
  else pb.SetValue(kCrumbMin, t, hi);
  pb.EnableNotifications(TRUE);
}

}  // namespace

std::optional<RefResult> KestrovShatter::NotifyClusterGizmo(RefTargetHandle target, TimeValue t) {
  if (!target) return std::nullopt;
  const int ref = target == Gizmo(kRefCenter) ? kRefCenter : target == Gizmo(kRefClusters) ? kRefClusters
                  : target == Gizmo(kRefMap)  ? kRefMap
                                              : 0;
  if (ref == 0) return std::nullopt;
  if (!PeekIntParam(kClustersUpdate, t) && transforming) return REF_SUCCEED;
  const auto on = [&](ParamID p) { return PeekIntParam(p, t) != 0; };
  const bool mapped = on(kTexmapOn) && pblock && pblock->GetTexmap(kTexmap, t);
  bool lapses = false;
  if (ref == kRefCenter) {
    Interval v = FOREVER;
    lapses = GetFloatParam(kBias, t, v) != 0.0f || on(kRadialCount);
  } else if (ref == kRefClusters) {
    lapses = on(kRadialCount) || on(kHalfCount) || on(kPCloudCount) || on(kAmount) || on(kLayers) || mapped;
  } else {
    lapses = mapped;
  }
  if (lapses) ForEachShatterData(this, InvalidateClClustering);
  return REF_SUCCEED;
}

std::optional<RefResult> KestrovShatter::NotifyClusterChange(int id, TimeValue t) {
  const auto on = [&](ParamID p) { return PeekIntParam(p, t) != 0; };
  const bool bothGo = on(kFragmentGo) && on(kClustersGo);
  const RefResult resultC = bothGo ? REF_SUCCEED : REF_DONTCARE;
  // A spinner held down with interactive clustering off waits for its release.
  const bool gateC = !on(kClustersUpdate) && lastParamId < 0;
  const auto lapse = [&](void (*proc)(ShatterModData&)) {
    ForEachShatterData(this, proc);
    return resultC;
  };
  switch (id) {
    case kClustersGo:
      return on(kFragmentGo) ? REF_SUCCEED : REF_DONTCARE;
    case kTexmap:
      // The map itself may have changed (its own parameters): its levels
      // are rebuilt, not compared by the map's identity alone.
      ForEachShatterData(this, [](ShatterModData& d) { ResetTexmapLevels(d.clusters.root); });
      return lapse(InvalidateClClustering);
    case kTexmapOn:
    case kBlackAsDebris:
    case kTile:
      return lapse(InvalidateClClustering);
    case kUseDamage:
      ForEachShatterData(this, InvalidateClClustering);
      return on(kDamageGo) ? resultC : REF_DONTCARE;
    case kCrumbMin:
    case kCrumbMax:
      if (pblock) KeepCrumbOrder(*pblock, id, t);
      return gateC ? REF_DONTCARE : lapse(InvalidateClClustering);
    case kSingleTessellate:
    case kSingleScale:
    case kPreviewScale:
      return gateC ? REF_DONTCARE : lapse(InvalidateClSTR);
    case kSingleRemove: {
      const bool mapped = on(kTexmapOn) && pblock && pblock->GetTexmap(kTexmap, t);
      if (!bothGo || !(PeekIntParam(kLayers, t) > 0 || PeekIntParam(kAmount, t) > 0 || mapped)) return REF_DONTCARE;
      ForEachShatterData(this, InvalidateClSTR);
      ForEachShatterData(this, InvalidateClMaterial);
      if (on(kSingleRemove)) {
        struct Remove : ModContextEnumProc {
          TimeValue t = 0;
          BOOL proc(ModContext* mc) override {
            if (ShatterModData* d = ShatterDataOf(mc)) ClRemoveDebris(*d, t);
            return TRUE;
          }
        } remove;
        remove.t = t;
        EnumModContexts(&remove);
      } else {
        ForEachShatterData(this, ClRestoreDebris);
      }
      return REF_SUCCEED;
    }
    case kPreviewColor:
      ForEachShatterData(this, InvalidateClColor);
      return bothGo ? REF_SUCCEED : REF_DONTCARE;
    default:
      break;
  }
  if (IsTreeSettingId(id)) return gateC ? REF_DONTCARE : lapse(InvalidateClClustering);
  return std::nullopt;
}

}  // namespace shatter
