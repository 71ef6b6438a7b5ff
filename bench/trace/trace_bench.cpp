// Tracing a 2048 x 2048 image (16-bit bitmap in memory, one disc of the
// interior colour on a gradient): every stage of a first build with the
// default options (relax, optimise, collinear vertices, edge visibility),
// from reading the rows to the selected output mesh. Beside it, in the same
// run and alternating rounds:
//  - the limit of the source stage: a plain loop that only reads the same
//    rows and converts each pixel to hue, saturation and value;
//  - potrace tracing the same image, thresholded, into its paths (the peer
//    of the boundary stage), next to our boundary loops of the classified
//    grid alone.
// Prints the times (medians and spreads over the rounds) and the ratios.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/common/ratio_reporter.h"
#include "trace/engine/trace_grid.h"
#include "trace/engine/trace_loops.h"
#include "trace/engine/trace_pipeline.h"

#ifdef KV_BENCH_HAVE_POTRACE
#include <potracelib.h>
#endif

namespace {

using namespace trace;

constexpr int kSide = 2048;

bool InDisc(int x, int y) {
  const double dx = x - kSide / 2.0, dy = y - kSide / 2.0;
  return dx * dx + dy * dy < (kSide / 3.0) * (kSide / 3.0);
}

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
        const WORD g = WORD(65535 * (x + y) / (2 * kSide));
        row[size_t(x)] = InDisc(x, y) ? BMM_Color_64{2000, 1000, 3000, 65535} : BMM_Color_64{65535, g, WORD(65535 - g), 65535};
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
    // The disc is one interior outline, optimised down to its outline's
    // vertices, and selected.
    if (!ok || work.boundaryLoops.size() != 1 || out.getNumFaces() > 200000 || !out.faceSel.AnyBitSet())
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

// The classified grid of the image, made once.
TraceWorkData& ClassifiedGrid() {
  static TraceWorkData* work = [] {
    auto* w = new TraceWorkData;
    TraceEscapeState esc;
    esc.Begin();
    BitmapRows rows(TestImage());
    BuildPixelGrid(*w, &rows, esc);
    ClassifyPixels(*w, ClassifySettings{}, true, esc);
    return w;
  }();
  return *work;
}

void BM_BoundaryLoops(benchmark::State& state) {
  TraceWorkData& work = ClassifiedGrid();
  for (auto _ : state) {
    BoundaryLoops loops;
    if (GridBoundaryLoops(work, loops) != 1) state.SkipWithError("no single outline");
    benchmark::DoNotOptimize(loops.data());
  }
}

#ifdef KV_BENCH_HAVE_POTRACE
// The same interior as a potrace bitmap: one bit per pixel, set inside.
potrace_bitmap_t& PotraceImage() {
  static potrace_bitmap_t bm = [] {
    constexpr int kBits = 8 * int(sizeof(potrace_word));
    potrace_bitmap_t b;
    b.w = kSide;
    b.h = kSide;
    b.dy = (kSide + kBits - 1) / kBits;
    auto* map = new potrace_word[size_t(b.dy) * kSide]();
    const TraceWorkData& work = ClassifiedGrid();
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        if (work.interiorFaces[2 * (y * kSide + x)])
          map[size_t(y) * size_t(b.dy) + size_t(x / kBits)] |= potrace_word(1) << (kBits - 1 - x % kBits);
    b.map = map;
    return b;
  }();
  return bm;
}

void BM_Potrace(benchmark::State& state) {
  potrace_bitmap_t& bm = PotraceImage();
  for (auto _ : state) {
    potrace_param_t* param = potrace_param_default();
    potrace_state_t* st = potrace_trace(param, &bm);
    int paths = 0;
    if (st && st->status == POTRACE_STATUS_OK)
      for (potrace_path_t* p = st->plist; p; p = p->next) ++paths;
    if (paths != 1) state.SkipWithError("potrace failed");
    potrace_state_free(st);
    potrace_param_free(param);
  }
}
#endif

}  // namespace

int main(int argc, char** argv) {
  kvbench::RegisterAlternating("trace_2048", BM_Trace, "read_convert_2048", BM_ReadAndConvert);
  std::vector<kvbench::RatioPair> pairs = {
      {"trace_2048", "read_convert_2048", "tracing a 2048 x 2048 image, beside reading its pixels", "",
       double(kSide) * kSide, "MP/s"}};
#ifdef KV_BENCH_HAVE_POTRACE
  kvbench::RegisterAlternating("trace_2048 ", BM_Trace, "potrace_2048", BM_Potrace);
  kvbench::RegisterAlternating("boundary_loops_2048", BM_BoundaryLoops, "potrace_2048 ", BM_Potrace);
  pairs.push_back({"trace_2048 ", "potrace_2048", "the whole trace beside potrace's", "", double(kSide) * kSide, "MP/s"});
  pairs.push_back({"boundary_loops_2048", "potrace_2048 ", "the boundary loops beside potrace's trace", "",
                   double(kSide) * kSide, "MP/s"});
#else
  std::printf("potrace is not installed: its comparisons are left out (scripts/setup installs libpotrace-dev)\n");
#endif
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter(pairs);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
