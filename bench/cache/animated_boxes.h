/*
 * Building the scene object does all the work in one pass: it sets the animation range, creates
 * and keys the nodes, lists them in a new cache object and records. The results stay in public
 * fields for the benchmarks to play back, explode or compare with.
 */
#pragma once
// The benchmarks' scene: kNodes box nodes on a grid, each rising and
// turning over kFrames frames, recorded by a cache object into a file in
// KV_BENCH_DIR (or the working directory) named after the process.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cache/object/cache_classdesc.h"
#include "cache/object/kv_cache_obj.h"
#include "host/core/control.h"
#include "host/mesh/primitive_objects.h"
#include "host/util/time.h"

namespace kvbench {

constexpr int kNodes = 200;
constexpr int kFrames = 300;

inline std::wstring CachePath(const char* stem) {
  const char* d = std::getenv("KV_BENCH_DIR");
  // An empty variable counts as unset.
  const std::string folder = d && *d ? d : ".";
  return kv::FromUTF8(folder + "/" + stem + "_" + std::to_string(::getpid()) + ".kvc");
}

struct AnimatedBoxes {
  std::vector<INode*> boxes;
  INode* cacheNode = nullptr;
  kvcache::kvCache_obj* cache = nullptr;
  // Covers the Record call alone, not the building of the scene.
  double recordSeconds = 0;

  explicit AnimatedBoxes(const std::wstring& path) {
    Interface* ip = GetCOREInterface();
    const int tpf = GetTicksPerFrame();
    ip->SetAnimRange(Interval(0, (kFrames - 1) * tpf));
    for (int i = 0; i < kNodes; ++i) {
      auto* box = static_cast<Object*>(GetPrimitiveDesc(PrimitiveKind::Box)->Create(FALSE));
      INode* n = ip->CreateObjectNode(box);
      // Twenty to a row: node 47 stands at (210, 60, 0).
      const Point3 at(float(i % 20) * 30, float(i / 20) * 30, 0);
      n->SetNodeTM(0, TransMatrix(at));
      AnimateOn();
      // Rotation comes before translation, so a box turns about its own origin instead of swinging
      // round the world's; node 100 turns by 1 radian, node 0 only rises.
      n->SetNodeTM((kFrames - 1) * tpf, RotateZMatrix(0.01f * float(i)) * TransMatrix(at + Point3(0, 0, 500)));
      AnimateOff();
      boxes.push_back(n);
    }
    cache = static_cast<kvcache::kvCache_obj*>(kvcache::GetCacheClassDesc()->Create(FALSE));
    cacheNode = ip->CreateObjectNode(cache);
    IParamBlock2* pb = cache->GetParamBlock(0);
    for (INode* n : boxes) {
      ReferenceTarget* r = n;
      pb->Append(kvcache::pb_nodes, 1, &r);
    }
    pb->SetValue(kvcache::pb_recClearNodeList, 0, 0);
    const auto t0 = std::chrono::steady_clock::now();
    // A failure is only printed; construction still completes.
    if (!cache->Record(path.c_str(), true)) std::fprintf(stderr, "recording failed\n");
    recordSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
};

}  // namespace kvbench
