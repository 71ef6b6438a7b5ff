/*
 * Checks the shade context that lets a map be evaluated at one point without a render, and the
 * rule that turns a map's grey into white or black for a tetrahedron. TetSC answers position
 * queries from a single uvw point and gives fixed values for the rest. SamplesWhite takes the
 * tetrahedron's centre into the 0 to 1 square of the object box and compares the map's value there
 * with the threshold. GreyMap records its sample points, so the tests can see where, and whether,
 * the map was called.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/bmm/texmap.h"
#include "shatter/damage/cluster_methods.h"
#include "shatter/damage/tet_sc.h"

namespace {

TEST(TetSC, AnswersEveryQueryForItsSamplePoint) {
  const Point3 uvw(0.25f, 0.75f, 0.5f);
  TetSC sc(uvw, 960);
  EXPECT_TRUE(sc.InMtlEditor());
  EXPECT_EQ(sc.ProjType(), 1);
  EXPECT_EQ(sc.Light(0), nullptr);
  EXPECT_EQ(sc.CurTime(), 960);
  EXPECT_EQ(sc.FaceNumber(), 0);
  const Point3 d(0.001f, 0.001f, 0.001f);
  // Pairs of actual and expected values under the query's name, which is printed on a mismatch.
  // PObjRelBox maps 0..1 to -1..1, so u = 0.25 gives 0.25 * 2 - 1 = -0.5. The conversions between
  // spaces return their input, whichever space is named.
  const std::vector<std::pair<const char*, std::pair<Point3, Point3>>> points = {
      {"Normal", {sc.Normal(), Point3(0, 0, 1)}},
      {"GNormal", {sc.GNormal(), Point3(0, 0, 1)}},
      {"V", {sc.V(), Point3(0, 0, -1)}},
      {"ReflectVector", {sc.ReflectVector(), Point3(0, 0, 1)}},
      {"RefractVector", {sc.RefractVector(1.5f), Point3(0, 0, 1)}},
      {"CamPos", {sc.CamPos(), Point3(0, 0, 0)}},
      {"P", {sc.P(), uvw}},
      {"PObj", {sc.PObj(), uvw}},
      {"DP", {sc.DP(), d}},
      {"DPObj", {sc.DPObj(), d}},
      {"PObjRelBox", {sc.PObjRelBox(), Point3(-0.5f, 0.5f, 0.0f)}},
      {"DPObjRelBox", {sc.DPObjRelBox(), Point3(0, 0, 0)}},
      {"UVW", {sc.UVW(1), uvw}},
      {"UVW of another channel", {sc.UVW(3), uvw}},
      {"DUVW", {sc.DUVW(2), Point3(0.001f, 0.001f, 0)}},
      {"PointTo", {sc.PointTo(Point3(1, 2, 3), REF_WORLD), Point3(1, 2, 3)}},
      {"PointFrom", {sc.PointFrom(Point3(1, 2, 3), REF_CAMERA), Point3(1, 2, 3)}},
      {"VectorTo", {sc.VectorTo(Point3(4, 5, 6), REF_OBJECT), Point3(4, 5, 6)}},
      {"VectorFrom", {sc.VectorFrom(Point3(4, 5, 6), REF_WORLD), Point3(4, 5, 6)}},
  };
  for (const auto& [name, pq] : points) EXPECT_EQ(pq.first, pq.second) << name;
  EXPECT_EQ(sc.ObjectBox().Min(), Point3(0, 0, 0));
  EXPECT_EQ(sc.ObjectBox().Max(), Point3(1, 1, 1));
  Point2 uv, duv;
  sc.ScreenUV(uv, duv);
  EXPECT_EQ(uv, Point2(0.25f, 0.75f));
  EXPECT_EQ(duv, Point2(0.001f, 0.001f));
  EXPECT_EQ(sc.ScreenCoord(), (IPoint2{0, 0}));
  // Conversion cuts towards zero, so -1.7 becomes -1 and not -2.
  EXPECT_EQ(TetSC(Point3(2.9f, -1.7f, 0), 0).ScreenCoord(), (IPoint2{2, -1}));
  // Values beyond the int range must stop at its ends, since a plain cast of them is undefined in
  // C++. The lowest int is written as a subtraction because 2147483648 doesn't fit an int.
  EXPECT_EQ(TetSC(Point3(3e30f, -3e30f, 0), 0).ScreenCoord(), (IPoint2{2147483647, -2147483647 - 1}));
  // Filled with ones first, so the zeros below prove that all three entries were written.
  Point3 dp[3] = {Point3(1, 1, 1), Point3(1, 1, 1), Point3(1, 1, 1)};
  sc.DPdUVW(dp, 1);
  for (const Point3& p : dp) EXPECT_EQ(p, Point3(0, 0, 0));
  // Both colours are passed in with known values and must come back unchanged.
  Color bg(0.3f, 0.4f, 0.5f), tr(0.1f, 0.1f, 0.1f);
  sc.GetBGColor(bg, tr, TRUE);
  EXPECT_EQ(bg.g, 0.4f);
  EXPECT_EQ(tr.r, 0.1f);
  // The default view direction (0, 0, -1) holds only until SetView replaces it.
  sc.SetView(Point3(1, 0, 0));
  EXPECT_EQ(sc.V(), Point3(1, 0, 0));
}

// A grey map that records where it was sampled.
class GreyMap : public Texmap {
 public:
  explicit GreyMap(float grey) : grey_(grey) {}
  AColor EvalColor(ShadeContext& sc) override {
    // Recording happens in the evaluation itself, so the length of samples is also the number of
    // calls.
    samples.push_back(sc.UVW(1));
    return AColor(grey_, grey_, grey_, 1.0f);
  }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override {
    return REF_SUCCEED;
  }
  std::vector<Point3> samples;

 private:
  float grey_;
};

// The field evaluated tells whether the map may be called at all, which the colour alone can't
// show.
struct SampleCase {
  const char* name;
  Point3 centre;
  bool tile;
  float grey;
  bool white;
  bool evaluated;
};

class TextureSamples : public ::testing::TestWithParam<SampleCase> {};

TEST_P(TextureSamples, AreWhiteAboveTheThresholdOnly) {
  const SampleCase& c = GetParam();
  GreyMap map(c.grey);
  ClusterLevel root;
  TetrahedronVector tets;
  ClusteringScene scene(root, tets);
  scene.t = 160;
  // A box without depth would divide by zero along z; the sample has to fall back to 0.5 there.
  scene.objectBox = Box3(Point3(0, 0, 0), Point3(10, 20, 0));  // flat in z
  scene.contextTM.SetTrans(Point3(1, 0, 0));                   // the context sits 1 along x
  ClusteringSettings s;
  s.texmap = &map;
  s.threshold = 0.5f;
  s.tile = c.tile;
  // The gizmo's shift cancels the context's, so the expected coordinates are simply the centre
  // divided by the box size.
  s.mapTM.SetTrans(Point3(1, 0, 0));  // the Map gizmo at the context's origin
  Tetrahedron t;
  t.centre = c.centre;
  EXPECT_EQ(SamplesWhite(t, scene, s), c.white);
  ASSERT_EQ(map.samples.size(), c.evaluated ? 1u : 0u);
  if (c.evaluated) {
    // The coordinate isn't wrapped when tiling: a centre at x = 15 reaches the map as 1.5.
    EXPECT_FLOAT_EQ(map.samples[0].x, c.centre.x / 10.0f);
    EXPECT_FLOAT_EQ(map.samples[0].y, c.centre.y / 20.0f);
    EXPECT_FLOAT_EQ(map.samples[0].z, 0.5f);  // no extent: the middle
  }
}

// A value equal to the threshold is black, and a centre at x = 10 gives u = 1, which still counts
// as inside the square. Outside it and without tiling the answer is white and the map isn't
// called, although its grey of 0.25 would have given black.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextureSamples,
    ::testing::Values(SampleCase{"AboveIsWhite", {5, 10, 0}, false, 0.75f, true, true},
                      SampleCase{"AtTheThresholdIsBlack", {5, 10, 0}, false, 0.5f, false, true},
                      SampleCase{"BelowIsBlack", {2, 2, 0}, false, 0.25f, false, true},
                      SampleCase{"OnTheSquaresEdgeIsSampled", {10, 0, 0}, false, 0.25f, false, true},
                      SampleCase{"OutsideWithoutTilingIsWhiteUnsampled", {15, 10, 0}, false, 0.25f, true, false},
                      SampleCase{"BelowTheSquareWithoutTiling", {5, -1, 0}, false, 0.25f, true, false},
                      SampleCase{"OutsideWithTilingIsSampled", {15, 10, 0}, true, 0.25f, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
