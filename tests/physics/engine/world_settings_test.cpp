/*
 * Checks the world's settings: their defaults, which values the setters refuse, and how the scale
 * factor enters. Getters for gravity return the caller's units, while the Bullet world holds the
 * value multiplied by the scale factor. A refused value leaves the earlier setting in place. Most
 * tests need no body, since the settings live in the world itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mesh_fixtures.h"
#include "physics/engine/bullet_world.h"
#include "physics/engine/shape_builders.h"

namespace kvbp {
namespace {

using namespace test;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(WorldSettings, FreshWorld) {
  BulletWorld w;
  EXPECT_EQ(w.GetGravity(), Point3(0, 0, -98));
  EXPECT_EQ(w.GetSolverIterations(), 1.0f);
  EXPECT_EQ(w.GetContactFilter(), 0.0f);
  EXPECT_EQ(w.GetContactsCount(), 0);
  EXPECT_EQ(w.Settings().maxSubSteps, 100);
  EXPECT_EQ(w.Settings().hacdClusters, 1);
  EXPECT_EQ(w.Settings().hacdVerticesPerCH, 100);
  EXPECT_FLOAT_EQ(w.Settings().hacdCompacityWeight, 0.01f);
}

// The factor applies whichever is set first: the default -98 becomes -196 when the factor changes,
// and a later (1, 2, -3) reaches Bullet as (2, 4, -6).
TEST(WorldSettings, ScaleFactorRescalesOnlyBulletGravity) {
  BulletWorld w;
  w.SetScaleFactor(2);
  EXPECT_EQ(w.GetGravity(), Point3(0, 0, -98));
  EXPECT_EQ(w.Dynamics().getGravity(), btVector3(0, 0, -196));
  w.SetGravity(Point3(1, 2, -3));
  EXPECT_EQ(w.GetGravity(), Point3(1, 2, -3));
  EXPECT_EQ(w.Dynamics().getGravity(), btVector3(2, 4, -6));
}

TEST(WorldSettings, InvalidScaleFactorsAreRefused) {
  for (float k : {0.0f, -1.0f, kNaN, kInf}) {
    BulletWorld w;
    w.SetScaleFactor(k);
    EXPECT_EQ(w.ScaleFactor(), 1.0f) << k;
    EXPECT_EQ(w.GetGravity(), Point3(0, 0, -98)) << k;
  }
}

// The margin is scaled first and then kept at least 0.04 away from zero, with its sign preserved.
// So 0.03 at scale 2 passes as 0.06, 0.01 is raised to 0.04, -0.01 becomes -0.04, and 0 counts as
// positive.
TEST(WorldSettings, EffectiveMargin) {
  struct Case {
    float margin, scale, expected;
  } cases[] = {
      {-0.04f, 1, -0.04f}, {0, 1, 0.04f},   {-0.01f, 1, -0.04f}, {0.1f, 1, 0.1f},
      {0.03f, 2, 0.06f},   {-0.5f, 1, -0.5f}, {0.01f, 1, 0.04f},
  };
  for (const Case& c : cases) {
    BulletWorld w;
    w.SetScaleFactor(c.scale);
    w.SetMargin(c.margin);
    EXPECT_FLOAT_EQ(w.GetEffectiveMargin(), c.expected) << c.margin << " x " << c.scale;
  }
}

TEST(WorldSettings, RefusedValuesKeepTheSetting) {
  BulletWorld w;
  for (float v : {0.0f, -1.0f, kNaN, kInf}) w.SetSolverIterations(v);
  EXPECT_EQ(w.GetSolverIterations(), 1.0f);
  w.SetSolverIterations(2);
  EXPECT_EQ(w.GetSolverIterations(), 2.0f);

  w.SetMaxSubSteps(-1);
  EXPECT_EQ(w.Settings().maxSubSteps, 100);
  // Zero is a valid choice here, because it selects Bullet's variable step; negative counts are
  // refused.
  w.SetMaxSubSteps(0);
  EXPECT_EQ(w.Settings().maxSubSteps, 0);
  w.SetHACDClusters(0);
  w.SetHACDClusters(-3);
  EXPECT_EQ(w.Settings().hacdClusters, 1);
  // Four is the smallest accepted count, as a hull with any volume needs at least four vertices.
  w.SetHACDVerticesPerCH(3);
  EXPECT_EQ(w.Settings().hacdVerticesPerCH, 100);
  w.SetHACDVerticesPerCH(4);
  EXPECT_EQ(w.Settings().hacdVerticesPerCH, 4);

  w.SetMargin(kNaN);
  w.SetContactFilter(kInf);
  w.SetHACDConcavity(kNaN);
  w.SetGravity(Point3(0, kNaN, 0));
  EXPECT_FLOAT_EQ(w.Settings().margin, -0.04f);
  EXPECT_EQ(w.GetContactFilter(), 0.0f);
  EXPECT_EQ(w.Settings().hacdConcavity, 1.0f);
  EXPECT_EQ(w.GetGravity(), Point3(0, 0, -98));
}

// A setter's value is checked as the world will use it: scaled into physics
// units, it must still be finite.
TEST(WorldSettings, SettersWhoseScaledValueIsNotFiniteAreRefused) {
  BulletWorld w;
  ASSERT_TRUE(BuildBoxBody(w, Source(1, kBodyDynamic, BoxMesh(), Translation({0, 0, 0}))));
  w.SetScaleFactor(2);
  // A float ends near 3.4e38, so the value given is finite and overflows only once it is doubled.
  // Checking the argument alone would let an infinite gravity into Bullet.
  w.SetGravity(Point3(0, 0, -3e38f));  // -6e38 in physics units
  EXPECT_EQ(w.GetGravity(), Point3(0, 0, -98));
  w.SetNodeGravity(1, Point3(3e38f, 0, 0));
  EXPECT_EQ(w.GetNodeGravity(1), Point3(0, 0, -196));
  // The new factor is tested against the gravity already stored, and on refusal both the old
  // factor and the gravity stay.
  w.SetScaleFactor(1e37f);  // the world gravity would become -9.8e38
  EXPECT_EQ(w.ScaleFactor(), 2.0f);
  EXPECT_EQ(w.GetGravity(), Point3(0, 0, -98));
  // Large but representable values are kept.
  w.SetGravity(Point3(0, 0, -1e38f));
  EXPECT_EQ(w.GetGravity(), Point3(0, 0, -1e38f));
}

}  // namespace
}  // namespace kvbp
