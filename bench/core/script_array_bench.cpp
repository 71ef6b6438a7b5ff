// A script loop writing 20,000 array items by index and reading them back
// (`a[i] = i`, then `s += a[i]`) beside the same loop on a plain variable
// (`s = i`, then `s += i`), in alternating rounds: what indexing costs on
// top of the interpreter's own loop. Goal: an indexed write or read costs
// about what reading its variables costs (three reads for two) plus the
// array's growth (ratio <= 3), whatever the array's length.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/common/ratio_reporter.h"
#include "host/kvhost/script_interp.h"

namespace {

constexpr int kItems = 20000;

void RunScript(benchmark::State& state, const std::wstring& script) {
  for (auto _ : state) {
    kvhost::script::Interpreter in;
    FPValue sum;
    std::wstring error;
    if (!in.Evaluate(script, sum, error) || sum.i != kItems * (kItems + 1) / 2) state.SkipWithError("wrong sum");
  }
}

void BM_IndexedArray(benchmark::State& state) {
  const std::wstring n = std::to_wstring(kItems);
  RunScript(state, L"a = #(); for i = 1 to " + n + L" do a[i] = i\ns = 0; for i = 1 to " + n + L" do s += a[i]\ns");
}

void BM_PlainVariable(benchmark::State& state) {
  const std::wstring n = std::to_wstring(kItems);
  RunScript(state, L"v = 0; for i = 1 to " + n + L" do v = i\ns = 0; for i = 1 to " + n + L" do s += i\ns");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kvbench::RegisterAlternating("BM_IndexedArray", BM_IndexedArray, "BM_PlainVariable", BM_PlainVariable);
  kvbench::RatioReporter reporter("BM_IndexedArray", "BM_PlainVariable",
                                  std::to_string(kItems) + " script array writes and reads beside a variable's",
                                  "<= 3");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
