// Tracing a 2048 x 2048 image (16-bit bitmap in memory, a disc of interior
// colour on a gradient): every stage of a first build, from reading the rows
// to the selected output mesh. Beside it, the limit: a plain loop that only
// reads the same rows and converts each pixel to hue, saturation and value.
// The two run in alternating rounds; prints megapixels per second of each
// (median and spread over the rounds) and the ratio of the medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "trace/engine/trace_grid.h"
#include "trace/engine/trace_pipeline.h"

namespace {

using namespace trace;

constexpr int kSide = 2048;
constexpr int kRounds = 5;

Bitmap* TestImage() {
  static Bitmap* bm = [] {
    BitmapInfo bi;
    bi.SetWidth(kSide);
    bi.SetHeight(kSide);
    bi.SetType(BMM_TRUE_64);
    Bitmap* b = TheManager->Create(&bi);
    std::vector<BMM_Color_64> row(kSide);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const double dx = x - kSide / 2.0, dy = y - kSide / 2.0;
        const bool in = dx * dx + dy * dy < (kSide / 3.0) * (kSide / 3.0);
        const WORD g = WORD(65535 * (x + y) / (2 * kSide));
        row[size_t(x)] = in ? BMM_Color_64{2000, 1000, 3000, 65535} : BMM_Color_64{65535, g, WORD(65535 - g), 65535};
      }
      b->PutPixels(0, y, kSide, row.data());
    }
    return b;
  }();
  return bm;
}

class BitmapRows : public TracePixelSource {
 public:
  explicit BitmapRows(Bitmap* bm) : bm_(bm) {}
  int Width() const override { return bm_->Width(); }
  int Height() const override { return bm_->Height(); }
  bool ReadRow(int y, BMM_Color_64* row) override { return bm_->GetLinearPixels(0, y, Width(), row) != 0; }

 private:
  Bitmap* bm_;
};

std::map<std::string, std::vector<double>>& Seconds() {
  static std::map<std::string, std::vector<double>> s;
  return s;
}

void Record(benchmark::State& state, const char* name, double seconds) {
  Seconds()[name].push_back(seconds);
  state.counters["MP/s"] = double(kSide) * kSide / 1e6 / seconds;
}

void BM_Trace(benchmark::State& state) {
  Bitmap* bm = TestImage();
  for (auto _ : state) {
    TracePipeline p;
    TraceSettings s;
    s.width = s.length = 100;
    s.selectInteriorFront = 1;
    p.effective = ComputeEffectiveState(s);
    TraceWorkData work;
    TraceEscapeState esc;
    Mesh out;
    const auto t0 = std::chrono::steady_clock::now();
    esc.Begin();
    const bool ok = RunTracePipeline(p, s, work, out, esc, [&](TraceWorkData& w, TraceEscapeState& e) {
      BitmapRows rows(bm);
      return BuildPixelGrid(w, &rows, e) == GridResult::Built ? SourceLoad::Loaded : SourceLoad::Failed;
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!ok || out.getNumFaces() != 2 * kSide * kSide) state.SkipWithError("trace failed");
    benchmark::DoNotOptimize(out.faceSel.NumberSet());
    Record(state, "trace", seconds);
  }
}

void BM_ReadAndConvert(benchmark::State& state) {
  Bitmap* bm = TestImage();
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<BMM_Color_64> line(kSide);
    std::vector<HSV> colours;
    colours.reserve(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y) {
      bm->GetLinearPixels(0, y, kSide, line.data());
      for (const BMM_Color_64& p : line)
        colours.push_back(RGBToHSV(p.r * (1.f / 65535), p.g * (1.f / 65535), p.b * (1.f / 65535)));
    }
    benchmark::DoNotOptimize(colours.data());
    Record(state, "read+convert", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 0; i < kRounds; ++i) {
    benchmark::RegisterBenchmark("trace_2048", BM_Trace)->Unit(benchmark::kMillisecond)->Iterations(1);
    benchmark::RegisterBenchmark("read_convert_2048", BM_ReadAndConvert)->Unit(benchmark::kMillisecond)->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double mp = double(kSide) * kSide / 1e6;
  auto& s = Seconds();
  if (!s.count("trace") || !s.count("read+convert")) return 0;
  auto report = [&](const char* name) {
    const auto& v = s[name];
    const double lo = mp / *std::max_element(v.begin(), v.end()), hi = mp / *std::min_element(v.begin(), v.end());
    const double med = mp / Median(v);
    std::printf("%-13s %7.1f MP/s (rounds %.1f .. %.1f)\n", name, med, lo, hi);
    return med;
  };
  std::printf("\n%d x %d pixels, %zu alternating rounds\n", kSide, kSide, s["trace"].size());
  const double traced = report("trace"), limit = report("read+convert");
  std::printf("trace / read+convert: %.2f\n", traced / limit);
  return 0;
}
