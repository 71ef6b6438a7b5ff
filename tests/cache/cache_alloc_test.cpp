// The reader and the writer under memory that runs out, and what they
// allocate. This program replaces the global operator new (alloc_hooks), so
// a test can make the k-th allocation from now fail, for every k in turn,
// and count what an operation asks for.
#include <gtest/gtest.h>

#include "cache/engine/cache_reader.h"
#include "cache/engine/cache_writer.h"
#include "cache_test_util.h"
#include "tests/fixtures/alloc_hooks.h"

using namespace KestrovTools;
using namespace cachetest;

namespace {

// Runs op with the k-th allocation failing, for k = 0, 1, ... until op runs
// through without reaching the failing allocation; check(failed) follows
// each run, with failed telling whether the failure was reached. Returns how
// many allocations op makes.
template <typename Op, typename Check>
int EveryFailingAllocation(Op op, Check check) {
  for (long k = 0;; ++k) {
    kvtest::FailAllocationAfter(k);
    bool threw = false;
    try {
      op();
    } catch (...) {
      threw = true;
    }
    const bool failed = kvtest::AllocationFailed();
    kvtest::FailAllocationAfter(-1);
    EXPECT_FALSE(threw) << "an exception escaped at allocation " << k;
    check(failed);
    if (!failed || ::testing::Test::HasFailure()) return int(k);
  }
}

CacheMesh TriangleWithChannel(int channel) {
  CacheMesh m = Triangle();
  m.maps[channel] = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}};
  m.normals = {{Point3(0, 0, 1), Point3(0, 0, 1), Point3(0, 0, 1)}};
  return m;
}

void AddTwoNodes(kvCacheWriter& w) {
  w.AddSnapshot(Snapshot(L"A", TriangleWithChannel(1), 1.f / 160.f));
  w.AddSnapshot(Snapshot(L"B", TriangleWithChannel(3), -1.f / 160.f));
}

std::wstring WriteTwoNodes(const TempDir& dir, const std::string& name) {
  kvCacheWriter w(dir.Path(name), Matrix3(), Interval(0, 160 * 8), 160);
  AddTwoNodes(w);
  EXPECT_TRUE(w.Write({}));
  return dir.Path(name);
}

// What a loaded reader shows, to compare a reader after failures with a fresh one.
std::string Show(kvCacheReader& r) {
  std::string s = std::to_string(r.GetError()) + (r.IsLoaded() ? " loaded " : " not loaded ");
  if (!r.IsLoaded()) return s;
  s += std::to_string(r.MergedMesh().verts.size()) + " " + std::to_string(r.MergedMesh().maps.size());
  PlaybackState state;
  state.ResetElements(r.GetNumElements());
  state.interpolate = true;
  state.SetAllCacheTimes(400);
  std::vector<Matrix3> tms;
  if (r.SampleElements(state)) r.GetElementTMs(tms, state);
  for (const Matrix3& m : tms) s += " " + std::to_string(m.GetTrans().x);
  return s;
}

TEST(CacheMemory, ALoadThatRunsOutOfMemoryGivesError5AndCanBeRepeated) {
  TempDir dir;
  const std::wstring path = WriteTwoNodes(dir, "two.kvc");
  kvCacheReader reference(path);
  const std::string expected = Show(reference);
  ASSERT_EQ(expected.rfind("0 loaded", 0), 0u) << expected;
  kvCacheReader r(path);
  const int allocations = EveryFailingAllocation([&] { r.Load(); },
                                                 [&](bool failed) {
                                                   if (!failed) return;
                                                   EXPECT_EQ(r.GetError(), kErrException);
                                                   EXPECT_STREQ(r.GetErrorText(), L"Unhandled exception.");
                                                   EXPECT_FALSE(r.IsLoaded());
                                                   r.Load();
                                                   EXPECT_EQ(Show(r), expected);
                                                 });
  EXPECT_GT(allocations, 10);
}

