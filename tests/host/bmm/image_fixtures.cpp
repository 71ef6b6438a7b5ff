/*
 * Builds PNG and JPEG files in memory whose pixels follow fixed formulas, so a test can work out
 * each expected colour without decoding anything. The PNG writer and PngPixel both draw on Sample
 * and the palette tables, and the JPEG writer takes its colours from JpegPixel, so file and
 * expectation change together. Two patchers rewrite the dimensions in finished bytes and leave the
 * image data alone. The rest moves bytes to and from disk and gives a running test its own
 * directory.
 */
#include "tests/host/bmm/image_fixtures.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

namespace kvtest {
namespace {

// Sample takes palette indices modulo 5, so the length here, in kPaletteAlpha and in the PLTE and
// tRNS calls must stay the same.
const uint8_t kPalette[5][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}, {200, 150, 100}};
const uint8_t kPaletteAlpha[5] = {255, 128, 0, 64, 255};

int Channels(PngKind k) {
  switch (k) {
    case PngKind::Grey: case PngKind::Palette: return 1;
    case PngKind::GreyAlpha: return 2;
    case PngKind::Rgb: return 3;
    case PngKind::Rgba: return 4;
  }
  return 0;
}

// The file's sample of channel c at (x, y), at the file's depth.
unsigned Sample(const PngSpec& s, int x, int y, int c) {
  // The index stays below 5, which needs three bits, so a palette image must use depth 4 or 8. At
  // (3, 4) it is 11 % 5 = 1.
  if (s.kind == PngKind::Palette) return unsigned(x + 2 * y) % 5;
  // Covers the whole range of the depth: at depth 2, (2, 3) gives 5 % 4 = 1.
  if (s.bitDepth < 8) return unsigned(x + y) % (1u << s.bitDepth);
  if (s.bitDepth == 16) return unsigned(x * 4099 + y * 7919 + c * 12345) & 0xFFFF;
  return unsigned(x * 37 + y * 71 + c * 50) & 0xFF;
}

// Widens a sample to 16 bits by way of 8 bits; multiplying by 257 repeats the byte, so 0x12
// becomes 0x1212 and 255 becomes 65535. At depth 2 a sample of 1 becomes 255 / 3 = 85, then 21845.
WORD To16(unsigned v, int depth) {
  if (depth == 16) return WORD(v);
  const unsigned v8 = depth == 8 ? v : v * 255 / ((1u << depth) - 1);
  return WORD(v8 * 257);
}

// Most significant byte first, the order PNG uses for its integers.
void AppendBE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
}

// libpng hands over the encoded file in pieces; each is appended to the vector registered through
// png_set_write_fn.
void OnWrite(png_structp p, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
  out->insert(out->end(), data, data + n);
}
void OnFlush(png_structp) {}

}  // namespace

BMM_Color_64 PngPixel(const PngSpec& s, int x, int y) {
  if (s.kind == PngKind::Palette) {
    const unsigned i = Sample(s, x, y, 0);
    // Without a tRNS chunk every palette entry is opaque.
    return {WORD(kPalette[i][0] * 257), WORD(kPalette[i][1] * 257), WORD(kPalette[i][2] * 257),
            WORD((s.paletteAlpha ? kPaletteAlpha[i] : 255) * 257)};
  }
  const int d = s.bitDepth;
  // A grey file has to come back with the one sample in all three colour channels; kinds without
  // an alpha channel read as fully opaque.
  if (s.kind == PngKind::Grey || s.kind == PngKind::GreyAlpha) {
    const WORD g = To16(Sample(s, x, y, 0), d);
    return {g, g, g, s.kind == PngKind::GreyAlpha ? To16(Sample(s, x, y, 1), d) : WORD(65535)};
  }
  return {To16(Sample(s, x, y, 0), d), To16(Sample(s, x, y, 1), d), To16(Sample(s, x, y, 2), d),
          s.kind == PngKind::Rgba ? To16(Sample(s, x, y, 3), d) : WORD(65535)};
}

