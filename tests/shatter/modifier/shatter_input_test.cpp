// The input step's closedness test and repairs on small meshes: a closed box,
// a box missing one side, and a box whose sides do not share vertices.
#include <gtest/gtest.h>

#include "host/mesh/primitives.h"
#include "shatter/modifier/shatter_input.h"

namespace {

using namespace shatter;

Mesh ClosedBox() {
  Mesh m;
  BuildBoxMesh(m, 1, 1, 1);
  return m;
}

// The two triangles of the side whose normal points most along +z removed.
Mesh OpenBox() {
  Mesh m = ClosedBox();
  BitArray top(m.getNumFaces());
  for (int f = 0; f < m.getNumFaces(); ++f) {
    const Point3 a = m.verts[m.faces[size_t(f)].v[0]], b = m.verts[m.faces[size_t(f)].v[1]],
                 c = m.verts[m.faces[size_t(f)].v[2]];
    if (((b - a) ^ (c - a)).Normalize().z > 0.9f) top.Set(f);
  }
  m.DeleteFaceSet(top);
  return m;
}

// Every face with vertices of its own: the same box, open along every seam.
Mesh SplitBox() {
  const Mesh box = ClosedBox();
  Mesh m;
  m.setNumVerts(box.getNumFaces() * 3);
  m.setNumFaces(box.getNumFaces());
  for (int f = 0; f < box.getNumFaces(); ++f) {
    for (int k = 0; k < 3; ++k) m.verts[size_t(3 * f + k)] = box.verts[box.faces[size_t(f)].v[k]];
    m.faces[size_t(f)].setVerts(3 * f, 3 * f + 1, 3 * f + 2);
  }
  return m;
}

TEST(ShatterInput, ClosednessAndTheSelectedFaceBesideTheFirstOpenEdge) {
  Mesh closed = ClosedBox();
  EXPECT_TRUE(IsMeshClosed(closed));
  EXPECT_EQ(closed.faceSel.NumberSet(), 0);
  Mesh open = OpenBox();
  ASSERT_EQ(open.getNumFaces(), 10);
  EXPECT_FALSE(IsMeshClosed(open));
  EXPECT_EQ(open.faceSel.NumberSet(), 1);
  Mesh empty;
  EXPECT_FALSE(IsMeshClosed(empty));
}

TEST(ShatterInput, RepairsByCase) {
  struct Case {
    const char* name;
    Mesh (*make)();
    InputRepair repair;
    bool accepted;
    int faces;  // after the step
  };
  const Case cases[] = {
      {"closed box", ClosedBox, {true, false, 0.1f, false}, true, 12},
      {"open box, no repairs", OpenBox, {true, false, 0.1f, false}, false, 10},
      {"open box, cap", OpenBox, {true, false, 0.1f, true}, true, 12},
      {"open box, checks off", OpenBox, {false, false, 0.1f, false}, true, 10},
      {"split seams, weld", SplitBox, {true, true, 0.01f, false}, true, 12},
      {"split seams, weld below the gap", SplitBox, {true, true, 0.0f, false}, true, 12},
      {"split seams, no weld", SplitBox, {true, false, 0.1f, false}, false, 12},
  };
  for (const Case& c : cases) {
    Mesh m = c.make();
    EXPECT_EQ(RepairInputMesh(m, c.repair), c.accepted) << c.name;
    EXPECT_EQ(m.getNumFaces(), c.faces) << c.name;
    if (c.accepted && c.repair.enabled) {
      EXPECT_TRUE(IsMeshClosed(m)) << c.name;
    }
  }
}

TEST(ShatterInput, EmptyMeshIsRefusedUnlessChecksAreOff) {
  Mesh m;
  EXPECT_FALSE(RepairInputMesh(m, InputRepair{}));
  EXPECT_TRUE(RepairInputMesh(m, InputRepair{false, true, 0.1f, true}));
}

}  // namespace
