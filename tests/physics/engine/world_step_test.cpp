/*
 * Steps worlds through time and checks the poses, contacts and reports that come out. Bodies are
 * built first, settings and kinematic samples are applied, and StepSimulation then fills a
 * SteppedTransforms list that the tests search by handle through Stepped. Expected motion comes
 * from hand calculation, from a second run, or from PlainWorld, which holds the same scene in bare
 * Bullet. Poses in the list are those of the object's pivot in scene units, with the creation
 * scale put back, whereas Bullet's own transforms belong to the body's centre in physics units.
 */
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>

#include "mesh_fixtures.h"
#include "physics/engine/shape_builders.h"

namespace kvbp {
namespace {

using namespace test;

const TMRows kIdentity = Translation({0, 0, 0});
// With the default divisor of 1 a call of this length is exactly one sub-step.
constexpr float kDt = 1.0f / 30;

// The same scene written directly against Bullet, set up as the world does.
struct PlainWorld {
  // Declaration order matters: the world holds pointers to the broadphase, dispatcher, solver and
  // configuration, so these stand before it and are destroyed after it.
  btDbvtBroadphase broadphase;
  btDefaultCollisionConfiguration configuration{btDefaultCollisionConstructionInfo()};
  btCollisionDispatcher dispatcher{&configuration};
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world =
      std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &configuration);
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btDefaultMotionState>> states;
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  PlainWorld() {
    world->setGravity(btVector3(0, 0, -98));
    // With latency interpolation on, Bullet's motion states lag a step behind. Switched off, they
    // give the pose reached at the end of a whole step, which is what the comparison needs.
    world->setLatencyMotionStateInterpolation(false);
    btGImpactCollisionAlgorithm::registerAlgorithm(&dispatcher);
  }
  ~PlainWorld() {
    // The bodies are declared last and so are destroyed before the world. They have to be taken
    // out first, or the world would be left holding dangling pointers.
    for (auto& b : bodies) world->removeRigidBody(b.get());
  }
  // The world owns the shape, the motion state and the body; the returned pointer is valid as long
  // as the PlainWorld is.
  btRigidBody* Add(std::unique_ptr<btCollisionShape> shape, float mass, btVector3 origin) {
    btVector3 inertia(0, 0, 0);
    // Mass 0 marks a static body in Bullet, which needs no inertia, so the zero vector is passed
    // on.
    if (mass != 0) shape->calculateLocalInertia(mass, inertia);
    states.push_back(std::make_unique<btDefaultMotionState>(btTransform(btMatrix3x3::getIdentity(), origin)));
    bodies.push_back(std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(mass, states.back().get(), shape.get(), inertia)));
    // Moving the unique_ptr leaves the shape at its address, so the raw pointer the body already
    // took stays valid.
    shapes.push_back(std::move(shape));
    world->addRigidBody(bodies.back().get());
    return bodies.back().get();
  }
};

// A missing handle is recorded as a failure, and an identity matrix is returned so that the caller
// still has something to read. The reference otherwise points into s and must not be used after
// the next step refills that list.
const Matrix3& Stepped(const SteppedTransforms& s, Handle h) {
  const Matrix3* m = FindStepped(s, h);
  EXPECT_NE(m, nullptr) << h;
  static const Matrix3 identity;
  return m ? *m : identity;
}

// A pile of boxes falling onto a slab, stepped 60 times; every body's pose.
std::vector<std::pair<Handle, Matrix3>> PilePoses(BulletWorld& w) {
  // Both meshes are static so that every run starts from identical input, which the bitwise
  // comparison of poses relies on.
  static const MeshData box = BoxMesh({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1}),
                        slab = BoxMesh({-20, -20, -1}, {20, 20, 0});
  // EXPECT is used because ASSERT cannot appear in a function that returns a value.
  EXPECT_TRUE(BuildBoxBody(w, Source(1, kBodyStatic, slab, kIdentity)));
  for (int i = 0; i < 64; ++i) {
    // The index is split into 4 columns, 4 rows and 4 layers. For i = 37 that gives x = 1.1, y =
    // 1.1 and z = 2 + 1.5 * 2 = 5, and the lean of 0.05 * z moves x to 1.35. The lean makes the
    // pile uneven, so the order in which contacts are solved affects the result.
    const float x = 1.1f * float(i % 4), y = 1.1f * float(i / 4 % 4), z = 2.0f + 1.5f * float(i / 16);
    EXPECT_TRUE(BuildBoxBody(w, Source(Handle(10 + i), kBodyDynamic, box, Translation({x + 0.05f * z, y, z}))));
  }
  SteppedTransforms out;
  for (int step = 0; step < 60; ++step) w.StepSimulation(out, kDt);
  return {out.begin(), out.end()};
}

