// kvCacheReader on files from the writer and on hand-made ones: meshes,
// boxes, sample loading per load type, sampling of elements, failures.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "cache/engine/cache_reader.h"
#include "cache/engine/cache_writer.h"
#include "cache/engine/mesh_convert.h"
#include "cache_test_util.h"
#include "host/geom/matrix3.h"
#include "host/util/time.h"

using namespace KestrovTools;
using namespace cachetest;

namespace {

// n triangles over frames 0..frames at one sample per frame (step 160).
std::wstring WriteCache(const TempDir& dir, const std::string& name, int n, int frames, int fps = 30,
                        const ElementSpans& spans = {}) {
  // The frame rate is a global setting that ends up in the file, so it is set before the writer
  // exists and put back to 30 afterwards for the other tests. At 30 fps a frame is 4800 / 30 = 160
  // ticks.
  SetFrameRate(fps);
  const std::wstring path = dir.Path(name);
  // Both ends of the interval are sampled, so frames = 4 gives the five samples 0 to 4.
  kvCacheWriter w(path, Matrix3(), Interval(0, 160 * frames), 160);
  // At 1/160 unit per tick an element moves one unit per sample, so its x position equals the
  // sample index. Many checks below rely on this.
  for (int i = 0; i < n; ++i) w.AddSnapshot(Snapshot(L"e" + std::to_wstring(i), Triangle(), 1.f / 160.f));
  // A fatal ASSERT needs a function returning void, so this helper can only use EXPECT.
  EXPECT_TRUE(w.Write(spans));
  SetFrameRate(30);
  return path;
}

}  // namespace

TEST(CacheReader, MissingFile) {
  TempDir dir;
  kvCacheReader r(dir.Path("missing.kvc"));
  EXPECT_EQ(r.GetError(), kErrFileNotFound);
  EXPECT_STREQ(r.GetErrorText(), L"File not found.");
  EXPECT_EQ(r.GetNumElements(), 0);
  PlaybackState state;
  EXPECT_FALSE(r.SampleElements(state));
  // Using the reader after the failed load replaces the first error with one of its own.
  EXPECT_EQ(r.GetError(), kErrNotOpen);
}

TEST(CacheReader, NumberOfFrames) {
  TempDir dir;
  kvCacheReader r30(WriteCache(dir, "a.kvc", 1, 100));
  EXPECT_EQ(r30.GetNumSamples(), 101);
  EXPECT_EQ(r30.GetNumFrames(), 101);
  // At 7 fps a frame is 4800 / 7 = 685 ticks (integer division): 101 samples of 160 ticks.
  kvCacheReader r7(WriteCache(dir, "b.kvc", 1, 100, 7));
  EXPECT_EQ(r7.GetFrameRate(), 7);
  // 160 / 685 * 101 is about 23.59, which rounds to 24 frames.
  EXPECT_EQ(r7.GetNumFrames(), int(std::floor(160.f / 685.f * 101.f + 0.5f)));
}

