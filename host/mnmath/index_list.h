/*
 * Stores a growable int array whose data() picks the heap block when there is one and the inline
 * array otherwise. Operations that add entries call Reserve first and fetch the pointer
 * afterwards, since growing moves the data. A heap block, once taken, stays in use when the count
 * drops.
 */
#pragma once
// A short list of indices held inline up to four entries (triangles and
// quads never allocate), growing onto the heap beyond that. Face vertex,
// edge and map-vertex lists use it, so copying a mesh copies its faces
// without an allocation each.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>

class MNIndexList {
 public:
  MNIndexList() = default;
  MNIndexList(const MNIndexList& o) { Assign(o.data(), o.size_); }
  MNIndexList(MNIndexList&& o) noexcept { Take(o); }
  MNIndexList& operator=(const MNIndexList& o) {
    if (this != &o) Assign(o.data(), o.size_);
    return *this;
  }
  MNIndexList& operator=(MNIndexList&& o) noexcept {
    // The old heap block must go first: taking an inline list leaves heap_ alone, and data() would
    // go on reading the stale block.
    if (this != &o) { heap_.reset(); Take(o); }
    return *this;
  }

  int Count() const { return size_; }
  bool IsEmpty() const { return size_ == 0; }
  // New entries are 0.
  void SetCount(int n) {
    n = std::max(n, 0);
    Reserve(n);
    if (n > size_) std::fill(data() + size_, data() + n, 0);
    size_ = n;
  }
  // Changes capacity only; Count() stays the same.
  void Resize(int n) { Reserve(n); }
  void ZeroCount() { size_ = 0; }
  int& operator[](int i) { assert(i >= 0 && i < size_); return data()[i]; }
  int operator[](int i) const { assert(i >= 0 && i < size_); return data()[i]; }
  int* Addr(int i) { return data() + i; }
  const int* Addr(int i) const { return data() + i; }
  int Append(int x) { Reserve(size_ + 1); data()[size_] = x; return size_++; }
  // Inserts n entries from el at position at (clamped); returns the position.
  int Insert(int at, int n, const int* el) {
    at = std::clamp(at, 0, size_);
    if (n <= 0) return at;
    Reserve(size_ + n);
    int* d = data();
    // Source and target can overlap, hence memmove. Inserting 2 entries at 1 into a list of 3
    // shifts entries 1 and 2 to 3 and 4.
    std::memmove(d + at + n, d + at, sizeof(int) * size_t(size_ - at));
    for (int i = 0; i < n; ++i) d[at + i] = el ? el[i] : 0;
    size_ += n;
    return at;
  }
  // Returns the new count. n is cut at the end of the list; a start outside it, or n <= 0, changes
  // nothing.
  int Delete(int start, int n) {
    if (start < 0 || start >= size_ || n <= 0) return size_;
    n = std::min(n, size_ - start);
    int* d = data();
    std::memmove(d + start, d + start + n, sizeof(int) * size_t(size_ - start - n));
    size_ -= n;
    return size_;
  }
  int* begin() { return data(); }
  int* end() { return data() + size_; }
  const int* begin() const { return data(); }
  const int* end() const { return data() + size_; }
  bool operator==(const MNIndexList& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

 private:
  static constexpr int kInline = 4;
  int* data() { return heap_ ? heap_.get() : inline_; }
  const int* data() const { return heap_ ? heap_.get() : inline_; }
  int Capacity() const { return heap_ ? cap_ : kInline; }
  void Reserve(int n) {
    if (n <= Capacity()) return;
    // At least doubling keeps repeated Append cheap: the fifth entry moves the list from 4 inline
    // to 8 on the heap.
    int cap = std::max(n, 2 * Capacity());
    std::unique_ptr<int[]> grown(new int[size_t(cap)]);
    std::copy(data(), data() + size_, grown.get());
    heap_ = std::move(grown);
    cap_ = cap;
  }
  void Assign(const int* src, int n) {
    // Zeroed first so that Reserve has no old entries to copy.
    size_ = 0;
    Reserve(n);
    std::copy(src, src + n, data());
    size_ = n;
  }
  // Leaves o empty but usable: without heap_, its capacity is the inline four again, whatever cap_
  // still holds.
  void Take(MNIndexList& o) {
    size_ = o.size_;
    if (o.heap_) {
      heap_ = std::move(o.heap_);
      cap_ = o.cap_;
    } else {
      std::copy(o.inline_, o.inline_ + o.size_, inline_);
    }
    o.size_ = 0;
  }

  int inline_[kInline] = {0, 0, 0, 0};
  int size_ = 0;
  int cap_ = 0;
  std::unique_ptr<int[]> heap_;
};
