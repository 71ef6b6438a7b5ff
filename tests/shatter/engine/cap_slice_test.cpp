/*
 * Cuts triangle shapes with a plane and checks that CapSlice closes the openings with the right
 * number of faces. A case's shape becomes an MNMesh, CutAndCap slices it and passes the selection
 * of the cut vertices on to the edges as flags, and only then is the cap made. The reported counts
 * are compared with the table and with what the mesh itself holds.
 */
#include <gtest/gtest.h>

#include <map>

#include "host/mnmath/mnmesh.h"
#include "shatter/engine/cap_slice.h"
#include "tests/shatter/engine/shape_fixture.h"

namespace {

MNMesh ToPoly(const kvtest::TriShape& s) {
  MNMesh m;
  m.setNumVerts(int(s.verts.size()));
  for (size_t i = 0; i < s.verts.size(); ++i) m.P(int(i)) = s.verts[i];
  for (auto f : s.faces) m.AddTri(f[0], f[1], f[2]);
  // The mesh has only triangles up to here; this builds the edges and their links to faces, which
  // slicing and OpenEdges need.
  m.FillInMesh();
  return m;
}

// Slices away N.X < d and caps the opening as the slicing does.
CapResult CutAndCap(MNMesh& m, const Point3& N, float d) {
  m.Slice(N, d, 0.0001f, false, true, true, MN_SEL);
  // Old marks are cleared before the new ones are set, so edges of an earlier cut can't pass for
  // edges of this one.
  m.ClearVFlags(kCutEdge);
  m.PropegateComponentFlags(MNM_SL_VERTEX, kCutEdge | kCutMark, MNM_SL_VERTEX, MN_SEL, false, true);
  m.ClearEFlags(kCutEdge | MN_SEL);
  // The first true asks for edges with both ends selected. An edge that touches the cut with one
  // end only stays unmarked.
  m.PropegateComponentFlags(MNM_SL_EDGE, kCutEdge | kCutMark | MN_SEL, MNM_SL_VERTEX, MN_SEL, true, true);
  return CapSlice(N, d, m);
}

int OpenEdges(const MNMesh& m) {
  int open = 0;
  // A negative f2 means that there is no second face, so the edge lies on a border.
  for (int i = 0; i < m.ENum(); ++i)
    if (!m.E(i)->GetFlag(MN_DEAD) && m.E(i)->f2 < 0) ++open;
  return open;
}

int CapFaces(const MNMesh& m) {
  int n = 0;
  // All bits of kCapFace must be present; a plain non-zero test would also count faces that share
  // just some of them.
  for (int i = 0; i < m.FNum(); ++i) n += !m.F(i)->GetFlag(MN_DEAD) && (m.F(i)->flags & kCapFace) == kCapFace;
  return n;
}

struct CapCase {
  const char* name;
  kvtest::TriShape (*shape)();
  Point3 N;
  float d;
  int caps, holesOpen, loopsDropped;  // loopsDropped -1: the host may not report the chain at all
  bool closed;
};
void PrintTo(const CapCase& c, std::ostream* os) { *os << c.name; }

kvtest::TriShape Box() { return kvtest::Cube({0, 0, 0}, 2); }
kvtest::TriShape Ring() { return kvtest::Torus({0, 0, 0}, 2, 0.5f, 24, 12); }
kvtest::TriShape TwoBoxes() {
  kvtest::TriShape s = kvtest::Cube({0, 0, 0}, 1);
  s.Append(kvtest::Cube({3, 0, 0}, 1));
  return s;
}
// A box inside the cavity of a hollow box: three nested loops on a cut.
kvtest::TriShape IslandInHole() {
  kvtest::TriShape s = kvtest::Cube({0, 0, 0}, 6);
  // The inverted shell faces into the cavity, so its outline on the cut is a hole and not another
  // solid.
  s.Append(kvtest::Cube({1, 1, 1}, 4).Inverted());
  s.Append(kvtest::Cube({2, 2, 2}, 2));
  return s;
}
// A box without its top: the cut meets the input's own open border.
kvtest::TriShape OpenBox() {
  kvtest::TriShape s = kvtest::Cube({0, 0, 0}, 2);
  // Removes the faces with all three corners at z = 2; side faces have a corner at z = 0 and stay.
  s.faces.erase(std::remove_if(s.faces.begin(), s.faces.end(),
                               [&](const std::array<int, 3>& f) {
                                 return s.verts[size_t(f[0])].z > 1.9f && s.verts[size_t(f[1])].z > 1.9f &&
                                        s.verts[size_t(f[2])].z > 1.9f;
                               }),
                s.faces.end());
  return s;
}

class CapSliceTable : public ::testing::TestWithParam<CapCase> {};

TEST_P(CapSliceTable, ClosesWhatTheCutOpened) {
  const CapCase& c = GetParam();
  MNMesh m = ToPoly(c.shape());
  // The normal is brought to unit length, so d is a true distance from the origin along it.
  const CapResult r = CutAndCap(m, c.N.Normalize(), c.d);
  EXPECT_EQ(r.caps, c.caps);
  EXPECT_EQ(r.holesOpen, c.holesOpen);
  if (c.loopsDropped >= 0) {
    EXPECT_EQ(r.loopsDropped, c.loopsDropped);
  }
  EXPECT_EQ(CapFaces(m), c.caps);
  if (c.closed) {
    EXPECT_EQ(OpenEdges(m), 0);
  }
}

// The RingSection plane cuts the tube in two places and needs two caps, while RingAcross leaves
// one flat ring, capped by a single face with a hole. IslandInHole cuts all three cubes at z =
// 3.1: a ring and a separate square inside it make two. In OpenBox the cut runs out into the
// missing top, so there is no closed loop to cap and the mesh stays open.
INSTANTIATE_TEST_SUITE_P(
    Table, CapSliceTable,
    ::testing::Values(CapCase{"Convex", Box, {1, 0.2f, 0.1f}, 1.0f, 1, 0, 0, true},
                      CapCase{"RingSection", Ring, {0, 1, 0}, 0.01f, 2, 0, 0, true},
                      CapCase{"RingAcross", Ring, {0, 0, 1}, 0.1f, 1, 0, 0, true},
                      CapCase{"TwoIslands", TwoBoxes, {0, 0, 1}, 0.5f, 2, 0, 0, true},
                      CapCase{"IslandInHole", IslandInHole, {0, 0, 1}, 3.1f, 2, 0, 0, true},
                      CapCase{"InputsOwnBorder", OpenBox, {1, 0, 0}, 1.0f, 0, 0, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
