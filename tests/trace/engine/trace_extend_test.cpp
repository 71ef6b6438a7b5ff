// The side extension: the strips on each side, shared or separate, the
// planar map, and the outer corners placed after the output is scaled.
#include <gtest/gtest.h>

#include <set>

#include "trace/engine/trace_extend.h"
#include "trace/engine/trace_param_ids.h"
#include "trace/engine/trace_state.h"
#include "trace_stage_fixture.h"
#include "trace_test_meshes.h"

namespace {

using namespace trace;
using kvtest::MaskPipeline;

TEST(Perimeter, Table) {
  struct Case {
    float x, y, p;
  } cases[] = {
      {-0.5f, 0.5f, 0.f},  {-0.5f, -0.5f, 1.f}, {0.5f, -0.5f, 2.f},  {0.5f, 0.5f, 3.f},
      {0.f, 0.5f, 3.5f},   {0.f, -0.5f, 1.5f},  {-0.5f, 0.f, 0.5f},  {0.5f, 0.f, 2.5f},
      {0.25f, 0.5f, 3.25f}, {-0.25f, -0.5f, 1.25f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(PerimeterParam(c.x, c.y), c.p) << c.x << "," << c.y;
}

struct Extension : MaskPipeline {
  Extension() {
    Image({"....", "....", "...."});
    s.extend = 1;
  }
  // The vertex the extension made for outer corner k.
  const Point3& Corner(int k) const { return out.verts[size_t(work.cornerVerts[size_t(k)])]; }
  Point3 MapOf(int v) const { return out.Map(1).tv[size_t(v)]; }
};

// Only the top: corners 0 and 3 move up by T above the image at x = -+W/2,
// their map v past 1 by T / L; the top strip is the only extension.
TEST_F(Extension, TopOnly) {
  s.extendTop = 2;
  s.width = 10;
  s.length = 20;
  ASSERT_TRUE(Run());
  EXPECT_EQ(work.cornerVerts[1], -1);
  EXPECT_EQ(work.cornerVerts[2], -1);
  EXPECT_EQ(Corner(0), Point3(-5, 12, 0));
  EXPECT_EQ(Corner(3), Point3(5, 12, 0));
  EXPECT_FLOAT_EQ(MapOf(work.cornerVerts[0]).y, 1.1f);
  EXPECT_FLOAT_EQ(MapOf(work.cornerVerts[3]).y, 1.1f);
  EXPECT_FLOAT_EQ(MapOf(work.cornerVerts[0]).x, 0.f);
  // The exterior optimised to two faces, then the top strip of two.
  EXPECT_EQ(FacesOf(3), 2);
  EXPECT_EQ(FacesOf(6), 2);
  const Box3 box = out.getBoundingBox();
  EXPECT_EQ(box.pmin, Point3(-5, -10, 0));
  EXPECT_EQ(box.pmax, Point3(5, 12, 0));
  for (const Face& f : out.faces) {
    const Point3 &a = out.verts[f.v[0]], &b = out.verts[f.v[1]], &c = out.verts[f.v[2]];
    EXPECT_GT((b - a).x * (c - a).y - (b - a).y * (c - a).x, 0) << "every face looks up";
  }
  // Changing the amount only places the corners again.
  s.extendTop = 4;
  Changed(kExtendTop);
  ASSERT_TRUE(Run());
  EXPECT_EQ(p.ran, kStageSelection);
  EXPECT_EQ(Corner(0), Point3(-5, 14, 0));
  EXPECT_FLOAT_EQ(MapOf(work.cornerVerts[3]).y, 1.2f);
}

// All four sides: a closed frame around the image; the map runs past 0..1
// by each amount over the size.
TEST_F(Extension, AllSidesMakeAClosedFrame) {
  s.extendTop = 1;
  s.extendLeft = 2;
  s.extendBottom = 3;
  s.extendRight = 4;
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    s.extendMode = mode;
    p = TracePipeline();
    ASSERT_TRUE(Run());
    EXPECT_EQ(Corner(0), Point3(-7, 6, 0));
    EXPECT_EQ(Corner(1), Point3(-7, -8, 0));
    EXPECT_EQ(Corner(2), Point3(9, -8, 0));
    EXPECT_EQ(Corner(3), Point3(9, 6, 0));
    EXPECT_TRUE(MapOf(work.cornerVerts[1]).Equals({-0.2f, -0.3f, 0}));
    EXPECT_TRUE(MapOf(work.cornerVerts[3]).Equals({1.4f, 1.1f, 0}));
    EXPECT_NEAR(kvtest::SignedAreaXY(out), 16.0 * 14.0, 1e-3);
    // The strips' outer border: each outer corner on two strip faces of
    // different sides.
    for (int k = 0; k < 4; ++k) {
      std::set<MtlID> sides;
      for (const Face& f : out.faces)
        if (f.GetVertIndex(DWORD(work.cornerVerts[size_t(k)])) >= 0) sides.insert(f.getMatID());
      EXPECT_EQ(sides, std::set<MtlID>{6}) << k;
    }
    EXPECT_EQ(kvtest::CountElements(out), mode == 0 ? 2 : 1);
  }
}

// Separate strips have vertices of their own along the image border, at
// the same places as the exterior's; attached ones share them.
TEST_F(Extension, SeparateOrAttached) {
  s.extendLeft = 1;
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    s.extendMode = mode;
    p = TracePipeline();
    ASSERT_TRUE(Run());
    std::set<DWORD> exteriorVerts, stripVerts;
    for (const Face& f : out.faces)
      for (DWORD v : f.v) (f.getMatID() == 3 ? exteriorVerts : stripVerts).insert(v);
    int shared = 0, coincident = 0;
    for (DWORD v : stripVerts) {
      shared += exteriorVerts.count(v) > 0;
      for (DWORD e : exteriorVerts) coincident += e != v && out.verts[e] == out.verts[v];
    }
    EXPECT_EQ(kvtest::CountElements(out), mode == 0 ? 2 : 1);
    EXPECT_EQ(shared, mode == 0 ? 0 : 2);
    EXPECT_EQ(coincident, mode == 0 ? 2 : 0);
  }
}

// The planar map on channel 1: the unit square covers 0..1, map vertex i
// belongs to vertex i.
TEST_F(Extension, PlanarMapFollowsTheVertices) {
  s.extend = 0;
  s.optimizeExterior = 0;
  ASSERT_TRUE(Run());
  ASSERT_TRUE(out.mapSupport(1));
  ASSERT_EQ(out.getNumMapVerts(1), out.getNumVerts());
  for (int v = 0; v < out.getNumVerts(); ++v) {
    EXPECT_FLOAT_EQ(MapOf(v).x, out.verts[size_t(v)].x / 10 + 0.5f);
    EXPECT_FLOAT_EQ(MapOf(v).y, out.verts[size_t(v)].y / 10 + 0.5f);
  }
  for (int f = 0; f < out.getNumFaces(); ++f)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out.Map(1).tf[size_t(f)].t[k], out.faces[size_t(f)].v[k]);
}

