/*
 * Exercises bodies after they have been built: mass and density, changes of type, sleep, gravity,
 * surface properties and removal. AddBox creates a body under a handle, and the tests then call
 * the world's setters by that handle and compare the world's record with the state of the Bullet
 * body. The two can differ on purpose, as when a sleeping body keeps its own gravity in the record
 * while Bullet applies none. Refused input and unknown handles must leave the existing state as it
 * was.
 */
#include <gtest/gtest.h>

#include <limits>

#include "mesh_fixtures.h"
#include "physics/engine/shape_builders.h"

namespace kvbp {
namespace {

using namespace test;

const TMRows kIdentity = Translation({0, 0, 0});
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The pivot is the box's lower corner, and the volume is the product of the components of hi.
// ASSERT_TRUE returns from this helper alone, so a failed build does not end the calling test.
void AddBox(BulletWorld& w, Handle h, int32_t type, btVector3 hi = {1, 1, 1}) {
  ASSERT_TRUE(BuildBoxBody(w, Source(h, type, BoxMesh({0, 0, 0}, hi), kIdentity)));
}

// Density and mass are tied through the volume, here 3: density 2 gives mass 6, and mass 1.5 gives
// density 0.5. On a static body the density is still recorded, 9 / 3 = 3, but the mass stays 0,
// because Bullet treats a nonzero mass as dynamic.
TEST(WorldBodies, DensityAndMass) {
  BulletWorld w;
  AddBox(w, 1, kBodyDynamic, {1, 1, 3});
  AddBox(w, 2, kBodyStatic, {1, 1, 3});
  EXPECT_NEAR(w.GetVolume(1), 3, 1e-5);
  w.SetDensity(1, 2);
  EXPECT_NEAR(w.GetMass(1), 6, 1e-4);
  EXPECT_EQ(w.GetDensity(1), 2);
  w.SetDensity(2, 2);
  EXPECT_EQ(w.GetMass(2), 0.0f);
  EXPECT_EQ(w.GetDensity(2), 2);
  w.SetMass(2, 9);
  EXPECT_EQ(w.GetMass(2), 0.0f);
  EXPECT_NEAR(w.GetDensity(2), 3, 1e-5);
  w.SetMass(1, 1.5f);
  EXPECT_NEAR(w.GetMass(1), 1.5f, 1e-5);
  EXPECT_NEAR(w.GetDensity(1), 0.5f, 1e-5);
  // A mass change keeps the body in the world with its gravity.
  EXPECT_EQ(w.Dynamics().getNumCollisionObjects(), 2);
  EXPECT_EQ(w.GetNodeGravity(1), Point3(0, 0, -98));
}

// Mass 5 at volume 0 would need the density 5 / 0, which is not finite. The call is then dropped
// as a whole, so density and mass keep their former values.
TEST(WorldBodies, NonFiniteMassesAreRefused) {
  BulletWorld w;
  AddBox(w, 1, kBodyDynamic);
  AddBox(w, 2, kBodyDynamic, {1, 1, 0});  // flat: volume 0
  w.SetDensity(1, kNaN);
  w.SetMass(1, kNaN);
  w.SetMass(2, 5);  // no density gives mass 5 at volume 0
  EXPECT_EQ(w.GetDensity(1), 1.0f);
  EXPECT_NEAR(w.GetMass(1), 1, 1e-5);
  EXPECT_EQ(w.GetDensity(2), 1.0f);
  EXPECT_EQ(w.GetMass(2), 0.0f);
}

TEST(WorldBodies, KinematicBodiesKeepMassZero) {
  BulletWorld w;
  AddBox(w, 1, kBodyKinematic);
  w.SetDensity(1, 4);
  EXPECT_EQ(w.GetMass(1), 0.0f);
  EXPECT_EQ(w.GetDensity(1), 4);
  EXPECT_TRUE(w.Find(1)->body->isKinematicObject());
}

// One body passes through kinematic, dynamic, sleeping, static and kinematic again. Becoming
// dynamic gives it back the mass from its volume, 1 * 1 * 2 = 2, and its gravity.
TEST(WorldBodies, Conversions) {
  BulletWorld w;
  AddBox(w, 1, kBodyKinematic, {1, 1, 2});
  ASSERT_TRUE(w.ConvertToDynamic(1));
  // This pointer is used through the later conversions, so they have to change the body in place
  // and not build a new one.
  const btRigidBody* b = w.Find(1)->body.get();
  EXPECT_EQ(w.Find(1)->type, kBodyDynamic);
  EXPECT_FALSE(b->isStaticOrKinematicObject());
  EXPECT_NEAR(w.GetMass(1), 2, 1e-5);
  EXPECT_EQ(w.GetNodeGravity(1), Point3(0, 0, -98));
  // No longer held awake: a former kinematic body can be put to sleep.
  EXPECT_NE(b->getActivationState(), DISABLE_DEACTIVATION);
  ASSERT_TRUE(w.SetSleep(1));
  EXPECT_EQ(b->getActivationState(), WANTS_DEACTIVATION);

  ASSERT_TRUE(w.ConvertToStatic(1));
  EXPECT_TRUE(b->isStaticObject());
  EXPECT_EQ(w.GetMass(1), 0.0f);
  // Converting to the type the body already has is refused, not silently accepted.
  EXPECT_FALSE(w.ConvertToStatic(1));
  ASSERT_TRUE(w.ConvertToKinematic(1));
  EXPECT_TRUE(b->isKinematicObject());
  // A kinematic body has to stay active, or Bullet would let it fall asleep while its pose is
  // still being driven from outside.
  EXPECT_EQ(b->getActivationState(), DISABLE_DEACTIVATION);
  EXPECT_EQ(w.GetMass(1), 0.0f);
  EXPECT_EQ(w.Dynamics().getNumCollisionObjects(), 1);
}

// An Original body is a triangle mesh without volume or mass, so no conversion, not even to
// static, may change its type.
TEST(WorldBodies, OriginalBodiesAreNeverConverted) {
  BulletWorld w;
  ASSERT_TRUE(BuildOriginalBody(w, Source(1, kBodyStatic, BoxMesh(), kIdentity)));
  EXPECT_FALSE(w.ConvertToDynamic(1));
  EXPECT_FALSE(w.ConvertToKinematic(1));
  EXPECT_FALSE(w.ConvertToStatic(1));
  EXPECT_FALSE(w.SetSleep(1));
  EXPECT_EQ(w.Find(1)->type, kBodyOriginal);
}

TEST(WorldBodies, SleepOnlyFromDynamic) {
  BulletWorld w;
  AddBox(w, 1, kBodyStatic);
  AddBox(w, 2, kBodyKinematic);
  AddBox(w, 3, kBodySleeping);
  AddBox(w, 4, kBodyDynamic);
  EXPECT_FALSE(w.SetSleep(1));
  EXPECT_FALSE(w.SetSleep(2));
  // A body that is already asleep is refused too, so true means that this call put it to sleep.
  EXPECT_FALSE(w.SetSleep(3));
  EXPECT_TRUE(w.SetSleep(4));
  EXPECT_EQ(w.Find(4)->body->getGravity(), btVector3(0, 0, 0));
  EXPECT_EQ(w.GetNodeGravity(4), Point3(0, 0, -98));  // its own gravity, kept for the wake-up
}

// The dynamic body shows that both changes reach existing bodies: -10 * 2 = -20. The sleeping one
// must not pick that up, or it would be pulled while asleep.
TEST(WorldBodies, SleepingBodiesKeepZeroGravityWhenWorldGravityChanges) {
  BulletWorld w;
  AddBox(w, 1, kBodySleeping);
  AddBox(w, 2, kBodyDynamic);
  w.SetGravity(Point3(0, 0, -10));
  w.SetScaleFactor(2);
  EXPECT_EQ(w.Find(1)->body->getGravity(), btVector3(0, 0, 0));
  EXPECT_EQ(w.Find(2)->body->getGravity(), btVector3(0, 0, -20));
}

TEST(WorldBodies, NodeGravityAndSurfaceProperties) {
  BulletWorld w;
  w.SetScaleFactor(2);
  AddBox(w, 1, kBodyDynamic);
  AddBox(w, 2, kBodySleeping);
  // Gravity goes in as scene units and comes back multiplied by the scale factor, so 1 reads as 2.
  // The velocities below are returned as they were given, although the factor is still 2.
  w.SetNodeGravity(1, Point3(0, 1, 0));
  w.SetNodeGravity(2, Point3(0, 0, -1));
  EXPECT_EQ(w.GetNodeGravity(1), Point3(0, 2, 0));  // physics units
  EXPECT_EQ(w.Find(2)->body->getGravity(), btVector3(0, 0, 0));
  EXPECT_EQ(w.GetNodeGravity(2), Point3(0, 0, -2));

  w.SetFriction(1, 0.25f);
  w.SetRestitution(1, 0.75f);
  w.SetRollingFriction(1, 0.125f);
  w.SetHitFraction(1, 0.5f);
  w.SetLinearVelocity(1, Point3(1, 2, 3));
  w.SetAngularVelocity(1, Point3(0, 0, 4));
  EXPECT_EQ(w.GetFriction(1), 0.25f);
  EXPECT_EQ(w.GetRestitution(1), 0.75f);
  EXPECT_EQ(w.GetRollingFriction(1), 0.125f);
  EXPECT_EQ(w.GetHitFraction(1), 0.5f);
  EXPECT_EQ(w.GetLinearVelocity(1), Point3(1, 2, 3));
  EXPECT_EQ(w.GetAngularVelocity(1), Point3(0, 0, 4));
  // Refused values and unknown handles change nothing.
  w.SetFriction(1, kNaN);
  // One component that is not finite rejects the whole vector; the other two are not taken over.
  w.SetLinearVelocity(1, Point3(kNaN, 0, 0));
  w.SetNodeGravity(1, Point3(0, 0, kNaN));
  EXPECT_EQ(w.GetFriction(1), 0.25f);
  EXPECT_EQ(w.GetLinearVelocity(1), Point3(1, 2, 3));
  EXPECT_EQ(w.GetNodeGravity(1), Point3(0, 2, 0));
  // Setting a value on an unknown handle creates no entry, and the getters answer with zero values
  // or an empty optional.
  w.SetFriction(99, 1);
  EXPECT_EQ(w.GetFriction(99), 0.0f);
  EXPECT_EQ(w.GetLinearVelocity(99), Point3());
  EXPECT_EQ(w.GetGlobalPosition(99), Point3());
  EXPECT_EQ(w.GetMass(99), 0.0f);
  EXPECT_FALSE(w.GetContactBody(0, 0).has_value());
}

// A body has to leave both the handle table and Bullet's world. Repeating RemoveBody or RemoveAll
// does nothing further.
TEST(WorldBodies, RemovalLeavesTheWorld) {
  BulletWorld w;
  AddBox(w, 1, kBodyDynamic);
  AddBox(w, 2, kBodyStatic);
  w.RemoveBody(1);
  EXPECT_FALSE(w.HasBody(1));
  EXPECT_TRUE(w.HasBody(2));
  EXPECT_EQ(w.Dynamics().getNumCollisionObjects(), 1);
  w.RemoveBody(1);  // unknown handle: nothing
  w.RemoveAll();
  w.RemoveAll();
  EXPECT_EQ(w.Dynamics().getNumCollisionObjects(), 0);
  EXPECT_TRUE(w.Bodies().empty());
}

}  // namespace
}  // namespace kvbp
