/*
 * Turns the border loops of a cut into polygons. OrderBorderLoops finds the nesting, fixes each
 * grouped loop's direction and makes the groups; GroupPolygon then reads a group and returns
 * vertex indices, bridging the holes if there are any. Groups hold a pointer to the loops of the
 * CapLoops they were made from, so that object must stay in place, with its loops unchanged, while
 * they are used. Bridges refer to loops by position within the group, where 0 is the outer loop,
 * not by index into the loop list.
 */
#include "shatter/engine/cap_loops.h"

#include <algorithm>
#include <limits>
#include <set>

// Counts the edges crossed by a ray from the point towards +x. For the unit square and (0.5, 0.5),
// the sides at x = 0 and x = 1 span the height but only x = 1 lies to the right, so one crossing
// means inside.
bool PointInLoop(const BorderLoop& loop, double px, double py) {
  const size_t n = loop.size();
  bool inside = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = loop[i].x, yi = loop[i].y, xj = loop[j].x, yj = loop[j].y;
    // Testing one end with > on both sides makes the span half-open, so a corner shared by a
    // rising pair of edges counts once. Horizontal edges fail the test, which keeps the divisor
    // from being zero.
    if ((yi > py) != (yj > py) && xi + (xj - xi) * (py - yi) / (yj - yi) > px) inside = !inside;
  }
  return n > 0 && inside;
}

namespace {

// Twice the signed area, positive for clockwise loops: the unit square taken counter-clockwise
// from the origin gives -2.
double OrientationSum(const BorderLoop& loop) {
  double t = 0;
  for (size_t k = 0; k < loop.size(); ++k) {
    const LoopPoint& a = loop[k];
    const LoopPoint& b = loop[(k + 1) % loop.size()];
    t += (b.y + a.y) * (b.x - a.x);
  }
  return t;
}

void MakeCounterClockwise(BorderLoop& loop) {
  if (OrientationSum(loop) > 0) std::reverse(loop.begin(), loop.end());
}

void MakeClockwise(BorderLoop& loop) {
  if (OrientationSum(loop) <= 0) std::reverse(loop.begin(), loop.end());
}

// Tests vertices only, not whether the edges cross. An empty loop is inside nothing.
bool LoopInside(const BorderLoop& inner, const BorderLoop& outer) {
  for (const LoopPoint& p : inner)
    if (!PointInLoop(outer, p.x, p.y)) return false;
  return !inner.empty();
}

}  // namespace

bool OrderBorderLoops(CapLoops& caps) {
  const size_t n = caps.loops.size();
  // containers[i]: the loops that i lies inside (mixed answers record nothing).
  std::vector<std::set<size_t>> containers(n);
  std::vector<splineDataSortStruct> order(n);
  for (size_t j = 0; j < n; ++j) order[j] = {j, 0};
  for (size_t j = 0; j < n; ++j)
    for (size_t i = 0; i < n; ++i) {
      // Once j is known to lie inside i, the reverse is not asked, so two loops can never contain
      // each other.
      if (i == j || containers[j].count(i)) continue;
      if (LoopInside(caps.loops[i], caps.loops[j])) {
        // The count is stored by loop index, which works only because the records are not sorted
        // yet.
        containers[i].insert(j);
        ++order[j].count;
      }
    }
  // Serial whatever the count: caps are built inside the slicing's tasks,
  // where a parallel sort would wait for other tasks inside a worker, and the
  // containment test above costs far more than the sort.
  std::sort(order.begin(), order.end());

  // Even-odd nesting: a loop inside an even number of loops is an outer loop;
  // its holes are the loops one level deeper that lie inside it.
  auto depth = [&](size_t i) { return containers[i].size(); };
  std::vector<bool> used(n, false);
  // Outer loops with holes come first. For A around B around C the depths are 0, 1 and 2: A takes
  // B as its hole, and C, at an even depth with no holes, gets its own group in the second pass.
  for (const splineDataSortStruct& rec : order) {
    const size_t j = rec.index;
    if (depth(j) % 2 != 0) continue;
    std::vector<uint64_t> holes;
    for (size_t i = 0; i < n; ++i)
      if (containers[i].count(j) && depth(i) == depth(j) + 1) holes.push_back(i);
    if (holes.empty()) continue;
    used[j] = true;
    MakeCounterClockwise(caps.loops[j]);
    LoopGroup g{&caps.loops, {j}};
    for (uint64_t i : holes) {
      used[i] = true;
      MakeClockwise(caps.loops[i]);
      g.indices.push_back(i);
    }
    caps.groups.push_back(std::move(g));
  }
  for (const splineDataSortStruct& rec : order) {
    const size_t j = rec.index;
    if (used[j] || depth(j) % 2 != 0) continue;
    MakeCounterClockwise(caps.loops[j]);
    caps.groups.push_back({&caps.loops, {j}});
  }
  return !caps.groups.empty();
}

