/*
 * Checks the edits a MeshDelta gathers for one mesh and writes into it on Apply: welding by
 * distance, edge tessellation, detaching faces and creating geometry. A test builds a small mesh,
 * constructs the delta on it, calls an operation with a BitArray naming the vertices or faces to
 * touch, applies, and compares counts, closedness, area or volume. A delta describes the mesh it
 * was constructed on, so the loops make a fresh one for each case.
 */
#include <gtest/gtest.h>

#include "host/mesh/adjacency.h"
#include "host/mesh/meshdelta.h"
#include "host/mesh/uvwmapper.h"
#include "mesh_fixtures.h"

namespace {

// The cube with every side given its own four vertices.
Mesh SplitCube() {
  Mesh m = MakeCube();
  BitArray all(m.getNumFaces());
  all.SetAll();
  Mesh out;
  for (int s = 0; s < 6; ++s) {
    // Side s owns faces 2s and 2s+1, so side 2 takes faces 4 and 5.
    BitArray side(12);
    side.Set(2 * s);
    side.Set(2 * s + 1);
    MeshDelta md(m);
    Mesh piece;
    // The delta is not applied, so m still has its twelve faces when the next side is taken. Six
    // pieces of four vertices give the 24 that the weld test asserts.
    md.Detach(m, &piece, side, true, false, false);
    out.Append(piece);
  }
  return out;
}

BitArray AllVerts(const Mesh& m) {
  BitArray b(m.getNumVerts());
  b.SetAll();
  return b;
}

TEST(WeldByThreshold, ClosesASplitCube) {
  Mesh m = SplitCube();
  ASSERT_EQ(m.getNumVerts(), 24);
  ASSERT_FALSE(IsClosedManifold(m));
  struct Case { float thresh; Point3 jitter; };
  // The first case has exact duplicates at threshold 0. In the second, copies lie up to about
  // 0.0054 apart, the length of the jitter, which is still under 0.01.
  for (Case c : {Case{0.f, {}}, Case{0.01f, {0.004f, -0.003f, 0.002f}}}) {
    Mesh w = m;
    for (int v = 1; v < w.getNumVerts(); v += 2) w.verts[size_t(v)] += c.jitter;
    MeshDelta md(w);
    ASSERT_TRUE(md.WeldByThreshold(w, AllVerts(w), c.thresh));
    md.Apply(w);
    EXPECT_EQ(w.getNumVerts(), 8);
    EXPECT_EQ(w.getNumFaces(), 12);
    EXPECT_TRUE(IsClosedManifold(w));
  }
}

TEST(WeldByThreshold, OnlyTheGivenVerticesAndNoChains) {
  Mesh m;
  m.setNumVerts(4);
  // Neighbours along x are 0.08 apart, inside the 0.1 threshold, but the ends are 0.16 apart. A
  // weld that followed chains would pull all three together.
  m.verts = {Point3(0.f, 0.f, 0.f), Point3(0.08f, 0.f, 0.f), Point3(0.16f, 0.f, 0.f), Point3(0.f, 0.05f, 0.f)};
  m.setNumFaces(2);
  m.faces[0].setVerts(0, 1, 3);
  m.faces[1].setVerts(1, 2, 3);
  BitArray set(4);
  set.Set(0);
  set.Set(1);
  set.Set(2);  // vertex 3 is near 0 but not in the set
  MeshDelta md(m);
  ASSERT_TRUE(md.WeldByThreshold(m, set, 0.1f));
  md.Apply(m);
  // 1 joins 0 (and stays at 0's place); 2 is 0.16 from 0 and stays.
  ASSERT_EQ(m.getNumVerts(), 3);
  EXPECT_EQ(m.verts[0], Point3(0.f, 0.f, 0.f));
  EXPECT_EQ(m.verts[1], Point3(0.16f, 0.f, 0.f));
  // Face 0 was (0, 1, 3) and becomes (0, 0, 3) once 1 joins 0, so it is dropped. Face 1 survives
  // with its first corner moved from 1 to 0.
  ASSERT_EQ(m.getNumFaces(), 1);  // face 0 collapsed
  EXPECT_EQ(m.faces[0].v[0], 0u);
}

TEST(WeldByThreshold, NothingToDoOrBadThreshold) {
  Mesh m = MakeCube();
  // Cube corners are at least 1 apart, so 0.5 finds no pair, while a negative or NaN threshold is
  // refused. The three cases give the same FALSE.
  for (float t : {0.5f, -1.f, NAN}) {
    MeshDelta md(m);
    EXPECT_FALSE(md.WeldByThreshold(m, AllVerts(m), t)) << t;
  }
  Mesh bad = MakeCube();
  // A distance to NaN is NaN and compares false, so two such vertices must not count as
  // coincident.
  bad.verts[0] = Point3(NAN, 0.f, 0.f);
  bad.verts[1] = Point3(NAN, 0.f, 0.f);
  MeshDelta md(bad);
  EXPECT_FALSE(md.WeldByThreshold(bad, AllVerts(bad), 0.1f));
}

TEST(EdgeTessellate, SplitsChosenFacesWithoutCracks) {
  Mesh m = MakeCube();
  BitArray all(12);
  all.SetAll();
  BitArray one(12);
  one.Set(4);
  struct Case { const BitArray* set; int faces; };
  // Splitting a face makes four, so 12 become 48. With face 4 alone it gains 3, and each of its
  // three neighbours is cut in two at the new edge vertex, which gives 18.
  for (Case c : {Case{&all, 48}, Case{&one, 12 + 3 + 3}}) {
    Mesh t = m;
    MeshDelta md(t);
    md.EdgeTessellate(t, *c.set, 0.f);
    md.Apply(t);
    EXPECT_EQ(t.getNumFaces(), c.faces);
    EXPECT_TRUE(IsClosedManifold(t));
    // With tension 0 the new vertices stay on the straight edges, so the shape keeps area 6 and
    // volume 1.
    EXPECT_NEAR(MeshArea(t), 6.0, 1e-5);
    EXPECT_NEAR(MeshVolume(t), 1.0, 1e-5);
    // Material ids and smoothing groups come from the split face.
    for (const Face& f : t.faces) EXPECT_EQ(f.smGroup, 1u << f.getMatID());
  }
}

TEST(EdgeTessellate, TensionBulgesOutward) {
  Mesh m = MakeCube();
  BitArray all(12);
  all.SetAll();
  Mesh flat = m, round = m;
  MeshDelta a(flat), b(round);
  a.EdgeTessellate(flat, all, 0.f);
  a.Apply(flat);
  b.EdgeTessellate(round, all, 0.125f);
  b.Apply(round);
  EXPECT_TRUE(IsClosedManifold(round));
  EXPECT_GT(MeshVolume(round), MeshVolume(flat) + 1e-3);
}

TEST(EdgeTessellate, MapChannelsSplitAlongside) {
  Mesh m = MakeStrip(1);
  m.ApplyUVWMap(MAP_PLANAR, 1, 1, 1, 0, 0, 0, 0, Matrix3(), 1);
  BitArray all(2);
  all.SetAll();
  MeshDelta md(m);
  md.EdgeTessellate(m, all, 0.f);
  md.Apply(m);
  ASSERT_EQ(m.Map(1).getNumFaces(), m.getNumFaces());
  // A planar projection is linear, so the UV interpolated at a split edge must equal the
  // projection of the new vertex itself.
  UVWMapper planar(MAP_PLANAR, Matrix3());
  for (int f = 0; f < m.getNumFaces(); ++f)
    for (int c = 0; c < 3; ++c)
      EXPECT_TRUE(m.Map(1).tv[m.Map(1).tf[size_t(f)].t[c]].Equals(
          planar.MapPoint(m.verts[m.faces[size_t(f)].v[c]], Point3::ZAxis), 1e-6f));
}

TEST(Detach, AsOwnElementInPlace) {
  Mesh m = MakeStrip(3);
  m.ApplyUVWMap(MAP_PLANAR, 1, 1, 1, 0, 0, 0, 0, Matrix3(), 1);
  const Mesh orig = m;
  BitArray set(6);
  set.Set(2);
  set.Set(3);
  MeshDelta md(m);
  // A null output mesh keeps the faces in m. The middle quad shares its four vertices with the
  // quads beside it, so it needs four new ones.
  md.Detach(m, nullptr, set, true, true, true);
  md.Apply(m);
  ASSERT_EQ(m.getNumFaces(), 6);
  EXPECT_EQ(m.getNumVerts(), 8 + 4);
  for (int f = 0; f < 6; ++f) {
    EXPECT_EQ(m.faces[size_t(f)].flags, orig.faces[size_t(f)].flags);
    // Positions are compared rather than indexes, because the detached faces now point at the new
    // vertices.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(m.verts[m.faces[size_t(f)].v[c]], orig.verts[orig.faces[size_t(f)].v[c]]);
  }
  BitArray elem;
  m.ElementFromFace(2, elem);
  EXPECT_EQ(elem, set);
  for (int f = 0; f < 6; ++f) {
    if (set[f]) continue;
    for (DWORD t : m.Map(1).tf[size_t(f)].t)
      for (int g : {2, 3})
        for (DWORD u : m.Map(1).tf[size_t(g)].t) EXPECT_NE(t, u);
  }
}

TEST(MeshDelta, CreatesVerticesFacesAndMapFaces) {
  Mesh m = MakeStrip(1);
  m.setMapSupport(1);
  MeshDelta md(m);
  Point3 p[1] = {Point3(0.f, 2.f, 0.f)};
  DWORD v = md.VCreate(p, 1);
  // The strip holds vertices 0-3 and faces 0-1, so created items are numbered from 4 and 2. Those
  // numbers can be used in later calls before Apply.
  EXPECT_EQ(v, 4u);
  Face f;
  f.setVerts(1, 3, 4);
  EXPECT_EQ(md.FCreate(&f, 1), 2u);
  UVVert uv[3] = {UVVert(0.f, 0.f, 0.f), UVVert(1.f, 0.f, 0.f), UVVert(0.f, 1.f, 0.f)};
  DWORD t = md.Map(1).VCreate(uv, 3);
  TVFace tf(t, t + 1, t + 2);
  // The map face gets the same index as the new mesh face; the two lists must stay the same
  // length, three each after Apply.
  EXPECT_EQ(md.Map(1).FCreate(&tf, 1), 2u);
  md.Apply(m);
  ASSERT_EQ(m.getNumFaces(), 3);
  EXPECT_EQ(m.faces[2].v[2], 4u);
  EXPECT_EQ(m.Map(1).getNumFaces(), 3);
  EXPECT_EQ(m.Map(1).tf[2], tf);
  EXPECT_EQ(m.Map(1).tv[m.Map(1).tf[2].t[1]], UVVert(1.f, 0.f, 0.f));
}

}  // namespace
