// Shells and offsets: fronts, backs and walls where the thickness puts
// them, closed shells per element, thickness per piece repeating for a
// seed, offsets only with a shell, and a rerun that changes nothing.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>

#include "trace/engine/trace_param_ids.h"
#include "trace/engine/trace_shell.h"
#include "trace_stage_fixture.h"
#include "trace_test_meshes.h"

namespace {

using namespace trace;
using kvtest::MaskPipeline;

struct Shell : MaskPipeline {
  // The z of the vertices of the faces with material id.
  std::set<float> HeightsOf(MtlID id) const {
    std::set<float> z;
    for (const Face& f : out.faces)
      if (f.getMatID() == id)
        for (DWORD v : f.v) z.insert(out.verts[v].z);
    return z;
  }
  // The map v of the wall faces' map vertices.
  std::set<float> WallMapV(MtlID wall) const {
    std::set<float> v;
    for (int f = 0; f < out.getNumFaces(); ++f)
      if (out.faces[size_t(f)].getMatID() == wall)
        for (DWORD t : out.Map(1).tf[size_t(f)].t) v.insert(out.Map(1).tv[t].y);
    return v;
  }
  // The faces of each element.
  std::map<int, std::vector<int>> Elements() const {
    std::map<int, std::vector<int>> el;
    const std::vector<int> of = kvtest::ElementOfFaces(out);
    for (int f = 0; f < out.getNumFaces(); ++f) el[of[size_t(f)]].push_back(f);
    return el;
  }
};

TEST_F(Shell, ExteriorThicknessPlacesFrontsAndBacks) {
  struct Case {
    float amount;
    std::set<float> fronts, backs, walls, wallMapV;
  } cases[] = {
      {1, {1}, {0}, {0, 1}, {0, 0.1f}},
      {-1, {0}, {-1}, {-1, 0}, {-0.1f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    Image({"....", "....", "...."});
    s.shellExterior = 1;
    s.shellExteriorAmount = c.amount;
    p = TracePipeline();
    ASSERT_TRUE(Run());
    EXPECT_EQ(HeightsOf(3), c.fronts);
    EXPECT_EQ(HeightsOf(4), c.backs);
    EXPECT_EQ(HeightsOf(5), c.walls);
    EXPECT_EQ(WallMapV(5), c.wallMapV);
    EXPECT_EQ(FacesOf(3), 2);
    EXPECT_EQ(FacesOf(4), 2);
    EXPECT_EQ(FacesOf(5), 8);  // two per side of the optimised square
    EXPECT_TRUE(kvtest::IsClosedShell(out));
    EXPECT_EQ(work.exteriorRegions.size(), 1u);
    // The default selection takes the walls.
    for (int f = 0; f < out.getNumFaces(); ++f) EXPECT_EQ(out.faceSel[f], out.faces[size_t(f)].getMatID() == 5) << f;
  }
}

// A fractured interior with a thickness variation: each piece a closed
// shell of its own thickness, the same for the same seed.
TEST_F(Shell, EveryPieceIsAClosedShellOfItsOwnThickness) {
  Image({"..........", ".########.", ".########.", ".########.", ".########.", ".##....##.", ".########.",
         ".........."});
  s.fractureInterior = 1;
  s.fractureCount = 6;
  s.fractureCountVar = 0;
  s.shellInterior = 1;
  s.shellLock = 0;
  s.shellInteriorAmount = 1;
  s.shellInteriorVar = 0.5f;
  auto thicknesses = [&] {
    std::vector<float> t;
    for (const auto& [e, faces] : Elements()) {
      std::set<MtlID> ids;
      for (int f : faces) ids.insert(out.faces[size_t(f)].getMatID());
      if (!ids.count(0)) continue;  // the exterior
      EXPECT_EQ(ids, (std::set<MtlID>{0, 1, 2})) << "front, back and walls";
      EXPECT_TRUE(kvtest::IsClosedShell(out, &faces)) << e;
      std::set<float> front;
      for (int f : faces)
        if (out.faces[size_t(f)].getMatID() == 0)
          for (DWORD v : out.faces[size_t(f)].v) front.insert(out.verts[v].z);
      EXPECT_EQ(front.size(), 1u);
      t.push_back(*front.begin());
    }
    return t;
  };
  ASSERT_TRUE(Run());
  const std::vector<float> first = thicknesses();
  EXPECT_EQ(first.size(), work.interiorRegions.size());
  EXPECT_GT(first.size(), 4u);
  EXPECT_GT(std::set<float>(first.begin(), first.end()).size(), first.size() / 2);
  for (float t : first) {
    EXPECT_GE(t, 0.5f);
    EXPECT_LE(t, 1.5f);
  }
  // The same seed again, from scratch.
  p = TracePipeline();
  ASSERT_TRUE(Run());
  EXPECT_EQ(thicknesses(), first);
  // Another seed reruns from the fracture and gives other thicknesses.
  s.seed = 4;
  Changed(kSeed);
  ASSERT_TRUE(Run());
  EXPECT_NE(thicknesses(), first);
}

TEST_F(Shell, OffsetsNeedTheShell) {
  Image({"....", ".##.", "...."});
  s.offsetExterior = 3;
  s.offsetInterior = 2;
  ASSERT_TRUE(Run());
  for (const Point3& v : out.verts) EXPECT_EQ(v.z, 0.f);
  // With the exterior shell, the exterior stands on its offset.
  s.shellExterior = 1;
  s.shellExteriorAmount = 1;
  s.shellLock = 0;
  p = TracePipeline();
  ASSERT_TRUE(Run());
  EXPECT_EQ(HeightsOf(3), std::set<float>{4});
  EXPECT_EQ(HeightsOf(4), std::set<float>{3});
  EXPECT_EQ(WallMapV(5), (std::set<float>{0, 0.1f}));
  EXPECT_EQ(HeightsOf(0), std::set<float>{0});  // no interior shell, no offset
}

TEST_F(Shell, RerunningTheOffsetsChangesNothing) {
  Image({"......", ".####.", ".#..#.", ".####.", "......"});
  s.shellExterior = s.shellInterior = 1;
  s.shellLock = 0;
  s.shellExteriorAmount = 2;
  s.shellExteriorVar = 1;
  s.shellInteriorAmount = -1;
  s.offsetExterior = 1;
  s.offsetExteriorVar = 0.5f;
  s.offsetInterior = -2;
  ASSERT_TRUE(Run());
  const Mesh before = out;
  p.dirty = kStageOffsets | kStageOutput | kStageSelection;
  ASSERT_TRUE(Run());
  EXPECT_EQ(p.ran, kStageOffsets | kStageOutput | kStageSelection);
  EXPECT_EQ(out.verts, before.verts);
  EXPECT_EQ(out.Map(1).tv, before.Map(1).tv);
  // The ring of interior is one element with a hole: one region; the
  // exterior is two, around the ring and inside it.
  EXPECT_EQ(work.interiorRegions.size(), 1u);
  EXPECT_EQ(work.exteriorRegions.size(), 2u);
  for (const auto& [e, faces] : Elements()) EXPECT_TRUE(kvtest::IsClosedShell(out, &faces)) << e;
}

// An exterior shell under an extension: the back copies of the outer
// corners follow the corners, and the frame walls at them take the
// extension's wall id.
TEST_F(Shell, ExtendedExteriorShell) {
  Image({"....", "....", "...."});
  s.extend = 1;
  s.extendTop = 2;
  s.extendLeft = 1;
  s.shellExterior = 1;
  s.shellExteriorAmount = 1;
  ASSERT_TRUE(Run());
  for (int k : {0, 1, 3}) {
    SCOPED_TRACE(k);
    ASSERT_GE(work.cornerVerts[size_t(k)], 0);
    ASSERT_GE(work.cornerBackVerts[size_t(k)], 0);
    const Point3 front = out.verts[size_t(work.cornerVerts[size_t(k)])];
    const Point3 back = out.verts[size_t(work.cornerBackVerts[size_t(k)])];
    EXPECT_EQ(Point3(front.x, front.y, 0), back);
    EXPECT_EQ(front.z, 1.f);
  }
  EXPECT_EQ(work.cornerBackVerts[2], -1);
  EXPECT_GT(FacesOf(8), 0);
  EXPECT_GT(FacesOf(7), 0);
  EXPECT_TRUE(kvtest::AllFinite(out));
  // Every wall map coordinate at a corner runs past the image by the
  // amount over the size.
  for (const auto& r : work.cornerWallMaps)
    for (int k : {0, 1, 2, 3})
      if (r[size_t(k)] >= 0) {
        const float u = out.Map(1).tv[size_t(r[size_t(k)])].x;
        EXPECT_TRUE(u == -0.1f || u == 1.2f || u == 0.f || u == 1.f) << u;
      }
}

}  // namespace

// Random images, every option combination that shells both sides: each
// element of the result is closed, pixels touching at corners included.
TEST_F(Shell, RandomImagesGiveClosedShells) {
  std::mt19937 random(21);
  for (int n = 0; n < 40; ++n) {
    const std::vector<std::string> rows = kvtest::RandomMask(random, 2, 9, 45);
    Image(rows);
    s = TraceSettings();
    s.width = s.length = 10;
    s.relax = int(random() % 2);
    s.optimizeInterior = int(random() % 2);
    s.optimizeExterior = int(random() % 2);
    s.fractureInterior = int(random() % 2);
    s.fractureCount = 1 + int(random() % 6);
    s.shellInterior = s.shellExterior = 1;
    s.shellExteriorAmount = 1;
    s.shellExteriorVar = 0.5f;
    s.extend = int(random() % 2);
    s.extendTop = s.extendRight = 1;
    s.extendMode = int(random() % 2);
    SCOPED_TRACE(kvtest::Shown(rows) + " relax " + std::to_string(s.relax) + " optimise " + std::to_string(s.optimizeInterior) +
                 std::to_string(s.optimizeExterior) + " fracture " + std::to_string(s.fractureInterior) + " count " +
                 std::to_string(s.fractureCount) + " extend " + std::to_string(s.extend) + " mode " +
                 std::to_string(s.extendMode));
    p = TracePipeline();
    ASSERT_TRUE(Run());
    EXPECT_TRUE(kvtest::AllFinite(out));
    for (const auto& [e, faces] : Elements()) EXPECT_TRUE(kvtest::IsClosedShell(out, &faces)) << e;
  }
}

// Fractured interiors of random images, each piece lifted and thickened by
// its own draw: no front or back face spans two pieces' heights.
TEST_F(Shell, FrontsAndBacksOfEveryPieceStayLevel) {
  std::mt19937 random(5);
  for (int n = 0; n < 60; ++n) {
    const std::vector<std::string> rows = kvtest::RandomMask(random, 3, 12, 60);
    Image(rows);
    s = TraceSettings();
    s.width = s.length = 10;
    s.relax = int(random() % 2);
    s.fractureInterior = 1;
    s.fractureCount = 2 + int(random() % 8);
    s.shellInterior = 1;
    s.shellLock = 0;
    s.shellInteriorAmount = 2;
    s.shellInteriorVar = 1;
    s.offsetInterior = 1;
    s.offsetInteriorVar = 1;
    SCOPED_TRACE(kvtest::Shown(rows) + " relax " + std::to_string(s.relax) + " count " + std::to_string(s.fractureCount));
    p = TracePipeline();
    ASSERT_TRUE(Run());
    for (int f = 0; f < out.getNumFaces(); ++f) {
      const Face& fc = out.faces[size_t(f)];
      if (fc.getMatID() > 1) continue;
      EXPECT_EQ(out.verts[fc.v[0]].z, out.verts[fc.v[1]].z) << f;
      EXPECT_EQ(out.verts[fc.v[0]].z, out.verts[fc.v[2]].z) << f;
    }
  }
}
