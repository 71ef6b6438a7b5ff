// The stages after the grid in the driver: what each hands on, Esc in each
// of them, and what a build with every stage on gives.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "trace/engine/trace_param_ids.h"
#include "trace_stage_fixture.h"
#include "trace_test_meshes.h"

namespace {

using namespace trace;
using kvtest::MaskPipeline;

struct Stages : MaskPipeline {};

// Esc in a stage leaves the rectangle and the stage's bit (and the later
// ones) set: the next build starts there and gives the full result.
TEST_F(Stages, EscInEachStageResumesThere) {
  struct Case {
    const char* what;
    uint32_t from;
    std::function<void(TraceSettings&)> set;
  } cases[] = {
      {"relax", 0x1FF, [](TraceSettings&) {}},
      {"fracture", 0xFF, [](TraceSettings& s) { s.fractureInterior = 1; }},
      {"collinear vertices", 0x7F, [](TraceSettings&) {}},
      {"shell walls", 0x1F, [](TraceSettings& s) { s.shellExterior = 1, s.shellExteriorAmount = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p = TracePipeline();
    s = TraceSettings();
    s.width = s.length = 10;
    c.set(s);
    Image({"......", ".###..", ".####.", "..##..", "......"});
    ASSERT_TRUE(Run());
    const Mesh full = out;
    p.dirty = c.from;
    kv::PressKey(VK_ESCAPE);
    EXPECT_FALSE(Run());
    kv::ResetKeys();
    EXPECT_EQ(out.getNumFaces(), 2);
    EXPECT_EQ(p.dirty, c.from);
    ASSERT_TRUE(Run());
    EXPECT_EQ(p.ran, c.from & 0x7FD);
    EXPECT_EQ(out.verts, full.verts);
    EXPECT_EQ(out.faces, full.faces);
  }
}

// Relaxed, the outline leaves the pixel staircase but the frame stays; the
// interior is its own element with relax on or off.
TEST_F(Stages, RelaxMovesTheOutlineButNotTheFrame) {
  Image({"#....", "##...", "###..", "....."});
  s.optimizeInterior = s.optimizeExterior = 0;
  for (int relax : {0, 1}) {
    SCOPED_TRACE(relax);
    s.relax = relax;
    p = TracePipeline();
    ASSERT_TRUE(Run());
    EXPECT_EQ(kvtest::CountElements(out), 2);
    EXPECT_EQ(work.boundaryLoops.empty(), relax == 0);
    int offGrid = 0;
    for (int v = 0; v < work.gridMesh->getNumVerts(); ++v) {
      const Point3 g = work.gridMesh->verts[size_t(v)] * 10.f;
      if (work.frameVerts[v]) {
        EXPECT_TRUE(out.verts[size_t(v)].Equals(g)) << v;
      }
      offGrid += !out.verts[size_t(v)].Equals(g);
    }
    EXPECT_EQ(offGrid > 0, relax == 1);
  }
}

// Every stage on: the disc is fractured, shelled and offset, the exterior
// extended and shelled; all of it closed, finite and selected by class.
TEST_F(Stages, EverythingOn) {
  image = kvtest::DiscImage();
  s.fractureInterior = 1;
  s.fractureCount = 5;
  s.shellInterior = s.shellExterior = 1;
  s.shellExteriorAmount = 2;
  s.shellExteriorVar = 0.5f;
  s.offsetInterior = 1;
  s.offsetInteriorVar = 0.5f;
  s.extend = 1;
  s.extendTop = s.extendBottom = 3;
  s.extendMode = 1;
  s.selectInteriorFront = 1;
  ASSERT_TRUE(Run());
  EXPECT_TRUE(kvtest::AllFinite(out));
  const std::vector<int> of = kvtest::ElementOfFaces(out);
  std::map<int, std::vector<int>> elements;
  for (int f = 0; f < out.getNumFaces(); ++f) elements[of[size_t(f)]].push_back(f);
  for (const auto& [e, faces] : elements) EXPECT_TRUE(kvtest::IsClosedShell(out, &faces)) << e;
  EXPECT_EQ(int(elements.size()), 1 + int(work.interiorRegions.size()));
  for (MtlID id = 0; id <= 8; ++id) EXPECT_GT(FacesOf(id), 0) << id;
  for (int f = 0; f < out.getNumFaces(); ++f) {
    const MtlID id = out.faces[size_t(f)].getMatID();
    EXPECT_EQ(out.faceSel[f], id == 0 || id == 2 || id == 5 || id == 8) << f;
  }
}

}  // namespace
