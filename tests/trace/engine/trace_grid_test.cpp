// The pixel grid, the fallback grid, the classification and the abort output.
#include <gtest/gtest.h>

#include "host/win/keys.h"
#include "trace/engine/trace_grid.h"
#include "trace_test_images.h"

namespace {

using namespace trace;
using kvtest::BufferImage;

// Key state lives outside the fixture, so it is cleared before and after each test; a press left
// over would abort the next test's build.
struct Grid : ::testing::Test {
  TraceWorkData work;
  TraceEscapeState esc;
  Grid() {
    kv::ResetKeys();
    esc.Begin();
  }
  ~Grid() override { kv::ResetKeys(); }
};

// Vertices run row by row from the top left over a unit square centred on the origin, (2 + 1) * (1
// + 1) = 6 of them. With a single pixel row there is no inner vertex, so all six are on the frame.
TEST_F(Grid, TwoByOneLayout) {
  BufferImage img(2, 1, kvtest::kWhite);
  img.At(1, 0) = {65535, 0, 32768, 65535};
  ASSERT_EQ(BuildPixelGrid(work, &img, esc), GridResult::Built);
  const Mesh& m = *work.gridMesh;
  const Point3 verts[] = {{-0.5f, 0.5f, 0}, {0, 0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}, {0, -0.5f, 0}, {0.5f, -0.5f, 0}};
  ASSERT_EQ(m.getNumVerts(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(m.verts[size_t(i)], verts[i]) << i;
  // Each pixel gives two faces, top left, bottom left, bottom right and then bottom right, top
  // right, top left. Edge 2 of both is the shared diagonal, the one edge that is hidden.
  const DWORD faces[4][3] = {{0, 3, 4}, {4, 1, 0}, {1, 4, 5}, {5, 2, 1}};
  ASSERT_EQ(m.getNumFaces(), 4);
  for (int f = 0; f < 4; ++f) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(m.faces[size_t(f)].v[k], faces[f][k]) << f;
    EXPECT_TRUE(m.faces[size_t(f)].getEdgeVis(0));
    EXPECT_TRUE(m.faces[size_t(f)].getEdgeVis(1));
    EXPECT_FALSE(m.faces[size_t(f)].getEdgeVis(2));
    EXPECT_EQ(m.faces[size_t(f)].getMatID(), 0);
    EXPECT_EQ(m.faces[size_t(f)].smGroup, 0u);
  }
  EXPECT_EQ(work.frameVerts.NumberSet(), 6);
  EXPECT_EQ(work.gridWidth, 2u);
  EXPECT_EQ(work.gridHeight, 1u);
  ASSERT_EQ(work.pixelRows.size(), 1u);
  EXPECT_EQ(work.pixelRows[0][1], (PixelRecord{2, 1, 1, 0, -1}));
  ASSERT_EQ(work.pixelColors.size(), 2u);
  // 32768 / 65535 is slightly more than one half, so the hue misses 11/12 by about 1e-6; hence the
  // wider tolerance.
  EXPECT_NEAR(work.pixelColors[1].h, 11.0 / 12, 1e-4);  // 16-bit channels, converted once
  EXPECT_EQ(work.pixelColors[0].v, 1.0);
}

TEST_F(Grid, FrameVerticesAndPixelRecords) {
  BufferImage img(3, 3, kvtest::kWhite);
  ASSERT_EQ(BuildPixelGrid(work, &img, esc), GridResult::Built);
  // The image is read once per row, not once per pixel.
  EXPECT_EQ(img.reads, 3);
  ASSERT_EQ(work.frameVerts.GetSize(), 16);
  for (int r = 0; r <= 3; ++r)
    for (int c = 0; c <= 3; ++c) {
      // The vertex grid is one wider than the image, so the stride is 4, and 12 of the 16 vertices
      // are on the frame.
      const bool frame = r == 0 || c == 0 || r == 3 || c == 3;
      EXPECT_EQ(work.frameVerts[r * 4 + c], frame) << c << "," << r;
    }
  // A record starts with the pixel's first face, then its row-major index, column and row: column
  // 2 of row 1 gives 10, 5, 2, 1. The last field stays -1 here.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(work.pixelRows[size_t(r)][size_t(c)], (PixelRecord{2 * (3 * r + c), 3 * r + c, c, r, -1}));
}

TEST_F(Grid, OneByOneImageAndFallback) {
  BufferImage img(1, 1, kvtest::kWhite);
  ASSERT_EQ(BuildPixelGrid(work, &img, esc), GridResult::Built);
  EXPECT_EQ(work.gridMesh->getNumVerts(), 4);
  EXPECT_EQ(work.gridMesh->getNumFaces(), 2);
  EXPECT_EQ(work.frameVerts.NumberSet(), 4);
  EXPECT_EQ(work.pixelColors.size(), 1u);

  // Without an image the grid is still one cell with a pixel record, but it has no colours.
  // Classification then cannot compare anything and puts both faces in the exterior, material 1.
  TraceWorkData fallback;
  ASSERT_EQ(BuildPixelGrid(fallback, nullptr, esc), GridResult::Built);
  EXPECT_EQ(fallback.gridMesh->getNumVerts(), 4);
  EXPECT_EQ(fallback.gridMesh->getNumFaces(), 2);
  EXPECT_TRUE(fallback.pixelColors.empty());
  EXPECT_EQ(fallback.pixelRows.size(), 1u);
  ASSERT_TRUE(ClassifyPixels(fallback, {}, false, esc));
  for (int f = 0; f < 2; ++f) {
    EXPECT_TRUE(fallback.exteriorFaces[f]);
    EXPECT_EQ(fallback.gridMesh->faces[size_t(f)].getMatID(), 1);
  }
  EXPECT_FALSE(fallback.interiorFaces.AnyBitSet());
}

// A source the grid cannot be built from whole is a failed source: nothing
// of it is kept, and what the grid held before is gone.
TEST_F(Grid, UnusableImagesFailWhole) {
  BufferImage good(4, 4, kvtest::kWhite);
  ASSERT_EQ(BuildPixelGrid(work, &good, esc), GridResult::Built);

  BufferImage failing(4, 4, kvtest::kWhite);
  // Rows 0 and 1 are read before the failure, so the empty results below show that a partial read
  // is dropped along with the earlier good grid.
  failing.failRow = 2;
  EXPECT_EQ(BuildPixelGrid(work, &failing, esc), GridResult::Failed);
  EXPECT_EQ(work.gridMesh->getNumFaces(), 0);
  EXPECT_TRUE(work.pixelColors.empty());
  EXPECT_TRUE(work.pixelRows.empty());

  // The sizes cover zero, negative and too large: 4097 x 4096 is just 4096 pixels above 4096 x
  // 4096, and 65535 x 65535 does not fit a signed 32-bit count. No reads means the size alone
  // decides, before a row is fetched.
  struct Claim {
    int w, h;
  } claims[] = {{0, 5}, {5, 0}, {-3, 2}, {4097, 4096}, {65535, 65535}};
  for (const Claim& c : claims) {
    kvtest::ClaimedSizeImage huge(c.w, c.h);
    EXPECT_EQ(BuildPixelGrid(work, &huge, esc), GridResult::Failed) << c.w << " x " << c.h;
    EXPECT_EQ(huge.reads, 0);
  }
}

TEST_F(Grid, EscWhileReadingClearsTheSource) {
  BufferImage img(8, 8, kvtest::kWhite);
  // The press comes after the fixture's Begin, so it counts for this build. An abort is reported
  // apart from a failure, yet leaves the grid just as empty.
  kv::PressKey(VK_ESCAPE);
  EXPECT_EQ(BuildPixelGrid(work, &img, esc), GridResult::Aborted);
  EXPECT_EQ(img.reads, 1);  // polled after the first row
  EXPECT_TRUE(work.pixelColors.empty());
  EXPECT_EQ(work.gridMesh->getNumFaces(), 0);
  EXPECT_TRUE(esc.aborted());
}

TEST_F(Grid, DiscPixelsAreTheInteriorFaces) {
  BufferImage img = kvtest::DiscImage();
  ASSERT_EQ(BuildPixelGrid(work, &img, esc), GridResult::Built);
  ClassifySettings s;  // black reference, value threshold 0.4
  ASSERT_TRUE(ClassifyPixels(work, s, true, esc));
  int interior = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const int f = 2 * (y * 16 + x);
      const bool in = kvtest::InDisc(x, y);
      interior += in;
      // The two faces of a pixel share its class: an interior pixel needs both in the interior set
      // and neither in the exterior one.
      EXPECT_EQ(work.interiorFaces[f] && work.interiorFaces[f + 1], in) << x << "," << y;
      EXPECT_EQ(work.exteriorFaces[f] || work.exteriorFaces[f + 1], !in) << x << "," << y;
      EXPECT_EQ(work.gridMesh->faces[size_t(f)].getMatID(), in ? 0 : 1);
      EXPECT_EQ(work.gridMesh->faces[size_t(f) + 1].getMatID(), in ? 0 : 1);
    }
  EXPECT_EQ(interior, 32);

  // Classified again with a white reference, the classes swap.
  s.color = Color(1, 1, 1);
  // The same work data is used again, so bits of the first run must be cleared; otherwise pixels
  // outside the disc would still count as exterior.
  ASSERT_TRUE(ClassifyPixels(work, s, true, esc));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(work.exteriorFaces[2 * (y * 16 + x)], kvtest::InDisc(x, y));
}

TEST_F(Grid, EscDuringClassificationStopsAtOnce) {
  BufferImage img = kvtest::DiscImage();
  ASSERT_EQ(BuildPixelGrid(work, &img, esc), GridResult::Built);
  // Pressed only after the build, which would otherwise abort itself. One pixel sets two face
  // bits, whichever class it falls in.
  kv::PressKey(VK_ESCAPE);
  EXPECT_FALSE(ClassifyPixels(work, {}, true, esc));
  EXPECT_EQ(work.exteriorFaces.NumberSet() + work.interiorFaces.NumberSet(), 2);  // the first pixel only
}

TEST(TraceOutput, AbortRectangle) {
  Mesh m;
  // The mesh starts with other counts, so the reset has to replace its contents. Size 6 by 4
  // centred on the origin gives corners at x = -+3 and y = -+2.
  m.setNumVerts(9);
  m.setNumFaces(5);
  ResetOutputMesh(m, 6, 4);
  const Point3 verts[] = {{3, -2, 0}, {-3, -2, 0}, {-3, 2, 0}, {3, 2, 0}};
  ASSERT_EQ(m.getNumVerts(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m.verts[size_t(i)], verts[i]);
  ASSERT_EQ(m.getNumFaces(), 2);
  // Corners 2, 1, 0 run counter-clockwise seen from above. Edges A and B lie on the border and are
  // visible; the third is the diagonal.
  EXPECT_EQ(m.faces[0], [] { Face f; f.setVerts(2, 1, 0); f.flags = EDGE_A | EDGE_B; return f; }());
  EXPECT_EQ(m.faces[1].v[0], 0u);
  EXPECT_EQ(m.faces[1].v[1], 3u);
  EXPECT_EQ(m.faces[1].v[2], 2u);
  EXPECT_TRUE(m.mapSupport(1));
  EXPECT_EQ(m.Map(1).tf.size(), 2u);
}

}  // namespace
