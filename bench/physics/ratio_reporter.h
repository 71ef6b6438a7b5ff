#pragma once
// Console output of the benchmarks plus the ratio of our time to the peer's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace kvbp::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(std::string ours, std::string peer, std::string what)
      : ours_(std::move(ours)), peer_(std::move(peer)), what_(std::move(what)) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) times_[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatio() const {
    auto ours = times_.find(ours_), peer = times_.find(peer_);
    if (ours == times_.end() || peer == times_.end()) return;
    std::printf("%s: %s %.1f ms, %s %.1f ms, ratio %.3f (goal <= 1.2)\n", what_.c_str(), ours_.c_str(),
                ours->second, peer_.c_str(), peer->second, ours->second / peer->second);
  }

 private:
  std::string ours_, peer_, what_;
  std::map<std::string, double> times_;
};

}  // namespace kvbp::bench