// The same bodies added again after all were removed (at once, or one by
// one) move exactly as in a new world: nothing the removed bodies left
// behind steers the next run.
TEST(WorldStep, ARunAfterEveryBodyIsRemovedRepeatsAFreshWorld) {
  BulletWorld fresh;
  const auto first = PilePoses(fresh);
  for (const bool oneByOne : {false, true}) {
    SCOPED_TRACE(oneByOne ? "one by one" : "removeall");
    BulletWorld reused;
    // The loop header runs the pile in both variants. It walks over a returned copy of the poses,
    // so bodies can be removed from the world during the loop.
    for (const auto& [h, m] : PilePoses(reused))
      if (oneByOne) reused.RemoveBody(h);
    if (!oneByOne) reused.RemoveAll();
    const auto again = PilePoses(reused);
    ASSERT_EQ(again.size(), first.size());
    // Order and poses are compared exactly, without tolerance: a leftover in the broadphase or
    // solver would show as a tiny difference first.
    for (size_t i = 0; i < first.size(); ++i) {
      EXPECT_EQ(again[i].first, first[i].first);
      EXPECT_TRUE(again[i].second == first[i].second) << "body " << first[i].first;
    }
  }
}

TEST(WorldStep, DroppedSphereMatchesPlainBulletAndComesToRest) {
  const MeshData sphereMesh = SphereMesh(), groundMesh = BoxMesh({-5, -5, -1}, {5, 5, 0});
  const BodySource sphere = Source(1, kBodyDynamic, sphereMesh, Translation({0, 0, 10}));
  const BodySource ground = Source(2, kBodyStatic, groundMesh, kIdentity);
  BulletWorld w;
  ASSERT_TRUE(BuildSphereBody(w, sphere));
  ASSERT_TRUE(BuildBoxBody(w, ground));

  PlainWorld plain;
  // The radius is derived here as the builder does it, from the mean half extent, so both worlds
  // get the same ball and the same mass at density 1.
  const btVector3 centre = (sphere.min + sphere.max) / 2, half = (sphere.max - sphere.min) / 2;
  const float radius = (half.x() + half.y() + half.z()) / 3;
  const float mass = float(radius * radius * radius * 4.186666791439056 * VolumeUnit(sphere.masterScale));
  btRigidBody* ball =
      plain.Add(std::make_unique<btSphereShape>(radius), mass, btVector3(0, 0, 10) + centre);
  plain.Add(std::make_unique<btBoxShape>(btVector3(5, 5, 0.5f)), 0, btVector3(0, 0, -0.5f));

  SteppedTransforms out;
  for (int step = 0; step < 90; ++step) {
    w.StepSimulation(out, kDt);
    // One fixed sub-step of the full length, the same as the world takes with its default
    // settings.
    plain.world->stepSimulation(kDt, 100, kDt);
    btTransform tr;
    ball->getMotionState()->getWorldTransform(tr);
    // Bullet reports the ball's centre, the stepped list the pivot, so the mesh centre is
    // subtracted before comparing.
    ASSERT_NEAR(Stepped(out, 1).GetTrans().z, tr.getOrigin().z() - centre.z(), 1e-5) << step;
    ASSERT_NEAR(Stepped(out, 1).GetTrans().x, tr.getOrigin().x() - centre.x(), 1e-5) << step;
  }
  // At rest on the ground's top face.
  EXPECT_NEAR(Stepped(out, 1).GetTrans().z, 1.0f, 0.05f);
  EXPECT_LT(w.GetLinearVelocity(1).Length(), 0.05f);
  EXPECT_NEAR(w.GetGlobalPosition(1).z, Stepped(out, 1).GetTrans().z, 1e-5);

  // This has to be an ASSERT, because the next line dereferences optionals that are empty when
  // there is no contact.
  ASSERT_GT(w.GetContactsCount(), 0);
  // A set is compared because the order of the two bodies within a contact is not part of what is
  // promised.
  std::set<Handle> pair = {*w.GetContactBody(0, 0), *w.GetContactBody(0, 1)};
  EXPECT_EQ(pair, (std::set<Handle>{1, 2}));
  EXPECT_GT(w.GetContactForce(0), 0.0f);
  EXPECT_NEAR(w.GetContactPoint(0).z, 0.0f, 0.05f);
  // Past the last point, and negative indices, there is nothing.
  const int n = w.GetContactsCount();
  EXPECT_FALSE(w.GetContactBody(n, 0).has_value());
  EXPECT_FALSE(w.GetContactBody(-1, 1).has_value());
  EXPECT_EQ(w.GetContactForce(n), 0.0f);
  EXPECT_EQ(w.GetContactPoint(-1), Point3());
  // A filter above every impulse hides them all.
  w.SetContactFilter(1e9f);
  EXPECT_EQ(w.GetContactsCount(), 0);
}

