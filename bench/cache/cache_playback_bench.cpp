// Recording 200 animated box nodes over 300 frames with the cache object, then
// playing the cache back frame by frame, beside merely copying the same 200
// meshes into one output mesh at every frame (the least any playback does).
// Prints the recording time and frames per second of both sides. The file
// goes to KV_BENCH_DIR or the working directory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/cache/animated_boxes.h"
#include "bench/common/ratio_reporter.h"
#include "cache/object/cache_strings.h"
#include "host/mesh/node_mesh.h"

namespace {

using kvbench::kFrames;
using kvbench::kNodes;

std::wstring CachePath() { return kvbench::CachePath("bench_playback"); }

struct Scene : kvbench::AnimatedBoxes {
  Mesh merged;                            // the boxes' meshes one after another
  std::vector<std::vector<Matrix3>> tms;  // per frame, per box
  Scene() : AnimatedBoxes(CachePath()) {
    for (INode* n : boxes) {
      Mesh m;
      GetNodeMeshCopy(n, 0, true, m);
      merged.Append(m);
    }
    for (int f = 0; f < kFrames; ++f) {
      tms.emplace_back();
      for (INode* n : boxes) tms.back().push_back(n->GetObjectTM(f * GetTicksPerFrame()));
    }
  }
};

Scene& TheScene() {
  static Scene s;
  return s;
}

// Seconds of each run, for the frames-per-second lines.
std::vector<double> g_playback, g_copy;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double FramesPerSecond(std::vector<double> runs) {
  if (runs.empty()) return 0;
  std::sort(runs.begin(), runs.end());
  return kFrames / runs[runs.size() / 2];
}

void Playback(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) s.cache->UpdateMesh(f * GetTicksPerFrame());
    g_playback.push_back(Seconds(t0));
    if (s.cache->mesh.getNumVerts() != 8 * kNodes) state.SkipWithError("the cache played the wrong mesh");
    benchmark::DoNotOptimize(s.cache->mesh.verts.data());
  }
}

void CopyMeshes(benchmark::State& state) {
  Scene& s = TheScene();
  Mesh out;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) {
      out = s.merged;
      for (int i = 0; i < kNodes; ++i)
        for (int k = 0; k < 8; ++k) out.verts[size_t(8 * i + k)] = s.merged.verts[size_t(8 * i + k)] * s.tms[size_t(f)][size_t(i)];
    }
    g_copy.push_back(Seconds(t0));
    benchmark::DoNotOptimize(out.verts.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  HINSTANCE module = kv::CreateModuleHandle(kvcache::CacheStringTable());
  kvcache::SetModuleInstance(module);
  RegisterPrimitiveClasses();
  kvbench::RegisterAlternating("CachePlayback", Playback, "CopyMeshes", CopyMeshes);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter("CachePlayback", "CopyMeshes",
                                  std::to_string(kNodes) + " box nodes x " + std::to_string(kFrames) + " frames",
                                  "");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  std::printf("playback %.0f frames/s, copying the meshes %.0f frames/s (medians)\n", FramesPerSecond(g_playback),
              FramesPerSecond(g_copy));
  std::printf("recording %d nodes x %d frames: %.1f ms\n", kNodes, kFrames, TheScene().recordSeconds * 1e3);
  GetCOREInterface()->ResetScene();
  if (!std::getenv("KV_BENCH_KEEP")) std::remove(kv::ToUTF8(CachePath()).c_str());
  kvcache::SetModuleInstance(nullptr);
  kv::DestroyModuleHandle(module);
  return 0;
}
