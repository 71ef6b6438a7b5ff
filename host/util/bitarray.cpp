/*
 * Stores the bits in 64-bit words, with unused bits of the last word kept at zero. Counting,
 * comparing and testing for any bit read whole words and rely on that, so operations that could
 * set unused bits end with Trim. Saving and loading go bit by bit through a byte buffer,
 * independent of the word size in memory.
 */
#include "host/util/bitarray.h"

#include <bit>

void BitArray::SetSize(int n, bool save) {
  if (n < 0) n = 0;
  if (!save) w_.assign((size_t(n) + 63) / 64, 0);
  else w_.resize((size_t(n) + 63) / 64, 0);
  size_ = n;
  Trim();
}

void BitArray::Trim() {
  // For size 70 the last word keeps its low 6 bits. A multiple of 64 needs no mask, and skipping
  // it also avoids back() on an empty vector at size 0.
  if (size_ & 63) w_.back() &= (uint64_t(1) << (size_ & 63)) - 1;
}

void BitArray::SetAll() {
  for (auto& w : w_) w = ~uint64_t(0);
  Trim();
}

void BitArray::ClearAll() {
  for (auto& w : w_) w = 0;
}

int BitArray::NumberSet() const {
  int n = 0;
  for (auto w : w_) n += std::popcount(w);
  return n;
}

bool BitArray::AnyBitSet() const {
  for (auto w : w_)
    if (w) return true;
  return false;
}

BitArray& BitArray::operator&=(const BitArray& b) {
  // Words that b lacks count as zero, so a shorter b clears the bits beyond its end.
  for (size_t i = 0; i < w_.size(); ++i) w_[i] &= i < b.w_.size() ? b.w_[i] : 0;
  return *this;
}

BitArray& BitArray::operator|=(const BitArray& b) {
  for (size_t i = 0; i < w_.size() && i < b.w_.size(); ++i) w_[i] |= b.w_[i];
  Trim();
  return *this;
}

BitArray& BitArray::operator^=(const BitArray& b) {
  for (size_t i = 0; i < w_.size() && i < b.w_.size(); ++i) w_[i] ^= b.w_[i];
  Trim();
  return *this;
}

BitArray BitArray::operator~() const {
  BitArray r = *this;
  for (auto& w : r.w_) w = ~w;
  r.Trim();
  return r;
}

void BitArray::DeleteBit(int i) {
  if (i < 0 || i >= size_) return;
  for (int j = i; j + 1 < size_; ++j) Set(j, (*this)[j + 1]);
  SetSize(size_ - 1, true);
}

void BitArray::DeleteBits(const BitArray& mask) {
  int out = 0;
  for (int j = 0; j < size_; ++j)
    if (!mask[j]) Set(out++, (*this)[j]);
  SetSize(out, true);
}

IOResult BitArray::Save(ISave* isave) const {
  uint8_t head[4];
  for (int b = 0; b < 4; ++b) head[b] = uint8_t(uint32_t(size_) >> (8 * b));
  if (isave->Write(head, 4) != IO_OK) return IO_ERROR;
  // Rounded up to whole 32-bit words: 33 bits take 8 bytes.
  std::vector<uint8_t> bytes(4 * ((size_t(size_) + 31) / 32), 0);
  for (int i = 0; i < size_; ++i)
    if ((*this)[i]) bytes[size_t(i) / 8] |= uint8_t(1u << (i % 8));
  return bytes.empty() ? IO_OK : isave->Write(bytes.data(), ULONG(bytes.size()));
}

IOResult BitArray::Load(ILoad* iload) {
  // Emptied first, and resized only after the bytes are read, so each error return leaves an empty
  // array.
  SetSize(0);
  uint8_t head[4];
  if (iload->Read(head, 4) != IO_OK) return IO_ERROR;
  const int32_t n = int32_t(uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24);
  const uint64_t words = (uint64_t(n < 0 ? 0 : n) + 31) / 32;
  // Checked before allocating, so a damaged size cannot request a huge buffer.
  if (n < 0 || 4 * words > iload->Remaining()) return IO_ERROR;
  std::vector<uint8_t> bytes(size_t(4 * words));
  if (!bytes.empty() && iload->Read(bytes.data(), ULONG(bytes.size())) != IO_OK) return IO_ERROR;
  SetSize(n);
  for (int i = 0; i < n; ++i)
    if (bytes[size_t(i) / 8] >> (i % 8) & 1) Set(i);
  return IO_OK;
}
