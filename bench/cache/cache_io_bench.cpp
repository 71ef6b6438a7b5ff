// Writing and reading back a cache of 1,000 nodes x 1,000 samples, beside a
// plain fwrite/fread of the same number of bytes in the same folder (the
// physical limit here). Prints MB/s of each and their ratio; goal >= 0.5.
// The folder is KV_BENCH_DIR or the working directory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// Best seconds per iteration of each benchmark, for the ratio lines.
std::map<std::string, double>& Best() {
  static std::map<std::string, double> best;
  return best;
}

template <typename F>
void Timed(benchmark::State& state, const char* name, int64_t bytes, F&& body) {
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    body();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    auto [it, fresh] = Best().emplace(name, s);
    if (!fresh && s < it->second) it->second = s;
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_CacheWrite(benchmark::State& state) {
  WriteCache();
  const int64_t bytes = CacheFileSize();
  Timed(state, "write", bytes, [&] {
    if (!WriteCache()) state.SkipWithError("write failed");
  });
}

void BM_PlainFwrite(benchmark::State& state) {
  WriteCache();
  const int64_t bytes = CacheFileSize();
  const std::vector<char> data(size_t(bytes), 1);
  Timed(state, "fwrite", bytes, [&] {
    FILE* f = std::fopen(PlainPath().c_str(), "wb");
    const bool ok = f && std::fwrite(data.data(), 1, data.size(), f) == data.size();
    if (!f || std::fclose(f) != 0 || !ok) state.SkipWithError("fwrite failed");
  });
}

void BM_CacheRead(benchmark::State& state) {
  WriteCache();
  const int64_t bytes = CacheFileSize();
  Timed(state, "read", bytes, [&] {
    kvCacheReader r(kv::FromUTF8(CachePath()));
    if (!r.PreloadAllSamples() || !r.AllSamplesLoaded()) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(r.Sample(kSamples - 1, kNodes - 1));
  });
}

void BM_PlainFread(benchmark::State& state) {
  WriteCache();
  const int64_t bytes = CacheFileSize();
  // Like the reader, each read gets fresh memory to hold the file.
  Timed(state, "fread", bytes, [&] {
    std::unique_ptr<char[]> data(new char[size_t(bytes)]);
    FILE* f = std::fopen(CachePath().c_str(), "rb");
    const bool ok = f && std::fread(data.get(), 1, size_t(bytes), f) == size_t(bytes);
    if (f) std::fclose(f);
    if (!ok) state.SkipWithError("fread failed");
    benchmark::DoNotOptimize(data.get());
  });
}

BENCHMARK(BM_CacheWrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainFwrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CacheRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainFread)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double mb = double(CacheFileSize()) / 1e6;
  auto line = [&](const char* what, const char* ours, const char* peer) {
    auto& b = Best();
    if (!b.count(ours) || !b.count(peer)) return;
    const double a = mb / b[ours], p = mb / b[peer];
    std::printf("%-6s cache %8.1f MB/s   plain %-6s %8.1f MB/s   ratio %.2f (goal >= 0.50)\n", what, a, peer, p, a / p);
  };
  std::printf("\n%d nodes x %d samples, %.1f MB in %s\n", kNodes, kSamples, mb, Folder().c_str());
  line("write", "write", "fwrite");
  line("read", "read", "fread");
  if (!std::getenv("KV_BENCH_KEEP")) std::remove(CachePath().c_str());
  std::remove(PlainPath().c_str());
  return 0;
}
