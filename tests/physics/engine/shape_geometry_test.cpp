/*
 * Checks the mesh arithmetic that body building rests on: volume, centroid, convexity, and the
 * splitting of a transform into scale and rotation. Inputs are flat vertex and index arrays with
 * results that can be worked out by hand. The volumes that ComputePartsVolume writes are passed on
 * to ComputeCompoundCentroid as weights, so the two have to be called in that order on the same
 * hull list.
 */
#include "physics/engine/shape_geometry.h"

#include <gtest/gtest.h>

#include "mesh_fixtures.h"

namespace kvbp {
namespace {

using test::BoxMesh;
using test::LMesh;
using test::MeshData;

// The second box has sides 2, 3 and 4 and lies away from the origin, which shows that the position
// of a closed mesh does not change its volume.
TEST(ShapeGeometry, ClosedMeshVolumes) {
  struct Case {
    const char* name;
    MeshData mesh;
    float volume;
  } cases[] = {
      {"unit cube at origin", BoxMesh(), 1.0f},
      {"offset 2x3x4 box", BoxMesh({5, -7, 2}, {7, -4, 6}), 24.0f},
      {"L prism", LMesh(), 5.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ComputeMeshVolume(c.mesh.vertices, c.mesh.indices), c.volume, 1e-4f) << c.name;
}

TEST(ShapeGeometry, CentroidIsAreaWeighted) {
  MeshData box = BoxMesh({1, 2, 3}, {3, 4, 7});
  btVector3 c = ComputeMeshCentroid(box.vertices, box.indices);
  EXPECT_NEAR(c.x(), 2, 1e-5);
  EXPECT_NEAR(c.y(), 3, 1e-5);
  EXPECT_NEAR(c.z(), 5, 1e-5);
}

// Weighting by area gives a collinear triangle the weight 0. A plain mean over vertices would be
// dragged along x by the points at 100, 200 and 300.
TEST(ShapeGeometry, ZeroAreaTriangleDoesNotPullCentroid) {
  MeshData box = BoxMesh();
  const btVector3 before = ComputeMeshCentroid(box.vertices, box.indices);
  // A far-away collinear triangle.
  int base = int(box.vertices.size() / 3);
  box.vertices.insert(box.vertices.end(), {100, 0, 0, 200, 0, 0, 300, 0, 0});
  box.indices.insert(box.indices.end(), {base, base + 1, base + 2});
  const btVector3 after = ComputeMeshCentroid(box.vertices, box.indices);
  EXPECT_NEAR((after - before).length(), 0, 1e-5);
}

TEST(ShapeGeometry, CentroidFallbacks) {
  // No triangle: the origin. Only zero-area triangles: the mean of the points.
  std::vector<float> pts = {0, 0, 0, 2, 0, 0, 4, 0, 0};
  EXPECT_EQ(ComputeMeshCentroid(pts, std::vector<int>{}), btVector3(0, 0, 0));
  btVector3 c = ComputeMeshCentroid(pts, std::vector<int>{0, 1, 2});
  EXPECT_NEAR(c.x(), 2, 1e-6);
  // A flat hull still gets its entry in vols, with the value 0. With a total weight of 0 the
  // compound centroid cannot divide by it, and the mean point, x = 2, is expected instead.
  HullList flat = {{pts, {0, 1, 2}}};
  std::vector<float> vols;
  EXPECT_EQ(ComputePartsVolume(flat, vols), 0.0f);
  ASSERT_EQ(vols.size(), 1u);
  EXPECT_NEAR(ComputeCompoundCentroid(flat, vols).x(), 2, 1e-6);
}

TEST(ShapeGeometry, PartsVolumeAndCompoundCentroid) {
  MeshData a = BoxMesh({0, 0, 0}, {1, 1, 1}), b = BoxMesh({1, 0, 0}, {4, 1, 1});
  HullList hulls = {{a.vertices, a.indices}, {b.vertices, b.indices}};
  std::vector<float> vols;
  EXPECT_NEAR(ComputePartsVolume(hulls, vols), 4.0f, 1e-5);
  ASSERT_EQ(vols.size(), 2u);
  EXPECT_NEAR(vols[0], 1.0f, 1e-5);
  EXPECT_NEAR(vols[1], 3.0f, 1e-5);
  // (1 * 0.5 + 3 * 2.5) / 4 = 2 along x.
  EXPECT_NEAR(ComputeCompoundCentroid(hulls, vols).x(), 2.0f, 1e-5);
}

// The notch of the L puts vertices outside some of its face planes, which makes it fail. With an
// empty index list the same L points count as convex.
TEST(ShapeGeometry, ConvexityTest) {
  MeshData cube = BoxMesh(), l = LMesh(), sphere = test::SphereMesh();
  EXPECT_TRUE(IsConvexMesh(cube.vertices, cube.indices, 0.001f));
  EXPECT_TRUE(IsConvexMesh(sphere.vertices, sphere.indices, 0.001f));
  EXPECT_FALSE(IsConvexMesh(l.vertices, l.indices, 0.001f));
  EXPECT_TRUE(IsConvexMesh(l.vertices, std::vector<int>{}, 0.001f));
}

TEST(ShapeGeometry, TransformRows) {
  // Row lengths 2, 3 and 4 become the diagonal of the scale matrix. Normalising the rows leaves
  // the rotation, and row 3, the translation, passes through unchanged.
  TMRows tm = {btVector3(0, 2, 0), btVector3(-3, 0, 0), btVector3(0, 0, 4), btVector3(1, 2, 3)};
  btMatrix3x3 s = ScaleMatrixFromTM(tm);
  EXPECT_FLOAT_EQ(s[0][0], 2);
  EXPECT_FLOAT_EQ(s[1][1], 3);
  EXPECT_FLOAT_EQ(s[2][2], 4);
  EXPECT_FLOAT_EQ(s[0][1], 0);
  TMRows n = OrthonormalizeTM(tm);
  EXPECT_EQ(n[0], btVector3(0, 1, 0));
  EXPECT_EQ(n[1], btVector3(-1, 0, 0));
  EXPECT_EQ(n[3], tm[3]);
  EXPECT_TRUE(IsUsableTM(tm));
  TMRows flat = tm;
  flat[2] = btVector3(0, 0, 0);
  EXPECT_FALSE(IsUsableTM(flat));
  TMRows nan = tm;
  nan[3].setX(std::nanf(""));
  EXPECT_FALSE(IsUsableTM(nan));
}

}  // namespace
}  // namespace kvbp
