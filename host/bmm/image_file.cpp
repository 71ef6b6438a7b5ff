/*
 * Decodes a PNG or JPEG file into RGBA pixel storage, choosing the decoder by the file's first
 * bytes and not by its name. DecodeImageFile opens the file and passes it to DecodePng or
 * DecodeJpeg; both read the header, put the declared size through SizeFits, allocate the storage
 * and only then decode rows straight into it. A library error jumps back into the helper that made
 * the call, which returns false, and the decoder turns that into a DecodeResult carrying the
 * library's message. The session objects own the library state and release it on every return.
 */
#include "host/bmm/image_file.h"

#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace kv::bmm {
namespace {

// Slack for headers and small chunks beyond the compressed data bound.
constexpr int64_t kHeaderSlack = 1 << 16;

// unique_ptr skips its deleter when it holds null, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

DecodeResult Fail(BMMRES status, std::string why) {
  DecodeResult r;
  r.status = status;
  r.why = std::move(why);
  return r;
}

std::string SizeText(uint64_t w, uint64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

// The declared size against the host's limit and the data the file holds.
bool SizeFits(uint64_t w, uint64_t h, uint64_t dataBytes, uint64_t maxData, DecodeResult& refusal) {
  if (w == 0 || h == 0) {
    refusal = Fail(BMMRES_BADSIZE, "the image declares no pixels");
    return false;
  }
  // Callers pass 32-bit dimensions, so the 64-bit product cannot wrap.
  if (w > uint64_t(kMaxBitmapSide) || h > uint64_t(kMaxBitmapSide) || w * h > uint64_t(kMaxBitmapPixels)) {
    refusal = Fail(BMMRES_BADSIZE, "the declared size " + SizeText(w, h) + " is beyond the host's limit");
    return false;
  }
  // The unit is the caller's choice as long as both values share it: unpacked row bytes for PNG,
  // pixels for JPEG.
  if (dataBytes > maxData) {
    refusal = Fail(BMMRES_BADSIZE, "the declared size " + SizeText(w, h) + " needs more data than the file holds");
    return false;
  }
  return true;
}

// ---- PNG ----
// libpng reports errors by longjmp: the functions that call it hold no
// object with a destructor, and everything they fill outlives them.

struct PngSession {
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[256] = {};
  ~PngSession() {
    // info is still null when png_create_info_struct failed, and then only the read struct is
    // released.
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

// libpng requires that its error callback never returns. The text is copied into the session
// first, since the jump abandons the frames in between.
void OnPngError(png_structp png, png_const_charp msg) {
  auto* s = static_cast<PngSession*>(png_get_error_ptr(png));
  std::snprintf(s->message, sizeof s->message, "%s", msg ? msg : "unknown error");
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

struct PngHeader {
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0;
  size_t fileRowBytes = 0;
  int passes = 1;
};

bool PngReadHeader(PngSession* s, std::FILE* f, PngHeader* h) {
  // Each helper sets the jump again before its first libpng call, because a jump target is dead
  // once the function that set it has returned.
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_init_io(s->png, f);
  // The caller has rewound the file, so libpng reads and checks the signature itself.
  png_set_sig_bytes(s->png, 0);
  // The size is judged below, with a message of its own.
  png_set_user_limits(s->png, 0x7fffffff, 0x7fffffff);
  // Caps what one chunk may allocate at 8 MiB, since chunks are read before the declared size has
  // been judged.
  png_set_chunk_malloc_max(s->png, 8u << 20);
  png_read_info(s->png, s->info);
  int interlace = 0;
  png_get_IHDR(s->png, s->info, &h->width, &h->height, &h->bitDepth, &h->colorType, &interlace, nullptr, nullptr);
  // Taken before any transform is set, so it counts bytes as the file packs them: a 1-bit row of
  // 100 pixels is 13 bytes here, not the 400 it fills as RGBA.
  h->fileRowBytes = png_get_rowbytes(s->png, s->info);
  return true;
}

// Every kind of PNG becomes RGBA at its own depth (1-, 2- and 4-bit grey and
// palettes at 8 bits), 16-bit channels in the machine's byte order.
bool PngSetTransforms(PngSession* s, PngHeader* h) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  png_structp p = s->png;
  if (h->colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(p);
  if (h->colorType == PNG_COLOR_TYPE_GRAY && h->bitDepth < 8) png_set_expand_gray_1_2_4_to_8(p);
  if (png_get_valid(p, s->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(p);
  if (h->colorType == PNG_COLOR_TYPE_GRAY || h->colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(p);
  const bool deep = h->bitDepth == 16;
  // A tRNS chunk has already been turned into alpha above; only images with neither get an opaque
  // fourth channel.
  if (!(h->colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(p, s->info, PNG_INFO_tRNS))
    png_set_filler(p, deep ? 0xffff : 0xff, PNG_FILLER_AFTER);
  // PNG stores 16-bit samples high byte first. The probe's first byte is 1 only on a little-endian
  // machine, where the samples must be swapped.
  if (deep) {
    const uint16_t probe = 1;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    if (first == 1) png_set_swap(p);
  }
  // Gives 7 passes for an interlaced file and 1 otherwise. It has to come before
  // png_read_update_info, which fixes the final row layout.
  h->passes = png_set_interlace_handling(p);
  png_read_update_info(p, s->info);
  // The storage rows are sized for four channels, so any other row length is refused before a
  // pixel is written. A 16-bit row of 100 pixels must be 800 bytes.
  return png_get_rowbytes(p, s->info) == size_t(h->width) * 4 * (deep ? 2 : 1);
}

// Interlaced passes visit the same rows again and fill in more pixels each time, so the rows must
// keep their contents between passes. The rows must also lie one after another, stride bytes
// apart.
bool PngReadRows(PngSession* s, uint8_t* base, size_t stride, png_uint_32 height, int passes) {
  if (setjmp(png_jmpbuf(s->png))) return false;
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(s->png, base + size_t(y) * stride, nullptr);
  // Reads on to the end chunk, so a file cut off after its last row still fails.
  png_read_end(s->png, nullptr);
  return true;
}

// Describes the file's own format; the storage holds RGBA whatever the answer.
int PngType(int colorType, int bitDepth) {
  if (colorType == PNG_COLOR_TYPE_PALETTE) return BMM_PALETTED;
  if (!(colorType & PNG_COLOR_MASK_COLOR)) return bitDepth == 16 ? BMM_GRAY_16 : BMM_GRAY_8;
  return bitDepth == 16 ? BMM_TRUE_64 : BMM_TRUE_32;
}

DecodeResult DecodePng(std::FILE* f, int64_t fileSize) {
  PngSession s;
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s, OnPngError, OnPngWarning);
  if (!s.png) return Fail(BMMRES_MEMORYERROR, "the PNG reader could not start");
  s.info = png_create_info_struct(s.png);
  if (!s.info) return Fail(BMMRES_MEMORYERROR, "the PNG reader could not start");
  PngHeader h;
  if (!PngReadHeader(&s, f, &h)) return Fail(BMMRES_CORRUPTFILE, std::string("damaged PNG header (") + s.message + ")");
  DecodeResult refusal;
  const uint64_t data = uint64_t(h.height) * uint64_t(h.fileRowBytes);
  // A 1000-byte file may claim up to 1000 * 1032 + 65536 = 1097536 row bytes: 500 x 500 RGBA at 8
  // bits (1000000) passes, 600 x 600 (1440000) is refused.
  if (!SizeFits(h.width, h.height, data, uint64_t(fileSize) * kMaxDeflateRatio + kHeaderSlack, refusal))
    return refusal;
  if (!PngSetTransforms(&s, &h)) return Fail(BMMRES_CORRUPTFILE, std::string("damaged PNG (") + s.message + ")");

  const bool deep = h.bitDepth == 16;
  auto storage = std::make_unique<BitmapStorage>(int(h.width), int(h.height), deep, false);
  uint8_t* base = deep ? reinterpret_cast<uint8_t*>(storage->Row16(0)) : storage->Row8(0);
  if (!PngReadRows(&s, base, size_t(h.width) * 4 * (deep ? 2 : 1), h.height, h.passes))
    return Fail(BMMRES_CORRUPTFILE, std::string("truncated or damaged PNG data (") + s.message + ")");
  DecodeResult r;
  r.storage = std::move(storage);
  r.type = PngType(h.colorType, h.bitDepth);
  return r;
}

// ---- JPEG ----
// The same arrangement for libjpeg's longjmp. Warnings (a file that ends
// early, damaged entropy data) count as errors: libjpeg would otherwise
// make up the missing pixels.

struct JpegSession {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
  // Tells the destructor whether there is a decompressor to destroy.
  bool created = false;
  ~JpegSession() {
    if (created) jpeg_destroy_decompress(&d);
  }
};

void OnJpegError(j_common_ptr c) {
  auto* s = static_cast<JpegSession*>(c->client_data);
  (*c->err->format_message)(c, s->message);
  std::longjmp(s->jump, 1);
}

// libjpeg passes a negative level for a warning and zero or more for trace text, which is dropped.
void OnJpegMessage(j_common_ptr c, int level) {
  if (level >= 0) return;
  OnJpegError(c);
}

bool JpegReadHeader(JpegSession* s, std::FILE* f) {
  if (setjmp(s->jump)) return false;
  jpeg_create_decompress(&s->d);
  s->created = true;
  jpeg_stdio_src(&s->d, f);
  return jpeg_read_header(&s->d, TRUE) == JPEG_HEADER_OK;
}

bool JpegReadRows(JpegSession* s, BitmapStorage* out) {
  if (setjmp(s->jump)) return false;
  // A libjpeg-turbo extension: grey and colour files alike come out as four bytes per pixel with
  // opaque alpha, matching the 8-bit storage.
  s->d.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&s->d);
  // This return leaves the message empty, which is why DecodeJpeg tests for one before quoting it.
  if (s->d.output_components != 4 || int(s->d.output_width) != out->Width() ||
      int(s->d.output_height) != out->Height())
    return false;
  while (s->d.output_scanline < s->d.output_height) {
    JSAMPROW row = out->Row8(int(s->d.output_scanline));
    if (jpeg_read_scanlines(&s->d, &row, 1) != 1) return false;
  }
  jpeg_finish_decompress(&s->d);
  return true;
}

DecodeResult DecodeJpeg(std::FILE* f, int64_t fileSize) {
  JpegSession s;
  s.d.err = jpeg_std_error(&s.err);
  s.err.error_exit = OnJpegError;
  s.err.emit_message = OnJpegMessage;
  // Must be set before jpeg_create_decompress, which preserves err and client_data, so that
  // OnJpegError can find the session.
  s.d.client_data = &s;
  if (!JpegReadHeader(&s, f)) return Fail(BMMRES_CORRUPTFILE, std::string("damaged JPEG header (") + s.message + ")");
  if (s.d.jpeg_color_space == JCS_CMYK || s.d.jpeg_color_space == JCS_YCCK)
    return Fail(BMMRES_INVALIDFORMAT, "CMYK JPEG images are not supported");
  DecodeResult refusal;
  const uint64_t w = s.d.image_width, h = s.d.image_height;
  // Counted in pixels: a 1000-byte file may claim 1000 * 512 + 65536 = 577536, so 700 x 700 passes
  // and 800 x 800 is refused.
  if (!SizeFits(w, h, w * h, uint64_t(fileSize) * kMaxJpegPixelsPerByte + kHeaderSlack, refusal)) return refusal;
  auto storage = std::make_unique<BitmapStorage>(int(w), int(h), false, false);
  if (!JpegReadRows(&s, storage.get()))
    return Fail(BMMRES_CORRUPTFILE,
                std::string("truncated or damaged JPEG data") + (s.message[0] ? std::string(" (") + s.message + ")" : ""));
  DecodeResult r;
  r.storage = std::move(storage);
  r.type = s.d.jpeg_color_space == JCS_GRAYSCALE ? BMM_GRAY_8 : BMM_TRUE_32;
  return r;
}

}  // namespace

bool FileStamp(const std::string& path, int64_t& time, int64_t& size) {
  struct stat st;
  // On failure time and size keep the values the caller had in them.
  if (::stat(path.c_str(), &st) != 0) return false;
  time = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  size = int64_t(st.st_size);
  return true;
}

DecodeResult DecodeImageFile(const std::string& path) {
  if (path.empty()) return Fail(BMMRES_FILENOTFOUND, "no file name");
  FilePtr f(std::fopen(path.c_str(), "rb"));
  if (!f) return Fail(BMMRES_FILENOTFOUND, "the file cannot be opened (" + std::string(std::strerror(errno)) + ")");
  struct stat st;
  // Asks the open handle and not the path, so the size belongs to the very file being decoded.
  // fopen can succeed on a directory, which is refused here.
  if (::fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) return Fail(BMMRES_IOERROR, "not a regular file");
  unsigned char sig[8] = {};
  const size_t got = std::fread(sig, 1, sizeof sig, f.get());
  // The decoders expect to start at the first byte.
  std::rewind(f.get());
  if (got == sizeof sig && png_sig_cmp(sig, 0, sizeof sig) == 0) return DecodePng(f.get(), int64_t(st.st_size));
  // Three bytes are enough here: the JPEG start marker and the first byte of the marker after it.
  if (got >= 3 && sig[0] == 0xFF && sig[1] == 0xD8 && sig[2] == 0xFF) return DecodeJpeg(f.get(), int64_t(st.st_size));
  return Fail(BMMRES_INVALIDFORMAT, "not a PNG or JPEG image");
}

}  // namespace kv::bmm
