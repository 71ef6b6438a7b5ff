// The stage driver: which stages run, what the output is after a complete
// build, a failed source and an Esc abort, and the final ids and selection.
#include <gtest/gtest.h>

#include "host/win/keys.h"
#include "trace/engine/trace_pipeline.h"
#include "trace_test_images.h"

namespace {

using namespace trace;

constexpr uint32_t kRanAll = 0x7FD;  // every stage but the two unused bits

struct Pipeline : ::testing::Test {
  TracePipeline p;
  TraceWorkData work;
  TraceEscapeState esc;
  Mesh out;
  TraceSettings s;
  kvtest::BufferImage image = kvtest::DiscImage();
  int loads = 0;
  SourceLoad answer = SourceLoad::Loaded;

  Pipeline() {
    kv::ResetKeys();
    s.width = 32;
    s.length = 8;
    // The classified grid reaches the output (its interior detached).
    s.relax = s.optimizeInterior = s.optimizeExterior = 0;
  }
  ~Pipeline() override { kv::ResetKeys(); }

  bool Run() {
    p.ran = 0;
    p.effective = ComputeEffectiveState(s);
    esc.Begin();
    return RunTracePipeline(p, s, work, out, esc, [&](TraceWorkData& w, TraceEscapeState& e) {
      ++loads;
      if (answer != SourceLoad::Loaded) return answer;
      switch (BuildPixelGrid(w, &image, e)) {
        case GridResult::Built: return SourceLoad::Loaded;
        case GridResult::Aborted: return SourceLoad::Aborted;
        case GridResult::Failed: break;
      }
      return SourceLoad::Failed;
    });
  }
  void ExpectRectangle(MtlID id) {
    ASSERT_EQ(out.getNumFaces(), 2);
    Box3 box = out.getBoundingBox();
    EXPECT_EQ(box.pmin, Point3(-s.width / 2, -s.length / 2, 0));
    EXPECT_EQ(box.pmax, Point3(s.width / 2, s.length / 2, 0));
    for (const Face& f : out.faces) EXPECT_EQ(f.getMatID(), id);
  }
};

TEST_F(Pipeline, CompleteBuildScalesTheClassifiedGrid) {
  ASSERT_TRUE(Run());
  EXPECT_EQ(p.ran, kRanAll);
  EXPECT_EQ(p.dirty, 0u);
  EXPECT_EQ(loads, 1);
  ASSERT_EQ(out.getNumFaces(), 2 * 16 * 8);
  ASSERT_GT(out.getNumVerts(), 17 * 9);
  EXPECT_EQ(out.verts[0], Point3(-16, 4, 0));
  EXPECT_EQ(out.verts[size_t(17 * 9 - 1)], Point3(16, -4, 0));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(out.faces[size_t(2 * (y * 16 + x))].getMatID(), kvtest::InDisc(x, y) ? 0 : 3) << x << "," << y;
  EXPECT_EQ(out.selLevel, MESH_OBJECT);  // nothing selected by default

  // A clean pipeline runs nothing.
  ASSERT_TRUE(Run());
  EXPECT_EQ(p.ran, 0u);
  // Only the output and its selection follow a size change.
  p.dirty = 0x7;
  s.length = 80;
  ASSERT_TRUE(Run());
  EXPECT_EQ(p.ran, kStageOutput | kStageSelection);
  EXPECT_EQ(out.verts[0], Point3(-16, 40, 0));
  EXPECT_EQ(loads, 1);
}

TEST_F(Pipeline, EscDuringClassificationLeavesTheRectangleAndResumesThere) {
  ASSERT_TRUE(Run());
  p.dirty = 0x7FF;  // a threshold changed: the pixels are classified again, not read again
  kv::PressKey(VK_ESCAPE);
  EXPECT_FALSE(Run());
  ExpectRectangle(0);
  EXPECT_EQ(p.dirty, 0x3FFu);
  EXPECT_FALSE(esc.aborted());  // the abort never outlives the build
  kv::ResetKeys();
  ASSERT_TRUE(Run());
  EXPECT_EQ(p.ran, kRanAll & 0x3FF);
  EXPECT_EQ(loads, 1);  // the image is not read again
  EXPECT_EQ(out.getNumFaces(), 2 * 16 * 8);
}

TEST_F(Pipeline, EscWhileLoadingRestartsAtTheSource) {
  kv::PressKey(VK_ESCAPE);
  EXPECT_FALSE(Run());
  ExpectRectangle(0);
  EXPECT_EQ(p.dirty, kAllStages);
  EXPECT_TRUE(work.pixelColors.empty());
  EXPECT_EQ(work.gridMesh->getNumFaces(), 0);
  kv::ResetKeys();
  ASSERT_TRUE(Run());
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(out.getNumFaces(), 2 * 16 * 8);
}

TEST_F(Pipeline, WithoutAUsableSourceTheOutputIsOneExteriorCell) {
  struct Case {
    const char* what;
    SourceLoad answer;
    int enabled;
    int loads;
  } cases[] = {
      {"no image", SourceLoad::Failed, 1, 1},
      {"disabled", SourceLoad::Loaded, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p = TracePipeline();
    loads = 0;
    answer = c.answer;
    s.enabled = c.enabled;
    ASSERT_TRUE(Run());
    EXPECT_EQ(loads, c.loads);
    EXPECT_FALSE(work.sourceUsable);
    ExpectRectangle(3);
    EXPECT_TRUE(work.pixelColors.empty());
    // A later build that starts below the source keeps to the fallback.
    p.dirty = 0x7FF;
    s.colorThresholdV = 0.9f;
    ASSERT_TRUE(Run());
    ExpectRectangle(3);
    EXPECT_EQ(loads, c.loads);
  }
}

TEST(TraceFinish, FinalMaterialIds) {
  const MtlID from[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 40};
  const MtlID to[] = {0, 3, 6, 6, 6, 6, 1, 2, 4, 5, 7, 8, 7, 8, 7, 8, 7, 8, 18, 40};
  Mesh m;
  m.setNumFaces(int(std::size(from)));
  for (size_t i = 0; i < std::size(from); ++i) m.faces[i].setMatID(from[i]);
  RemapFinalMaterialIds(m);
  for (size_t i = 0; i < std::size(from); ++i) EXPECT_EQ(m.faces[i].getMatID(), to[i]) << from[i];
}

TEST(TraceFinish, SelectionByMaterialClass) {
  // Final ids 0..9: interior front, back, wall; exterior front, back, wall;
  // extension front, back, wall; and an id no class has.
  Mesh m;
  m.setNumVerts(3);
  m.setNumFaces(10);
  for (int f = 0; f < 10; ++f) m.faces[size_t(f)].setMatID(MtlID(f));
  struct Case {
    int mask;
    std::vector<int> selected;
  } cases[] = {
      {1, {0}}, {4, {1}}, {2, {2}}, {8, {3, 6}}, {0x20, {4, 7}}, {0x10, {5, 8}}, {0x3F, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    m.edgeSel.SetSize(30);
    m.edgeSel.Set(4);
    SelectOutputFaces(m, c.mask);
    BitArray want(10);
    for (int f : c.selected) want.Set(f);
    EXPECT_EQ(m.faceSel, want) << c.mask;
    EXPECT_EQ(m.selLevel, MESH_FACE);
    EXPECT_EQ(m.dispFlags, DISP_SELFACES);
    EXPECT_FALSE(m.edgeSel.AnyBitSet());
  }
  SelectOutputFaces(m, 0);
  EXPECT_FALSE(m.faceSel.AnyBitSet());
  EXPECT_EQ(m.selLevel, MESH_OBJECT);
  EXPECT_EQ(m.dispFlags, 0u);
}

}  // namespace
