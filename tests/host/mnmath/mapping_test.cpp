// Map channels made by callers: box mapping of selected faces in place, and
// channels sized by hand surviving append and conversion.
#include <gtest/gtest.h>

#include "host/mesh/mesh.h"
#include "host/mesh/uvwmapper.h"
#include "host/mnmath/mnmesh.h"
#include "mn_fixtures.h"

using namespace mntest;

namespace {

TEST(MNMeshApplyMapper, WritesOnlyTheSelectedFacesCorners) {
  MNMesh m = Cube();
  m.InitMap(1);
  // Give every corner its own map vertex so faces do not share.
  MNMap* mp = m.M(1);
  // Drops the vertices InitMap made. The loop below then rewrites all three tv entries of every
  // face, 12 x 3 = 36 new map vertices for the cube, before anything reads them.
  mp->setNumVerts(0);
  for (int i = 0; i < m.FNum(); ++i)
    for (int c = 0; c < 3; ++c) mp->F(i)->tv[c] = mp->NewVert(UVVert(9.f, 9.f, 9.f));
  // Cube adds two triangles per square in turn, so even indices select one half of each square.
  // The unselected half shares two corners in space, and would change as well if the two halves
  // shared map vertices.
  for (int i = 0; i < m.FNum(); i += 2) m.F(i)->SetFlag(MN_SEL);
  UVWMapper box(MAP_BOX, Matrix3());
  m.ApplyMapper(box, 1, TRUE);
  for (int i = 0; i < m.FNum(); ++i)
    for (int c = 0; c < 3; ++c) {
      UVVert uv = mp->V(mp->F(i)->tv[c]);
      if (i % 2) {
        EXPECT_EQ(uv, UVVert(9.f, 9.f, 9.f));
      } else {
        EXPECT_EQ(uv, box.MapPoint(m.P(m.F(i)->vtx[c]), m.GetFaceNormal(i, true)));
        EXPECT_GE(uv.x, -1e-6f);
        EXPECT_LE(uv.x, 1.f + 1e-6f);
      }
    }
}

TEST(MNMeshApplyMapper, TurnsAnUnusedChannelOn) {
  MNMesh m = Cube();
  EXPECT_FALSE(m.MapSupported(2));
  m.ApplyMapper(UVWMapper(MAP_BOX, Matrix3()), 2, FALSE);
  EXPECT_TRUE(m.MapSupported(2));
  EXPECT_EQ(m.CheckTopology(), "");
}

// Faces and map channels sized by hand, then filled in, the way whole
// tetrahedra are written as four triangles each.
TEST(MNMeshMaps, HandSizedChannelsAppendAndConvert) {
  MNMesh tets;
  tets.setNumVerts(4);
  tets.setNumFaces(4);
  // Channels 0 and 1 have to exist before M(0) and M(1) are sized below.
  tets.SetMapNum(2);
  const Point3 p[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Wound to face outward: each of the six edges is run once in either direction, so FillInMesh
  // can pair the faces.
  const int tri[4][3] = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
  for (int i = 0; i < 4; ++i) tets.P(i) = p[i];
  for (int mpi = 0; mpi < 2; ++mpi) {
    tets.M(mpi)->setNumVerts(4);
    tets.M(mpi)->setNumFaces(4);
  }
  for (int k = 0; k < 4; ++k) {
    MNFace* f = tets.F(k);
    f->SetDeg(3);
    for (int c = 0; c < 3; ++c) f->vtx[c] = tri[k][c];
    f->SetFlag(MN_SEL);
    for (int mpi = 0; mpi < 2; ++mpi) {
      MNMapFace* mf = tets.M(mpi)->F(k);
      mf->Insert(0, 3);
      for (int c = 0; c < 3; ++c) mf->tv[c] = tri[k][c];
    }
  }
  // Doubled positions tie map vertex i to vertex i, so a wrong index offset after appending shows
  // up as a mismatch. Channel 0 gets indices but no values here, and just its index range is
  // checked later.
  for (int i = 0; i < 4; ++i) tets.M(1)->V(i) = p[i] * 2.f;
  tets.FillInMesh();
  EXPECT_EQ(tets.CheckTopology(), "");
  EXPECT_TRUE(IsClosed(tets));

  MNMesh all = Cube();
  all.InitMap(1);
  int before = all.FNum();
  all += tets;
  EXPECT_EQ(all.CheckTopology(), "");
  Mesh out;
  all.OutToTri(out);
  ASSERT_EQ(out.getNumFaces(), before + 4);
  ASSERT_TRUE(out.mapSupport(1));
  ASSERT_TRUE(out.mapSupport(0));
  for (int k = 0; k < 4; ++k)
    for (int c = 0; c < 3; ++c) {
      // Appended faces follow the cube's 12, so tetrahedron face k is output face 12 + k.
      const TVFace& tf = out.Map(1).tf[size_t(before + k)];
      EXPECT_EQ(out.Map(1).tv[tf.t[c]], out.verts[out.faces[size_t(before + k)].v[c]] * 2.f);
    }
  for (const TVFace& tf : out.Map(0).tf)
    for (int c = 0; c < 3; ++c) EXPECT_LT(int(tf.t[c]), out.getNumMapVerts(0));
  EXPECT_EQ(out.faceSel.NumberSet(), 4);
}

}  // namespace
