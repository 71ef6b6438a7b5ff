/*
 * Drives small scenes through the scripted simulate call and checks the node transforms, registry
 * lists, contact queries and listener text that result. The usual path is to make nodes, give them
 * bodies with addrigidbody, step the world, then read the outcome by script calls or straight from
 * the world. The calls act on the same world and registry that the fixture's references point to.
 * One test steps a second, hand-built Bullet world alongside as a reference. Kinematic nodes are
 * sampled from the host's current time, so that time has to be set before the step.
 */
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <regex>
#include <set>

#include "host/core/control.h"
#include "host/core/interface.h"
#include "host/script/listener.h"
#include "kvbp_scene.h"
#include "physics/plugin/extension_state.h"
#include "physics/plugin/simulation.h"

namespace kvbp::test {
namespace {

// With gravity at 98, one such step adds about 3.27 to a falling body's speed and moves it 98 /
// 900, about 0.109 units, from rest.
constexpr float kDt = 1.0f / 30;

// Arguments go in the order simulate reads them: step length, pass index, pass count. The defaults
// make one pass that covers the whole frame.
std::vector<FPValue> StepArgs(float val = kDt, int pass = 0, int numPass = 1) {
  return {FPValue(TYPE_FLOAT, val), FPValue(TYPE_INT, pass), FPValue(TYPE_INT, numPass)};
}

class Simulation : public ::testing::Test {
 protected:
  // The time belongs to the host and outlasts a test, so frames set by the kinematic test would
  // otherwise shift what later tests sample.
  void TearDown() override { GetCOREInterface()->SetTime(0, FALSE); }
  KvbpScene scene_;
  BulletWorld& world_ = GetWorld();
  NodeRegistry& reg_ = GetRegistry();
};

// The frame length is divided as an integer before it is multiplied: 160 / 3 = 53, so pass 2 of 3
// gives 1000 + 106. A pass count of zero or less gives the start time. A pass beyond the count is
// not clamped to the frame (7 * 53 = 371), but a sum outside the int range stops at its limit.
TEST(SampleTime, PassesSplitTheFrame) {
  struct Case {
    int pass, numPass;
    TimeValue expected;
  } cases[] = {{2, 3, 1000 + 106}, {0, 4, 1000}, {3, 4, 1000 + 120}, {5, 0, 1000}, {1, -2, 1000}, {7, 3, 1000 + 371},
                {INT_MAX, 1, INT_MAX}, {INT_MIN, 1, INT_MIN}};
  for (const Case& c : cases)
    EXPECT_EQ(KinematicSampleTime(1000, 160, c.pass, c.numPass), c.expected) << c.pass << "/" << c.numPass;
}

// The same drop, written directly against Bullet.
struct PlainDrop {
  // The world keeps pointers to the broadphase, dispatcher, solver and configuration, so these are
  // declared before it and destroyed after it.
  btDbvtBroadphase broadphase;
  btDefaultCollisionConfiguration configuration{btDefaultCollisionConstructionInfo()};
  btCollisionDispatcher dispatcher{&configuration};
  btSequentialImpulseConstraintSolver solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world =
      std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &configuration);
  btSphereShape ballShape;
  // Bullet takes half extents: this is a 10 x 10 x 1 slab. Centred at z = -0.5 it has its top at z
  // = 0, like the ground mesh in the test.
  btBoxShape groundShape{btVector3(5, 5, 0.5f)};
  btDefaultMotionState ballState, groundState;
  std::unique_ptr<btRigidBody> ball, ground;

