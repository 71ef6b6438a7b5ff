/*
 * Checks the settings objects that cluster levels hold: how split counts are derived, which fields
 * take part in comparison, and what reset, copy and clone keep. Objects are built directly or by
 * two local helpers, put through one operation, and then judged largely through Equals. Fresh or
 * reset settings must differ from real ones, while copies and clones must match their source. At
 * the end the same rules are checked through a ClusterLevel.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "shatter/damage/cluster_level.h"
#include "shatter/damage/cluster_params.h"

namespace {

// Inputs, then the two expected counts. The variation is a percentage of count, and the two
// results together never exceed count.
struct SplitsCase {
  int32_t count, variation;
  float bias;
  int32_t variationSplits, biasedSplits;
};

TEST(ByHalfParams, CountTheRandomAndTheLargestFirstSplits) {
  // The expected values fit a random share rounded up and a biased share rounded down. For 10, 30,
  // 0.5: 30% of 10 gives 3 random splits, and (10 - 3) * (1 - 0.5) = 3.5 gives 3 biased ones. For
  // a count of 2, 0.6 becomes 1. A bias of -1 or 1 leaves no biased splits.
  const SplitsCase cases[] = {
      {0, 30, 0.0f, 0, 0},   {1, 1, 0.0f, 1, 0},    {10, 30, 0.5f, 3, 3}, {2, 30, 0.0f, 1, 1},
      {10, 0, -1.0f, 0, 0},  {10, 0, 1.0f, 0, 0},   {10, 0, 0.0f, 0, 10}, {7, 100, 0.0f, 7, 0},
      {9999, 100, 0.25f, 9999, 0},
  };
  for (const SplitsCase& c : cases) {
    const ByHalfParams p(c.count, c.bias, 1, false, Point3(), 20, c.variation, 0.5f, 0.5f, Matrix3());
    EXPECT_EQ(p.variationSplits, c.variationSplits) << c.count << " " << c.variation << " " << c.bias;
    EXPECT_EQ(p.biasedSplits, c.biasedSplits) << c.count << " " << c.variation << " " << c.bias;
  }
}

// Seed and variation stay fixed, so two results differ only in count, bias or centre.
ByHalfParams Half(int32_t count, float bias, const Point3& centre) {
  return ByHalfParams(count, bias, 1, false, centre, 20, 30, 0.5f, 0.5f, Matrix3());
}

TEST(ClusterParamsComparison, CentreCountsOnlyUnderABias) {
  EXPECT_TRUE(Half(3, 0.0f, Point3(0, 0, 0)).Equals(Half(3, 0.0f, Point3(5, 0, 0))));
  EXPECT_FALSE(Half(3, 0.5f, Point3(0, 0, 0)).Equals(Half(3, 0.5f, Point3(5, 0, 0))));
  EXPECT_FALSE(Half(3, 0.0f, Point3()).Equals(Half(4, 0.0f, Point3())));
  // Same pair as above: count is the only difference, so this looser comparison accepts it.
  EXPECT_TRUE(Half(3, 0.0f, Point3()).EqualsBesidesCount(Half(4, 0.0f, Point3())));
  const ByPCloudParams a(5, 0.0f, 2, false, Point3(0, 0, 0), Matrix3()), b(5, 0.0f, 2, false, Point3(1, 0, 0), Matrix3());
  const ByPCloudParams c(5, 0.3f, 2, false, Point3(0, 0, 0), Matrix3()), d(5, 0.3f, 2, false, Point3(1, 0, 0), Matrix3());
  EXPECT_TRUE(a.Equals(b));
  EXPECT_FALSE(c.Equals(d));
  // Objects of two classes never compare equal.
  EXPECT_FALSE(ByDebrisParams(1, 0).Equals(ByCrumbParams(1, 1, 1)));
}

// Settings as the parameter block can hold them, one object per class.
std::unique_ptr<ClusterParams> FromSettings(int32_t method) {
  switch (method) {
    case CLUSTER_METHOD_TEXMAP: {
      auto p = std::make_unique<ByTxtMapParams>();
      p->threshold = 0.5f;
      return p;
    }
    case CLUSTER_METHOD_RADIAL: {
      auto p = std::make_unique<ByRadialParams>();
      p->count = 0;
      p->seed = 1;
      p->chaos = 0;
      p->noiseStrength = p->noiseScale = 0.0f;
      return p;
    }
    case CLUSTER_METHOD_HALF: return std::make_unique<ByHalfParams>(Half(0, 0.0f, Point3()));
    case CLUSTER_METHOD_PCLOUD: return std::make_unique<ByPCloudParams>(0, 0.0f, 1, false, Point3(), Matrix3());
    case CLUSTER_METHOD_DEBRIS: return std::make_unique<ByDebrisParams>(1, 0);
    // Crumbs land here, and so would a method without a case of its own. Its fresh object would
    // then differ from the crumb settings by class alone, and the test would prove nothing.
    default: return std::make_unique<ByCrumbParams>(1, 1, 1);
  }
}

TEST(ClusterParamsComparison, FreshAndResetObjectsNeverEqualRealSettings) {
  for (int32_t method : {CLUSTER_METHOD_TEXMAP, CLUSTER_METHOD_RADIAL, CLUSTER_METHOD_HALF, CLUSTER_METHOD_PCLOUD,
                         CLUSTER_METHOD_DEBRIS, CLUSTER_METHOD_CRUMBS}) {
    const std::unique_ptr<ClusterParams> real = FromSettings(method);
    const std::unique_ptr<ClusterParams> fresh = CreateClusterParams(method);
    ASSERT_TRUE(fresh) << method;
    EXPECT_FALSE(fresh->Equals(*real)) << method;
    if (method == CLUSTER_METHOD_DEBRIS) continue;  // the layers are its comparison; its level is never reset
    // Equality is asserted before the reset, so the later difference can only come from Reset.
    std::unique_ptr<ClusterParams> reset = real->Clone();
    ASSERT_TRUE(reset->Equals(*real)) << method;
    reset->Reset();
    EXPECT_FALSE(reset->Equals(*real)) << method;
  }
  // These methods have no settings class, so callers must expect null from the factory.
  for (int32_t method : {CLUSTER_METHOD_FRAGMENT, CLUSTER_METHOD_DAMAGE, CLUSTER_METHOD_UNSET})
    EXPECT_EQ(CreateClusterParams(method), nullptr) << method;
}

TEST(ClusterParams, TexmapResetKeepsAllButTheMapAndThreshold) {
  ByTxtMapParams p;
  int dummy = 0;
  // Only a non-null address is needed; it points at an int and must never be dereferenced as a
  // map.
  p.texmap = reinterpret_cast<Texmap*>(&dummy);
  p.threshold = 0.4f;
  p.count = 3;
  p.bias = 0.5f;
  p.seed = 7;
  p.useDamage = true;
  p.gizmoTM.SetTrans(Point3(1, 2, 3));
  p.mapTM.SetTrans(Point3(4, 5, 6));
  p.Reset();
  EXPECT_EQ(p.texmap, nullptr);
  EXPECT_EQ(p.threshold, -1.0f);
  EXPECT_EQ(p.count, 3);
  EXPECT_EQ(p.bias, 0.5f);
  EXPECT_EQ(p.seed, 7);
  EXPECT_TRUE(p.useDamage);
  EXPECT_EQ(p.gizmoTM.GetTrans(), Point3(1, 2, 3));
  EXPECT_EQ(p.mapTM.GetTrans(), Point3(4, 5, 6));
}

TEST(ClusterParams, CopyTakesWhatEachClassKeepsAndCloneTakesAll) {
  ByPCloudParams cloud(9, 0.5f, 4, true, Point3(1, 1, 1), Matrix3());
  cloud.points.push_back({Point3(0.1f, 0, 0), Point3(1, 0, 0)});
  ByPCloudParams into;
  into.CopyFrom(cloud);
  // Equal although the source holds a point and the copy none: points take no part in the
  // comparison.
  EXPECT_TRUE(into.Equals(cloud));
  EXPECT_TRUE(into.points.empty());  // the points belong to the level
  EXPECT_EQ(cloud.Clone()->Equals(cloud), true);
  // The clone is a temporary that dies with this statement, so don't keep a reference to its
  // points.
  EXPECT_EQ(static_cast<ByPCloudParams&>(*cloud.Clone()).points, cloud.points);

  ByCrumbParams crumbs(3, 2, 5);
  crumbs.made = 11;
  ByCrumbParams crumbsInto;
  crumbsInto.CopyFrom(crumbs);
  EXPECT_EQ(crumbsInto.made, 11);
  EXPECT_TRUE(crumbsInto.Equals(crumbs));

  ByDebrisParams debris(2, 40);
  debris.made = 6;
  ByDebrisParams debrisInto;
  debrisInto.CopyFrom(debris);
  EXPECT_TRUE(debrisInto.Equals(debris));
  EXPECT_EQ(debrisInto.made, 0);  // a running count of the level itself
  EXPECT_EQ(static_cast<ByDebrisParams&>(*debris.Clone()).made, 6);

  // Gives 3 random and 3 biased splits, both nonzero, so a copy that left them at zero would show.
  ByHalfParams half = Half(10, 0.5f, Point3(2, 0, 0));
  ByHalfParams halfInto;
  halfInto.CopyFrom(half);
  EXPECT_EQ(halfInto.variationSplits, half.variationSplits);
  EXPECT_EQ(halfInto.biasedSplits, half.biasedSplits);
  EXPECT_TRUE(halfInto.Equals(half));

  // A level stores settings of its own class only.
  ClusterLevel level(CLUSTER_METHOD_HALF, 17, nullptr);
  level.SetParams(ByCrumbParams(1, 1, 1));
  EXPECT_FALSE(level.GetParams()->Equals(half));
  level.SetParams(half);
  EXPECT_TRUE(level.GetParams()->Equals(half));
  level.ResetParams();
  EXPECT_FALSE(level.GetParams()->Equals(half));
}

}  // namespace
