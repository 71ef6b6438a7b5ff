// The deformation block: its bytes, the append, and playback by load type.
#include <gtest/gtest.h>

#include <cmath>

#include "cache/engine/cache_reader.h"
#include "cache/engine/deformation_block.h"
#include "cache_test_util.h"

using namespace KestrovTools;
using namespace cachetest;

namespace {

// Instant k of a node moves every vertex by (k, 0, 0) from the triangle.
std::vector<Point3> Moved(float k, int nodes) {
  std::vector<Point3> out;
  // Node n is also shifted by n in y, so two nodes never share a position and a mix-up between
  // them would show. The points run node after node, which is the order the block stores them in.
  for (int n = 0; n < nodes; ++n)
    for (const Point3& p : Triangle().verts) out.push_back(p + Point3(k, float(n), 0));
  return out;
}

// Every instant gets its positions, kept or not; only the flag differs. Instants(3, {0, 2}, 1)
// therefore gives instants 0, 1 and 2 flagged true, false, true, and it is left to the serialiser
// to drop number 1.
std::vector<DeformationInstant> Instants(int total, const std::vector<int>& kept, int nodes) {
  std::vector<DeformationInstant> out;
  for (int k = 0; k < total; ++k)
    out.push_back({k, Moved(float(k), nodes), std::find(kept.begin(), kept.end(), k) != kept.end()});
  return out;
}

// `samples` samples of `nodes` triangles, the first `deforming` of them deforming.
std::wstring WriteV2(const TempDir& dir, const std::string& name, int samples, int nodes) {
  const std::wstring path = dir.Path(name);
  // The interval includes both ends, so 0 to samples - 1 at a step of 1 gives exactly `samples`
  // samples.
  kvCacheWriter w(path, Matrix3(), Interval(0, samples - 1), 1);
  for (int i = 0; i < nodes; ++i) w.AddSnapshot(Snapshot(L"d" + std::to_wstring(i), Triangle()));
  EXPECT_TRUE(w.Write({}));
  return path;
}

// `times` holds one time per element. The result is a flat list of x, y, z per vertex, so a
// triangle takes 9 floats. The return value of ReadDeformation is not looked at; a block that
// can't be played shows up as an empty list.
std::vector<float> Frame(kvCacheReader& r, std::vector<float> times, int loadType) {
  std::vector<float> out;
  r.ReadDeformation(times, loadType, out);
  return out;
}

}  // namespace

TEST(DeformationBlock, SerialisedBytes) {
  std::vector<DeformationInstant> instants = {
      {0, {{1, 2, 3}}, true}, {1, {{4, 5, 6}}, false}, {2, {{7, 8, 9}}, true}};
  ByteBuilder b;
  // In order: 3 instants in total, 2 kept, 1 point per instant, 1 deforming node, that node's
  // vertex count 1, the kept numbers 0 and 2, then the positions of the kept instants only. The
  // point (4, 5, 6) of instant 1 is absent.
  b.i32(3).i32(2).i32(1).i32(1).i32(1).i32(0).i32(2).pt(1, 2, 3).pt(7, 8, 9);
  EXPECT_EQ(SerializeDeformationBlock({1}, instants), b.b);
  // Without instants the result is no bytes at all, not a header full of zeros.
  EXPECT_TRUE(SerializeDeformationBlock({1}, {}).empty());
}

TEST(DeformationBlock, ShortInstantsArePaddedToStayAligned) {
  std::vector<DeformationInstant> instants = {{0, {{1, 1, 1}, {2, 2, 2}}, true}, {1, {{3, 3, 3}}, true}};
  ByteBuilder b;
  // The node has 2 vertices but instant 1 brings only one, so a zero point fills the gap. Without
  // it, the positions of a later instant would start 12 bytes too early.
  b.i32(2).i32(2).i32(2).i32(1).i32(2).i32(0).i32(1).pt(1, 1, 1).pt(2, 2, 2).pt(3, 3, 3).pt(0, 0, 0);
  EXPECT_EQ(SerializeDeformationBlock({2}, instants), b.b);
}

