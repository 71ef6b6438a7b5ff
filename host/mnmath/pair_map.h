#pragma once
// Open-addressing hash map from an unordered pair of vertex indices to an
// int, for the edge tables the topology builders make many times per call.
#include <cstdint>
#include <utility>
#include <vector>

class VertPairMap {
 public:
  explicit VertPairMap(size_t expected = 16) { Reserve(expected); }
  void Reserve(size_t expected) {
    size_t cap = 16;
    while (cap < expected * 2) cap <<= 1;
    if (cap > keys_.size()) Rehash(cap);
  }
  static uint64_t Key(int a, int b) {
    if (a > b) std::swap(a, b);
    return (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
  }
  // The stored value for the pair, or fallback.
  int Find(int a, int b, int fallback = -1) const {
    uint64_t k = Key(a, b);
    for (size_t i = Slot(k);; i = (i + 1) & (keys_.size() - 1)) {
      if (keys_[i] == kEmpty) return fallback;
      if (keys_[i] == k) return vals_[i];
    }
  }
  // Inserts or overwrites.
  void Set(int a, int b, int val) { *Ref(Key(a, b), val) = val; }
  // Inserts only when absent; returns the stored value.
  int Insert(int a, int b, int val) { return *Ref(Key(a, b), val); }
  size_t Size() const { return count_; }

 private:
  static constexpr uint64_t kEmpty = ~uint64_t(0);
  size_t Slot(uint64_t k) const {
    k ^= k >> 33; k *= 0xff51afd7ed558ccdULL; k ^= k >> 33;
    return size_t(k) & (keys_.size() - 1);
  }
  int* Ref(uint64_t k, int val) {
    if ((count_ + 1) * 2 > keys_.size()) Rehash(keys_.size() * 2);
    for (size_t i = Slot(k);; i = (i + 1) & (keys_.size() - 1)) {
      if (keys_[i] == k) return &vals_[i];
      if (keys_[i] == kEmpty) {
        keys_[i] = k; vals_[i] = val; ++count_;
        return &vals_[i];
      }
    }
  }
  void Rehash(size_t cap) {
    std::vector<uint64_t> ok = std::move(keys_);
    std::vector<int> ov = std::move(vals_);
    keys_.assign(cap, kEmpty);
    vals_.assign(cap, 0);
    count_ = 0;
    for (size_t i = 0; i < ok.size(); ++i)
      if (ok[i] != kEmpty) *Ref(ok[i], ov[i]) = ov[i];
  }
  std::vector<uint64_t> keys_;
  std::vector<int> vals_;
  size_t count_ = 0;
};
