/*
 * Builds boxes with a fixed face order, so that tests can name a face by its number, and counts
 * what a run leaves. BoxRow appends its boxes first and completes the mesh once with FillInMesh.
 * Crack rebuilds the face cache from the mesh right before the work, since the two have to match.
 * The counters pass over faces that are not usable.
 */
#include "tests/cracks/engine/crack_fixtures.h"

#include "tests/host/mnmath/mn_fixtures.h"

#include <functional>
#include <numeric>

namespace crackstest {

void AddBox(MNMesh& m, const Point3& lo, const Point3& hi) {
  std::vector<Point3> pts;
  // Bit 0 of i picks x, bit 1 y and bit 2 z, so corner 5 is high x, low y, high z. The last two
  // quads are the low and high x sides, faces 4 and 5, which touch in a row.
  for (int i = 0; i < 8; ++i) pts.emplace_back(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
  const std::vector<std::vector<int>> quads = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                               {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  m += mntest::FromPolys(pts, quads);
}

MNMesh BoxRow(int n) {
  MNMesh m;
  for (int i = 0; i < n; ++i) AddBox(m, Point3(float(i), 0, 0), Point3(float(i + 1), 1, 1));
  m.FillInMesh();
  return m;
}

void SelectAll(MNMesh& m) {
  for (int i = 0; i < m.FNum(); ++i)
    if (m.FaceUsable(i)) m.F(i)->SetFlag(MN_SEL);
}

int Elements(const MNMesh& m) {
  std::vector<int> root(size_t(m.FNum()));
  std::iota(root.begin(), root.end(), 0);
  std::function<int(int)> find = [&](int x) { return root[size_t(x)] == x ? x : root[size_t(x)] = find(root[size_t(x)]); };
  // Each live edge with a face on both sides merges their two groups; the faces still their own
  // root at the end are the pieces.
  for (int e = 0; e < m.ENum(); ++e)
    if (!m.E(e)->GetFlag(MN_DEAD) && m.E(e)->f1 >= 0 && m.E(e)->f2 >= 0)
      root[size_t(find(m.E(e)->f1))] = find(m.E(e)->f2);
  int n = 0;
  for (int f = 0; f < m.FNum(); ++f) n += m.FaceUsable(f) && find(f) == f;
  return n;
}

cracks::CrackOutcome Crack(MNMesh& m, const cracks::CrackSettings& s, const Matrix3& gizmo) {
  cracks::kvCracksData cache;
  cache.Rebuild(m);
  return cracks::CrackMesh(m, cache, s, gizmo);
}

int SelectedFaces(const MNMesh& m) {
  int n = 0;
  for (int i = 0; i < m.FNum(); ++i) n += m.FaceUsable(i) && m.F(i)->GetFlag(MN_SEL);
  return n;
}

}  // namespace crackstest
