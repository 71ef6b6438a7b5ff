/*
 * Does the arithmetic on ranges of integer times: intersection narrows a range and adding a time
 * widens it. An empty range can be stored as a reversed pair or with both ends at
 * TIME_NegInfinity, so tests, intersection and equality ask Empty() before relying on the raw
 * ends.
 */
#pragma once
// A closed range of host times. FOREVER covers every time; NEVER covers none
// (start above end). Intersection of disjoint ranges is NEVER.
#include <algorithm>
#include <climits>

using TimeValue = int;
constexpr TimeValue TIME_NegInfinity = INT_MIN;
constexpr TimeValue TIME_PosInfinity = INT_MAX;

class Interval {
 public:
  constexpr Interval() : start_(TIME_NegInfinity), end_(TIME_NegInfinity) {}  // NEVER
  constexpr Interval(TimeValue s, TimeValue e) : start_(s), end_(e) {}

  constexpr TimeValue Start() const { return start_; }
  constexpr TimeValue End() const { return end_; }
  void Set(TimeValue s, TimeValue e) { start_ = s; end_ = e; }
  void SetStart(TimeValue s) { start_ = s; }
  void SetEnd(TimeValue e) { end_ = e; }
  void SetInfinite() { start_ = TIME_NegInfinity; end_ = TIME_PosInfinity; }
  void SetEmpty() { start_ = TIME_NegInfinity; end_ = TIME_NegInfinity; }
  void SetInstant(TimeValue t) { start_ = end_ = t; }
  // The second test makes an instant at TIME_NegInfinity count as empty, because that pair is how
  // NEVER is stored.
  constexpr bool Empty() const { return end_ < start_ || (start_ == TIME_NegInfinity && end_ == TIME_NegInfinity); }
  constexpr bool InInterval(TimeValue t) const { return !Empty() && t >= start_ && t <= end_; }
  // An empty range lies in no range, not even in FOREVER.
  constexpr bool InInterval(const Interval& i) const { return !i.Empty() && !Empty() && i.start_ >= start_ && i.end_ <= end_; }
  // Both ends count, so 0 to 10 lasts 11 and an instant lasts 1.
  constexpr TimeValue Duration() const { return Empty() ? 0 : end_ - start_ + 1; }

  // Intersection.
  constexpr Interval operator&(const Interval& b) const {
    if (Empty() || b.Empty()) return {TIME_NegInfinity, TIME_NegInfinity};
    // 0..10 and 5..20 give 5..10; ranges sharing one time, such as 0..10 and 10..20, give the
    // instant 10.
    TimeValue s = std::max(start_, b.start_), e = std::min(end_, b.end_);
    if (e < s) return {TIME_NegInfinity, TIME_NegInfinity};
    return {s, e};
  }
  Interval& operator&=(const Interval& b) { return *this = *this & b; }
  // Grows the range to include t.
  Interval& operator+=(TimeValue t) {
    // The ends of an empty range are no real times, so they are replaced rather than fed to min
    // and max.
    if (Empty()) { start_ = end_ = t; }
    else { start_ = std::min(start_, t); end_ = std::max(end_, t); }
    return *this;
  }
  constexpr bool operator==(const Interval& b) const {
    return (Empty() && b.Empty()) || (start_ == b.start_ && end_ == b.end_);
  }

 private:
  TimeValue start_, end_;
};

inline constexpr Interval FOREVER{TIME_NegInfinity, TIME_PosInfinity};
inline constexpr Interval NEVER{TIME_NegInfinity, TIME_NegInfinity};
