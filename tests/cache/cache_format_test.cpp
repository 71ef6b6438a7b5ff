// The file layout: writer output against bytes built by hand, the reader on a
// hand-built version-1 file, header refusals, and truncation at every byte.
#include <gtest/gtest.h>

#include "cache/engine/cache_format.h"
#include "cache/engine/cache_reader.h"
#include "cache/engine/cache_writer.h"
#include "cache/engine/deformation_block.h"
#include "cache_test_util.h"
#include "host/util/time.h"

using namespace KestrovTools;
using namespace cachetest;

namespace {

// Header area of a 1-node, 2-sample file, built field by field.
ByteBuilder HeaderArea(uint8_t version, int32_t animationOffset) {
  ByteBuilder h;
  h.str("KVCACHE").u8(version).u8(0);
  h.i32(0).i32(160).i32(160).i32(30);  // start, end, step, frame rate
  h.i32(1).i32(2).i32(49);             // nodes, samples, sample size
  h.i32(256).i32(animationOffset).u8(0);
  h.padTo(256);
  return h;
}

void Samples(ByteBuilder& b) {
  for (float x : {0.f, 5.f}) {
    b.pt(1, 0, 0).pt(0, 1, 0).pt(0, 0, 1).pt(x, 0, 0).u8(1);
  }
}

// The file the writer must produce for one triangle over two samples.
Bytes HandBuiltVersion2() {
  ByteBuilder b = HeaderArea(2, 256 + 44 + 36 + 56);
  b.i32(3).str("Tri").pt(0, 0, 0).pt(1, 1, 0).i32(3).i32(1).i32(0).u8(0);  // node record, 44 bytes
  b.pt(0, 0, 0).pt(1, 0, 0).pt(0, 1, 0);                                   // vertices
  b.u16(2).u32(1).u8(7).u8(0).i32(0).i32(1).i32(2).zeros(36);              // face, 56 bytes
  Samples(b);
  return b.b;
}

Bytes HandBuiltVersion1() {
  ByteBuilder b = HeaderArea(1, 256 + 43 + 36 + 32);
  b.i32(3).str("Tri").pt(0, 0, 0).pt(1, 1, 0).i32(3).i32(1).i32(0);  // no normals byte
  b.pt(0, 0, 0).pt(1, 0, 0).pt(0, 1, 0);
  b.u16(4).u32(8).u8(5).u8(1).i32(2).i32(1).i32(0).zeros(12);  // 32-byte face
  Samples(b);
  return b.b;
}

bool WriteTriangleFile(const std::wstring& path) {
  SetFrameRate(30);
  kvCacheWriter w(path, Matrix3(), Interval(0, 160), 160);
  w.AddSnapshot(Snapshot(L"Tri", Triangle(), 5.f / 160.f));
  return w.Write({});
}

}  // namespace

TEST(CacheFormat, WriterOutputEqualsHandBuiltLayout) {
  TempDir dir;
  ASSERT_TRUE(WriteTriangleFile(dir.Path("tri.kvc")));
  EXPECT_EQ(ReadFile(dir.Path("tri.kvc")), HandBuiltVersion2());
}