  PlainDrop(float radius, float mass, btVector3 ballAt)
      : ballShape(radius),
        ballState(btTransform(btMatrix3x3::getIdentity(), ballAt)),
        groundState(btTransform(btMatrix3x3::getIdentity(), btVector3(0, 0, -0.5f))) {
    world->setGravity(btVector3(0, 0, -98));
    // With latency interpolation on, Bullet writes motion states one sub-step behind, and the
    // position read after a step would be that of the step before.
    world->setLatencyMotionStateInterpolation(false);
    btGImpactCollisionAlgorithm::registerAlgorithm(&dispatcher);
    btVector3 inertia(0, 0, 0);
    ballShape.calculateLocalInertia(mass, inertia);
    // The ball needs its inertia computed from its mass; the ground below has mass 0, which makes
    // it static in Bullet, and so takes zero inertia.
    ball = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, &ballState, &ballShape, inertia));
    ground = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(0, &groundState, &groundShape, btVector3(0, 0, 0)));
    world->addRigidBody(ball.get());
    world->addRigidBody(ground.get());
  }
  // The bodies are destroyed before the world, whose own destructor still walks its object list,
  // so they have to leave that list first.
  ~PlainDrop() {
    world->removeRigidBody(ball.get());
    world->removeRigidBody(ground.get());
  }
};

TEST_F(Simulation, DroppedSphereMatchesPlainBulletComesToRestAndReportsTheContact) {
  INode* sphere = scene_.AddNode(SphereMesh(1), {0, 0, 10}, L"Ball");
  INode* ground = scene_.AddNode(BoxMesh({-5, -5, -1}, {5, 5, 0}), {0, 0, 0}, L"Ground");
  scene_.Call(L"addrigidbody", {NodeArg(sphere), Str(L"Dynamic"), Str(L"Sphere")});
  scene_.Call(L"addrigidbody", {NodeArg(ground), Str(L"Static"), Str(L"Box")});
  const BodyRecord* r = world_.Find(sphere->GetHandle());
  ASSERT_NE(r, nullptr);
  // Radius, mass and centre come from the body the plugin built, so the reference does not depend
  // on how a sphere is fitted to the mesh. The cast holds because the body was added as a Sphere.
  const float radius = static_cast<const btSphereShape*>(r->shape.get())->getRadius();
  const btVector3 centre = r->centerOffset;
  PlainDrop plain(radius, 1 / float(r->body->getInvMass()), btVector3(0, 0, 10) + centre);

  // Ninety steps are three seconds. Falling 9 units takes about 0.43 s, some 13 steps, so the
  // comparison also covers the impact and the settling.
  for (int step = 0; step < 90; ++step) {
    scene_.Call(L"simulate", StepArgs());
    // The fixed step equals the time passed in, so each call makes one sub-step, far below the
    // limit of 100.
    plain.world->stepSimulation(kDt, 100, kDt);
    btTransform tr;
    plain.ballState.getWorldTransform(tr);
    ASSERT_NEAR(sphere->GetNodeTM(0).GetTrans().z, tr.getOrigin().z() - centre.z(), 1e-5) << step;
  }
  EXPECT_NEAR(sphere->GetNodeTM(0).GetTrans().z, radius, 0.05f);
  EXPECT_LT(scene_.Call(L"getlinearvelocity", {NodeArg(sphere)}).p.Length(), 0.05f);
  EXPECT_TRUE(ground->GetNodeTM(0).Equals(Matrix3(), 1e-6f));  // static: rewritten unchanged

  ASSERT_GT(scene_.Call(L"getcontactscount").i, 0);
  // A set, because either node may come first in the contact pair.
  std::set<INode*> pair = {scene_.Call(L"getcontactnode0", {FPValue(TYPE_INT, 0)}).n,
                           scene_.Call(L"getcontactnode1", {FPValue(TYPE_INT, 0)}).n};
  EXPECT_EQ(pair, (std::set<INode*>{sphere, ground}));
  const int n = scene_.Call(L"getcontactscount").i;
  // Valid indices run from 0 to n - 1: n itself and -1 answer a void node, and the force at n is
  // zero.
  EXPECT_TRUE(scene_.Call(L"getcontactnode0", {FPValue(TYPE_INT, n)}).IsVoid());
  EXPECT_TRUE(scene_.Call(L"getcontactnode1", {FPValue(TYPE_INT, -1)}).IsVoid());
  EXPECT_EQ(scene_.Call(L"getcontactforce", {FPValue(TYPE_INT, n)}).f, 0.0f);
}

