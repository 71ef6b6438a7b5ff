// Loading a 4096 x 4096 RGBA PNG through the bitmap manager and reading
// every row as 16-bit RGBA, beside libpng's own read of the same file into
// memory (the limit: the host's load is that read plus its checks and the
// row reads). Rounds alternate between the two; prints both medians and the
// ratio limit / host (goal: at least 0.8).
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/bmm/bitmap.h"

namespace {

constexpr int kSide = 4096;

const std::string& ImagePath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("kv_png_load_bench_" + std::to_string(::getpid()) + ".png")).string();
  return path;
}

// Smooth gradients with a little texture: compresses like a photograph's
// sky, not like a flat colour.
void WriteImage() {
  std::FILE* f = std::fopen(ImagePath().c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(size_t(kSide) * 4);
  unsigned seed = 12345;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int grain = int((seed >> 16) & 7);
      row[size_t(4 * x)] = png_byte((x / 16 + grain) & 255);
      row[size_t(4 * x + 1)] = png_byte((y / 16 + grain) & 255);
      row[size_t(4 * x + 2)] = png_byte(((x + y) / 32) & 255);
      row[size_t(4 * x + 3)] = 255;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

std::vector<double>& Times(int which) {
  static std::vector<double> t[2];
  return t[which];
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double HostLoad() {
  const auto t0 = std::chrono::steady_clock::now();
  BitmapInfo bi(kv::FromUTF8(ImagePath()).c_str());
  Bitmap* bm = TheManager->Load(&bi);
  if (!bm) return -1;
  std::vector<BMM_Color_64> row(kSide);
  uint64_t sum = 0;
  for (int y = 0; y < kSide; ++y) {
    if (!bm->GetLinearPixels(0, y, kSide, row.data())) return -1;
    sum += row[size_t(y)].g;
  }
  bm->DeleteThis();
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double LibpngRead() {
  const auto t0 = std::chrono::steady_clock::now();
  std::FILE* f = std::fopen(ImagePath().c_str(), "rb");
  if (!f) return -1;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_info(png, info);
  const size_t stride = png_get_rowbytes(png, info);
  std::vector<png_byte> pixels(stride * kSide);
  std::vector<png_bytep> rows(kSide);
  for (int y = 0; y < kSide; ++y) rows[size_t(y)] = pixels.data() + size_t(y) * stride;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  benchmark::DoNotOptimize(pixels.data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One round runs both, in turns; the benchmark's own time is the pair's.
void BM_PngLoadRounds(benchmark::State& state) {
  for (auto _ : state) {
    const double ours = HostLoad(), limit = LibpngRead();
    if (ours < 0 || limit < 0) {
      state.SkipWithError("the image did not load");
      return;
    }
    Times(0).push_back(ours);
    Times(1).push_back(limit);
  }
}

BENCHMARK(BM_PngLoadRounds)->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

int main(int argc, char** argv) {
  WriteImage();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(ImagePath());
  if (Times(0).empty()) return 0;
  const double ours = Median(Times(0)), limit = Median(Times(1));
  std::printf("\n%d x %d RGBA PNG, %zu rounds\n", kSide, kSide, Times(0).size());
  std::printf("host load + 16-bit rows %8.1f ms   libpng read %8.1f ms   ratio %.2f (goal >= 0.80)\n", ours * 1e3,
              limit * 1e3, limit / ours);
  return 0;
}