void CopyLoopVertices(const BorderLoop& loop, std::vector<int>& out) {
  out.clear();
  for (const LoopPoint& p : loop) out.push_back(p.vertex);
}

namespace {

struct Step {
  int32_t loop, point;
  bool operator==(const Step&) const = default;
};

using BridgeLists = std::vector<std::vector<LoopBridge>>;

BridgeLists CandidateBridges(const LoopGroup& g) {
  const size_t n = g.indices.size();
  BridgeLists lists(n);
  for (size_t a = 0; a < n; ++a)
    for (size_t b = a + 1; b < n; ++b) {
      const BorderLoop& la = (*g.loops)[g.indices[a]];
      const BorderLoop& lb = (*g.loops)[g.indices[b]];
      float best = std::numeric_limits<float>::max();
      int32_t pa = -1, pb = -1;
      for (size_t i = 0; i < la.size(); ++i)
        for (size_t k = 0; k < lb.size(); ++k) {
          const double dx = la[i].x - lb[k].x, dy = la[i].y - lb[k].y;
          const double d = dx * dx + dy * dy;
          // Testing pa first accepts the opening pair whatever its distance, so only an empty loop
          // leaves pa at -1.
          if (pa < 0 || d < double(best)) { best = float(d); pa = int32_t(i); pb = int32_t(k); }
        }
      if (pa < 0) continue;
      lists[a].push_back({int32_t(a), pa, int32_t(b), pb, best});
      // Each bridge is stored from both ends, and the sort puts each loop's nearest neighbour at
      // the front of its list; WalkSequence relies on both.
      lists[b].push_back({int32_t(b), pb, int32_t(a), pa, best});
    }
  for (auto& l : lists)
    std::stable_sort(l.begin(), l.end(), [](const LoopBridge& x, const LoopBridge& y) { return x.distance < y.distance; });
  return lists;
}

// Walks one loop from point 0 and detours into others at bridge points, with the stack holding
// where to resume. With outer a0..a3, hole h0..h2 and a bridge a1-h2, the result is a0 a1 h2 h0 h1
// h2 a1 a2 a3: both bridge ends appear twice.
std::vector<Step> WalkSequence(const LoopGroup& g, BridgeLists& lists, std::set<int32_t>& unvisited) {
  struct Return { int32_t loop, point, entry; };
  std::vector<Step> seq;
  std::vector<Return> stack;
  int32_t cur = *unvisited.begin();
  unvisited.erase(unvisited.begin());
  int32_t p = 0, entry = 0;
  const auto loopSize = [&](int32_t l) { return int32_t((*g.loops)[g.indices[size_t(l)]].size()); };
  for (;;) {
    seq.push_back({cur, p});
    auto& mine = lists[size_t(cur)];
    auto it = std::find_if(mine.begin(), mine.end(), [&](const LoopBridge& b) {
      if (b.point != p || !unvisited.count(b.otherLoop)) return false;
      const auto& theirs = lists[size_t(b.otherLoop)];
      // A bridge is taken only if this loop is the other one's nearest remaining neighbour. Two
      // holes closest to each other are therefore not reached from the outer loop and form a
      // sequence of their own.
      return !theirs.empty() && theirs.front().otherLoop == cur;
    });
    if (it != mine.end()) {
      // Copied because the erase below invalidates the iterator.
      const LoopBridge br = *it;
      mine.erase(it);
      auto& theirs = lists[size_t(br.otherLoop)];
      theirs.erase(theirs.begin());
      unvisited.erase(br.otherLoop);
      stack.push_back({cur, p, entry});
      cur = br.otherLoop;
      p = entry = br.otherPoint;
      continue;
    }
    p = (p + 1) % loopSize(cur);
    if (p != entry) continue;
    if (stack.empty()) return seq;
    seq.push_back({cur, entry});  // back to the hole's entry, then along the bridge
    const Return r = stack.back();
    stack.pop_back();
    cur = r.loop;
    // The next pass emits this point again, closing the bridge, and looks for further bridges from
    // it.
    p = r.point;
    entry = r.entry;
  }
}

// Joins the second sequence into the first along the shortest bridge left.
void SpliceSequence(std::vector<Step>& first, const std::vector<Step>& second, const BridgeLists& lists) {
  const LoopBridge* best = nullptr;
  size_t from = 0, to = 0;
  for (size_t s = 0; s < second.size(); ++s)
    for (const LoopBridge& b : lists[size_t(second[s].loop)]) {
      if (b.point != second[s].point) continue;
      auto hit = std::find(first.begin(), first.end(), Step{b.otherLoop, b.otherPoint});
      if (hit == first.end() || (best && !(b.distance < best->distance))) continue;
      best = &b;
      from = s;
      to = size_t(hit - first.begin());
    }
  if (!best) return;  // this part of the group stays open
  // The second sequence is rotated to start at its bridge point, then closed with that point and
  // the first one's. Joining h0 h1 h2 to a0 a1 a2 along a1-h2 gives a0 a1 h2 h0 h1 h2 a1 a2.
  std::vector<Step> insert(second.begin() + std::ptrdiff_t(from), second.end());
  insert.insert(insert.end(), second.begin(), second.begin() + std::ptrdiff_t(from));
  insert.push_back(second[from]);
  insert.push_back(first[to]);
  first.insert(first.begin() + std::ptrdiff_t(to + 1), insert.begin(), insert.end());
}

}  // namespace