TEST(CacheReader, BoxesFollowTheBoxLayout) {
  TempDir dir;
  kvCacheReader r(WriteCache(dir, "box.kvc", 2, 1));
  ASSERT_TRUE(r.IsLoaded());
  const CacheMesh& box = r.GetNodeData()->nodes[0].elementBox;
  // Bit 0 of a corner's index picks the larger x, bit 1 the larger y and bit 2 the larger z.
  // Corner 3 is thus (1, 1, 0), and corners 4 to 7 repeat the first four because the triangle has
  // no height.
  const std::vector<Point3> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                       {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  EXPECT_EQ(box.verts, corners);  // the triangle's box is flat in z
  // Two successive triangles form one side of the box, so f / 2 below is the number of the side.
  const int faces[12][3] = {{0, 2, 3}, {3, 1, 0}, {4, 5, 7}, {7, 6, 4}, {0, 1, 5}, {5, 4, 0},
                            {1, 3, 7}, {7, 5, 1}, {3, 2, 6}, {6, 7, 3}, {2, 0, 4}, {4, 6, 2}};
  // Each side has a smoothing group of its own, so no shading runs across the edges of the box.
  const uint32_t groups[6] = {2, 4, 8, 16, 32, 64};
  for (int f = 0; f < 12; ++f) {
    EXPECT_EQ(box.faces[size_t(f)].v, (std::array<int32_t, 3>{faces[f][0], faces[f][1], faces[f][2]})) << f;
    EXPECT_EQ(box.faces[size_t(f)].smoothingGroups, groups[f / 2]) << f;
    EXPECT_EQ(box.faces[size_t(f)].Flags(), 0x43u) << f;
  }
  // The shared box mesh numbers element 1 from vertex 8 and takes its first face's material id.
  EXPECT_EQ(r.BoxMesh().faces[12].v[0], 8);
  // The upper 16 bits hold the material id. It is 2 here, from the triangle's face, while the
  // element's own box above has 0 there.
  EXPECT_EQ(r.BoxMesh().faces[12].Flags(), (2u << 16) | 0x43u);
}

TEST(CacheReader, StreamClosesTheFileOnceEverySampleIsRead) {
  TempDir dir;
  kvCacheReader r(WriteCache(dir, "s.kvc", 1, 2));
  r.SetLoadType(kLoadStream);
  ASSERT_TRUE(r.IsOpen());
  EXPECT_TRUE(r.LoadSample(0, false));
  // Samples are read out of order on purpose: reaching the last one does not close the file while
  // sample 1 is outstanding.
  EXPECT_TRUE(r.LoadSample(2, false));
  EXPECT_TRUE(r.IsOpen());
  EXPECT_TRUE(r.LoadSample(1, false));
  EXPECT_FALSE(r.IsOpen());
  EXPECT_TRUE(r.AllSamplesLoaded());
}

TEST(CacheReader, PerSampleReadsAgainAndKeepsNoFileOpen) {
  TempDir dir;
  const std::wstring path = WriteCache(dir, "p.kvc", 2, 4);
  kvCacheReader r(path);
  r.SetLoadType(kLoadPerSample);
  PlaybackState state;
  state.ResetElements(2);
  // 400 ticks lie halfway between samples 2 and 3, so interpolation needs both.
  state.SetAllCacheTimes(2.5f * 160.f);
  state.interpolate = true;
  ASSERT_TRUE(r.SampleElements(state));
  EXPECT_FALSE(r.IsOpen());
  EXPECT_EQ(r.GetNodeData()->loadedSamples.NumberSet(), 2);  // samples 2 and 3
  state.SetAllCacheTimes(0.f);
  ASSERT_TRUE(r.SampleElements(state));
  // Time 0 falls exactly on sample 0, so one sample is enough even with interpolation on, and the
  // two earlier ones are dropped.
  EXPECT_EQ(r.GetNodeData()->loadedSamples.NumberSet(), 1);
  std::vector<Matrix3> tms;
  r.GetElementTMs(tms, state);
  EXPECT_EQ(tms[1].GetTrans(), Point3(0, 0, 0));
}

TEST(CacheReader, InterpolatedTransforms) {
  TempDir dir;
  kvCacheReader r(WriteCache(dir, "i.kvc", 1, 4));
  PlaybackState state;
  state.ResetElements(1);
  state.interpolate = true;
  state.SetAllCacheTimes(400.f);  // sample 2.5
  std::vector<Matrix3> tms;
  std::vector<bool> visible;
  ASSERT_TRUE(r.GetElementTMsAndVisibility(tms, visible, state));
  // Halfway between x = 2 at sample 2 and x = 3 at sample 3.
  EXPECT_NEAR(tms[0].GetTrans().x, 2.5f, 1e-5f);  // moves one unit per frame
  EXPECT_EQ(visible, std::vector<bool>{true});
}

TEST(CacheReader, TransformsOfSamplesNotYetLoadedAreLoaded) {
  TempDir dir;
  kvCacheReader r(WriteCache(dir, "l.kvc", 1, 4));
  PlaybackState state;
  state.ResetElements(1);
  // The index is set by hand without a call to SampleElements, so nothing has loaded sample 3
  // before the transforms are asked for.
  state.elements[0].sampleIndex = 3;
  std::vector<Matrix3> tms;
  r.GetElementTMs(tms, state);
  ASSERT_EQ(tms.size(), 1u);
  EXPECT_EQ(tms[0].GetTrans(), Point3(3, 0, 0));
}

TEST(CacheReader, BoxMeshFollowsTheElement) {
  TempDir dir;
  kvCacheReader r(WriteCache(dir, "b.kvc", 1, 4));
  PlaybackState state;
  state.ResetElements(1);
  state.SetAllCacheTimes(160.f);
  CacheMesh box;
  ASSERT_TRUE(r.GetBoxMesh(box, 0, state));
  // At sample 1 the element has moved by one unit, so box corner 7 goes from (1, 1, 0) to (2, 1,
  // 0).
  EXPECT_EQ(box.verts[7], Point3(2, 1, 0));
  EXPECT_EQ(box.faces.size(), 12u);
  // The file has one element, so index 1 is already out of range.
  EXPECT_FALSE(r.GetBoxMesh(box, 1, state));
}

TEST(CacheReader, SampleElementsClassifiesInvisibleAndRemoved) {
  TempDir dir;
  ElementSpans spans;
  // Spans are matched to elements by index. Element 1 is visible from tick 320 on, so at the start
  // of the range it counts as invisible.
  spans.spans = {Interval(0, 160 * 4), Interval(160 * 2, 160 * 4)};  // element 1 born at frame 2
  kvCacheReader r(WriteCache(dir, "v.kvc", 2, 4, 30, spans));
  PlaybackState state;
  state.ResetElements(2);
  state.deleteInvisible = true;
  ASSERT_TRUE(r.SampleElements(state));
  NodeData& d = *r.GetNodeData();
  EXPECT_TRUE(state.deleted[1]);
  EXPECT_FALSE(state.deleted[0]);
  EXPECT_TRUE(d.changedDeleted[1]);
  // The counts cover the removed element's mesh, here one triangle with three vertices.
  EXPECT_EQ(d.removedFaces, 1);
  EXPECT_EQ(d.removedVertices, 3);
  ASSERT_TRUE(r.SampleElements(state));
  // The flag marks a change since the previous call, not the state itself.
  EXPECT_FALSE(d.changedDeleted[1]);  // already deleted last time
  state.boxMode = true;
  ASSERT_TRUE(r.SampleElements(state));
  // In box mode the removed element counts with the 12 faces of its box.
  EXPECT_EQ(d.removedFaces, 12);
  // Hidden with a material id when not deleted.
  state.deleteInvisible = false;
  state.hideInvisible = true;
  state.applyMatID = true;
  state.matID = 4;
  ASSERT_TRUE(r.SampleElements(state));
  EXPECT_TRUE(state.hidden[1]);
  // The flag is set in the other direction too: the element was deleted in the last call and is
  // now only hidden.
  EXPECT_TRUE(d.changedDeleted[1]);
  EXPECT_EQ(state.elements[1].effectiveMatID, 4);
  // -1 means no override, so the visible element keeps the material ids of its faces.
  EXPECT_EQ(state.elements[0].effectiveMatID, -1);
}

TEST(CacheReader, ASampleReadThatComesShortResetsTheReader) {
  TempDir dir;
  const std::wstring path = WriteCache(dir, "t.kvc", 1, 4);
  kvCacheReader r(path);
  r.SetLoadType(kLoadPerSample);
  r.Close();
  Bytes bytes = ReadFile(path);
  // An element takes 49 bytes per sample, so cutting 10 bytes damages only sample 4 and leaves
  // samples 0 to 3 whole.
  bytes.resize(bytes.size() - 10);
  WriteFile(path, bytes);
  // The file shrank under a loaded reader: a real read failure.
  EXPECT_FALSE(r.LoadSample(4, false));
  EXPECT_EQ(r.GetError(), kErrReadPastEOF);
  // The reader had counted on five samples, so the short read discards everything it had loaded.
  EXPECT_FALSE(r.IsLoaded());
  // Loaded again, the file is a cut one: it plays the samples it holds.
  r.Load();
  ASSERT_TRUE(r.IsLoaded());
  // The count now comes from the shortened file: four whole samples, the incomplete fifth left
  // out.
  EXPECT_EQ(r.GetNumSamplesInFile(), 4);
  EXPECT_TRUE(r.LoadSample(3, false));
  EXPECT_FALSE(r.LoadSample(4, false));
  EXPECT_EQ(r.GetError(), kErrReadPastEOF);
  // Unlike the failure above, asking for a sample the file is known not to hold keeps the reader
  // loaded.
  EXPECT_TRUE(r.IsLoaded());
}

TEST(CacheReader, PreloadReportsProgressAndCanBeCancelled) {
  TempDir dir;
  kvCacheReader r(WriteCache(dir, "pre.kvc", 1, 3));
  struct Log {
    std::vector<std::pair<int, int>> calls;
  } log;
  r.SetProgressCallback(
      [](void* u, int c, int t) {
        static_cast<Log*>(u)->calls.emplace_back(c, t);
        // Returning false cancels. The first call leaves one entry and goes on, the second leaves
        // two and stops.
        return static_cast<Log*>(u)->calls.size() < 2;
      },
      &log);
  EXPECT_FALSE(r.PreloadAllSamples());
  EXPECT_EQ(r.GetError(), kErrCancelled);
  EXPECT_FALSE(r.HasError());
  // Progress is counted in bytes: four samples of 49 bytes make 196, with a call after each
  // sample.
  EXPECT_EQ(log.calls, (std::vector<std::pair<int, int>>{{49, 196}, {98, 196}}));
  EXPECT_EQ(r.GetNodeData()->loadedSamples.NumberSet(), 2);  // kept
  // The log already has two entries, so the callback would cancel again at its next call if it
  // stayed set.
  r.ClearProgressCallback();
  EXPECT_TRUE(r.PreloadAllSamples());
  EXPECT_TRUE(r.AllSamplesLoaded());
}

TEST(CacheReader, MaterialLibraryBesideTheFile) {
  TempDir dir;
  const std::wstring path = WriteCache(dir, "m.kvc", 1, 1);
  {
    kvCacheReader r(path);
    EXPECT_TRUE(r.IsLoaded());
    // A cache without a library beside it loads normally and just has no material.
    EXPECT_EQ(r.GetMaterial(), nullptr);
  }
  MaterialLibrary lib;
  // This entry comes first so that taking the first entry blindly would fail: the reader has to
  // pass over it to find the real material.
  lib.entries.push_back({L"tex", 0xC10, 0, 0, {}, {}, {}});  // not a material
  lib.entries.push_back({L"m", kMaterialSuperClassID, 1, 2, Color(1, 0, 0), {}, {}});
  ASSERT_TRUE(SaveMaterialLibrary(dir.Path("m.mat"), lib));
  kvCacheReader r(path);
  ASSERT_NE(r.GetMaterial(), nullptr);
  EXPECT_EQ(r.GetMaterial()->name, L"m");
}

TEST(CacheReader, NamesMatchingAPattern) {
  TempDir dir;
  kvCacheReader r(WriteCache(dir, "n.kvc", 12, 0));
  std::map<int, std::wstring> out;
  // Matching ignores case: the pattern has a capital E, the names a small one.
  ASSERT_TRUE(r.GetElementNamesMatching(L"E1*", out));
  EXPECT_EQ(out, (std::map<int, std::wstring>{{1, L"e1"}, {10, L"e10"}, {11, L"e11"}}));
  ASSERT_TRUE(r.GetElementNamesMatching(L"?2", out));
  // The question mark stands for exactly one character, so "e12" does not match. The results of
  // the first call are gone as well, so the map is refilled, not added to.
  EXPECT_EQ(out, (std::map<int, std::wstring>{{2, L"e2"}}));
}

TEST(CacheReader, NodesListingDifferentChannelsStayAligned) {
  // A foreign file: node A lists channel 1, node B lists none.
  ByteBuilder b;
  // The node table begins at byte 256, which the padding fills up to, and the transforms at byte
  // 580.
  b.str("KVCACHE").u8(2).u8(0).i32(0).i32(0).i32(1).i32(30).i32(2).i32(1).i32(98).i32(256).i32(580).u8(0).padTo(256);
  b.i32(1).str("A").pt(0, 0, 0).pt(1, 1, 0).i32(3).i32(1).i32(1).i32(1).i32(3).u8(0);
  b.i32(1).str("B").pt(0, 0, 0).pt(1, 1, 0).i32(3).i32(1).i32(0).u8(0);
  for (int n = 0; n < 2; ++n) {
    b.pt(0, 0, 0).pt(1, 0, 0).pt(0, 1, 0);
    b.u16(0).u32(0).u8(7).u8(0).i32(0).i32(1).i32(2).zeros(36);
  }
  b.pt(0.5f, 0.5f, 0).pt(1, 0, 0).pt(0, 1, 0).i32(0).i32(1).i32(2);  // channel 1 of A
  // The transform offset in the header is written by hand, so a change to the fields above has to
  // keep this sum right: 256 + 92 for the nodes + 184 for vertices and faces + 48 for the channel.
  ASSERT_EQ(b.size(), 580u);
  // One record is four points and a visibility byte, 49 bytes, so the two nodes take 98 bytes per
  // sample.
  for (int n = 0; n < 2; ++n) b.pt(1, 0, 0).pt(0, 1, 0).pt(0, 0, 1).pt(0, 0, 0).u8(1);
  TempDir dir;
  WriteFile(dir.Path("f.kvc"), b.b);
  kvCacheReader r(dir.Path("f.kvc"));
  ASSERT_TRUE(r.IsLoaded()) << kv::ToUTF8(r.GetErrorText());
  const CacheMapChannel& ch = r.MergedMesh().maps.at(1);
  // A's three map vertices and a single zero vertex added for B. All corners of B's face point to
  // that one, which is index 3.
  ASSERT_EQ(ch.verts.size(), 4u);
  ASSERT_EQ(ch.faces.size(), 2u);
  EXPECT_EQ(ch.faces[1], (std::array<int32_t, 3>{3, 3, 3}));
  EXPECT_EQ(ch.verts[3], Point3());
}

// A foreign file whose nodes list different channels is merged as if every
// node had every channel; what that adds is bounded by the file's size. Here
// node A lists channels 0 to 99 and node B has 2,000 faces and none: the fill
// would be 2.4 MB beside a 70 kB file.
TEST(CacheReader, AChannelUnionFarBeyondTheFileIsRefused) {
  constexpr int kChannels = 100, kFaces = 2000;
  // The table is built apart from the header because the header needs its size to say where the
  // transforms start.
  ByteBuilder table;
  table.i32(1).str("A").pt(0, 0, 0).pt(1, 1, 0).i32(3).i32(1).i32(kChannels);
  // Every channel of A has a single vertex, which keeps the file small while the number of
  // channels is large.
  for (int c = 0; c < kChannels; ++c) table.i32(c).i32(1);
  table.i32(1).str("B").pt(0, 0, 0).pt(1, 1, 0).i32(3).i32(kFaces).i32(0);
  table.pt(0, 0, 0).pt(1, 0, 0).pt(0, 1, 0).u16(0).u32(0).u8(7).u8(0).i32(0).i32(1).i32(2).zeros(12);
  table.pt(0, 0, 0).pt(1, 0, 0).pt(0, 1, 0);
  // With 100 channels, each of these 2,000 faces would need 100 added index triples of 12 bytes,
  // which is where the 2.4 MB come from.
  for (int f = 0; f < kFaces; ++f) table.u16(0).u32(0).u8(7).u8(0).i32(0).i32(1).i32(2).zeros(12);
  for (int c = 0; c < kChannels; ++c) table.pt(0, 0, 0).i32(0).i32(0).i32(0);
  ByteBuilder b;
  b.str("KVCACHE").u8(1).u8(0).i32(0).i32(0).i32(1).i32(30).i32(2).i32(1).i32(98).i32(256);
  b.i32(int32_t(256 + table.size())).u8(0).padTo(256);
  b.b.insert(b.b.end(), table.b.begin(), table.b.end());
  for (int n = 0; n < 2; ++n) b.pt(1, 0, 0).pt(0, 1, 0).pt(0, 0, 1).pt(0, 0, 0).u8(1);
  TempDir dir;
  WriteFile(dir.Path("u.kvc"), b.b);
  kvCacheReader r(dir.Path("u.kvc"));
  EXPECT_EQ(r.GetError(), kErrInvalidFile);
  EXPECT_FALSE(r.IsLoaded());
}

// Transforms of one sample: false, and the output as it was, for a sample
// outside 0..S-1, however many samples are loaded.
TEST(CacheReader, SampleTransformsOutsideTheRangeAreRefused) {
  TempDir dir;
  kvCacheReader r(WriteCache(dir, "s.kvc", 2, 3));
  ASSERT_TRUE(r.PreloadAllSamples());
  // A recognizable value that no sample contains, so any write to the output would show.
  const std::vector<Matrix3> mark = {TransMatrix(Point3(7, 7, 7))};
  // The samples are 0 to 3, so 4 is the first one past the end. The extreme values would overflow
  // a careless index calculation.
  for (int sample : {-1, 4, 1000, INT_MAX, INT_MIN}) {
    std::vector<Matrix3> out = mark;
    EXPECT_FALSE(r.GetSampleTMs(out, sample)) << sample;
    EXPECT_EQ(out, mark) << sample;
  }
  std::vector<Matrix3> out;
  ASSERT_TRUE(r.GetSampleTMs(out, 3));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].GetTrans(), Point3(3, 0, 0));
}

