/*
 * Assigning or loading first frees the old bitmap, and only when its serial shows it is still
 * live.
 */
#include "host/bmm/pbbitmap.h"

PBBitmap& PBBitmap::operator=(const PBBitmap& o) {
  if (this != &o) {
    Free();
    bi = o.bi;
  }
  return *this;
}

void PBBitmap::Free() {
  if (bm && TheManager->IsLive(bm, serial_)) bm->DeleteThis();
  bm = nullptr;
  serial_ = 0;
}

void PBBitmap::Load() {
  Free();
  bm = TheManager->Load(&bi);
  serial_ = bm ? bm->Serial() : 0;
}