TEST(DeformationBlock, AppendChangesOnlyTheNamedHeaderBytes) {
  TempDir dir;
  const std::wstring path = WriteV2(dir, "a.kvc", 4, 1);
  const Bytes before = ReadFile(path);
  const Bytes block = SerializeDeformationBlock({3}, Instants(3, {0, 2}, 1));
  ASSERT_EQ(kErrNone, AppendDeformationBlock(path, block));
  const Bytes after = ReadFile(path);
  ASSERT_EQ(after.size(), before.size() + block.size());
  Bytes expected = before;
  expected[7] = 3;
  // The block starts where the old file ended, so its offset is the old length. That value goes
  // into both four-byte fields, at 46 and at 50. Neither is a multiple of 4, hence memcpy and not
  // a store through an int pointer.
  const int32_t length = int32_t(before.size());
  std::memcpy(expected.data() + 46, &length, 4);
  std::memcpy(expected.data() + 50, &length, 4);
  expected.insert(expected.end(), block.begin(), block.end());
  EXPECT_EQ(after, expected);
  kvCacheReader r(path);
  EXPECT_TRUE(r.IsLoaded());
  EXPECT_EQ(r.GetVersion(), 3);
}

TEST(DeformationBlock, AppendRefusalsLeaveTheFileAlone) {
  TempDir dir;
  const Bytes block = SerializeDeformationBlock({3}, Instants(2, {0, 1}, 1));
  EXPECT_EQ(kErrFileNotFound, AppendDeformationBlock(dir.Path("missing.kvc"), block));
  WriteFile(dir.Path("other.bin"), Bytes(300, 7));
  EXPECT_EQ(kErrInvalidFile, AppendDeformationBlock(dir.Path("other.bin"), block));
  EXPECT_EQ(ReadFile(dir.Path("other.bin")), Bytes(300, 7));
  const std::wstring path = WriteV2(dir, "twice.kvc", 2, 1);
  ASSERT_EQ(kErrNone, AppendDeformationBlock(path, block));
  // Taken after the first append, so the comparison below shows that the refused second one
  // changed neither the header nor the length.
  const Bytes once = ReadFile(path);
  EXPECT_EQ(kErrInvalidFile, AppendDeformationBlock(path, block));  // already version 3
  EXPECT_EQ(ReadFile(path), once);
}

TEST(DeformationBlock, CancelledAppendLeavesTheVersion2File) {
  TempDir dir;
  const std::wstring path = WriteV2(dir, "c.kvc", 3, 1);
  const Bytes before = ReadFile(path);
  // Over one write piece, so that the callback runs between pieces.
  std::vector<DeformationInstant> instants = Instants(3, {0, 1, 2}, 1);
  // 3 instants of 40000 points at 12 bytes make 1440000 bytes of positions, more than one piece of
  // 1048576 but less than two.
  for (auto& i : instants) i.positions.resize(40000);
  const Bytes block = SerializeDeformationBlock({40000}, instants);
  ASSERT_GT(block.size(), size_t(1) << 20);
  std::vector<std::pair<int, int>> calls;
  // Returning false asks for the cancel. The lambda captures nothing; the list of calls reaches it
  // through the user pointer.
  auto cancel = [](void* u, int done, int total) {
    static_cast<std::vector<std::pair<int, int>>*>(u)->emplace_back(done, total);
    return false;
  };
  EXPECT_EQ(kErrCancelled, AppendDeformationBlock(path, block, cancel, &calls));
  // One call only: it comes after the first full piece, and its false result stops the append
  // before the rest is written.
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{1 << 20, int(block.size())}}));
  EXPECT_EQ(ReadFile(path), before);
  kvCacheReader r(path);
  EXPECT_TRUE(r.IsLoaded());
  EXPECT_EQ(r.GetVersion(), 2);
}