TEST(CacheReader, ClearMeshEmptiesWhatThePlaybackBuilt) {
  TempDir dir;
  kvCacheReader r(WriteCache(dir, "c.kvc", 2, 1));
  Mesh mesh;
  CacheMesh merged = r.MergedMesh();
  // The test triangles have no normals of their own, so one is given to each face corner;
  // otherwise there would be none to clear.
  merged.normals.assign(merged.faces.size(), {Point3(0, 0, 1), Point3(0, 0, 1), Point3(0, 0, 1)});
  ToHostMesh(merged, mesh);
  ASSERT_GT(mesh.getNumFaces(), 0);
  ASSERT_NE(mesh.GetSpecifiedNormals(), nullptr);
  kvCacheReader::ClearMesh(mesh);
  EXPECT_EQ(mesh.getNumVerts(), 0);
  EXPECT_EQ(mesh.getNumFaces(), 0);
  EXPECT_EQ(mesh.GetSpecifiedNormals(), nullptr);
  kvCacheReader::ClearMesh(mesh);  // already empty: nothing to do
  EXPECT_EQ(mesh.getNumFaces(), 0);
}

TEST(CacheReader, AFolderIsNoCacheFile) {
  TempDir dir;
  // An empty name yields the folder's own path with a slash at the end. Which error results is
  // left open, only that there is one.
  kvCacheReader r(dir.Path(""));
  EXPECT_TRUE(r.HasError());
  EXPECT_FALSE(r.IsLoaded());
}