// Velocity is updated before position. One sub-step falls 98 * (1/30)^2 = 98/900, about 0.109.
// With divisor 2 there are two sub-steps of 1/60 s that fall one and two shares of 98/3600,
// together 294/3600, about 0.082.
TEST(WorldStep, FreeFallIsSemiImplicitEuler) {
  struct Case {
    float divisor, drop;
  } cases[] = {{1, 98.0f / 900}, {2, 294.0f / 3600}};
  for (const Case& c : cases) {
    BulletWorld w;
    w.SetSolverIterations(c.divisor);
    ASSERT_TRUE(BuildBoxBody(w, Source(1, kBodyDynamic, BoxMesh(), Translation({0, 0, 50}))));
    SteppedTransforms out;
    w.StepSimulation(out, kDt);
    EXPECT_NEAR(Stepped(out, 1).GetTrans().z, 50 - c.drop, 1e-4) << c.divisor;
  }
}

// The body's transform has no scale, so the step must put the creation scale back. The centre
// offset is (0.5 * 2 * 2, 1 * 2 * 2, 1.5 * 3 * 2) = (2, 4, 9), which puts the body at (4, 12, 21).
// Removing the rotated offset gives (8, 10, 12), and dividing by 2 gives the original (4, 5, 6).
TEST(WorldStep, WrittenPoseKeepsCreationScale) {
  const TMRows scaled = {btVector3(0, 2, 0), btVector3(-2, 0, 0), btVector3(0, 0, 3), btVector3(4, 5, 6)};
  BulletWorld w;
  w.SetScaleFactor(2);
  ASSERT_TRUE(BuildBoxBody(w, Source(1, kBodyStatic, BoxMesh({0, 0, 0}, {1, 2, 3}), scaled)));
  SteppedTransforms out;
  w.StepSimulation(out, kDt);
  const Matrix3& m = Stepped(out, 1);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(m.GetRow(i).Equals(ToPoint3(scaled[i]), 1e-5f)) << i;
}

TEST(WorldStep, KinematicPosesDriveBodies) {
  BulletWorld w;
  // Without gravity, contact with the box is the one thing that can move the ball.
  w.SetGravity(Point3(0, 0, 0));
  ASSERT_TRUE(BuildBoxBody(w, Source(1, kBodyKinematic, BoxMesh({-1, -1, -1}, {1, 1, 1}), kIdentity)));
  ASSERT_TRUE(BuildSphereBody(w, Source(2, kBodyDynamic, SphereMesh(0.5f), Translation({3, 0, 0}))));
  SteppedTransforms out;
  for (int step = 1; step <= 30; ++step) {
    // The box moves 0.2 per step. Its face starts at x = 1 and meets the ball's near side at 2.5
    // around step 8; after 30 steps the face is at 7, so the ball's centre has to be beyond that.
    KinematicSample s{1, Translation({0.2f * step, 0, 0})};
    w.SetKinematicTransforms({s});
    w.StepSimulation(out, kDt);
  }
  EXPECT_NEAR(w.GetGlobalPosition(1).x, 6.0f, 1e-5);
  EXPECT_GT(Stepped(out, 2).GetTrans().x, 7.0f);  // pushed ahead of the box's face
  // Unusable samples and unknown handles are skipped.
  TMRows bad = Translation({1, 0, 0});
  bad[0] = btVector3(std::nanf(""), 0, 0);
  // The first sample has a usable translation but a NaN axis, so it is rejected whole and the box
  // does not jump to x = 1.
  w.SetKinematicTransforms({{1, bad}, {77, Translation({1, 1, 1})}});
  EXPECT_NEAR(w.GetGlobalPosition(1).x, 6.0f, 1e-5);
}

