// Deletion keeps every per-face and per-vertex channel in step; checked
// against the expected result recomputed from the untouched original.
#include <gtest/gtest.h>

#include "host/geom/random.h"
#include "mesh_fixtures.h"

namespace {

// A strip whose every channel carries values that identify face and corner.
Mesh RichStrip() {
  Mesh m = MakeStrip(6);
  const int nf = m.getNumFaces(), nv = m.getNumVerts();
  for (int f = 0; f < nf; ++f) {
    // Cycles of 3 and 5 make the pair of material and smoothing group repeat only after 15 faces,
    // so a face that received its neighbour's data is noticed.
    m.faces[size_t(f)].setMatID(MtlID(f % 3));
    m.faces[size_t(f)].smGroup = 1u << (f % 5);
    m.faces[size_t(f)].setEdgeVisFlags(f & 1, (f >> 1) & 1, 1);
  }
  m.ApplyUVWMap(MAP_BOX, 1, 1, 1, 0, 0, 0, 0, Matrix3(), 1);  // a map vertex per corner
  m.setMapSupport(0);
  for (int v = 0; v < nv; ++v) m.Map(0).tv[size_t(v)] = Point3(float(v), 0.f, 1.f);
  m.setMapSupport(4);  // beyond the default channel count
  // The index goes into y here and into x in channel 0, with a different z, so data that strayed
  // from one channel to the other cannot compare equal.
  for (int v = 0; v < nv; ++v) m.Map(4).tv[size_t(v)] = Point3(0.f, float(v), 2.f);
  m.SupportVSelectionWeights();
  for (int v = 0; v < nv; ++v) m.getVSelectionWeights()[v] = float(v) / 10.f;
  // The three selections use strides of 3, 2 and 5, so that none can stand in for another.
  for (int v = 0; v < nv; v += 3) m.vertSel.Set(v);
  for (int f = 0; f < nf; f += 2) m.faceSel.Set(f);
  for (int e = 0; e < 3 * nf; e += 5) m.edgeSel.Set(e);
  m.SpecifyNormals();
  MeshNormalSpec* ns = m.GetSpecifiedNormals();
  ns->CheckNormals();
  for (int f = 0; f < nf; ++f)
    for (int c = 0; c < 3; ++c) {
      // With z fixed at 1 before normalizing, each pair of face and corner gives its own
      // direction.
      ns->SetNormal(f, c, Point3(float(f), float(c), 1.f).Normalize());
      ns->Face(f).SetSpecified(c, (f + c) % 2 == 0);
    }
  // Gives every face a record equal to its index, so that after a deletion rec reads as the list
  // of original faces that are left.
  AttachNumbering(m);
  return m;
}

// Compares face gf of the result with face of in the original. Vertices, map vertices and normals
// are compared by the values their indices lead to, because the indices themselves may change when
// vertices are removed.
void ExpectFaceMatches(const Mesh& got, int gf, const Mesh& orig, int of) {
  SCOPED_TRACE(testing::Message() << "face " << gf << " from " << of);
  const Face& a = got.faces[size_t(gf)];
  const Face& b = orig.faces[size_t(of)];
  EXPECT_EQ(a.flags, b.flags);
  EXPECT_EQ(a.smGroup, b.smGroup);
  EXPECT_EQ(got.faceSel[gf], orig.faceSel[of]);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(got.verts[a.v[c]], orig.verts[b.v[c]]);
    EXPECT_EQ(got.edgeSel[3 * gf + c], orig.edgeSel[3 * of + c]);
    for (int ch : {0, 1, 4})
      EXPECT_EQ(got.Map(ch).tv[got.Map(ch).tf[size_t(gf)].t[c]], orig.Map(ch).tv[orig.Map(ch).tf[size_t(of)].t[c]]);
    EXPECT_EQ(got.GetSpecifiedNormals()->GetNormal(gf, c), orig.GetSpecifiedNormals()->GetNormal(of, c));
    EXPECT_EQ(got.GetSpecifiedNormals()->Face(gf).GetSpecified(c),
              orig.GetSpecifiedNormals()->Face(of).GetSpecified(c));
  }
}

// Vertex channels follow the vertex: positions are unique in the fixture.
void ExpectVertexChannelsFollow(const Mesh& got, const Mesh& orig) {
  // Finds the original vertex by its position, then compares the selection and the weight.
  for (int v = 0; v < got.getNumVerts(); ++v) {
    int o = 0;
    while (o < orig.getNumVerts() && !(orig.verts[size_t(o)] == got.verts[size_t(v)])) ++o;
    // Has to stop the function: with no match, o is one past the last vertex and the reads below
    // would be out of range.
    ASSERT_LT(o, orig.getNumVerts());
    EXPECT_EQ(got.vertSel[v], orig.vertSel[o]);
    EXPECT_EQ(got.vertexFloat(VDATA_SELECT)[v], orig.vertexFloat(VDATA_SELECT)[o]);
  }
}

// Covers the edge cases first (nothing, everything, the first face, the last face), then alternate
// faces, a block at the start, and four random sets with about a third of the faces.
std::vector<BitArray> DeletionSets(int nf) {
  std::vector<BitArray> sets;
  auto make = [&](auto pred) {
    BitArray b(nf);
    for (int f = 0; f < nf; ++f) b.Set(f, pred(f));
    sets.push_back(b);
  };
  make([](int) { return false; });
  make([](int) { return true; });
  make([](int f) { return f == 0; });
  make([nf](int f) { return f == nf - 1; });
  make([](int f) { return f % 2 == 1; });
  make([](int f) { return f < 4; });  // frees the first vertices
  Random r;
  // A fixed seed gives the same sets on each run, so a failure can be repeated.
  r.srand(7);
  for (int i = 0; i < 4; ++i) make([&](int) { return r.rand() % 3 == 0; });
  return sets;
}

