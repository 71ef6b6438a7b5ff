/*
 * Saves meshes to bytes and loads them back, expecting an equal mesh from whole data and IO_ERROR
 * from cut or impossible data. Saved runs SaveMesh into memory, the tests pass those bytes,
 * complete, shortened or patched, to an ILoad, and ExpectSame compares the result part by part.
 */
#include "host/mesh/mesh_storage.h"

#include <gtest/gtest.h>

#include <cstring>

#include "mesh_fixtures.h"

namespace {

// Gives the optional parts values that differ from a fresh mesh, so a part dropped in saving shows
// up in the comparison.
Mesh Rich() {
  Mesh m = MakeCube();
  m.ApplyUVWMap(MAP_BOX, 1, 1, 1, 0, 0, 0, 0, Matrix3(), 1);
  m.setMapSupport(0);
  m.setMapSupport(-1);
  m.SupportVSelectionWeights();
  for (int v = 0; v < 8; ++v) m.getVSelectionWeights()[v] = 0.125f * float(v);
  m.vertSel.Set(3);
  m.faceSel.Set(7);
  m.edgeSel.Set(20);
  m.selLevel = MESH_FACE;
  m.dispFlags = DISP_SELFACES;
  m.SetFlag(0x2000000);
  m.faces[5].SetFlag(0x8000);
  m.SpecifyNormals();
  m.GetSpecifiedNormals()->CheckNormals();
  // Set after CheckNormals, which has by then built the entries for the cube's corners.
  m.GetSpecifiedNormals()->SetNormal(2, 1, Point3(0.f, 0.6f, 0.8f));
  m.GetSpecifiedNormals()->Face(2).SetSpecified(1);
  return m;
}

std::vector<uint8_t> Saved(const Mesh& m) {
  ISave s;
  EXPECT_EQ(SaveMesh(s, m), IO_OK);
  return s.Bytes();
}

void ExpectSame(const Mesh& a, const Mesh& b) {
  EXPECT_EQ(a.verts, b.verts);
  EXPECT_EQ(a.faces, b.faces);
  EXPECT_EQ(a.vertSel, b.vertSel);
  EXPECT_EQ(a.faceSel, b.faceSel);
  EXPECT_EQ(a.edgeSel, b.edgeSel);
  EXPECT_EQ(a.selLevel, b.selLevel);
  EXPECT_EQ(a.dispFlags, b.dispFlags);
  EXPECT_EQ(a.GetFlags(), b.GetFlags());
  for (int ch = -2; ch < 3; ++ch) {
    ASSERT_EQ(a.mapSupport(ch), b.mapSupport(ch)) << ch;
    // Channel contents are read only where both meshes have the channel.
    if (a.mapSupport(ch)) {
      EXPECT_EQ(a.Map(ch), b.Map(ch));
    }
  }
  ASSERT_EQ(a.vDataSupport(0), b.vDataSupport(0));
  for (int v = 0; v < a.getNumVerts() && a.vDataSupport(0); ++v)
    EXPECT_EQ(a.vertexFloat(0)[v], b.vertexFloat(0)[v]);
  ASSERT_EQ(a.GetSpecifiedNormals() != nullptr, b.GetSpecifiedNormals() != nullptr);
  if (a.GetSpecifiedNormals()) {
    EXPECT_EQ(*a.GetSpecifiedNormals(), *b.GetSpecifiedNormals());
  }
}

TEST(MeshStorage, RoundTripKeepsEverything) {
  // A full mesh, a plain one and one with no vertices or faces, since zero counts must load too.
  for (const Mesh& m : {Rich(), MakeStrip(3), Mesh()}) {
    ILoad l(Saved(m));
    Mesh back;
    ASSERT_EQ(LoadMesh(l, back), IO_OK) << l.Error();
    ExpectSame(m, back);
  }
}

TEST(MeshStorage, TruncatedDataIsRefusedAndChangesNothing) {
  const std::vector<uint8_t> bytes = Saved(Rich());
  const Mesh before = MakeStrip(1);
  // Tries each proper prefix, from no bytes to one short of the whole.
  for (size_t n = 0; n < bytes.size(); ++n) {
    ILoad l(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)));
    Mesh m = before;
    ASSERT_EQ(LoadMesh(l, m), IO_ERROR) << n;
    ASSERT_EQ(m.verts, before.verts);
  }
}

TEST(MeshStorage, HostileValuesAreRefused) {
  std::vector<uint8_t> bytes = Saved(MakeStrip(1));
  // Header payload starts after its 10-byte chunk header: nverts, nfaces.
  struct Patch { size_t at; uint32_t value; };
  // Offset 10 is the vertex count and 14 the face count. Both values promise far more data than
  // follows.
  for (Patch p : {Patch{10, 0xFFFFFFFFu}, Patch{14, 1000000u}}) {
    std::vector<uint8_t> bad = bytes;
    // memcpy because offset 10 need not be aligned for a uint32_t.
    std::memcpy(bad.data() + p.at, &p.value, 4);
    ILoad l(bad);
    Mesh m;
    EXPECT_EQ(LoadMesh(l, m), IO_ERROR);
  }
  // A face naming a vertex that does not exist.
  Mesh broken = MakeStrip(1);
  // The strip has vertices 0-3. Saving accepts the bad index, so it is the load that must refuse
  // it.
  broken.faces[1].v[2] = 40;
  ILoad l(Saved(broken));
  Mesh m;
  EXPECT_EQ(LoadMesh(l, m), IO_ERROR);
}

}  // namespace
