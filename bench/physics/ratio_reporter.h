#pragma once
// Console output of the benchmarks plus the ratio of our time to the peer's.
// The two halves run in turn, ours then the peer's, several rounds, so a drift
// of the machine's speed or an allocator warmed by the first half cannot
// favour either; the ratio quoted is the median of the round-by-round ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kvbp::bench {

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

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(std::string ours, std::string peer, std::string what, double goal = 1.2)
      : ours_(std::move(ours)), peer_(std::move(peer)), what_(std::move(what)), goal_(goal) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times_[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatio() const {
    auto ours = times_.find(ours_), peer = times_.find(peer_);
    if (ours == times_.end() || peer == times_.end()) return;
    const size_t n = std::min(ours->second.size(), peer->second.size());
    std::vector<double> ratios;
    for (size_t i = 0; i < n; ++i) ratios.push_back(ours->second[i] / peer->second[i]);
    std::printf("%s: %s %.1f ms, %s %.1f ms (medians of %zu alternating rounds), ratio %.3f (goal <= %.1f)\n",
                what_.c_str(), ours_.c_str(), Median(ours->second), peer_.c_str(), Median(peer->second), n,
                Median(ratios), goal_);
  }

 private:
  static double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
  }
  std::string ours_, peer_, what_;
  double goal_;
  std::map<std::string, std::vector<double>> times_;
};

}  // namespace kvbp::bench
