#pragma once
// Side-by-side figures for the benchmarks: ours and the peer run in turn,
// one iteration each, several rounds, so a drift of the machine's speed or an
// allocator warmed by the first half cannot favour either. For each pair the
// console gets both medians and the median of the round-by-round ratios
// (ours / peer), each with its spread (the lowest and highest round).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kvbench {

constexpr int kRounds = 5;

// Registers `rounds` alternating single-iteration runs of ours and the peer.
inline void RegisterAlternating(const std::string& ours, const std::function<void(benchmark::State&)>& oursFn,
                                const std::string& peer, const std::function<void(benchmark::State&)>& peerFn,
                                int rounds = kRounds) {
  for (int i = 0; i < rounds; ++i) {
    benchmark::RegisterBenchmark(ours.c_str(), oursFn)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark(peer.c_str(), peerFn)->Unit(benchmark::kMillisecond)->Iterations(1);
  }
}

// One comparison: the two benchmark names, what they do, the goal for the
// time ratio (text, e.g. "<= 1.2"; empty for none) and, for throughput, the
// bytes one run moves (0 for none), or another amount with the name of a
// million of it per second (e.g. pixels and "MP/s").
struct RatioPair {
  std::string ours, peer, what, goal;
  double bytes = 0;
  std::string unit = "MB/s";
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<RatioPair> pairs) : pairs_(std::move(pairs)) {}
  RatioReporter(std::string ours, std::string peer, std::string what, std::string goal = "<= 1.2")
      : pairs_{{std::move(ours), std::move(peer), std::move(what), std::move(goal)}} {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) failed_[r.run_name.function_name] += 1;
      else times_[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    for (const RatioPair& p : pairs_) Print(p);
  }
  void PrintRatio() const { PrintRatios(); }

 private:
  struct Spread {
    double median = 0, low = 0, high = 0;
  };
  static Spread Of(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return {n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]), v.front(), v.back()};
  }

  void Print(const RatioPair& p) const {
    for (const std::string* name : {&p.ours, &p.peer})
      if (auto f = failed_.find(*name); f != failed_.end()) {
        std::printf("%s: %s failed its check in %d rounds: no figure\n", p.what.c_str(), name->c_str(), f->second);
        return;
      }
    auto ours = times_.find(p.ours), peer = times_.find(p.peer);
    if (ours == times_.end() || peer == times_.end()) return;
    const size_t n = std::min(ours->second.size(), peer->second.size());
    std::vector<double> ratios;
    for (size_t i = 0; i < n; ++i) ratios.push_back(ours->second[i] / peer->second[i]);
    const Spread a = Of(ours->second), b = Of(peer->second), r = Of(ratios);
    std::printf("%s (medians [lowest-highest] of %zu alternating rounds):\n", p.what.c_str(), n);
    Side(p.ours, a, p.bytes, p.unit);
    Side(p.peer, b, p.bytes, p.unit);
    std::printf("  ratio %s / %s  %.3f [%.3f-%.3f]%s%s%s\n", p.ours.c_str(), p.peer.c_str(), r.median, r.low, r.high,
                p.goal.empty() ? "" : " (goal ", p.goal.c_str(), p.goal.empty() ? "" : ")");
  }

  // Times are in milliseconds (the unit the pairs are registered with).
  static void Side(const std::string& name, const Spread& s, double bytes, const std::string& unit) {
    std::printf("  %-28s %10.2f ms [%.2f-%.2f]", name.c_str(), s.median, s.low, s.high);
    if (bytes > 0 && s.median > 0) std::printf("   %8.1f %s", bytes / 1e6 / (s.median / 1e3), unit.c_str());
    std::printf("\n");
  }

  std::vector<RatioPair> pairs_;
  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, int> failed_;
};

}  // namespace kvbench
