// Creating 10,000 nodes with the host's naming rule (each new Box takes the
// lowest free Box### name) beside plain node allocation (the same nodes,
// each given a distinct name up front), in alternating rounds; prints both
// medians and the median round ratio. Also 10,000 boxes made by a script
// loop, as a user makes them. Goal: naming costs at most half again what
// allocating the node does (ratio <= 1.5), and 10,000 named nodes take well
// under a second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/common/ratio_reporter.h"
#include "host/core/interface.h"
#include "host/kvhost/script_interp.h"
#include "host/kvhost/script_scene.h"
#include "host/mesh/primitive_objects.h"

namespace {

constexpr int kNodes = 10000;

Object* NewBox() { return static_cast<Object*>(GetPrimitiveDesc(PrimitiveKind::Box)->Create(FALSE)); }

// The names plain allocation hands over: distinct, made before the clock.
const std::vector<std::wstring>& GivenNames() {
  static const std::vector<std::wstring> names = [] {
    std::vector<std::wstring> out;
    for (int i = 0; i < kNodes; ++i) out.push_back(L"Given" + std::to_wstring(i));
    return out;
  }();
  return names;
}

void CheckAndReset(benchmark::State& state, const wchar_t* last) {
  Interface* ip = GetCOREInterface();
  if (ip->AllNodes().size() != size_t(kNodes) || !ip->GetINodeByName(last)) state.SkipWithError("nodes missing");
  ip->ResetScene();
}

void BM_NamedNodes(benchmark::State& state) {
  Interface* ip = GetCOREInterface();
  for (auto _ : state)
    for (int i = 0; i < kNodes; ++i) benchmark::DoNotOptimize(ip->CreateObjectNode(NewBox()));
  CheckAndReset(state, L"Box10000");
}

void BM_PlainNodes(benchmark::State& state) {
  Interface* ip = GetCOREInterface();
  const std::vector<std::wstring>& names = GivenNames();
  for (auto _ : state)
    for (int i = 0; i < kNodes; ++i) benchmark::DoNotOptimize(ip->CreateObjectNode(NewBox(), names[size_t(i)].c_str()));
  CheckAndReset(state, L"Given9999");
}

void BM_ScriptBoxes(benchmark::State& state) {
  kvhost::script::Interpreter in;
  auto scene = kvhost::script::MakeSceneBinding();
  in.SetScene(scene.get());
  for (auto _ : state)
    if (!in.Run(L"for i = 1 to " + std::to_wstring(kNodes) + L" do Box length:1 width:1 height:1", L"bench"))
      state.SkipWithError("the script failed");
  CheckAndReset(state, L"Box10000");
}

}  // namespace

int main(int argc, char** argv) {
  RegisterPrimitiveClasses();
  GivenNames();
  benchmark::Initialize(&argc, argv);
  kvbench::RegisterAlternating("BM_NamedNodes", BM_NamedNodes, "BM_PlainNodes", BM_PlainNodes);
  benchmark::RegisterBenchmark("BM_ScriptBoxes", BM_ScriptBoxes)->Unit(benchmark::kMillisecond)->Iterations(1);
  kvbench::RatioReporter reporter("BM_NamedNodes", "BM_PlainNodes",
                                  std::to_string(kNodes) + " new nodes, named beside given names", "<= 1.5");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
