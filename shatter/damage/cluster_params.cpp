/*
 * Holds, copies and compares the settings of the grouping methods, each class deciding for itself
 * which fields count. CopyFrom and Equals take a base reference and first cast it to their own
 * class: on a mismatch CopyFrom leaves the object untouched and Equals returns false.
 * CreateClusterParams picks the class from the method number, so the object it returns can take
 * values by CopyFrom only from settings of that same method. Fields that are derived or that
 * record results are left out of the comparisons, so a new setting has to be added to both
 * functions of its class.
 */
#include "shatter/damage/cluster_params.h"

#include <cmath>

#include "shatter/damage/cluster_level.h"

namespace {

// The object as the caller's class; null for an object of another class.
template <class P>
const P* As(const ClusterParams& o) {
  // The pointer form of the cast yields null on a mismatch, where the reference form would throw.
  return dynamic_cast<const P*>(&o);
}

// The centre matters only when a bias pulls towards it.
bool SameCentre(const ClusterParams& a, const ClusterParams& b) { return a.bias == 0.0f || a.centre == b.centre; }

}  // namespace

void ClusterParams::Reset() {
  count = 0;
  bias = -2.0f;
  seed = -1;
  useDamage = false;
  gizmoTM = Matrix3();
}

// Unlike Reset, this includes centre.
void ClusterParams::CopyBase(const ClusterParams& o) {
  count = o.count;
  bias = o.bias;
  seed = o.seed;
  centre = o.centre;
  gizmoTM = o.gizmoTM;
  useDamage = o.useDamage;
}

void ByTxtMapParams::CopyFrom(const ClusterParams& other) {
  const auto* o = As<ByTxtMapParams>(other);
  if (!o) return;
  gizmoTM = o->gizmoTM;
  useDamage = o->useDamage;
  texmap = o->texmap;
  threshold = o->threshold;
  tile = o->tile;
  blackAsDebris = o->blackAsDebris;
  mapTM = o->mapTM;
}

void ByTxtMapParams::Reset() {
  texmap = nullptr;
  threshold = -1.0f;
}

bool ByTxtMapParams::Equals(const ClusterParams& other) const {
  const auto* o = As<ByTxtMapParams>(other);
  return o && useDamage == o->useDamage && blackAsDebris == o->blackAsDebris && tile == o->tile &&
         texmap == o->texmap && threshold == o->threshold && mapTM == o->mapTM && gizmoTM == o->gizmoTM;
}

// bias and centre are neither copied here nor compared in Equals.
void ByRadialParams::CopyFrom(const ClusterParams& other) {
  const auto* o = As<ByRadialParams>(other);
  if (!o) return;
  count = o->count;
  seed = o->seed;
  gizmoTM = o->gizmoTM;
  useDamage = o->useDamage;
  noiseStrength = o->noiseStrength;
  noiseScale = o->noiseScale;
  chaos = o->chaos;
  centerTM = o->centerTM;
}

bool ByRadialParams::Equals(const ClusterParams& other) const {
  const auto* o = As<ByRadialParams>(other);
  return o && count == o->count && chaos == o->chaos && seed == o->seed && useDamage == o->useDamage &&
         noiseStrength == o->noiseStrength && noiseScale == o->noiseScale && centerTM == o->centerTM &&
         gizmoTM == o->gizmoTM;
}

ByHalfParams::ByHalfParams(int32_t count_, float bias_, int32_t seed_, bool useDamage_, const Point3& centre_,
                           int32_t chaos_, int32_t variation_, float noiseStrength_, float noiseScale_,
                           const Matrix3& gizmoTM_)
    : chaos(chaos_), variation(variation_), noiseStrength(noiseStrength_), noiseScale(noiseScale_) {
  count = count_;
  bias = bias_;
  seed = seed_;
  useDamage = useDamage_;
  centre = centre_;
  gizmoTM = gizmoTM_;
  // The product is taken in 64 bits so that a large count cannot overflow. Count 20 with variation
  // 25 gives 500 * 0.01 = 5 random splits.
  float v = float(int64_t(count) * variation) * 0.01f;
  // A nonzero share gives at least one split: count 20 with variation 2 comes to 0.4 and is raised
  // to 1.
  if (v > 0.0f && v < 1.0f) v = 1.0f;
  variationSplits = int32_t(v);
  // Only the strength of the bias matters here, not its sign. With count 20, 5 random splits and
  // bias 0.5 or -0.5, 15 * 0.5 = 7.5 is cut to 7.
  biasedSplits = int32_t(float(count - variationSplits) * (1.0f - std::fabs(bias)));
}

