#pragma once
// The host's fixed-size bit set. Out-of-range reads answer 0 and writes are
// ignored, so a stale index never touches memory it does not own.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/util/storage.h"

class BitArray {
 public:
  BitArray() = default;
  explicit BitArray(int n) { SetSize(n); }
  int GetSize() const { return size_; }
  // Keeps the bits below the new size when save is true; clears all otherwise.
  void SetSize(int n, bool save = false);
  bool operator[](int i) const { return i >= 0 && i < size_ && (w_[size_t(i) >> 6] >> (i & 63)) & 1; }
  void Set(int i) { if (i >= 0 && i < size_) w_[size_t(i) >> 6] |= uint64_t(1) << (i & 63); }
  void Set(int i, bool v) { v ? Set(i) : Clear(i); }
  void Clear(int i) { if (i >= 0 && i < size_) w_[size_t(i) >> 6] &= ~(uint64_t(1) << (i & 63)); }
  void SetAll();
  void ClearAll();
  int NumberSet() const;
  bool AnyBitSet() const;
  bool IsEmpty() const { return !AnyBitSet(); }
  BitArray& operator&=(const BitArray& b);
  BitArray& operator|=(const BitArray& b);
  BitArray& operator^=(const BitArray& b);
  BitArray operator~() const;
  bool operator==(const BitArray& b) const { return size_ == b.size_ && w_ == b.w_; }
  // Removes bit i, shifting the higher bits down by one.
  void DeleteBit(int i);
  // Removes every bit set in mask (same size), compacting the rest.
  void DeleteBits(const BitArray& mask);

  // The host's bit-array save format: the size as int32, then the bits in
  // 32-bit little-endian words, bit i in word i / 32 at position i % 32.
  IOResult Save(ISave* isave) const;
  // Reads what Save wrote; a size that is negative or larger than the data
  // left in the chunk is IO_ERROR, and the array is then left empty.
  IOResult Load(ILoad* iload);

 private:
  void Trim();
  int size_ = 0;
  std::vector<uint64_t> w_;
};
