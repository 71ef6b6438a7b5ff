// 1,000 boxes falling onto a slab for 300 steps through the kvbp world's
// step with its write-back of every node transform, beside the same scene
// stepped by plain Bullet code, in alternating rounds; both sides check that
// every box settled. Prints both medians and the median ratio.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "bench_scene.h"
#include "physics/engine/shape_builders.h"

namespace {

using namespace kvbp::bench;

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

void KvbpWorld(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<kvbp::BulletWorld>();
    kvbp::BuildBoxBody(*world, Source(1, kvbp::kBodyStatic, kGroundAt, kGroundHalf));
    for (int i = 0; i < kBoxes; ++i)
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
    state.PauseTiming();
    bool settled = nodeTMs.size() == size_t(kBoxes + 1);
    for (int i = 0; i < kBoxes && settled; ++i)
      settled = IsSettled(nodeTMs[kvbp::Handle(i + 2)].GetTrans().z - 0.5f, BoxPosition(i).z() - 0.5f);
    world.reset();
    state.ResumeTiming();
    if (!settled) state.SkipWithError("the boxes did not settle");
  }
}


}  // namespace

int main(int argc, char** argv) {
  RegisterAlternating("KvbpWorld", KvbpWorld, "PlainBullet",
                      [](benchmark::State& s) { PlainBullet(s, float(kvbp::VolumeUnit(1.0f / 0.254f))); });
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter("KvbpWorld", "PlainBullet", "1000 boxes, 300 steps, world step and write-back");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