TEST(CacheFormat, SeedCorpusMatchesWriter) {
  // The fuzzer's seed files are the fixtures of this suite; keep them current.
  EXPECT_EQ(ReadFile(kv::FromUTF8(KV_CACHE_CORPUS_DIR "/tri_v2.kvc")), HandBuiltVersion2());
  EXPECT_EQ(ReadFile(kv::FromUTF8(KV_CACHE_CORPUS_DIR "/tri_v1.kvc")), HandBuiltVersion1());
  TempDir dir;
  ASSERT_TRUE(WriteTriangleFile(dir.Path("tri.kvc")));
  std::vector<DeformationInstant> instants = {{0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true},
                                              {1, {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, true}};
  ASSERT_EQ(kErrNone, AppendDeformationBlock(dir.Path("tri.kvc"), SerializeDeformationBlock({3}, instants)));
  EXPECT_EQ(ReadFile(kv::FromUTF8(KV_CACHE_CORPUS_DIR "/tri_v3.kvc")), ReadFile(dir.Path("tri.kvc")));
}

TEST(CacheFormat, HandBuiltVersion1ReadsBack) {
  TempDir dir;
  WriteFile(dir.Path("v1.kvc"), HandBuiltVersion1());
  kvCacheReader r(dir.Path("v1.kvc"));
  ASSERT_EQ(r.GetError(), 0) << kv::ToUTF8(r.GetErrorText());
  ASSERT_EQ(r.GetNumElements(), 1);
  EXPECT_EQ(r.GetNumSamples(), 2);
  EXPECT_FALSE(r.HasSpecifiedNormals());
  const CacheNode& n = r.GetNodeData()->nodes[0];
  EXPECT_EQ(n.name, L"Tri");
  EXPECT_FALSE(n.mesh.HasNormals());
  ASSERT_EQ(n.mesh.faces.size(), 1u);
  const CacheFace& f = n.mesh.faces[0];
  EXPECT_EQ(f.materialID, 4);
  EXPECT_EQ(f.smoothingGroups, 8u);
  EXPECT_EQ(f.edgeVisibility, 5);
  EXPECT_TRUE(f.selected);
  EXPECT_EQ(f.v, (std::array<int32_t, 3>{2, 1, 0}));
  ASSERT_TRUE(r.LoadSample(1, true));
  EXPECT_EQ(r.Sample(1, 0)->tm.GetTrans(), Point3(5, 0, 0));
}

TEST(CacheFormat, HeaderRefusals) {
  struct Case {
    const char* what;
    size_t offset;
    std::vector<uint8_t> bytes;
  };
  auto i32 = [](int32_t v) { ByteBuilder b; b.i32(v); return b.b; };
  const std::vector<Case> cases = {
      {"bad magic", 0, {'K', 'V', 'C', 'A', 'C', 'H', 'X'}},
      {"version 0", 7, {0}},
      {"version 4", 7, {4}},
      {"end before start", 13, i32(-1)},
      {"step 0", 17, i32(0)},
      {"frame rate 0", 21, i32(0)},
      {"node count 0", 25, i32(0)},
      {"node count negative", 25, i32(-1)},
      {"sample count off the range", 29, i32(3)},
      {"sample size 0", 33, i32(0)},
      {"sample size not 49 per node", 33, i32(50)},
      {"node table not at 256", 37, i32(260)},
      {"animation at 256", 41, i32(256)},
      {"animation past the end", 41, i32(100000)},
      {"animation offset negative", 41, i32(-5)},
  };
  TempDir dir;
  for (const Case& c : cases) {
    Bytes file = HandBuiltVersion2();
    std::copy(c.bytes.begin(), c.bytes.end(), file.begin() + long(c.offset));
    WriteFile(dir.Path("h.kvc"), file);
    kvCacheReader r(dir.Path("h.kvc"));
    EXPECT_EQ(r.GetError(), kErrInvalidFile) << c.what;
    EXPECT_STREQ(r.GetErrorText(), L"Invalid cache file.") << c.what;
    EXPECT_FALSE(r.IsLoaded()) << c.what;
  }
}

// A file cut short anywhere in its header or tables is refused with "Read
// past EOF."; one cut inside its animation block loads and plays the samples
// it holds whole, and only asking for the cut one fails, with the same error.
TEST(CacheFormat, TruncationAtEveryByte) {
  TempDir dir;
  const Bytes full = HandBuiltVersion2();
  const size_t animation = 256 + 44 + 36 + 56;
  for (size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE("length " + std::to_string(n));
    WriteFile(dir.Path("t.kvc"), Bytes(full.begin(), full.begin() + long(n)));
    kvCacheReader r(dir.Path("t.kvc"));
    if (n < animation) {
      EXPECT_EQ(r.GetError(), kErrReadPastEOF);
      EXPECT_STREQ(r.GetErrorText(), L"Read past EOF.");
      EXPECT_FALSE(r.IsLoaded());
      continue;
    }
    ASSERT_TRUE(r.IsLoaded());
    const int whole = int((n - animation) / kSampleRecordSize);
    EXPECT_EQ(r.GetNumSamplesInFile(), whole);
    EXPECT_TRUE(r.PreloadAllSamples());
    for (int k = 0; k < 2; ++k) {
      std::vector<Matrix3> tms(1);
      EXPECT_EQ(r.GetSampleTMs(tms, k), k < whole) << "sample " << k;
      if (k < whole) {
        EXPECT_EQ(tms.at(0).GetTrans(), Point3(5.f * float(k), 0, 0));
      } else {
        EXPECT_EQ(r.GetError(), kErrReadPastEOF);
      }
      EXPECT_TRUE(r.IsLoaded());
    }
  }
}

TEST(CacheFormat, DamagedTablesAreRefused) {
  struct Case {
    const char* what;
    size_t offset;
    int32_t value;
  };
  // Offsets inside HandBuiltVersion2's node record and face.
  const std::vector<Case> cases = {
      {"negative name length", 256, -1},
      {"huge name length", 256, 0x7FFFFF00},
      {"negative vertex count", 256 + 31, -3},
      {"huge vertex count", 256 + 31, 0x10000000},
      {"huge face count", 256 + 35, 0x7FFFFFFF},
      {"channel count beyond 100", 256 + 39, 101},
      {"face vertex index past the mesh", 300 + 36 + 8, 3},
      {"negative face vertex index", 300 + 36 + 12, -1},
  };
  TempDir dir;
  for (const Case& c : cases) {
    Bytes file = HandBuiltVersion2();
    std::memcpy(file.data() + c.offset, &c.value, 4);
    WriteFile(dir.Path("d.kvc"), file);
    kvCacheReader r(dir.Path("d.kvc"));
    EXPECT_TRUE(r.GetError() == kErrInvalidFile || r.GetError() == kErrReadPastEOF) << c.what << " " << r.GetError();
    EXPECT_FALSE(r.IsLoaded()) << c.what;
  }
}

// animationOffset is where the tables end: a table that ends before it (a
// lowered map-vertex count, an offset moved on) would shift every value read
// after it, so such a file is refused.
TEST(CacheFormat, TablesMustEndWhereTheAnimationBlockStarts) {
  // One triangle with four map vertices in channel 1 (the face uses the first three).
  auto file = [](int32_t mapVerts, int32_t animationShift) {
    const int32_t tables = 256 + 44 + 8 + 36 + 56 + 12 * 4 + 12;
    ByteBuilder b = HeaderArea(2, tables + animationShift);
    b.i32(3).str("Tri").pt(0, 0, 0).pt(1, 1, 0).i32(3).i32(1).i32(1).i32(1).i32(mapVerts).u8(0);
    b.pt(0, 0, 0).pt(1, 0, 0).pt(0, 1, 0);
    b.u16(2).u32(1).u8(7).u8(0).i32(0).i32(1).i32(2).zeros(36);
    b.pt(0, 0, 0).pt(1, 0, 0).pt(0, 1, 0).pt(1, 1, 0).i32(0).i32(1).i32(2);
    b.zeros(size_t(animationShift));
    Samples(b);
    return b.b;
  };
  struct Case {
    const char* what;
    int32_t mapVerts, shift;
    int error;
  } cases[] = {
      {"as written", 4, 0, kErrNone},
      {"map-vertex count lowered", 3, 0, kErrInvalidFile},
      {"animation offset moved on", 4, 49, kErrInvalidFile},
  };
  TempDir dir;
  for (const Case& c : cases) {
    WriteFile(dir.Path("m.kvc"), file(c.mapVerts, c.shift));
    kvCacheReader r(dir.Path("m.kvc"));
    EXPECT_EQ(r.GetError(), c.error) << c.what;
    EXPECT_EQ(r.IsLoaded(), c.error == kErrNone) << c.what;
  }
}

TEST(CacheFormat, SampleCountOfARange) {
  EXPECT_EQ(SampleCountFor(0, 100, 30), 4);
  EXPECT_EQ(SampleCountFor(50, 50, 160), 1);
  EXPECT_EQ(SampleCountFor(0, 160, 160), 2);
  EXPECT_EQ(SampleCountFor(INT32_MIN, INT32_MAX, 1), -1);  // does not fit
  EXPECT_EQ(SampleCountFor(0, 10, 0), -1);
}

TEST(CacheFormat, MaterialLibraryPathReplacesOnlyTheCacheExtension) {
  EXPECT_EQ(MaterialLibraryPath(L"/a/shot.kvc"), L"/a/shot.mat");
  EXPECT_EQ(MaterialLibraryPath(L"/a/SHOT.KVC"), L"/a/SHOT.mat");
  EXPECT_EQ(MaterialLibraryPath(L"/a/shot.abc"), L"/a/shot.abc.mat");
  EXPECT_EQ(MaterialLibraryPath(L"take1"), L"take1.mat");
}
