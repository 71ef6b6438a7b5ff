// Writing and reading back a cache of 1,000 nodes x 1,000 samples, beside a
// plain fwrite/fread of the same number of bytes in the same folder (the
// physical limit here), in alternating rounds. Prints the medians of each,
// in ms and MB/s, and the median round ratio, with their spread; goal: at
// least half the plain throughput. The folder is KV_BENCH_DIR or the working
// directory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/ratio_reporter.h"
#include "cache/engine/cache_reader.h"
#include "cache/engine/cache_writer.h"
#include "host/util/strings.h"

using namespace KestrovTools;

namespace {

constexpr int kNodes = 1000;
constexpr int kSamples = 1000;

std::string Folder() {
  const char* d = std::getenv("KV_BENCH_DIR");
  return d && *d ? d : ".";
}
std::string CachePath() { return Folder() + "/bench_cache_" + std::to_string(::getpid()) + ".kvc"; }
std::string PlainPath() { return Folder() + "/bench_plain_" + std::to_string(::getpid()) + ".bin"; }

CacheMesh Box() {
  CacheMesh m;
  m.verts.resize(8);
  m.faces.resize(12);
  BuildBox(Box3(Point3(-1, -1, -1), Point3(1, 1, 1)), m, 0, 0, 0);
  return m;
}

bool WriteCache() {
  kvCacheWriter w(kv::FromUTF8(CachePath()), Matrix3(), Interval(0, kSamples - 1), 1);
  const CacheMesh box = Box();
  for (int i = 0; i < kNodes; ++i) {
    NodeSnapshot s;
    s.name = L"Fragment" + std::to_wstring(i);
    s.mesh = box;
    s.sample = [i](TimeValue t) {
      NodeSample r;
      r.tm.SetTrans(Point3(float(i), float(t) * 0.1f, 0.f));
      return r;
    };
    w.AddSnapshot(std::move(s));
  }
  return w.Write({});
}

int64_t CacheFileSize() { return MeasureFile(kv::FromUTF8(CachePath())); }

// The file's size as first written, which every later run must give again.
int64_t& ExpectedBytes() {
  static int64_t bytes = 0;
  return bytes;
}

// The last node at the last sample, as WriteCache records it.
Point3 LastPosition() { return Point3(float(kNodes - 1), float(kSamples - 1) * 0.1f, 0.f); }

// Ours and the peer do the same work: the same number of bytes to one file
// of the same folder, fresh memory to read into. Every run checks its output.
void BM_CacheWrite(benchmark::State& state) {
  for (auto _ : state)
    if (!WriteCache() || CacheFileSize() != ExpectedBytes()) state.SkipWithError("write failed");
}

void BM_PlainFwrite(benchmark::State& state) {
  const std::vector<char> data(size_t(ExpectedBytes()), 1);
  for (auto _ : state) {
    FILE* f = std::fopen(PlainPath().c_str(), "wb");
    const bool ok = f && std::fwrite(data.data(), 1, data.size(), f) == data.size();
    if (!f || std::fclose(f) != 0 || !ok) state.SkipWithError("fwrite failed");
  }
}

void BM_CacheRead(benchmark::State& state) {
  for (auto _ : state) {
    kvCacheReader r(kv::FromUTF8(CachePath()));
    if (!r.PreloadAllSamples() || !r.AllSamplesLoaded()) state.SkipWithError("read failed");
    const auto last = r.Sample(kSamples - 1, kNodes - 1);
    if (!last || !(last->tm.GetTrans() == LastPosition())) state.SkipWithError("read back wrong");
  }
}

void BM_PlainFread(benchmark::State& state) {
  const size_t bytes = size_t(ExpectedBytes());
  for (auto _ : state) {
    std::unique_ptr<char[]> data(new char[bytes]);
    FILE* f = std::fopen(CachePath().c_str(), "rb");
    const bool ok = f && std::fread(data.get(), 1, bytes, f) == bytes;
    if (f) std::fclose(f);
    if (!ok) state.SkipWithError("fread failed");
    benchmark::DoNotOptimize(data.get());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!WriteCache()) {
    std::fprintf(stderr, "cannot write %s\n", CachePath().c_str());
    return 1;
  }
  ExpectedBytes() = CacheFileSize();
  benchmark::Initialize(&argc, argv);
  constexpr int kRounds = 9;
  kvbench::RegisterAlternating("CacheWrite", BM_CacheWrite, "PlainFwrite", BM_PlainFwrite, kRounds);
  kvbench::RegisterAlternating("CacheRead", BM_CacheRead, "PlainFread", BM_PlainFread, kRounds);
  const double bytes = double(ExpectedBytes());
  const std::string what = std::to_string(kNodes) + " nodes x " + std::to_string(kSamples) + " samples, " +
                           std::to_string(int(bytes / 1e6)) + " MB in " + Folder();
  // Goal: at least half the plain stream's throughput, a time ratio of at most 2.
  kvbench::RatioReporter reporter({{"CacheWrite", "PlainFwrite", "write " + what, "<= 2.0", bytes},
                                   {"CacheRead", "PlainFread", "read " + what, "<= 2.0", bytes}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  if (!std::getenv("KV_BENCH_KEEP")) std::remove(CachePath().c_str());
  std::remove(PlainPath().c_str());
  return 0;
}