// Assigns the whole object, so the two derived split counts come along and stay in step with
// count, variation and bias.
void ByHalfParams::CopyFrom(const ClusterParams& other) {
  if (const auto* o = As<ByHalfParams>(other)) *this = *o;
}

// The split counts are not compared: they depend on count, so they may differ even when this
// returns true.
bool ByHalfParams::EqualsBesidesCount(const ClusterParams& other) const {
  const auto* o = As<ByHalfParams>(other);
  return o && seed == o->seed && bias == o->bias && useDamage == o->useDamage && chaos == o->chaos &&
         variation == o->variation && noiseStrength == o->noiseStrength && noiseScale == o->noiseScale &&
         SameCentre(*this, *o) && gizmoTM == o->gizmoTM;
}

bool ByHalfParams::Equals(const ClusterParams& other) const { return count == other.count && EqualsBesidesCount(other); }

ByPCloudParams::ByPCloudParams(int32_t count_, float bias_, int32_t seed_, bool useDamage_, const Point3& centre_,
                               const Matrix3& gizmoTM_)
    : inverseGizmoTM(Inverse(gizmoTM_)) {
  count = count_;
  bias = bias_;
  seed = seed_;
  useDamage = useDamage_;
  centre = centre_;
  gizmoTM = gizmoTM_;
}

void ByPCloudParams::CopyFrom(const ClusterParams& other) {
  const auto* o = As<ByPCloudParams>(other);
  if (!o) return;
  CopyBase(*o);
  inverseGizmoTM = o->inverseGizmoTM;
}

// inverseGizmoTM needs no test of its own, since the constructor derives it from gizmoTM.
bool ByPCloudParams::Equals(const ClusterParams& other) const {
  const auto* o = As<ByPCloudParams>(other);
  return o && count == o->count && seed == o->seed && bias == o->bias && useDamage == o->useDamage &&
         SameCentre(*this, *o) && gizmoTM == o->gizmoTM;
}

// Only the two settings are taken over. made and layerLists are running state, the latter keyed by
// cluster addresses, and keep what this object had; Clone does copy them.
void ByDebrisParams::CopyFrom(const ClusterParams& other) {
  const auto* o = As<ByDebrisParams>(other);
  if (!o) return;
  layers = o->layers;
  amount = o->amount;
}

bool ByDebrisParams::Equals(const ClusterParams& other) const {
  const auto* o = As<ByDebrisParams>(other);
  return o && layers == o->layers && amount == o->amount;
}

ByCrumbParams::ByCrumbParams(int32_t seed_, int32_t minSize_, int32_t maxSize_)
    : minSize(minSize_), maxSize(maxSize_) {
  seed = seed_;
}

void ByCrumbParams::CopyFrom(const ClusterParams& other) {
  const auto* o = As<ByCrumbParams>(other);
  if (!o) return;
  seed = o->seed;
  minSize = o->minSize;
  maxSize = o->maxSize;
  made = o->made;
}

// made is copied by CopyFrom but not compared, as it is the result of a pass and not a setting.
bool ByCrumbParams::Equals(const ClusterParams& other) const {
  const auto* o = As<ByCrumbParams>(other);
  return o && minSize == o->minSize && maxSize == o->maxSize && seed == o->seed;
}

std::unique_ptr<ClusterParams> CreateClusterParams(int32_t method) {
  switch (method) {
    case CLUSTER_METHOD_TEXMAP: return std::make_unique<ByTxtMapParams>();
    case CLUSTER_METHOD_RADIAL: return std::make_unique<ByRadialParams>();
    case CLUSTER_METHOD_HALF: return std::make_unique<ByHalfParams>();
    case CLUSTER_METHOD_PCLOUD: return std::make_unique<ByPCloudParams>();
    case CLUSTER_METHOD_DEBRIS: return std::make_unique<ByDebrisParams>();
    case CLUSTER_METHOD_CRUMBS: return std::make_unique<ByCrumbParams>();
    default: return nullptr;
  }
}
