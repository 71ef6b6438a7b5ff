// The cache's mesh record against the host Mesh, both ways.
#include <gtest/gtest.h>

#include "cache/engine/mesh_convert.h"
#include "cache_test_util.h"

using namespace KestrovTools;

TEST(MeshConvert, RoundTripKeepsWhatTheFileStores) {
  CacheMesh m = cachetest::Triangle();
  // The fourth vertex is there for the second face, which uses vertex 3.
  m.verts.push_back({0, 0, 1});
  CacheFace second;
  second.v = {0, 3, 1};
  second.materialID = 9;
  second.smoothingGroups = 6;
  second.edgeVisibility = 2;
  second.selected = true;
  m.faces.push_back(second);
  m.maps[1].verts = {{0, 0, 0}, {1, 0, 0}};
  // A map has its own vertices but one face for each face of the mesh, so two here. The indices
  // point into the map's vertices.
  m.maps[1].faces = {{0, 1, 1}, {1, 0, 0}};
  // Channel 4 leaves a gap after channel 1, so the checks below can show that the channels in
  // between stay unsupported and don't come back as empty maps.
  m.maps[4].verts = {{0.5f, 0.5f, 0}};
  m.maps[4].faces = {{0, 0, 0}, {0, 0, 0}};
  // Normals are stored per face and corner. Corners that share a vertex get different ones here,
  // so a conversion that kept one normal per vertex would fail.
  m.normals = {{Point3(0, 0, 1), Point3(0, 0, 1), Point3(0, 1, 0)}, {Point3(1, 0, 0), Point3(0, 0, 1), Point3(0, 0, 1)}};
  Mesh host;
  ToHostMesh(m, host);
  EXPECT_EQ(host.getNumFaces(), 2);
  EXPECT_EQ(host.faces[1].getMatID(), 9);
  EXPECT_TRUE(host.faceSel[1]);
  EXPECT_FALSE(host.mapSupport(2));
  EXPECT_TRUE(host.HasSpecifiedNormals());
  const CacheMesh back = FromHostMesh(host);
  EXPECT_EQ(back.verts, m.verts);
  ASSERT_EQ(back.faces.size(), 2u);
  EXPECT_EQ(back.faces[1].v, second.v);
  EXPECT_EQ(back.faces[1].Flags(), second.Flags());
  EXPECT_EQ(back.faces[1].smoothingGroups, 6u);
  EXPECT_TRUE(back.faces[1].selected);
  ASSERT_EQ(back.maps.size(), 2u);
  EXPECT_EQ(back.maps.at(1).faces, m.maps.at(1).faces);
  EXPECT_EQ(back.maps.at(4).verts, m.maps.at(4).verts);
  ASSERT_TRUE(back.HasNormals());
  EXPECT_EQ(back.normals[0][2], Point3(0, 1, 0));
  EXPECT_EQ(back.normals[1][0], Point3(1, 0, 0));
}
