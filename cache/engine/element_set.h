#pragma once
// An ordered set of element indices (ascending, no duplicates): a group's
// members and the cache object's element selection.
#include <cstdint>
#include <set>

namespace KestrovTools {

using ElementSet = std::set<int32_t>;

// a minus b.
inline ElementSet SetDifference(const ElementSet& a, const ElementSet& b) {
  ElementSet out;
  for (int32_t i : a)
    if (!b.count(i)) out.insert(out.end(), i);
  return out;
}

}  // namespace KestrovTools
