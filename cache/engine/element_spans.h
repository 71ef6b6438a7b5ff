#pragma once
// Per recorded element its first and last tick of existence; outside its span
// an element is written invisible. Elements without a span live throughout.
#include <vector>

#include "host/geom/interval.h"

namespace KestrovTools {

struct ElementSpans {
  std::vector<Interval> spans;

  bool IsAlive(size_t element, TimeValue t) const {
    return element >= spans.size() || (t >= spans[element].Start() && t <= spans[element].End());
  }
  // t moved into the element's span (its start when before, its end when after).
  TimeValue ClampToSpan(size_t element, TimeValue t) const {
    if (element >= spans.size()) return t;
    const Interval& s = spans[element];
    return t < s.Start() ? s.Start() : (t < s.End() ? t : s.End());
  }
};

}  // namespace KestrovTools
