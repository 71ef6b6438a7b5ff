/*
 * Exercises the operations Mesh performs directly on itself, such as flipping, cloning, appending,
 * mapping and resizing, together with the adjacency lists and the UVW mapper. AdjEdgeList is built
 * from a mesh and AdjFaceList from the mesh plus that edge list, so the edge list comes first, and
 * a test that changes the mesh builds a second one. Many checks ask that the parallel data, such
 * as map faces and selections, keeps in step with the faces and vertices.
 */
#include <gtest/gtest.h>

#include "host/mesh/adjacency.h"
#include "host/mesh/uvwmapper.h"
#include "mesh_fixtures.h"

namespace {

TEST(Adjacency, CubeEdgesAndNeighbours) {
  Mesh m = MakeCube();
  AdjEdgeList ae(m);
  EXPECT_EQ(ae.edges.size(), 18u);  // 12 cube edges + 6 diagonals
  for (const MEdge& e : ae.edges) {
    EXPECT_NE(e.f[1], UNDEFINED);
    // Diagonals are the invisible ones.
    const Point3 d = m.verts[e.v[0]] - m.verts[e.v[1]];
    // Cube edges have squared length 1 and diagonals 2, so 1.5 tells them apart.
    EXPECT_EQ(e.Visible(m.faces.data()), d.LengthSquared() < 1.5f);
  }
  // Three cube edges meet at each corner; diagonals ending there come on top.
  for (int v = 0; v < 8; ++v) EXPECT_GE(ae.list[size_t(v)].size(), 3u);
  AdjFaceList af(m, ae);
  for (int f = 0; f < 12; ++f)
    for (int k = 0; k < 3; ++k) {
      // Slot k holds the face across the edge from corner k to corner k+1, so that neighbour must
      // contain the same vertex pair.
      DWORD g = af[f].f[k];
      ASSERT_NE(g, UNDEFINED);
      const Face& a = m.faces[size_t(f)];
      EXPECT_GE(m.faces[g].GetEdgeIndex(a.v[k], a.v[(k + 1) % 3]), 0);
    }
}

TEST(Adjacency, OpenEdgesHaveOneFace) {
  Mesh m = MakeStrip(2);
  AdjEdgeList ae(m);
  int open = 0;
  for (const MEdge& e : ae.edges) open += e.f[1] == UNDEFINED;
  // The outline of the 2 x 1 strip has six edges. The two diagonals and the shared middle edge
  // have two faces.
  EXPECT_EQ(open, 6);
  EXPECT_EQ(ae.FindEdge(0, 3), ae.FindEdge(3, 0));
  // Vertices 0 and 5 are opposite corners of the strip, and no edge joins them.
  EXPECT_EQ(ae.FindEdge(0, 5), UNDEFINED);
}

// An edge joins the first two faces on its vertex pair; a third face starts
// another edge, as does a face that runs along one pair twice; a vertex
// lists its edges in the order they were made.
TEST(Adjacency, ThirdFacesAndCreationOrder) {
  Mesh m;
  m.setNumVerts(8);
  m.setNumFaces(5);
  m.faces[0].setVerts(0, 1, 2);
  m.faces[1].setVerts(1, 0, 3);
  // The pair 0-1 already has faces 0 and 1, so this face opens a second edge on it, number 5.
  m.faces[2].setVerts(0, 1, 4);
  // 5-6 and 6-5 become two edges because a face does not join itself, and the side from 5 to 5
  // makes none.
  m.faces[3].setVerts(5, 6, 5);
  m.faces[4].setVerts(6, 9, 7);  // a corner beyond the vertices: its two edges are skipped
  AdjEdgeList ae(m);
  struct E { DWORD v0, v1, f0, f1; } want[] = {
      {0, 1, 0, 1}, {1, 2, 0, UNDEFINED}, {2, 0, 0, UNDEFINED}, {0, 3, 1, UNDEFINED}, {3, 1, 1, UNDEFINED},
      {0, 1, 2, UNDEFINED}, {1, 4, 2, UNDEFINED}, {4, 0, 2, UNDEFINED}, {5, 6, 3, UNDEFINED}, {6, 5, 3, UNDEFINED},
      {7, 6, 4, UNDEFINED},
  };
  ASSERT_EQ(ae.edges.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(ae.edges[i].v[0], want[i].v0) << i;
    EXPECT_EQ(ae.edges[i].v[1], want[i].v1) << i;
    EXPECT_EQ(ae.edges[i].f[0], want[i].f0) << i;
    EXPECT_EQ(ae.edges[i].f[1], want[i].f1) << i;
  }
  EXPECT_EQ(ae.list[0], (std::vector<DWORD>{0, 2, 3, 5, 7}));
  EXPECT_EQ(ae.list[1], (std::vector<DWORD>{0, 1, 4, 5, 6}));
  EXPECT_EQ(ae.list[6], (std::vector<DWORD>{8, 9, 10}));
  // Edges 0 and 5 both lie on this pair; the lookup returns the one made first.
  EXPECT_EQ(ae.FindEdge(1, 0), 0u);
}

TEST(FlipNormal, ReversesFaceAndKeepsEdgesWithTheirVertices) {
  Mesh m = MakeCube();
  m.ApplyUVWMap(MAP_BOX, 1, 1, 1, 0, 0, 0, 0, Matrix3(), 1);
  const Mesh orig = m;
  m.FlipNormal(0);
  EXPECT_TRUE(m.getFaceNormal(0).Equals(-orig.getFaceNormal(0)));
  AdjEdgeList before(orig), after(m);
  for (size_t e = 0; e < before.edges.size(); ++e) {
    DWORD a = before.edges[e].v[0], b = before.edges[e].v[1];
    // Flipping moves edges to other slots in the face, so visibility is compared through the
    // vertex pair rather than by edge number.
    EXPECT_EQ(before.edges[e].Visible(orig.faces.data()), after.edges[after.FindEdge(a, b)].Visible(m.faces.data()));
  }
  for (int c = 0; c < 3; ++c) {
    // A flip keeps corner 0 and swaps 1 and 2, so new corner 1 must show what old corner 2 had.
    int oc = c == 0 ? 0 : 3 - c;
    EXPECT_EQ(m.Map(1).tv[m.Map(1).tf[0].t[c]], orig.Map(1).tv[orig.Map(1).tf[0].t[oc]]);
  }
}

TEST(CloneFaces, AppendsCopiesWithOwnVertices) {
  Mesh m = MakeStrip(2);
  m.ApplyUVWMap(MAP_PLANAR, 1, 1, 1, 0, 0, 0, 0, Matrix3(), 1);
  BitArray set(4);
  set.Set(0);
  set.Set(1);
  m.CloneFaces(set);
  ASSERT_EQ(m.getNumFaces(), 6);
  EXPECT_EQ(m.getNumVerts(), 6 + 4);  // faces 0 and 1 use vertices 0-3
  for (int i = 0; i < 2; ++i)
    for (int c = 0; c < 3; ++c) {
      // The strip's own vertices are 0-5, so an index of 6 or more proves that a clone does not
      // share them.
      EXPECT_GE(m.faces[size_t(4 + i)].v[c], 6u);
      EXPECT_EQ(m.verts[m.faces[size_t(4 + i)].v[c]], m.verts[m.faces[size_t(i)].v[c]]);
      EXPECT_EQ(m.Map(1).tv[m.Map(1).tf[size_t(4 + i)].t[c]], m.Map(1).tv[m.Map(1).tf[size_t(i)].t[c]]);
    }
  // The two clones share the copy of the vertices they shared.
  EXPECT_EQ(m.faces[4].v[0], m.faces[5].v[0]);
}

TEST(ElementFromFace, FloodsOnlyConnectedFaces) {
  Mesh m = MakeStrip(1);
  Mesh far = MakeStrip(1);
  for (Point3& p : far.verts) p.x += 5;
  m.Append(far);
  BitArray set;
  // Starting at face 3 the flood reaches face 2, but the first strip shares no vertex with them.
  m.ElementFromFace(3, set);
  EXPECT_FALSE(set[0]);
  EXPECT_FALSE(set[1]);
  EXPECT_TRUE(set[2]);
  EXPECT_TRUE(set[3]);
}

TEST(Append, KeepsChannelsOnBothSides) {
  Mesh a = MakeStrip(1);
  a.ApplyUVWMap(MAP_PLANAR, 1, 1, 1, 0, 0, 0, 0, Matrix3(), 1);
  Mesh b = MakeStrip(1);
  b.faces[0].setMatID(7);
  b.faceSel.Set(1);
  a.Append(b);
  ASSERT_EQ(a.getNumFaces(), 4);
  EXPECT_EQ(a.getNumVerts(), 8);
  EXPECT_EQ(a.faces[2].getMatID(), 7);
  // Appended faces are shifted by the vertices already there: b's vertex 0 becomes 4.
  EXPECT_EQ(a.faces[2].v[0], 4u);
  EXPECT_TRUE(a.faceSel[3]);
  ASSERT_TRUE(a.mapSupport(1));
  // b has no map channel, yet channel 1 must still grow by b's two faces, and their indexes must
  // point at existing map vertices.
  EXPECT_EQ(a.Map(1).getNumFaces(), 4);
  for (const TVFace& tf : a.Map(1).tf)
    for (DWORD t : tf.t) EXPECT_LT(t, DWORD(a.Map(1).getNumVerts()));
}

TEST(Mapping, PlanarMapsTheCentredUnitSquareToZeroOne) {
  Mesh m = MakeStrip(1);
  for (Point3& p : m.verts) p -= Point3(0.5f, 0.5f, 0.f);
  Matrix3 tm;
  // The mapper takes -1..1 to 0..1. Scaling by 2 first makes the square's -0.5..0.5 fill that
  // range, so 0.5 becomes 1 and then maps to 1.
  tm.Scale(Point3(2.f, 2.f, 2.f));
  m.ApplyUVWMap(MAP_PLANAR, 1, 1, 1, 0, 0, 0, 0, tm, 1);
  ASSERT_EQ(m.Map(1).getNumVerts(), m.getNumVerts());
  for (int v = 0; v < m.getNumVerts(); ++v)
    EXPECT_TRUE(m.Map(1).tv[size_t(v)].Equals(m.verts[size_t(v)] + Point3(0.5f, 0.5f, 0.f)));
  // The planar map has one map vertex per mesh vertex, so its faces can repeat the mesh's indexes.
  for (int f = 0; f < 2; ++f)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(m.Map(1).tf[size_t(f)].t[c], m.faces[size_t(f)].v[c]);
}

TEST(UVWMapper, BoxChoosesTheSideByTheNormal) {
  UVWMapper box(MAP_BOX, Matrix3());
  struct Case { Point3 n; int side; };
  // Sides run +X, -X, +Y, -Y, +Z, -Z from 0 to 5, chosen by the largest component whatever the
  // normal's length. Ties go to the earlier axis: (1, 1, 1) gives 0 and (0, 1, 1) gives 2.
  for (Case c : {Case{{1, 0, 0}, 0}, Case{{-2, 1, 1}, 1}, Case{{0.2f, 0.9f, 0.1f}, 2}, Case{{0, -1, 0}, 3},
                 Case{{0, 0, 1}, 4}, Case{{0.3f, 0.3f, -0.5f}, 5}, Case{{1, 1, 1}, 0}, Case{{0, 1, 1}, 2}})
    EXPECT_EQ(box.MainAxis(c.n), c.side) << c.n.x << " " << c.n.y << " " << c.n.z;
  // A point of the +Z side at the gizmo's corner maps to the side's corner.
  EXPECT_TRUE(box.MapPoint(Point3(1.f, 1.f, 1.f), Point3::ZAxis).Equals(Point3(1.f, 1.f, 1.f)));
  EXPECT_TRUE(box.MapPoint(Point3(-1.f, -1.f, 1.f), Point3::ZAxis).Equals(Point3(0.f, 0.f, 1.f)));
  // Opposite sides are mirrored so both read the right way from outside.
  EXPECT_FLOAT_EQ(box.MapPoint(Point3(1.f, 0.5f, 0.f), Point3::XAxis).x, 0.75f);
  // On +X a y of 0.5 maps to 0.75; on -X it maps to 1 - 0.75 = 0.25.
  EXPECT_FLOAT_EQ(box.MapPoint(Point3(-1.f, 0.5f, 0.f), -Point3::XAxis).x, 0.25f);
  int nan = 0;
  // A zero normal has no main axis, which the mapper reports through the extra argument.
  box.MapPoint(Point3(1.f, 1.f, 1.f), Point3(), &nan);
  EXPECT_EQ(nan, 1);
  UVWMapper tiled(MAP_BOX, Matrix3(), 0, 2.f, 3.f, 1.f);
  // Tiling multiplies the mapped point, so (1, 1, 1) becomes (2, 3, 1).
  EXPECT_TRUE(tiled.MapPoint(Point3(1.f, 1.f, 1.f), Point3::ZAxis).Equals(Point3(2.f, 3.f, 1.f)));
}

TEST(Mesh, ChannelsFollowResizing) {
  Mesh m = MakeStrip(1);
  m.setMapSupport(0);
  EXPECT_EQ(m.Map(0).tv[0], UVVert(1.f, 1.f, 1.f));
  m.setMapSupport(-2);
  m.SupportVSelectionWeights();
  m.setNumFaces(5, true);
  m.setNumVerts(7, true);
  EXPECT_EQ(m.faceSel.GetSize(), 5);
  // There are three edge bits per face, so five faces need 15.
  EXPECT_EQ(m.edgeSel.GetSize(), 15);
  EXPECT_EQ(m.vertSel.GetSize(), 7);
  EXPECT_EQ(m.Map(0).getNumFaces(), 5);
  EXPECT_EQ(m.Map(-2).getNumFaces(), 5);
  ASSERT_NE(m.getVSelectionWeights(), nullptr);
  m.setMapSupport(0, false);
  EXPECT_FALSE(m.mapSupport(0));
  EXPECT_EQ(m.mapVerts(0), nullptr);
  // Channels that were never enabled answer false, whether the number lies above or below those in
  // use.
  EXPECT_FALSE(m.mapSupport(50));
  EXPECT_FALSE(m.mapSupport(-3));
}

TEST(Mesh, BoundingBoxAndFlags) {
  Mesh m = MakeCube();
  Box3 b = m.getBoundingBox();
  EXPECT_EQ(b.pmin, Point3(0, 0, 0));
  EXPECT_EQ(b.pmax, Point3(1, 1, 1));
  Matrix3 tm;
  tm.SetTrans(Point3(1, 2, 3));
  // The box is taken around the transformed vertices, so the corner at the origin moves to (1, 2,
  // 3).
  EXPECT_EQ(m.getBoundingBox(&tm).pmin, Point3(1, 2, 3));
  EXPECT_TRUE(Mesh().getBoundingBox().IsEmpty());
  m.SetFlag(0x2000000);
  Mesh copy = m;
  EXPECT_TRUE(copy.GetFlag(0x2000000));
  BitArray marked;
  m.faces[3].SetFlag(0x8000);
  // marked starts out empty, so the call has to size it as well as set its bits.
  m.getFacesByFlag(marked, 0x8000);
  EXPECT_EQ(marked.NumberSet(), 1);
  EXPECT_TRUE(marked[3]);
}

}  // namespace
