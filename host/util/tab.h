#pragma once
// The host's growable array. Indices are int, as plug-in code expects;
// elements are value-initialised when the count grows.
#include <algorithm>
#include <cassert>
#include <initializer_list>
#include <vector>

template <typename T>
class Tab {
 public:
  Tab() = default;
  Tab(std::initializer_list<T> l) : v_(l) {}
  int Count() const { return int(v_.size()); }
  bool IsEmpty() const { return v_.empty(); }
  void SetCount(int n, bool /*resize*/ = true) { v_.resize(size_t(std::max(n, 0))); }
  void ZeroCount() { v_.clear(); }
  void Resize(int n) { v_.reserve(size_t(std::max(n, 0))); }
  void Shrink() { v_.shrink_to_fit(); }
  T& operator[](int i) { assert(i >= 0 && i < Count()); return v_[size_t(i)]; }
  const T& operator[](int i) const { assert(i >= 0 && i < Count()); return v_[size_t(i)]; }
  T* Addr(int i) { return v_.data() + i; }
  const T* Addr(int i) const { return v_.data() + i; }
  // Appends n elements from el (or n default ones when el is null); returns
  // the index of the first.
  int Append(int n, const T* el, int /*allocExtra*/ = 0) {
    int at = Count();
    for (int i = 0; i < n; ++i) v_.push_back(el ? el[i] : T());
    return at;
  }
  int Append(const T& el) { v_.push_back(el); return Count() - 1; }
  int Insert(int at, int n, const T* el) {
    at = std::clamp(at, 0, Count());
    v_.insert(v_.begin() + at, el, el + n);
    return at;
  }
  int Delete(int start, int n) {
    if (start < 0 || start >= Count() || n <= 0) return Count();
    n = std::min(n, Count() - start);
    v_.erase(v_.begin() + start, v_.begin() + start + n);
    return Count();
  }
  void Sort(int (*cmp)(const void*, const void*)) {
    std::stable_sort(v_.begin(), v_.end(), [cmp](const T& a, const T& b) { return cmp(&a, &b) < 0; });
  }
  bool operator==(const Tab&) const = default;
  auto begin() { return v_.begin(); }
  auto end() { return v_.end(); }
  auto begin() const { return v_.begin(); }
  auto end() const { return v_.end(); }
  std::vector<T>& vec() { return v_; }
  const std::vector<T>& vec() const { return v_; }

 private:
  std::vector<T> v_;
};