TEST(CacheMemory, SamplingThatRunsOutOfMemoryGivesError5AndTheReaderGoesOn) {
  TempDir dir;
  const std::wstring path = WriteTwoNodes(dir, "two.kvc");
  kvCacheReader reference(path);
  const std::string expected = Show(reference);
  for (int loadType : {kLoadStream, kLoadPerSample, kLoadPreload}) {
    SCOPED_TRACE("load type " + std::to_string(loadType));
    kvCacheReader r(path);
    r.SetLoadType(loadType);
    // Everything the test itself needs is made before allocations may fail.
    PlaybackState state;
    state.ResetElements(r.GetNumElements());
    state.interpolate = true;
    state.SetAllCacheTimes(400);
    std::vector<Matrix3> tms, sampleTMs;
    const std::vector<float> times = {1.f, 2.f};
    std::vector<float> out;
    bool error5 = false;
    auto note = [&] { error5 = error5 || r.GetError() == kErrException; };
    EveryFailingAllocation(
        [&] {
          error5 = false;
          if (loadType == kLoadPreload) r.PreloadAllSamples();
          note();
          if (r.SampleElements(state)) r.GetElementTMs(tms, state);
          note();
          r.GetSampleTMs(sampleTMs, 3);
          note();
          r.ReadDeformation(times, loadType, out);
          note();
        },
        [&](bool failed) {
          EXPECT_EQ(error5, failed);
          if (r.HasError()) r.Load();  // what the registry does with a reader in error
          EXPECT_EQ(Show(r), expected);
        });
  }
}

TEST(CacheMemory, AWriteThatRunsOutOfMemoryGivesError5AndCanBeRepeated) {
  TempDir dir;
  WriteTwoNodes(dir, "reference.kvc");
  const Bytes expected = ReadFile(dir.Path("reference.kvc"));
  kvCacheWriter w(dir.Path("w.kvc"), Matrix3(), Interval(0, 160 * 8), 160);
  AddTwoNodes(w);
  EveryFailingAllocation([&] { w.Write({}); },
                         [&](bool failed) {
                           if (!failed) return;
                           EXPECT_EQ(w.GetError(), kErrException);
                           EXPECT_FALSE(w.IsOpen());
                           EXPECT_EQ(w.NumSnapshots(), 2u);
                           ASSERT_TRUE(w.Write({}));
                           EXPECT_EQ(ReadFile(dir.Path("w.kvc")), expected);
                         });
  EXPECT_EQ(ReadFile(dir.Path("w.kvc")), expected);
}

// Per-Sample keeps only the samples of one evaluation: reading them costs
// about their own size, never the whole animation block.
TEST(CacheMemory, PerSampleAllocatesOnlyWhatOneEvaluationReads) {
  TempDir dir;
  const std::wstring path = dir.Path("long.kvc");
  constexpr int kNodes = 100, kSamples = 2000;
  {
    kvCacheWriter w(path, Matrix3(), Interval(0, 160 * (kSamples - 1)), 160);
    for (int i = 0; i < kNodes; ++i) w.AddSnapshot(Snapshot(L"e" + std::to_wstring(i), Triangle(), 1.f));
    ASSERT_TRUE(w.Write({}));
  }
  kvCacheReader r(path);
  r.SetLoadType(kLoadPerSample);
  PlaybackState state;
  state.ResetElements(kNodes);
  state.interpolate = true;
  const size_t sampleSize = size_t(kNodes) * kSampleRecordSize;
  for (float t : {400.f, 80000.f, 160.f * 1500.5f}) {
    state.SetAllCacheTimes(t);
    std::vector<Matrix3> tms;
    bool sampled = false;
    size_t largest = 0, total = 0;
    {
      kvtest::AllocProbe probe;
      sampled = r.SampleElements(state);
      r.GetElementTMs(tms, state);
      largest = probe.Largest();
      total = probe.Total();
    }
    ASSERT_TRUE(sampled) << t;
    EXPECT_EQ(tms.size(), size_t(kNodes));
    EXPECT_LE(largest, sampleSize) << t;
    EXPECT_LE(total, 4 * sampleSize) << t;  // two samples and a little bookkeeping
    int64_t all = 0, loaded = 0;
    r.GetMemorySizes(all, loaded);
    EXPECT_LE(loaded, int64_t(2 * sampleSize)) << t;
  }
}

}  // namespace