TEST_F(Simulation, KinematicNodesFollowTheirKeysAndAreNeverWritten) {
  INode* paddle = scene_.AddNode(BoxMesh({-1, -1, -1}, {1, 1, 1}), {0, 0, 0}, L"Paddle");
  auto* pos = static_cast<KeyedControl*>(paddle->GetTMController()->GetPositionController());
  ASSERT_NE(pos, nullptr);
  ControlKey k0, k1;
  k0.time = 0;
  k0.p = Point3(0, 0, 0);
  // Keys 10 frames and 10 units apart put the paddle at x = frame number, which the loop relies
  // on.
  k1.time = 10 * GetTicksPerFrame();
  k1.p = Point3(10, 0, 0);
  pos->SetKey(k0);
  pos->SetKey(k1);
  scene_.Call(L"setgravity", {FPValue(TYPE_POINT3, Point3(0, 0, 0))});
  // The ball's near side is at x = 2.5 and the paddle's front at frame + 1, so they meet by frame
  // 2. Without gravity the ball stays in the paddle's path.
  INode* ball = scene_.AddNode(SphereMesh(0.5f), {3, 0, 0}, L"Ball");
  scene_.Call(L"addrigidbody", {NodeArg(paddle), Str(L"Kinematic"), Str(L"Box")});
  scene_.Call(L"addrigidbody", {NodeArg(ball), Str(L"Dynamic"), Str(L"Sphere")});

  const int tpf = GetTicksPerFrame();
  for (int frame = 1; frame <= 10; ++frame) {
    GetCOREInterface()->SetTime(frame * tpf, FALSE);
    scene_.Call(L"simulate", StepArgs());
    EXPECT_TRUE(scene_.Call(L"getglobalposition", {NodeArg(paddle)}).p.Equals(Point3(float(frame), 0, 0), 1e-4f))
        << frame;
    // The node still reads its keyed position after the step, which shows that simulate moved the
    // body and left the node alone.
    EXPECT_TRUE(paddle->GetNodeTM(frame * tpf).GetTrans().Equals(Point3(float(frame), 0, 0), 1e-5f));
  }
  EXPECT_GT(ball->GetNodeTM(10 * tpf).GetTrans().x, 10.0f);  // pushed ahead of the paddle

  // A later pass of a frame samples inside it: pass 2 of 3 at t + 2 * (tpf / 3).
  GetCOREInterface()->SetTime(5 * tpf, FALSE);
  scene_.Call(L"simulate", StepArgs(kDt, 2, 3));
  // The same integer division as in the sampling: with 160 ticks to a frame, x = (800 + 2 * 53) /
  // 160 = 5.6625, not 5 2/3.
  const float x = (5 * tpf + 2 * (tpf / 3)) / float(tpf);
  EXPECT_NEAR(scene_.Call(L"getglobalposition", {NodeArg(paddle)}).p.x, x, 1e-4f);
  EXPECT_EQ(GetCOREInterface()->GetTime(), 5 * tpf);
}

TEST_F(Simulation, ContactNodesIncludeKinematicOnes) {
  INode* platform = scene_.AddNode(BoxMesh({-3, -3, -1}, {3, 3, 0}), {0, 0, 0}, L"Platform");
  // The box starts 0.05 above the platform, less than one step's fall, so ten steps are enough for
  // a contact.
  INode* box = scene_.AddNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {0, 0, 0.05f}, L"Box");
  scene_.Call(L"addrigidbody", {NodeArg(platform), Str(L"Kinematic"), Str(L"Box")});
  scene_.Call(L"addrigidbody", {NodeArg(box), Str(L"Dynamic"), Str(L"Box")});
  for (int i = 0; i < 10; ++i) scene_.Call(L"simulate", StepArgs());
  const int n = scene_.Call(L"getcontactscount").i;
  ASSERT_GT(n, 0);
  std::set<INode*> seen;
  for (int i = 0; i < n; ++i) {
    seen.insert(scene_.Call(L"getcontactnode0", {FPValue(TYPE_INT, i)}).n);
    seen.insert(scene_.Call(L"getcontactnode1", {FPValue(TYPE_INT, i)}).n);
  }
  EXPECT_EQ(seen, (std::set<INode*>{platform, box}));
}

