// Tracing a 2048 x 2048 image (16-bit bitmap in memory, a disc of interior
// colour on a gradient): every stage of a first build, from reading the rows
// to the selected output mesh. Beside it, the limit: a plain loop that only
// reads the same rows and converts each pixel to hue, saturation and value.
// The two run in alternating rounds; prints the times and megapixels per
// second of each (medians and spreads over the rounds) and their ratio.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/common/ratio_reporter.h"
#include "trace/engine/trace_grid.h"
#include "trace/engine/trace_pipeline.h"

namespace {

using namespace trace;

constexpr int kSide = 2048;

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
    esc.Begin();
    const bool ok = RunTracePipeline(p, s, work, out, esc, [&](TraceWorkData& w, TraceEscapeState& e) {
      BitmapRows rows(bm);
      return BuildPixelGrid(w, &rows, e) == GridResult::Built ? SourceLoad::Loaded : SourceLoad::Failed;
    });
    // The disc is the interior, and selected.
    if (!ok || out.getNumFaces() != 2 * kSide * kSide || out.faceSel.NumberSet() < kSide * kSide / 3)
      state.SkipWithError("trace failed");
  }
}

void BM_ReadAndConvert(benchmark::State& state) {
  Bitmap* bm = TestImage();
  for (auto _ : state) {
    std::vector<BMM_Color_64> line(kSide);
    std::vector<HSV> colours;
    colours.reserve(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y) {
      bm->GetLinearPixels(0, y, kSide, line.data());
      for (const BMM_Color_64& p : line)
        colours.push_back(RGBToHSV(p.r * (1.f / 65535), p.g * (1.f / 65535), p.b * (1.f / 65535)));
    }
    benchmark::DoNotOptimize(colours.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  kvbench::RegisterAlternating("trace_2048", BM_Trace, "read_convert_2048", BM_ReadAndConvert);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter(
      {{"trace_2048", "read_convert_2048", "tracing a 2048 x 2048 image", "", double(kSide) * kSide, "MP/s"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
