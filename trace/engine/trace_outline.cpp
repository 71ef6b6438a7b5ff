/*
 * Turns each boundary loop of a mesh into a ring of scaled knots, gathering the loop's points
 * first because a knot's handles need both neighbours.
 */
#include "trace/engine/trace_outline.h"

#include "trace/engine/trace_loops.h"

namespace trace {

std::vector<std::vector<OutlineKnot>> InteriorOutlines(const Mesh& m, float width, float length, bool smooth) {
  BoundaryLoops loops;
  ExtractBoundaryLoops(m, loops);
  std::vector<std::vector<OutlineKnot>> out;
  const int nv = m.getNumVerts();
  for (const std::vector<int>& loop : loops) {
    std::vector<Point3> p;
    for (size_t j = 0; j + 1 < loop.size(); ++j) {
      const int v = loop[j];
      if (v < 0 || v >= nv) continue;
      p.emplace_back(width * m.verts[size_t(v)].x, length * m.verts[size_t(v)].y, 0.f);
    }
    const size_t n = p.size();
    // A loop without a valid vertex gives no outline, so the result can hold fewer entries than
    // there are loops.
    if (n == 0) continue;
    std::vector<OutlineKnot> knots(n);
    for (size_t j = 0; j < n; ++j) {
      OutlineKnot& k = knots[j];
      k.p = k.in = k.out = p[j];
      if (!smooth) continue;
      const Point3& prev = p[j == 0 ? n - 1 : j - 1];
      const Point3& next = p[j + 1 == n ? 0 : j + 1];
      // A zero direction normalises to zero: the handles stay on the knot.
      const Point3 d = (next - prev).Normalize();
      // With prev at x 0, the knot at 3 and next at 9 on one line, a is 3 and b is 6, so the
      // handles land at 2 and 5.
      const float a = (p[j] - prev).Length(), b = (p[j] - next).Length();
      k.in = p[j] - d * (a * 0.33333334f);
      k.out = p[j] + d * (b * 0.33333334f);
    }
    out.push_back(std::move(knots));
  }
  return out;
}

}  // namespace trace
