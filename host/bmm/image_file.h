#pragma once
// Decoding of image files into a BitmapStorage, for the bitmap manager:
// PNG through libpng, JPEG through libjpeg-turbo. The declared size is
// checked against the host's limit and against what the file's data could
// hold before any pixel memory is allocated.
#include <memory>
#include <string>

#include "host/bmm/bitmap.h"

namespace kv::bmm {

struct DecodeResult {
  BMMRES status = BMMRES_SUCCESS;
  std::string why;                         // set when status is not success
  std::unique_ptr<BitmapStorage> storage;  // set on success
  int type = BMM_NO_TYPE;                  // the file's kind (BMM_GRAY_8 ...)
};

DecodeResult DecodeImageFile(const std::string& path);

// The file's modification time (ns) and size, or false when it cannot be
// read.
bool FileStamp(const std::string& path, int64_t& time, int64_t& size);

// The most pixel data a compressed stream of the given size can expand to:
// deflate stores at most 1032 bytes per byte of input; a JPEG takes at least
// one bit per 8 x 8 block of its full-resolution component.
constexpr int64_t kMaxDeflateRatio = 1032;
constexpr int64_t kMaxJpegPixelsPerByte = 512;

}  // namespace kv::bmm
