/*
 * Turns the object box into the sizes a lattice build works with. The box is grown by the offset
 * first and divided by one minus the stretch afterwards, so the stretch also enlarges the offset.
 * Cell edge lengths and cell counts are then derived separately from the resulting sizes.
 */
#include "shatter/engine/lattice_frame.h"

#include <algorithm>
#include <climits>
#include <cmath>

LatticeFrame ComputeLatticeFrame(const Box3& objectBox, int offsetPercent, const std::array<int, 3>& stretchPercent) {
  LatticeFrame f;
  Point3 s = objectBox.pmax - objectBox.pmin;
  f.centre = (objectBox.pmax + objectBox.pmin) * 0.5f;
  if (objectBox.IsEmpty()) {
    // An empty box fits around the origin with the tiniest sizes.
    s = Point3();
    f.centre = Point3();
  }
  // Taken from the longest axis and added to all three: a 10 x 4 x 2 box at 5 % grows by 0.5 to
  // 10.5 x 4.5 x 2.5.
  f.growth = float(offsetPercent) * 0.01f * s[s.MaxComponent()];
  for (int a = 0; a < 3; ++a) {
    s[a] += f.growth;
    // The negated test also catches NaN, which `s[a] <= 0` would let through.
    if (!(s[a] > 0.0f)) s[a] = kLatticeTinySize;
  }
  f.size = s;
  for (int a = 0; a < 3; ++a) {
    float st = float(stretchPercent[a]) * 0.01f;
    // Keeps the divisor below from reaching zero or turning negative.
    if (st >= 1.0f) st = 0.99f;
    f.stretch[a] = st;
    f.stretched[a] = s[a] / (1.0f - st);
  }
  f.gizmoBox = Box3(f.centre - f.stretched * 0.5f, f.centre + f.stretched * 0.5f);
  f.latticeBox = Box3(-f.stretched * 0.5f, f.stretched * 0.5f);
  return f;
}

Point3 LatticeCellSize(const LatticeFrame& frame, const std::array<int, 3>& counts) {
  Point3 cell;
  for (int a = 0; a < 3; ++a) cell[a] = frame.size[a] / ((1.0f - frame.stretch[a]) * float(counts[a]));
  return cell;
}

std::array<int, 3> FitLatticeCounts(int32_t fragmentType, const Point3& latticeSize) {
  const bool density = fragmentType == 1;
  const float n = density ? 7.0f : 10.0f;
  const Point3 u = density ? Point3(175.0f, 375.0f, 245.0f) : Point3(1.0f, 1.0f, 1.0f);
  const int a = latticeSize.MaxComponent();
  // A type 0 size of 20 x 10 x 5 gives unit 2 and, after adding 1 and truncating, counts 11, 6 and
  // 3.
  const float unit = latticeSize[a] / (n * u[a]);
  std::array<int, 3> counts{};
  for (int d = 0; d < 3; ++d) {
    const float c = latticeSize[d] / (unit * u[d]) + 1.0f;
    // The tiny sizes of an empty box can make the quotient huge or undefined.
    counts[d] = std::isfinite(c) && c < float(INT_MAX) ? std::max(1, int(c)) : 1;
  }
  return counts;
}