TEST(DeformationBlock, EmptyBlockEndsTheFileAtItsOffset) {
  TempDir dir;
  const std::wstring path = WriteV2(dir, "e.kvc", 3, 1);
  const size_t size = ReadFile(path).size();
  ASSERT_EQ(kErrNone, AppendDeformationBlock(path, {}));
  // Nothing is added at the end, so the offset in the header equals the file size. The reader has
  // to accept that as a block without instants.
  EXPECT_EQ(ReadFile(path).size(), size);
  kvCacheReader r(path);
  ASSERT_TRUE(r.IsLoaded());
  EXPECT_TRUE(Frame(r, {1.f}, kLoadStream).empty());  // no instants: plays without deformation
}

TEST(DeformationStream, NeighboursBetweenStoredInstants) {
  TempDir dir;
  const std::wstring path = WriteV2(dir, "n.kvc", 22, 1);  // sampleCount 22
  ASSERT_EQ(kErrNone, AppendDeformationBlock(path, SerializeDeformationBlock({3}, Instants(21, {0, 5, 20}, 1))));
  kvCacheReader r(path);
  std::vector<float> out = Frame(r, {12.4f}, kLoadStream);
  const DeformationStream& s = r.Deformation();
  // lo and hi are positions in the kept list {0, 5, 20}, not instant numbers: 1 means instant 5
  // and 2 means instant 20. The weight is (12.4 - 5) / (20 - 5) = 7.4 / 15, about 0.493.
  const Neighbours n = s.FindNeighbours(s.NormalisedTime(12.4f));
  EXPECT_EQ(n.lo, 1);
  EXPECT_EQ(n.hi, 2);
  EXPECT_NEAR(n.w, 7.4f / 15.f, 1e-5f);
  ASSERT_EQ(out.size(), 9u);
  EXPECT_NEAR(out[0], 12.4f, 1e-4f);  // on the line between instants 5 and 20
  // out[3] is the x of the second vertex, which sits at x = 1 in the triangle, so it reads 1 +
  // 12.4.
  EXPECT_NEAR(out[3], 13.4f, 1e-4f);
  // On a stored instant both neighbours are the same entry and the weight is 0. Nothing is
  // blended, which is why the position can be compared exactly below.
  const Neighbours exact = s.FindNeighbours(s.NormalisedTime(20.f));
  EXPECT_EQ(exact.lo, 2);
  EXPECT_EQ(exact.hi, 2);
  EXPECT_EQ(exact.w, 0.f);
  EXPECT_EQ(Frame(r, {20.f}, kLoadStream)[0], 20.f);
  // Outside the range, or not a number: the first analysed instant.
  for (float t : {-3.f, 40.f, std::nanf("")}) EXPECT_EQ(Frame(r, {t}, kLoadStream)[0], 0.f) << t;
}

TEST(DeformationStream, LoadTypesGiveIdenticalPositions) {
  TempDir dir;
  const std::wstring path = WriteV2(dir, "l.kvc", 11, 3);
  // Two of the three elements deform, so a frame has 2 * 9 = 18 floats although three times are
  // passed. Four of the ten instants are kept.
  ASSERT_EQ(kErrNone, AppendDeformationBlock(path, SerializeDeformationBlock({3, 3}, Instants(10, {0, 3, 4, 9}, 2))));
  kvCacheReader r(path);
  const std::vector<std::vector<float>> times = {{0.f, 10.f, 0.f}, {2.3f, 7.7f, 5.f}, {3.5f, 3.5f, 1.f}, {9.f, 0.5f, 2.f}};
  for (const auto& t : times) {
    const std::vector<float> perSample = Frame(r, t, kLoadPerSample);
    // Per-sample loading holds no instants afterwards. From the second round on this also shows
    // that it drops the four which the preload of the round before had left in the same reader.
    EXPECT_EQ(r.Deformation().CachedInstants(), 0u);
    const std::vector<float> stream = Frame(r, t, kLoadStream);
    ASSERT_EQ(perSample.size(), 18u);
    // The comparison is exact, without a tolerance: the load type may change what stays in memory,
    // but not a single bit of the result.
    EXPECT_EQ(stream, perSample);
    EXPECT_EQ(Frame(r, t, kLoadPreload), perSample);
    EXPECT_EQ(r.Deformation().CachedInstants(), 4u);
  }
}

