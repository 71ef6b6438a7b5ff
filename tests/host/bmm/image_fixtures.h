#pragma once
// Image files written in code for the bitmap tests: PNGs of every colour
// type and depth with a known pattern, JPEGs of flat 8 x 8 blocks, and
// damaged and hostile variants of them.
#include <cstdint>
#include <string>
#include <vector>

#include "host/bmm/bitmap.h"

namespace kvtest {

enum class PngKind { Grey, GreyAlpha, Rgb, Rgba, Palette };

struct PngSpec {
  PngKind kind = PngKind::Rgb;
  int bitDepth = 8;
  int width = 13, height = 7;
  bool interlaced = false;
  bool paletteAlpha = false;  // a tRNS chunk for the palette
};

// The 16-bit RGBA value the pattern of spec has at (x, y), as the host must
// read it back.
BMM_Color_64 PngPixel(const PngSpec& spec, int x, int y);
std::vector<uint8_t> WritePngBytes(const PngSpec& spec);

// A JPEG of flat 8 x 8 blocks (quality 100, no chroma subsampling), each
// block's colour given by JpegBlockColour.
std::vector<uint8_t> WriteJpegBytes(int width, int height, bool grey);
BMM_Color_64 JpegPixel(int x, int y, bool grey);

// The PNG with its header's width and height replaced (the header's CRC
// mended), and the JPEG with its frame header's.
std::vector<uint8_t> WithPngSize(std::vector<uint8_t> png, uint32_t w, uint32_t h);
std::vector<uint8_t> WithJpegSize(std::vector<uint8_t> jpg, uint16_t w, uint16_t h);

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::string& path);

// A scratch directory of the running test (process id and test name),
// made on construction and removed on destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  std::string Path(const std::string& file) const { return dir_ + "/" + file; }

 private:
  std::string dir_;
};

}  // namespace kvtest
