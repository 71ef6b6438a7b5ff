#pragma once
// The value of a bitmap parameter: the image's BitmapInfo and, once Load
// has run, the Bitmap loaded from it (owned). A parameter block keeps its
// own copy of what it is given; a copy never shares the loaded bitmap.
#include <cstdint>

#include "host/bmm/bitmap.h"

class PBBitmap {
 public:
  BitmapInfo bi;
  Bitmap* bm = nullptr;  // null until loaded, or when the file was refused

  PBBitmap() = default;
  explicit PBBitmap(const BitmapInfo& info) : bi(info) {}
  PBBitmap(const PBBitmap& o) : bi(o.bi) {}
  PBBitmap& operator=(const PBBitmap& o);
  ~PBBitmap() { Free(); }

  // Frees the bitmap held (unless its owner already deleted it through
  // DeleteThis) and loads bi's file; bm stays null when the manager refuses
  // it (TheManager->GetLastError() says why). bi gets the file's size.
  void Load();
  PBBitmap* Clone() const { return new PBBitmap(*this); }
  void DeleteThis() { delete this; }

 private:
  void Free();
  uint64_t serial_ = 0;  // of bm, to tell it from a later bitmap at that address
};