namespace {

// Files the fuzzer once crashed on: each must load or fail with an error
// code, and every playback call on a loaded one must stay in bounds.
TEST(CacheReaderRegressions, FilesThatOnceCrashedAreHandled) {
  namespace fs = std::filesystem;
  // Counted so that an empty folder fails the test instead of passing without having checked a
  // file.
  int seen = 0;
  for (const auto& e : fs::directory_iterator(KV_CACHE_REGRESSION_DIR)) {
    SCOPED_TRACE(e.path().filename().string());
    ++seen;
    kvCacheReader r(kv::FromUTF8(e.path().string()));
    if (!r.IsLoaded()) {
      EXPECT_NE(r.GetError(), 0);
      continue;
    }
    PlaybackState state;
    state.ResetElements(r.GetNumElements());
    state.SetAllCacheTimes(250.f);
    // A file may load and still refuse to be sampled; that counts as handled.
    if (!r.SampleElements(state)) continue;
    std::vector<float> times(size_t(r.GetNumElements()), 1.f), out;
    // The three load types run in turn on the same reader, so switching between them is covered
    // too. The result is ignored, since only getting through matters here.
    for (int type : {kLoadStream, kLoadPerSample, kLoadPreload}) r.ReadDeformation(times, type, out);
  }
  EXPECT_GT(seen, 0);
}

}  // namespace
