// Explode to objects with key reduction of a cache of 200 box elements over
// 300 frames (one mesh-copy node per element, a key per frame, then the
// reduction at the default threshold), beside merely creating the same 200
// animated nodes - a copy of each box's mesh, TCB keys at every frame from
// the boxes' own transforms, no cache and no reduction. Each run's nodes are
// taken back by undo outside the timing. The file goes to KV_BENCH_DIR or
// the working directory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/cache/animated_boxes.h"
#include "bench/common/ratio_reporter.h"
#include "cache/object/cache_explode.h"
#include "cache/object/cache_pblock.h"
#include "cache/object/cache_strings.h"
#include "host/core/hold.h"
#include "host/geom/decomp.h"
#include "host/mesh/node_mesh.h"

namespace {

using kvbench::kFrames;
using kvbench::kNodes;

std::wstring CachePath() { return kvbench::CachePath("bench_explode"); }

kvbench::AnimatedBoxes& TheScene() {
  static kvbench::AnimatedBoxes s(CachePath());
  return s;
}

int g_keysLeft = 0;

int PositionKeys(const INodeTab& nodes) {
  int n = 0;
  for (INode* node : nodes) n += node->GetTMController()->GetPositionController()->NumKeys();
  return n;
}

void ExplodeAndReduce(benchmark::State& state) {
  kvbench::AnimatedBoxes& s = TheScene();
  const Interval range(0, (kFrames - 1) * GetTicksPerFrame());
  for (auto _ : state) {
    INodeTab out;
    if (!s.cache->ExplodeToObjects(range, GetTicksPerFrame(), out, nullptr, false, true, 0, 0.02f, true) ||
        out.Count() != kNodes)
      state.SkipWithError("the explode failed");
    state.PauseTiming();
    g_keysLeft = PositionKeys(out);
    theHold.Undo();  // the reduction
    theHold.Undo();  // the explode
    state.ResumeTiming();
  }
}

void CreateAnimatedNodes(benchmark::State& state) {
  kvbench::AnimatedBoxes& s = TheScene();
  const int tpf = GetTicksPerFrame();
  Interface* ip = GetCOREInterface();
  for (auto _ : state) {
    theHold.Begin();
    for (INode* box : s.boxes) {
      Mesh m;
      GetNodeMeshCopy(box, 0, false, m);
      INode* node = kvcache::CreateTriObjectNode(m, Matrix3(), box->GetName(), true);
      Control* prs = CreatePRSControl();
      const Class_ID ids[3] = {TCBINTERP_POSITION_CLASS_ID, TCBINTERP_ROTATION_CLASS_ID, TCBINTERP_SCALE_CLASS_ID};
      const SClass_ID supers[3] = {CTRL_POSITION_CLASS_ID, CTRL_ROTATION_CLASS_ID, CTRL_SCALE_CLASS_ID};
      IKeyControl* keys[3];
      Control* c[3];
      for (int k = 0; k < 3; ++k) {
        c[k] = static_cast<Control*>(ip->CreateInstance(supers[k], ids[k]));
        keys[k] = GetKeyControlInterface(c[k]);
        keys[k]->SetNumKeys(kFrames);
      }
      Quat previous;
      for (int f = 0; f < kFrames; ++f) {
        AffineParts ap;
        decomp_affine(box->GetObjectTM(f * tpf), &ap);
        ITCBPoint3Key pk = kvcache::MakeTCBPositionKey(f * tpf, ap.t);
        ITCBRotKey rk = kvcache::MakeTCBRotationKey(f * tpf, previous.Inverse() * ap.q);
        ITCBScaleKey sk = kvcache::MakeTCBScaleKey(f * tpf, ap.k);
        keys[0]->SetKey(f, &pk);
        keys[1]->SetKey(f, &rk);
        keys[2]->SetKey(f, &sk);
        previous = ap.q;
      }
      prs->SetPositionController(c[0]);
      prs->SetRotationController(c[1]);
      prs->SetScaleController(c[2]);
      node->SetTMController(prs);
    }
    state.PauseTiming();
    theHold.Cancel();
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  HINSTANCE module = kv::CreateModuleHandle(kvcache::CacheStringTable());
  kvcache::SetModuleInstance(module);
  RegisterPrimitiveClasses();
  kvbench::RegisterAlternating("ExplodeWithReduction", ExplodeAndReduce, "CreateAnimatedNodes", CreateAnimatedNodes);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter("ExplodeWithReduction", "CreateAnimatedNodes",
                                  std::to_string(kNodes) + " elements x " + std::to_string(kFrames) + " frames", "");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  std::printf("position keys after the reduction: %d of %d\n", g_keysLeft, kNodes * kFrames);
  GetCOREInterface()->ResetScene();
  if (!std::getenv("KV_BENCH_KEEP")) std::remove(kv::ToUTF8(CachePath()).c_str());
  kvcache::SetModuleInstance(nullptr);
  kv::DestroyModuleHandle(module);
  return 0;
}