// The group must have at least one loop. The lowest unvisited position starts each walk, so the
// first sequence begins on the outer loop.
std::vector<int> BridgedLoopPolygon(const LoopGroup& g) {
  BridgeLists lists = CandidateBridges(g);
  std::set<int32_t> unvisited;
  for (size_t i = 0; i < g.indices.size(); ++i) unvisited.insert(int32_t(i));
  std::vector<std::vector<Step>> sequences;
  while (!unvisited.empty()) sequences.push_back(WalkSequence(g, lists, unvisited));
  // The first sequence grows with each splice, so a later one may also bridge to a hole joined
  // earlier.
  while (sequences.size() > 1) {
    SpliceSequence(sequences[0], sequences[1], lists);
    sequences.erase(sequences.begin() + 1);
  }
  std::vector<int> polygon;
  for (const Step& s : sequences.front()) polygon.push_back((*g.loops)[g.indices[size_t(s.loop)]][size_t(s.point)].vertex);
  return polygon;
}

// With outerOnly the holes are ignored and the cap covers them.
std::vector<int> GroupPolygon(const LoopGroup& g, bool outerOnly) {
  std::vector<int> polygon;
  if (g.indices.size() == 1 || outerOnly) CopyLoopVertices((*g.loops)[g.indices.front()], polygon);
  else polygon = BridgedLoopPolygon(g);
  return polygon;
}