// A sample holds a pose ready for Bullet: unit axes and the centre in physics units. The origin is
// 2 * (1, 2, 3) plus 2 along each rotated axis, which gives (0, 6, 8). The offset is the one
// stored at creation, so the scale of 3 in this later transform does not stretch it.
TEST(WorldStep, KinematicSampleAddsRotatedCentreOffset) {
  BulletWorld w;
  w.SetScaleFactor(2);
  ASSERT_TRUE(BuildBoxBody(w, Source(1, kBodyKinematic, BoxMesh({0, 0, 0}, {2, 2, 2}), kIdentity)));
  ASSERT_EQ(w.GetCenterOffset(1), btVector3(2, 2, 2));
  // Rotated 90 degrees about z, scaled 3 along x, at (1, 2, 3).
  const TMRows tm = {btVector3(0, 3, 0), btVector3(-1, 0, 0), btVector3(0, 0, 1), btVector3(1, 2, 3)};
  const KinematicSample s = w.MakeKinematicSample(1, tm);
  EXPECT_EQ(s.rows[0], btVector3(0, 1, 0));
  EXPECT_EQ(s.rows[1], btVector3(-1, 0, 0));
  EXPECT_NEAR((s.rows[3] - btVector3(2 - 2, 4 + 2, 6 + 2)).length(), 0, 1e-6);
  w.SetKinematicTransforms({s});
  EXPECT_TRUE(w.GetGlobalPosition(1).Equals(Point3(1, 2, 3), 1e-5f));
}

TEST(WorldStep, SleepingBodyWakesOnContact) {
  BulletWorld w;
  ASSERT_TRUE(BuildBoxBody(w, Source(1, kBodySleeping, BoxMesh({-1, -1, -1}, {1, 1, 1}), Translation({0, 0, 2}))));
  ASSERT_TRUE(BuildSphereBody(w, Source(2, kBodyDynamic, SphereMesh(0.5f), Translation({0, 0, 5}))));
  SteppedTransforms out;
  // The ball starts 1.5 above the box's top, too far to touch in one step, so the box must still
  // be asleep and, having no gravity, exactly in place.
  w.StepSimulation(out, kDt);
  EXPECT_EQ(w.Find(1)->type, kBodySleeping);
  EXPECT_NEAR(Stepped(out, 1).GetTrans().z, 2.0f, 1e-6);
  int step = 1;
  // The step limit ends the loop if the box never wakes; the type check after it then reports the
  // failure.
  while (w.Find(1)->type == kBodySleeping && step < 60) {
    w.StepSimulation(out, kDt);
    ++step;
  }
  EXPECT_EQ(w.Find(1)->type, kBodyDynamic);
  // Waking gives the body back its own gravity, which Bullet did not apply during sleep.
  EXPECT_EQ(w.Find(1)->body->getGravity(), btVector3(0, 0, -98));
  for (int i = 0; i < 10; ++i) w.StepSimulation(out, kDt);
  EXPECT_LT(Stepped(out, 1).GetTrans().z, 2.0f);  // falls now
}

TEST(WorldStep, OddStepLengthsDoNotBreakTheWorld) {
  BulletWorld w;
  ASSERT_TRUE(BuildBoxBody(w, Source(1, kBodyDynamic, BoxMesh(), Translation({0, 0, 5}))));
  SteppedTransforms out;
  // A NaN length steps nothing and returns an empty list, while zero and negative lengths still
  // report the body with a finite pose.
  w.StepSimulation(out, std::nanf(""));
  EXPECT_TRUE(out.empty());
  for (float val : {0.0f, -kDt}) {
    w.StepSimulation(out, val);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(IsFinite(out[0].second));
  }
  BulletWorld empty;
  // The list still holds an entry from the loop above, so this also shows that a step clears old
  // results.
  empty.StepSimulation(out, kDt);
  EXPECT_TRUE(out.empty());
}