// The ball's underside is 1.5 above the sleeper. Steps from rest add up to about 0.109 * k(k + 1)
// / 2, which passes 1.5 at k = 5, so after the first step the sleeper must still hang unmoved, and
// 40 more leave ample room for the hit.
TEST_F(Simulation, SleepingBodyWakesOnContact) {
  INode* sleeper = scene_.AddNode(BoxMesh({-1, -1, -1}, {1, 1, 1}), {0, 0, 2}, L"Sleeper");
  INode* ball = scene_.AddNode(SphereMesh(0.5f), {0, 0, 5}, L"Ball");
  scene_.Call(L"addrigidbody", {NodeArg(sleeper), Str(L"Sleeping"), Str(L"Box")});
  scene_.Call(L"addrigidbody", {NodeArg(ball), Str(L"Dynamic"), Str(L"Sphere")});
  scene_.Call(L"simulate", StepArgs());
  EXPECT_EQ(world_.Find(sleeper->GetHandle())->type, kBodySleeping);
  EXPECT_NEAR(sleeper->GetNodeTM(0).GetTrans().z, 2.0f, 1e-5);
  for (int i = 0; i < 40 && world_.Find(sleeper->GetHandle())->type == kBodySleeping; ++i)
    scene_.Call(L"simulate", StepArgs());
  EXPECT_EQ(world_.Find(sleeper->GetHandle())->type, kBodyDynamic);
  EXPECT_EQ(scene_.Call(L"getnodegravity", {NodeArg(sleeper)}).p, Point3(0, 0, -98));
}

TEST_F(Simulation, WrittenNodesKeepTheirCreationScale) {
  INode* node = scene_.AddNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {0, 0, 50});
  Matrix3 tm = ScaleMatrix(Point3(2, 3, 4));
  tm.SetTrans(Point3(0, 0, 50));
  node->SetNodeTM(0, tm);
  scene_.Call(L"addrigidbody", {NodeArg(node), Str(L"Dynamic"), Str(L"Box")});
  node->SetNodeTM(0, TransMatrix(Point3(0, 0, 50)));  // scale dropped after creation
  scene_.Call(L"simulate", StepArgs());
  const Matrix3 after = node->GetNodeTM(0);
  EXPECT_NEAR(after.GetRow(0).Length(), 2, 1e-5);
  EXPECT_NEAR(after.GetRow(1).Length(), 3, 1e-5);
  EXPECT_NEAR(after.GetRow(2).Length(), 4, 1e-5);
  // Expected height: 50 - 0.109 = 49.891.
  EXPECT_NEAR(after.GetTrans().z, 50 - 98.0f / 900, 1e-4);  // one semi-implicit Euler step
}

// One body of each list, so removal is checked for simulated and kinematic nodes alike, in
// Bullet's world, both lists and the offset map.
TEST_F(Simulation, RemovalLeavesWorldAndLists) {
  INode* a = scene_.AddNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {0, 0, 0});
  INode* b = scene_.AddNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {3, 0, 0});
  scene_.Call(L"addrigidbody", {NodeArg(a), Str(L"Dynamic"), Str(L"Box")});
  scene_.Call(L"addrigidbody", {NodeArg(b), Str(L"Kinematic"), Str(L"Box")});
  ASSERT_EQ(world_.Dynamics().getNumCollisionObjects(), 2);
  scene_.Call(L"removerigidbody", {NodeArg(a)});
  scene_.Call(L"removerigidbody", {NodeArg(b)});
  EXPECT_EQ(world_.Dynamics().getNumCollisionObjects(), 0);
  EXPECT_EQ(reg_.SimulatedNodes.Count(), 0);
  EXPECT_EQ(reg_.KinematicNodes.Count(), 0);
  EXPECT_TRUE(reg_.ObjectOffsetMap.empty());
  scene_.Call(L"removerigidbody", {NodeArg(a)});  // again: harmless
  scene_.Call(L"removeall");
  scene_.Call(L"removeall");
}