std::vector<uint8_t> WritePngBytes(const PngSpec& s) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, OnWrite, OnFlush);
  // Indexed by the numeric value of PngKind, so the order must follow the enum's.
  const int types[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGBA,
                       PNG_COLOR_TYPE_PALETTE};
  png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.bitDepth, types[int(s.kind)],
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (s.kind == PngKind::Palette) {
    png_color pal[5];
    for (int i = 0; i < 5; ++i) pal[i] = {kPalette[i][0], kPalette[i][1], kPalette[i][2]};
    png_set_PLTE(png, info, pal, 5);
    if (s.paletteAlpha) png_set_tRNS(png, info, kPaletteAlpha, 5, nullptr);
  }
  const int ch = Channels(s.kind);
  // Rounded up to whole bytes: 13 pixels of one 1-bit channel need 13 bits, so (13 + 7) / 8 = 2
  // bytes.
  const size_t rowBytes = (size_t(s.width) * size_t(ch) * size_t(s.bitDepth) + 7) / 8;
  // The rows must start at zero because the branch for small depths only ORs bits in.
  std::vector<std::vector<uint8_t>> rows(size_t(s.height), std::vector<uint8_t>(rowBytes, 0));
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      for (int c = 0; c < ch; ++c) {
        const unsigned v = Sample(s, x, y, c);
        uint8_t* row = rows[size_t(y)].data();
        if (s.bitDepth == 16) {
          // 16-bit samples are stored high byte first.
          row[2 * (x * ch + c)] = uint8_t(v >> 8);
          row[2 * (x * ch + c) + 1] = uint8_t(v);
        } else if (s.bitDepth == 8) {
          row[x * ch + c] = uint8_t(v);
        } else {
          const int bit = x * s.bitDepth;  // one channel: grey or palette index
          // The leftmost pixel takes the highest bits. At depth 2, x = 1 starts at bit 2 and is
          // shifted by 8 - 2 - 2 = 4.
          row[bit / 8] = uint8_t(row[bit / 8] | (v << (8 - s.bitDepth - bit % 8)));
        }
      }
  std::vector<png_bytep> ptrs;
  // These point into rows, which must not be resized before png_write_image returns. It takes full
  // rows for interlaced images too and makes the passes itself.
  for (auto& r : rows) ptrs.push_back(r.data());
  png_write_info(png, info);
  png_write_image(png, ptrs.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

BMM_Color_64 JpegPixel(int x, int y, bool grey) {
  // Integer division gives all pixels of a block the same b. At (20, 9), b = 2 + 3 = 5, so red is
  // 40 + 50 * 1 = 90, green 200 and blue 90 + 20 * 2 = 130.
  const int b = (x / 8) + 3 * (y / 8);
  const uint8_t r = uint8_t(40 + 50 * (b % 4)), g = uint8_t(200 - 30 * (b % 5)), bl = uint8_t(90 + 20 * (b % 3));
  if (grey) return {WORD(r * 257), WORD(r * 257), WORD(r * 257), 65535};
  return {WORD(r * 257), WORD(g * 257), WORD(bl * 257), 65535};
}

std::vector<uint8_t> WriteJpegBytes(int width, int height, bool grey) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // The library allocates the buffer; mem and size are final only after jpeg_finish_compress, and
  // the caller must free the memory.
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // Needs in_color_space to be set, and resets quality and sampling factors, so the two
  // adjustments below must come after it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 100, TRUE);
  // With every factor at 1, a chroma block covers the same 8 x 8 pixels as a luma block, so
  // neighbouring colours don't mix.
  for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t(width) * size_t(c.input_components));
  while (c.next_scanline < c.image_height) {
    const int y = int(c.next_scanline);
    for (int x = 0; x < width; ++x) {
      BMM_Color_64 p = JpegPixel(x, y, grey);
      // The high byte is the original 8-bit value: 90 * 257 = 23130, and 23130 >> 8 = 90.
      if (grey) row[size_t(x)] = uint8_t(p.r >> 8);
      else {
        row[3 * size_t(x)] = uint8_t(p.r >> 8);
        row[3 * size_t(x) + 1] = uint8_t(p.g >> 8);
        row[3 * size_t(x) + 2] = uint8_t(p.b >> 8);
      }
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

std::vector<uint8_t> WithPngSize(std::vector<uint8_t> png, uint32_t w, uint32_t h) {
  // Signature (8), then the header chunk: length (4), "IHDR" (4), data (13), CRC (4).
  std::vector<uint8_t> dims;
  AppendBE32(dims, w);
  AppendBE32(dims, h);
  // The width starts at 8 + 4 + 4 = 16, with the height right behind it.
  std::memcpy(&png[16], dims.data(), 8);
  std::vector<uint8_t> crc;
  // The CRC covers the chunk's type and data but not its length: 4 + 13 = 17 bytes from offset 12,
  // which puts the stored CRC at 29.
  AppendBE32(crc, uint32_t(crc32(0, &png[12], 17)));
  std::memcpy(&png[29], crc.data(), 4);
  return png;
}

// Patches the first baseline (C0) or progressive (C2) frame header it meets and throws if there is
// none. The loop bound keeps the furthest byte written, i + 8, inside the data.
std::vector<uint8_t> WithJpegSize(std::vector<uint8_t> jpg, uint16_t w, uint16_t h) {
  for (size_t i = 0; i + 9 < jpg.size(); ++i)
    if (jpg[i] == 0xFF && (jpg[i + 1] == 0xC0 || jpg[i + 1] == 0xC2)) {
      // Marker (2), length (2), precision (1), height (2), width (2).
      jpg[i + 5] = uint8_t(h >> 8);
      jpg[i + 6] = uint8_t(h);
      jpg[i + 7] = uint8_t(w >> 8);
      jpg[i + 8] = uint8_t(w);
      return jpg;
    }
  throw std::runtime_error("no frame header");
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that can't be opened gives an empty vector.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Must run inside a test, since current_test_info is null elsewhere. Slashes, which parameterised
// test names contain, are replaced so that the name stays one directory level. Two instances in
// one test share the same directory.
ScratchDir::ScratchDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  dir_ = (std::filesystem::temp_directory_path() / ("kv_bmm_" + std::to_string(::getpid()) + "_" + name)).string();
  std::filesystem::create_directories(dir_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(dir_, ec);
}

}  // namespace kvtest
