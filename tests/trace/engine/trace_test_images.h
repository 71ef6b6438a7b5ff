#pragma once
// Images for the trace tests, held in memory: pixel buffers read row by row
// through the engine's pixel source, and the small disc picture the tests
// trace.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "host/bmm/bitmap.h"
#include "trace/engine/trace_grid.h"

namespace kvtest {

// A w x h image of 16-bit pixels. failRow >= 0 makes that row's read fail;
// reads counts the rows read.
class BufferImage : public trace::TracePixelSource {
 public:
  BufferImage(int w, int h, BMM_Color_64 fill = {}) : w_(w), h_(h), px_(size_t(w) * size_t(h), fill) {}
  int Width() const override { return w_; }
  int Height() const override { return h_; }
  bool ReadRow(int y, BMM_Color_64* row) override {
    ++reads;
    if (y == failRow || y < 0 || y >= h_) return false;
    for (int x = 0; x < w_; ++x) row[x] = px_[size_t(y) * size_t(w_) + size_t(x)];
    return true;
  }
  BMM_Color_64& At(int x, int y) { return px_[size_t(y) * size_t(w_) + size_t(x)]; }
  int failRow = -1;
  int reads = 0;

 private:
  int w_, h_;
  std::vector<BMM_Color_64> px_;
};

// An image that claims a size it does not hold: nothing may be read from it.
class ClaimedSizeImage : public trace::TracePixelSource {
 public:
  ClaimedSizeImage(int w, int h) : w_(w), h_(h) {}
  int Width() const override { return w_; }
  int Height() const override { return h_; }
  bool ReadRow(int, BMM_Color_64*) override {
    ++reads;
    return false;
  }
  int reads = 0;

 private:
  int w_, h_;
};

constexpr BMM_Color_64 kWhite{65535, 65535, 65535, 65535};
constexpr BMM_Color_64 kDark{3084, 3084, 6168, 65535};  // a dark blue-grey (12, 12, 24 in 8 bits)

// A 16 x 8 white image with a dark disc of radius 3 centred on the corner
// point (7, 4): pixel (x, y), spanning x..x+1, is dark when its centre lies
// inside the disc.
inline bool InDisc(int x, int y) {
  const double dx = x + 0.5 - 7.0, dy = y + 0.5 - 4.0;
  return dx * dx + dy * dy <= 9.0;
}
inline BufferImage DiscImage() {
  BufferImage img(16, 8, kWhite);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      if (InDisc(x, y)) img.At(x, y) = kDark;
  return img;
}

// An image drawn as text rows: '#' pixels dark (interior for the default
// interior colour and thresholds), any other character white.
inline BufferImage MaskImage(const std::vector<std::string>& rows) {
  const int h = int(rows.size()), w = h ? int(rows[0].size()) : 0;
  BufferImage img(w, h, kWhite);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (rows[size_t(y)][size_t(x)] == '#') img.At(x, y) = kDark;
  return img;
}

// A mask of lo to lo + spread - 1 pixels a side (width drawn first), each
// pixel '#' with the chance percent in 100, drawn row by row.
inline std::vector<std::string> RandomMask(std::mt19937& random, int lo, int spread, unsigned percent) {
  const int w = lo + int(random() % unsigned(spread)), h = lo + int(random() % unsigned(spread));
  std::vector<std::string> rows(size_t(h), std::string(size_t(w), '.'));
  for (auto& r : rows)
    for (char& ch : r) ch = random() % 100 < percent ? '#' : '.';
  return rows;
}

// The rows on one line, '/' after each, for a failure message.
inline std::string Shown(const std::vector<std::string>& rows) {
  std::string s;
  for (const auto& r : rows) s += r + "/";
  return s;
}

// The grid of the mask image in work, classified with the default colour
// and thresholds. False when it could not be built.
inline bool ClassifiedGrid(trace::TraceWorkData& work, const std::vector<std::string>& rows) {
  trace::TraceEscapeState esc;
  esc.Begin();
  BufferImage img = MaskImage(rows);
  if (trace::BuildPixelGrid(work, &img, esc) != trace::GridResult::Built) return false;
  work.sourceUsable = true;
  return trace::ClassifyPixels(work, trace::ClassifySettings{}, true, esc);
}

}  // namespace kvtest