TEST(DeformationStream, DamagedBlocksPlayWithoutDeformation) {
  struct Case {
    const char* what;
    size_t offset;  // from the block start
    int32_t value;
  };
  const std::vector<Case> cases = {
      {"kept beyond total", 4, 9},   {"negative point count", 8, -1},
      {"more deforming nodes than elements", 12, 5},
      {"vertex count not the element's", 16, 4}, {"kept not ascending", 20 + 4, 0},
      {"kept index past total", 20 + 8, 8},
  };
  TempDir dir;
  const std::wstring path = WriteV2(dir, "d.kvc", 6, 1);
  const Bytes base = ReadFile(path);
  // The block has 5 instants, of which 0, 2 and 4 are kept. The kept list starts at byte 20, so a
  // 0 written at 24 makes it 0, 0, 4 and an 8 written at 28 makes it 0, 2, 8.
  const Bytes block = SerializeDeformationBlock({3}, Instants(5, {0, 2, 4}, 1));
  for (const Case& c : cases) {
    // The version 2 file is put back for each case, because an append to a file that already has a
    // block is refused.
    WriteFile(path, base);
    Bytes damaged = block;
    std::memcpy(damaged.data() + c.offset, &c.value, 4);
    // The append takes the damaged block as it is. The damage is only found on reading, where it
    // costs the deformation but not the rest of the cache.
    ASSERT_EQ(kErrNone, AppendDeformationBlock(path, damaged));
    kvCacheReader r(path);
    ASSERT_TRUE(r.IsLoaded()) << c.what;
    EXPECT_TRUE(Frame(r, {1.f}, kLoadStream).empty()) << c.what;
  }
  // Truncated at every byte of the block: loads, never reads past the end.
  for (size_t n = 0; n < block.size(); ++n) {
    WriteFile(path, base);
    ASSERT_EQ(kErrNone, AppendDeformationBlock(path, Bytes(block.begin(), block.begin() + long(n))));
    kvCacheReader r(path);
    ASSERT_TRUE(r.IsLoaded()) << n;
    for (int type : {kLoadStream, kLoadPerSample, kLoadPreload}) EXPECT_TRUE(Frame(r, {2.f}, type).empty()) << n;
  }
}

TEST(DeformationStream, OneSampleFileReadsTheFirstInstant) {
  TempDir dir;
  const std::wstring path = WriteV2(dir, "one.kvc", 1, 1);
  ASSERT_EQ(kErrNone, AppendDeformationBlock(path, SerializeDeformationBlock({3}, Instants(2, {0, 1}, 1))));
  kvCacheReader r(path);
  const std::vector<float> out = Frame(r, {0.f}, kLoadStream);
  ASSERT_EQ(out.size(), 9u);
  EXPECT_EQ(out[0], 0.f);
  // With one sample the range has no length to divide by, so even a time of 5 gives 0.
  EXPECT_EQ(r.Deformation().NormalisedTime(5.f), 0.f);
}

TEST(DeformationBlock, SamePositions) {
  // Only the vertices of the first list count here: the extra one in the second makes no
  // difference. A NaN is unequal even to itself, so the last pair below counts as different.
  EXPECT_TRUE(SamePositions({{1, 2, 3}}, {{1, 2, 3}, {9, 9, 9}}));
  EXPECT_FALSE(SamePositions({{1, 2, 3}}, {{1, 2, 3.5f}}));
  EXPECT_FALSE(SamePositions({{std::nanf(""), 0, 0}}, {{std::nanf(""), 0, 0}}));
}