TEST_F(Simulation, DeletedNodesAreSkipped) {
  INode* keep = scene_.AddNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {0, 0, 20});
  // Made outside the fixture's AddNode because the test deletes these nodes itself, and the
  // fixture would delete its own again.
  INode* gone = MakeMeshNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {0, 0, 5}, L"Gone");
  INode* goneKinematic = MakeMeshNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {9, 0, 0}, L"GoneKinematic");
  scene_.Call(L"addrigidbody", {NodeArg(keep), Str(L"Dynamic"), Str(L"Box")});
  scene_.Call(L"addrigidbody", {NodeArg(gone), Str(L"Dynamic"), Str(L"Box")});
  scene_.Call(L"addrigidbody", {NodeArg(goneKinematic), Str(L"Kinematic"), Str(L"Box")});
  GetCOREInterface()->DeleteNode(gone, FALSE);
  GetCOREInterface()->DeleteNode(goneKinematic, FALSE);
  scene_.Call(L"simulate", StepArgs());
  EXPECT_LT(keep->GetNodeTM(0).GetTrans().z, 20.0f);
}

// Finite inputs too large for the result: the node keeps its transform, the
// listener says why, and a node whose step is fine still moves.
TEST_F(Simulation, NoTransformThatIsNotFiniteReachesANode) {
  INode* thrown = scene_.AddNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {0, 0, 5}, L"Thrown");
  INode* resting = scene_.AddNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {9, 0, 0}, L"Resting");
  scene_.Call(L"addrigidbody", {NodeArg(thrown), Str(L"Dynamic"), Str(L"Box")});
  scene_.Call(L"addrigidbody", {NodeArg(resting), Str(L"Static"), Str(L"Box")});
  const Matrix3 before = thrown->GetNodeTM(0);
  kv::ListenerCapture capture;
  // Gravity times this step squared is near 1e62, while a float ends near 3.4e38, so the new
  // position cannot be stored. The static node is not counted in the message.
  scene_.Call(L"simulate", StepArgs(1e30f));
  EXPECT_EQ(capture.Text(), "kvbp.simulate: 1 node not moved: its new transform is not finite\n");
  EXPECT_EQ(thrown->GetNodeTM(0), before);
  EXPECT_TRUE(IsFinite(resting->GetNodeTM(0)));
}

TEST_F(Simulation, ACallTheSubStepBoundCutsSaysSo) {
  INode* box = scene_.AddNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {0, 0, 5});
  scene_.Call(L"addrigidbody", {NodeArg(box), Str(L"Dynamic"), Str(L"Box")});
  // Together these two settings ask for far more than 1000 sub-steps. The pattern accepts any
  // seven-digit request, so it does not depend on rounding.
  scene_.Call(L"setmaxsimulationsubSteps", {FPValue(TYPE_INT, INT_MAX)});
  scene_.Call(L"setsolveriterations", {FPValue(TYPE_FLOAT, 3e6f)});
  kv::ListenerCapture capture;
  scene_.Call(L"simulate", StepArgs());
  EXPECT_TRUE(std::regex_match(capture.Text(), std::regex("kvbp\\.simulate: ran 1000 of [0-9]{7} sub-steps "
                                                          "\\(one call runs at most 1000\\)\n")))
      << capture.Text();
  EXPECT_LT(scene_.Call(L"getlinearvelocity", {NodeArg(box)}).p.z, 0.0f);  // it stepped, a little
  kv::ListenerCapture quiet;
  // Back at 1 the request fits the bound even with the huge maximum still set, so the message
  // depends on the need and not on the maximum.
  scene_.Call(L"setsolveriterations", {FPValue(TYPE_FLOAT, 1.0f)});
  scene_.Call(L"simulate", StepArgs());
  EXPECT_EQ(quiet.Text(), "");
}

}  // namespace
}  // namespace kvbp::test
