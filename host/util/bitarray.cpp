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