// With the exterior removed the strips run between the image corners and
// the outer corners: a frame around the interior.
TEST_F(Extension, WithoutTheExteriorTheStripsFrameTheImage) {
  Image({"....", ".##.", "...."});
  s.removeExterior = 1;
  s.extendTop = s.extendLeft = s.extendBottom = s.extendRight = 2;
  s.extendMode = 1;  // in force as separate elements without an exterior
  ASSERT_TRUE(Run());
  EXPECT_EQ(FacesOf(3), 0);
  EXPECT_GT(FacesOf(0), 0);
  double strips = 0;
  for (const Face& f : out.faces) {
    if (f.getMatID() != 6) continue;
    const Point3 &a = out.verts[f.v[0]], &b = out.verts[f.v[1]], &c = out.verts[f.v[2]];
    strips += 0.5 * ((b - a).x * (c - a).y - (b - a).y * (c - a).x);
  }
  EXPECT_NEAR(strips, 14.0 * 14.0 - 10.0 * 10.0, 1e-3);
  for (int k = 0; k < 4; ++k) EXPECT_GE(work.cornerVerts[size_t(k)], 0);
}

// An object made by two clicks at one point has no size: the corners move
// out by the amounts all the same, and no map coordinate is divided by 0.
TEST_F(Extension, ZeroSizeGivesNoInfiniteMapCoordinates) {
  s.extendTop = s.extendLeft = s.extendBottom = s.extendRight = 1;
  s.shellExterior = 1;
  s.shellExteriorAmount = 1;
  for (auto [w, l] : {std::pair{0.f, 0.f}, std::pair{0.f, 5.f}, std::pair{5.f, 0.f}}) {
    SCOPED_TRACE(w);
    s.width = w;
    s.length = l;
    p = TracePipeline();
    ASSERT_TRUE(Run());
    EXPECT_TRUE(kvtest::AllFinite(out));
    EXPECT_EQ(Corner(0), Point3(-w / 2 - 1, l / 2 + 1, 1));  // a front, raised by the shell
  }
}

// Esc while the corners are placed leaves the rectangle; the next build
// makes the output again before placing them, so no corner is written
// where the rectangle has no vertex and the full mesh comes back.
TEST_F(Extension, EscDuringCornerPlacementMakesTheOutputAgain) {
  s.extendTop = 1;
  s.extendRight = 1;
  s.shellExterior = 1;
  s.shellExteriorAmount = 1;
  ASSERT_TRUE(Run());
  const Mesh full = out;
  ASSERT_FALSE(work.cornerWallMaps.empty());
  s.extendTop = 2;
  Changed(kExtendTop);
  ASSERT_EQ(p.dirty, 0x3u);
  kv::PressKey(VK_ESCAPE);
  EXPECT_FALSE(Run());
  EXPECT_EQ(out.getNumFaces(), 2);
  EXPECT_EQ(p.dirty & (kStageOutput | kStageSelection), kStageOutput | kStageSelection);
  kv::ResetKeys();
  ASSERT_TRUE(Run());
  EXPECT_EQ(p.ran, kStageOutput | kStageSelection);
  ASSERT_EQ(out.getNumFaces(), full.getNumFaces());
  EXPECT_EQ(Corner(0), Point3(-5, 7, 1));  // the front, one above the back
  EXPECT_EQ(out.verts[size_t(work.cornerBackVerts[0])], Point3(-5, 7, 0));
}

}  // namespace