// Whatever the sub-step settings, the pose a step writes back is the one the
// body reached: 30 units per second for 1/30 s is one unit, also for Bullet's
// variable step (maxSubSteps 0), whose motion states run a step ahead.
TEST(WorldStep, TheSteppedPoseIsTheOneTheBodyReached) {
  struct Case {
    int maxSubSteps;
    float divisor;
  } cases[] = {{0, 1}, {1, 1}, {100, 1}, {100, 2}, {0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "maxSubSteps " << c.maxSubSteps << ", divisor " << c.divisor);
    BulletWorld w;
    w.SetGravity(Point3(0, 0, 0));
    w.SetMaxSubSteps(c.maxSubSteps);
    w.SetSolverIterations(c.divisor);
    ASSERT_TRUE(BuildBoxBody(w, Source(1, kBodyDynamic, BoxMesh(), kIdentity)));
    // With gravity off the speed stays constant. At divisor 2 the unit is made up of two sub-steps
    // of 1/60 s, half a unit each.
    w.SetLinearVelocity(1, Point3(30, 0, 0));
    SteppedTransforms out;
    for (int step = 1; step <= 3; ++step) {
      w.StepSimulation(out, kDt);
      EXPECT_NEAR(Stepped(out, 1).GetTrans().x, float(step), 1e-4f) << "step " << step;
      EXPECT_NEAR(w.GetGlobalPosition(1).x, float(step), 1e-4f) << "step " << step;
    }
  }
}

// One call runs at most kMaxSubStepsPerCall sub-steps and says when that
// bound cut it; Bullet's own maxSubSteps clamp below the bound is no cut.
TEST(WorldStep, OneStepRunsAtMostTheBoundOfSubSteps) {
  // The divisor is the number of sub-steps asked for in a call of this length. At 500 they all run
  // if maxSubSteps allows 5000, and with a limit of 10 just ten run without being reported as a
  // cut. A divisor of 1e30 does not fit an int, so the count has to be bounded before it is
  // converted.
  struct Case {
    int maxSubSteps;
    float divisor;
    int run;
    bool cut;
  } cases[] = {
      {INT_MAX, 3e6f, kMaxSubStepsPerCall, true},  // asks for three million
      {INT_MAX, 1e30f, kMaxSubStepsPerCall, true},
      {5000, 500, 500, false},
      {10, 500, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "maxSubSteps " << c.maxSubSteps << ", divisor " << c.divisor);
    BulletWorld w;
    w.SetMaxSubSteps(c.maxSubSteps);
    w.SetSolverIterations(c.divisor);
    ASSERT_TRUE(BuildBoxBody(w, Source(1, kBodyDynamic, BoxMesh(), Translation({0, 0, 5}))));
    SteppedTransforms out;
    const StepReport report = w.StepSimulation(out, kDt);
    EXPECT_EQ(report.subStepsRun, c.run);
    EXPECT_EQ(report.cut, c.cut);
    EXPECT_GE(report.subStepsAsked, c.run);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(IsFinite(out[0].second));
    // The world steps on normally afterwards.
    w.SetSolverIterations(1);
    w.SetMaxSubSteps(100);
    // Sub-steps that were cut are not caught up later: this call runs one, and its report says
    // nothing of the earlier cut.
    const StepReport next = w.StepSimulation(out, kDt);
    EXPECT_EQ(next.subStepsRun, 1);
    EXPECT_FALSE(next.cut);
    EXPECT_LT(Stepped(out, 1).GetTrans().z, 5.0f);
  }
}

// Finite inputs whose result is not finite: the pose is left out, not
// handed on, and the other bodies step as usual.
TEST(WorldStep, APoseThatIsNotFiniteIsLeftOut) {
  BulletWorld w;
  ASSERT_TRUE(BuildBoxBody(w, Source(1, kBodyDynamic, BoxMesh(), Translation({0, 0, 5}))));
  ASSERT_TRUE(BuildBoxBody(w, Source(2, kBodyStatic, BoxMesh(), Translation({9, 0, 0}))));
  SteppedTransforms out;
  // The speed after such a step, about 1e32, still fits a float, but the distance, about 1e62,
  // does not. The falling box is therefore counted in nonFinite and has no entry, while the static
  // one is still listed.
  const StepReport report = w.StepSimulation(out, 1e30f);
  EXPECT_EQ(report.nonFinite, 1);
  EXPECT_EQ(FindStepped(out, 1), nullptr);
  EXPECT_TRUE(Stepped(out, 2).Equals(TransMatrix(Point3(9, 0, 0))));
  // A sub-step too short for single precision steps nothing and says so.
  w.SetSolverIterations(1e38f);
  EXPECT_TRUE(w.StepSimulation(out, 1e-3f).tooShort);
}

}  // namespace
}  // namespace kvbp
