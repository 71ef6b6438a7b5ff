#pragma once
// The benchmark scene: kSide^3 unit boxes in a grid above a thick ground
// slab, and the same scene as a plain Bullet world.
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "bench/common/ratio_reporter.h"

#include <cmath>
#include <memory>
#include <vector>

namespace kvbp::bench {

using kvbench::RatioReporter;
using kvbench::RegisterAlternating;

constexpr int kSide = 10;
constexpr int kBoxes = kSide * kSide * kSide;
constexpr int kSteps = 300;
constexpr float kDt = 1.0f / 30;
inline const btVector3 kGroundAt(0, 0, -5), kGroundHalf(60, 60, 5);

// A box whose base went from startBase to base has come down onto the slab
// (top at z = 0) or onto other boxes, and nothing went wrong on the way.
inline bool IsSettled(float base, float startBase) {
  return std::isfinite(base) && base > -0.1f && base < startBase;
}

inline btVector3 BoxPosition(int i) {
  const int x = i % kSide, y = (i / kSide) % kSide, z = i / (kSide * kSide);
  return btVector3(1.5f * x, 1.5f * y, 2.0f + 1.5f * z);
}

// The peer: the scene set up as the kvbp world sets itself up, stepped directly.
class PlainScene {
 public:
  explicit PlainScene(float boxMass) {
    world_->setGravity(btVector3(0, 0, -98));
    world_->setLatencyMotionStateInterpolation(false);
    btGImpactCollisionAlgorithm::registerAlgorithm(&dispatcher_);
    Add(kGroundHalf, 0, kGroundAt);
    for (int i = 0; i < kBoxes; ++i) Add(btVector3(0.5f, 0.5f, 0.5f), boxMass, BoxPosition(i));
  }
  ~PlainScene() {
    for (auto& b : bodies_) world_->removeRigidBody(b.get());
  }
  void Step() { world_->stepSimulation(kDt, 100, kDt); }
  // Every box came down and rests on the slab or on other boxes: finite,
  // above the slab's top, below where it started.
  bool Settled() const {
    for (size_t i = 1; i < bodies_.size(); ++i) {
      const btVector3 c = bodies_[i]->getWorldTransform().getOrigin();
      if (!IsSettled(c.z() - 0.5f, BoxPosition(int(i - 1)).z() - 0.5f)) return false;
    }
    return true;
  }

 private:
  void Add(btVector3 half, float mass, btVector3 at) {
    shapes_.push_back(std::make_unique<btBoxShape>(half));
    btVector3 inertia(0, 0, 0);
    if (mass != 0) shapes_.back()->calculateLocalInertia(mass, inertia);
    states_.push_back(std::make_unique<btDefaultMotionState>(btTransform(btMatrix3x3::getIdentity(), at)));
    bodies_.push_back(std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(mass, states_.back().get(), shapes_.back().get(), inertia)));
    world_->addRigidBody(bodies_.back().get());
  }

  btDbvtBroadphase broadphase_;
  btDefaultCollisionConfiguration configuration_{btDefaultCollisionConstructionInfo()};
  btCollisionDispatcher dispatcher_{&configuration_};
  btSequentialImpulseConstraintSolver solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_ =
      std::make_unique<btDiscreteDynamicsWorld>(&dispatcher_, &broadphase_, &solver_, &configuration_);
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btDefaultMotionState>> states_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
};

// The peer benchmark: the same scene stepped by plain Bullet; boxes weigh
// what a unit box of the kvbp world weighs. With withSetup the time also
// counts building the scene (and taking it down).
inline void PlainBullet(benchmark::State& state, float boxMass, bool withSetup = false) {
  for (auto _ : state) {
    if (!withSetup) state.PauseTiming();
    auto scene = std::make_unique<PlainScene>(boxMass);
    if (!withSetup) state.ResumeTiming();
    for (int s = 0; s < kSteps; ++s) scene->Step();
    state.PauseTiming();
    const bool settled = scene->Settled();
    state.ResumeTiming();
    if (!withSetup) state.PauseTiming();
    scene.reset();
    if (!withSetup) state.ResumeTiming();
    if (!settled) state.SkipWithError("the boxes did not settle");
  }
}

}  // namespace kvbp::bench
