// 1,000 boxes falling onto a plane, stepped through the kvbp world (the
// step with its write-back of every node transform) beside the same scene
// stepped by plain Bullet code. Prints both times and their ratio.
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/Gimpact/btGImpactCollisionAlgorithm.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "physics/engine/shape_builders.h"

namespace {

constexpr int kSide = 10;  // kSide^3 boxes
constexpr int kSteps = 300;
constexpr float kDt = 1.0f / 30;

btVector3 BoxPosition(int i) {
  const int x = i % kSide, y = (i / kSide) % kSide, z = i / (kSide * kSide);
  return btVector3(1.5f * x, 1.5f * y, 2.0f + 1.5f * z);
}

kvbp::BodySource Source(kvbp::Handle h, int32_t type, btVector3 at, btVector3 half) {
  kvbp::BodySource s;
  s.handle = h;
  s.bodyType = type;
  s.creationTM = {btVector3(1, 0, 0), btVector3(0, 1, 0), btVector3(0, 0, 1), at};
  s.min = -half;
  s.max = half;
  s.masterScale = 1.0f / 0.254f;
  return s;
}

// The kvbp side: bodies through the shape builders, each step followed by
// the write-back (object offset times stepped pose) into the node transforms.
void KvbpWorld(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<kvbp::BulletWorld>();
    kvbp::BuildBoxBody(*world, Source(1, kvbp::kBodyStatic, btVector3(0, 0, -5), btVector3(60, 60, 5)));
    for (int i = 0; i < kSide * kSide * kSide; ++i)
      kvbp::BuildBoxBody(*world, Source(kvbp::Handle(i + 2), kvbp::kBodyDynamic, BoxPosition(i),
                                        btVector3(0.5f, 0.5f, 0.5f)));
    std::map<kvbp::Handle, Matrix3> offsets, nodeTMs;
    for (const auto& [h, r] : world->Bodies()) offsets[h] = Matrix3();
    kvbp::SteppedTransforms stepped;
    state.ResumeTiming();
    for (int s = 0; s < kSteps; ++s) {
      world->StepSimulation(stepped, kDt);
      for (auto& [h, offset] : offsets)
        if (const Matrix3* pose = kvbp::FindStepped(stepped, h)) nodeTMs[h] = offset * *pose;
    }
    benchmark::DoNotOptimize(nodeTMs);
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
}

// The peer: the same world set up and stepped directly.
void PlainBullet(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    btDbvtBroadphase broadphase;
    btDefaultCollisionConfiguration configuration{btDefaultCollisionConstructionInfo()};
    btCollisionDispatcher dispatcher(&configuration);
    btSequentialImpulseConstraintSolver solver;
    auto world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &configuration);
    world->setGravity(btVector3(0, 0, -98));
    world->setLatencyMotionStateInterpolation(false);
    btGImpactCollisionAlgorithm::registerAlgorithm(&dispatcher);
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btDefaultMotionState>> states;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    auto add = [&](btVector3 half, float mass, btVector3 at) {
      shapes.push_back(std::make_unique<btBoxShape>(half));
      btVector3 inertia(0, 0, 0);
      if (mass != 0) shapes.back()->calculateLocalInertia(mass, inertia);
      states.push_back(std::make_unique<btDefaultMotionState>(btTransform(btMatrix3x3::getIdentity(), at)));
      bodies.push_back(std::make_unique<btRigidBody>(
          btRigidBody::btRigidBodyConstructionInfo(mass, states.back().get(), shapes.back().get(), inertia)));
      world->addRigidBody(bodies.back().get());
    };
    add(btVector3(60, 60, 5), 0, btVector3(0, 0, -5));
    const float mass = float(kvbp::VolumeUnit(1.0f / 0.254f));
    for (int i = 0; i < kSide * kSide * kSide; ++i) add(btVector3(0.5f, 0.5f, 0.5f), mass, BoxPosition(i));
    state.ResumeTiming();
    for (int s = 0; s < kSteps; ++s) world->stepSimulation(kDt, 100, kDt);
    state.PauseTiming();
    for (auto& b : bodies) world->removeRigidBody(b.get());
    world.reset();
    state.ResumeTiming();
  }
}

BENCHMARK(KvbpWorld)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PlainBullet)->Unit(benchmark::kMillisecond)->Iterations(3);

// Console output plus the ratio of the two real times.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatio() const {
    auto ours = times_.find("KvbpWorld/iterations:3"), peer = times_.find("PlainBullet/iterations:3");
    if (ours == times_.end() || peer == times_.end()) return;
    std::printf("%d boxes, %d steps: kvbp %.1f ms, plain Bullet %.1f ms, ratio %.3f (goal <= 1.2)\n",
                kSide * kSide * kSide, kSteps, ours->second, peer->second, ours->second / peer->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