// Works in two stages on a fresh copy for each set. DeleteFaceSet removes faces but leaves the
// vertices, reporting in iso those that lost their last face; DeleteVertSet then removes exactly
// these.
TEST(DeleteFaceSet, KeepsEveryChannelInStep) {
  const Mesh orig = RichStrip();
  const int nf = orig.getNumFaces();
  for (const BitArray& del : DeletionSets(nf)) {
    Mesh m = orig;
    BitArray iso;
    m.DeleteFaceSet(del, &iso);
    std::vector<int> kept;
    for (int f = 0; f < nf; ++f)
      if (!del[f]) kept.push_back(f);
    ASSERT_EQ(m.getNumFaces(), int(kept.size()));
    EXPECT_EQ(m.faceSel.GetSize(), m.getNumFaces());
    EXPECT_EQ(m.edgeSel.GetSize(), 3 * m.getNumFaces());
    for (int ch : {0, 1, 4}) EXPECT_EQ(m.Map(ch).getNumFaces(), m.getNumFaces());
    EXPECT_EQ(m.GetSpecifiedNormals()->GetNumFaces(), m.getNumFaces());
    for (size_t i = 0; i < kept.size(); ++i) ExpectFaceMatches(m, int(i), orig, kept[i]);
    EXPECT_EQ(ChannelOf(m)->rec, kept);

    // Isolated: used by a deleted face and by no kept face.
    ASSERT_EQ(iso.GetSize(), orig.getNumVerts());
    for (int v = 0; v < orig.getNumVerts(); ++v) {
      bool usedDel = false, usedKept = false;
      for (int f = 0; f < nf; ++f)
        if (orig.faces[size_t(f)].GetVertIndex(DWORD(v)) >= 0) (del[f] ? usedDel : usedKept) = true;
      EXPECT_EQ(iso[v], usedDel && !usedKept) << "vertex " << v;
    }

    // Then removing those vertices renumbers faces and vertex channels.
    m.DeleteVertSet(iso);
    EXPECT_EQ(m.getNumVerts(), orig.getNumVerts() - iso.NumberSet());
    EXPECT_EQ(m.vertSel.GetSize(), m.getNumVerts());
    // No kept face uses an isolated vertex, so this second deletion must not cost any more faces.
    ASSERT_EQ(m.getNumFaces(), int(kept.size()));
    for (size_t i = 0; i < kept.size(); ++i) ExpectFaceMatches(m, int(i), orig, kept[i]);
    ExpectVertexChannelsFollow(m, orig);
  }
}

TEST(DeleteVertSet, RemovesTouchingFacesAndRenumbers) {
  const Mesh orig = RichStrip();
  BitArray dv(orig.getNumVerts());
  dv.Set(2);  // used by faces 0, 1 (as corner) and 2
  Mesh m = orig;
  m.DeleteVertSet(dv);
  std::vector<int> kept;
  // The expected faces are worked out from the original: those with no corner on vertex 2.
  for (int f = 0; f < orig.getNumFaces(); ++f)
    if (orig.faces[size_t(f)].GetVertIndex(2) < 0) kept.push_back(f);
  ASSERT_EQ(m.getNumFaces(), int(kept.size()));
  for (size_t i = 0; i < kept.size(); ++i) ExpectFaceMatches(m, int(i), orig, kept[i]);
  EXPECT_EQ(m.getNumVerts(), orig.getNumVerts() - 1);
  ExpectVertexChannelsFollow(m, orig);
  EXPECT_EQ(ChannelOf(m)->rec, kept);
}

TEST(DeleteIsoVerts, DropsOnlyUnusedVertices) {
  Mesh m = MakeStrip(2);
  m.setNumVerts(m.getNumVerts() + 2, true);
  // Far outside the strip, so the bounding box would reach 9 if this vertex stayed.
  m.verts.back() = Point3(9, 9, 9);
  m.DeleteIsoVerts();
  EXPECT_EQ(m.getNumVerts(), 6);
  EXPECT_EQ(m.getBoundingBox().pmax, Point3(2, 1, 0));
}

TEST(DeleteIsoMapVerts, RenumbersMapFaces) {
  Mesh m = MakeStrip(2);
  m.ApplyUVWMap(MAP_BOX, 1, 1, 1, 0, 0, 0, 0, Matrix3(), 2);
  // Taken after the mapping, since the map vertices are compared with it below.
  const Mesh orig = m;
  BitArray del(m.getNumFaces());
  del.Set(1);
  m.DeleteFaceSet(del);
  // Four faces with three map vertices each make 12. Deleting a face leaves its three behind, and
  // only DeleteIsoMapVerts brings the count to 9.
  EXPECT_EQ(m.Map(2).getNumVerts(), 12);
  m.DeleteIsoMapVerts();
  ASSERT_EQ(m.Map(2).getNumVerts(), 9);
  // With face 1 gone, new faces 0, 1 and 2 are the old 0, 2 and 3.
  const int origFace[] = {0, 2, 3};
  for (int f = 0; f < 3; ++f)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(m.Map(2).tv[m.Map(2).tf[size_t(f)].t[c]], orig.Map(2).tv[orig.Map(2).tf[size_t(origFace[f])].t[c]]);
}

}  // namespace
