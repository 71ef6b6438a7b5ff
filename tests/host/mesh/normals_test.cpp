/*
 * Checks two sets of normals: those buildNormals computes per vertex, and the per-corner table
 * reached through SpecifyNormals and GetSpecifiedNormals. CheckNormals fills that table from
 * geometry and smoothing groups but must keep specified and explicit entries, so the tests call it
 * before they read or set a corner.
 */
#include <gtest/gtest.h>

#include "mesh_fixtures.h"

namespace {

TEST(Normals, VertexNormalsOfTheCubePointOutOfTheCorners) {
  Mesh m = MakeCube();
  m.buildNormals();
  for (int v = 0; v < 8; ++v) {
    Point3 out = (m.verts[size_t(v)] - Point3(0.5f, 0.5f, 0.5f)).Normalize();
    // Vertex 3 lies on the diagonal of one side only, so that side gives it two triangles and the
    // others one. A plain sum of face normals would lean towards that side and fail here.
    EXPECT_TRUE(m.getNormal(v).Equals(out, 1e-5f)) << v;
  }
}

TEST(Normals, CheckNormalsFollowsSmoothingGroups) {
  Mesh m = MakeCube();  // a smoothing group per side: hard edges
  m.SpecifyNormals();
  MeshNormalSpec* ns = m.GetSpecifiedNormals();
  ns->CheckNormals();
  ASSERT_EQ(ns->GetNumFaces(), 12);
  EXPECT_EQ(ns->GetNumNormals(), 24);  // one per corner of each side
  for (int f = 0; f < 12; ++f)
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(ns->GetNormal(f, c).Equals(m.getFaceNormal(f), 1e-5f));
  for (Face& f : m.faces) f.smGroup = 1;  // now all smooth
  // Drops the 24 hard-edged normals so that the next check builds from the new groups, one per
  // cube corner.
  ns->Clear();
  ns->CheckNormals();
  EXPECT_EQ(ns->GetNumNormals(), 8);
  EXPECT_TRUE(ns->GetFlag(MESH_NORMAL_NORMALS_BUILT));
}

TEST(Normals, SpecifiedAndExplicitNormalsSurviveChecks) {
  Mesh m = MakeCube();
  m.SpecifyNormals();
  MeshNormalSpec* ns = m.GetSpecifiedNormals();
  ns->CheckNormals();
  ns->SetNormal(0, 1, Point3(0.f, 1.f, 0.f));
  ns->Face(0).SetSpecified(1);
  for (Point3& p : m.verts) p *= 2.f;  // geometry moves: computed normals are redone
  ns->CheckNormals();
  EXPECT_EQ(ns->GetNormal(0, 1), Point3(0.f, 1.f, 0.f));
  EXPECT_TRUE(ns->GetNormalExplicit(ns->Face(0).GetNormalID(1)));
  ns->MakeNormalsExplicit(false, nullptr, true);
  for (int id = 0; id < ns->GetNumNormals(); ++id) EXPECT_TRUE(ns->GetNormalExplicit(id));
  Mesh copy = m;
  // The copied table must belong to the copy, not to the mesh it came from.
  EXPECT_EQ(copy.GetSpecifiedNormals()->GetParent(), &copy);
  EXPECT_EQ(*copy.GetSpecifiedNormals(), *ns);
  m.ClearSpecifiedNormals();
  EXPECT_EQ(m.GetSpecifiedNormals(), nullptr);
}

TEST(Normals, FlipAndCloneKeepNormalFacesInStep) {
  Mesh m = MakeStrip(2);
  m.SpecifyNormals();
  m.GetSpecifiedNormals()->CheckNormals();
  m.GetSpecifiedNormals()->SetNormal(1, 1, Point3(1.f, 0.f, 0.f));
  m.FlipNormal(1);
  // Flipping swaps corners 1 and 2, and the normal set at corner 1 must move along.
  EXPECT_EQ(m.GetSpecifiedNormals()->GetNormal(1, 2), Point3(1.f, 0.f, 0.f));
  BitArray set(4);
  set.Set(1);
  m.CloneFaces(set);
  ASSERT_EQ(m.GetSpecifiedNormals()->GetNumFaces(), 5);
  EXPECT_EQ(m.GetSpecifiedNormals()->GetNormal(4, 2), Point3(1.f, 0.f, 0.f));
}

}  // namespace
