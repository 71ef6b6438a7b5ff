// kvCacheWriter: what it writes, how it reports progress, cancel and failure.
#include <gtest/gtest.h>

#include <filesystem>

#include "cache/engine/cache_reader.h"
#include "cache/engine/cache_writer.h"
#include "cache_test_util.h"

using namespace KestrovTools;
using namespace cachetest;

namespace {

// The channel's face runs 2, 1, 0, against 0, 1, 2 in the mesh, so a channel that was really
// written can be told from one the writer filled in.
CacheMesh TriangleWithChannel(int channel, Point3 uv) {
  CacheMesh m = Triangle();
  CacheMapChannel& map = m.maps[channel];
  map.verts = {uv, uv, uv};
  map.faces = {{2, 1, 0}};
  return m;
}

// Logs each progress call and can cancel at a chosen one. Calls are counted from 1, so the default
// of -1 never matches.
struct CallLog {
  std::vector<std::pair<int, int>> calls;
  int cancelAt = -1;
  // Static because the callback is a plain function pointer; the log itself travels in the user
  // argument.
  static bool Record(void* user, int current, int total) {
    auto* log = static_cast<CallLog*>(user);
    log->calls.emplace_back(current, total);
    // The entry is added before the comparison, so cancelAt = 1 stops at the very first call.
    return int(log->calls.size()) != log->cancelAt;
  }
};

}  // namespace

TEST(CacheWriter, NothingToWriteCreatesNoFile) {
  TempDir dir;
  kvCacheWriter w(dir.Path("none.kvc"), Matrix3(), Interval(0, 100), 10);
  // With no snapshots the writer gives up before it creates the file, so no empty file is left
  // behind.
  EXPECT_FALSE(w.Write({}));
  EXPECT_FALSE(std::filesystem::exists(kv::ToUTF8(dir.Path("none.kvc"))));
}

TEST(CacheWriter, EmptyMeshIsNotAdded) {
  kvCacheWriter w(L"unused.kvc", Matrix3(), Interval(0, 100), 10);
  // The refusal happens on adding, so the path is never opened.
  EXPECT_FALSE(w.AddSnapshot(Snapshot(L"empty", CacheMesh())));
  EXPECT_EQ(w.NumSnapshots(), 0u);
}

TEST(CacheWriter, EveryNodeListsTheChannelUnion) {
  TempDir dir;
  kvCacheWriter w(dir.Path("ch.kvc"), Matrix3(), Interval(0, 10), 10);
  w.AddSnapshot(Snapshot(L"A", TriangleWithChannel(3, {0.5f, 0.25f, 0})));
  w.AddSnapshot(Snapshot(L"B", TriangleWithChannel(1, {1, 1, 1})));
  ASSERT_TRUE(w.Write({}));
  kvCacheReader r(dir.Path("ch.kvc"));
  ASSERT_TRUE(r.IsLoaded()) << kv::ToUTF8(r.GetErrorText());
  for (const CacheNode& n : r.GetNodeData()->nodes) {
    // A brought only channel 3 and B only channel 1, yet both nodes list the two channels in the
    // file.
    ASSERT_EQ(n.mesh.maps.size(), 2u) << kv::ToUTF8(n.name);
    EXPECT_TRUE(n.mesh.maps.count(1) && n.mesh.maps.count(3));
  }
  const CacheMapChannel& filled = r.GetNodeData()->nodes[1].mesh.maps.at(3);
  // The fill has one zero vertex for each vertex of the mesh, which is why the mesh's own face
  // indices can serve for the channel.
  EXPECT_EQ(filled.verts, std::vector<Point3>(3, Point3()));
  EXPECT_EQ(filled.faces[0], (std::array<int32_t, 3>{0, 1, 2}));  // the face's own vertices
  EXPECT_EQ(r.GetNodeData()->nodes[0].mesh.maps.at(3).faces[0], (std::array<int32_t, 3>{2, 1, 0}));
  // Merged: channel 3 holds A's three map vertices, then B's three zeros.
  const CacheMapChannel& merged = r.MergedMesh().maps.at(3);
  ASSERT_EQ(merged.verts.size(), 6u);
  // B's indices 0, 1, 2 are moved past A's three map vertices.
  EXPECT_EQ(merged.faces[1], (std::array<int32_t, 3>{3, 4, 5}));
}

TEST(CacheWriter, SpecifiedNormalsAndMaterialOffsetRoundTrip) {
  TempDir dir;
  CacheMesh withNormals = Triangle();
  // One normal for each corner of the only face, all different so that a mix-up of corners would
  // show.
  withNormals.normals = {{Point3(0, 0, 1), Point3(0, 0.6f, 0.8f), Point3(1, 0, 0)}};
  NodeSnapshot a = Snapshot(L"N", withNormals);
  NodeSnapshot b = Snapshot(L"Plain", Triangle());
  b.materialOffset = 10;
  kvCacheWriter w(dir.Path("n.kvc"), Matrix3(), Interval(0, 0), 1);
  w.AddSnapshot(a);
  w.AddSnapshot(b);
  ASSERT_TRUE(w.Write({}));
  kvCacheReader r(dir.Path("n.kvc"));
  ASSERT_TRUE(r.IsLoaded());
  EXPECT_TRUE(r.HasSpecifiedNormals());
  const auto& nodes = r.GetNodeData()->nodes;
  EXPECT_TRUE(nodes[0].hasSpecifiedNormals);
  EXPECT_EQ(nodes[0].mesh.normals[0][1], Point3(0, 0.6f, 0.8f));
  EXPECT_FALSE(nodes[1].hasSpecifiedNormals);
  // The triangle's material id 2 plus the offset 10.
  EXPECT_EQ(nodes[1].faceMaterialIDs[0], 12);
  // One entry for each merged face, in node order, so faces with and without specified normals can
  // stand side by side.
  EXPECT_EQ(r.MergedMesh().normalSpecified, (std::vector<uint8_t>{1, 0}));
}

TEST(CacheWriter, NamesRoundTripByteForByte) {
  TempDir dir;
  kvCacheWriter w(dir.Path("name.kvc"), Matrix3(), Interval(0, 0), 1);
  w.AddSnapshot(Snapshot(L"Stein \u00e4\u4e2d", Triangle()));
  ASSERT_TRUE(w.Write({}));
  kvCacheReader r(dir.Path("name.kvc"));
  ASSERT_TRUE(r.IsLoaded());
  EXPECT_EQ(r.GetNodeData()->nodes[0].name, L"Stein \u00e4\u4e2d");
  // Six bytes for "Stein " with its space, two for the umlaut and three for the Chinese character,
  // against eight characters.
  EXPECT_EQ(r.GetNodeData()->nodes[0].nameBytes.size(), 11u);  // bytes, not characters
}

TEST(CacheWriter, AnimationIsWrittenInChunksWithOneCallbackEach) {
  TempDir dir;
  kvCacheWriter w(dir.Path("big.kvc"), Matrix3(), Interval(0, 99), 1);  // S = 100
  // The speed differs from node to node, so a record that lands at the wrong node or sample gives
  // a wrong position.
  for (int i = 0; i < 1000; ++i) w.AddSnapshot(Snapshot(L"n" + std::to_wstring(i), Triangle(), float(i)));
  CallLog log;
  w.SetProgressCallback(&CallLog::Record, &log);
  ASSERT_TRUE(w.Write({}));
  // The geometry calls count from 0, so their last is 999. The pair (1000, 1000) can only come
  // from the animation, which is written in two chunks here.
  EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), std::make_pair(1000, 1000)), 2);
  EXPECT_EQ(log.calls.front(), std::make_pair(0, 1000));  // after the first node's geometry
  kvCacheReader r(dir.Path("big.kvc"));
  ASSERT_TRUE(r.IsLoaded());
  // 100 samples of 1000 elements at 49 bytes each.
  EXPECT_EQ(r.GetAnimationSize(), 4900000);
  ASSERT_TRUE(r.LoadSample(99, true));
  // The last element at the last sample. The product 98901 is small enough for a float to hold
  // exactly.
  EXPECT_EQ(r.Sample(99, 999)->tm.GetTrans(), Point3(999.f * 99.f, 0, 0));
}

TEST(CacheWriter, CancelIsReportedButIsNoError) {
  TempDir dir;
  kvCacheWriter w(dir.Path("c.kvc"), Matrix3(), Interval(0, 10), 1);
  w.AddSnapshot(Snapshot(L"a", Triangle()));
  w.AddSnapshot(Snapshot(L"b", Triangle()));
  CallLog log;
  // Two nodes are added and the first call cancels, so work is still left when the writer stops.
  log.cancelAt = 1;
  w.SetProgressCallback(&CallLog::Record, &log);
  EXPECT_FALSE(w.Write({}));
  EXPECT_EQ(w.GetError(), kErrCancelled);
  EXPECT_FALSE(w.HasError());
  EXPECT_STREQ(w.GetErrorText(), L"Operation cancelled.");
  // The file is closed although the write ended early.
  EXPECT_FALSE(w.IsOpen());
}

TEST(CacheWriter, FailuresAreReported) {
  struct Case {
    const char* what;
    std::wstring path;
    int error;
  };
  TempDir dir;
  const std::vector<Case> cases = {
      {"folder missing", dir.Path("no/such/dir.kvc"), kErrFileNotFound},
      {"disk full", L"/dev/full", kErrIO},
  };
  for (const Case& c : cases) {
    // A new writer for each case, so an earlier error cannot carry over.
    kvCacheWriter w(c.path, Matrix3(), Interval(0, 10), 1);
    w.AddSnapshot(Snapshot(L"a", Triangle()));
    EXPECT_FALSE(w.Write({})) << c.what;
    EXPECT_EQ(w.GetError(), c.error) << c.what;
    EXPECT_TRUE(w.HasError()) << c.what;
  }
}

TEST(CacheWriter, RefusesWhatItCannotRepresent) {
  TempDir dir;
  CacheMesh broken = Triangle();
  // Adding the snapshot does not stop the bad index; the refusal comes from Write.
  broken.faces[0].v[2] = 7;  // past the vertices
  kvCacheWriter w(dir.Path("b.kvc"), Matrix3(), Interval(0, 10), 1);
  w.AddSnapshot(Snapshot(L"broken", broken));
  EXPECT_FALSE(w.Write({}));
  EXPECT_TRUE(w.HasError());
  // With a step of 0 the sample times would never advance, so such a recording is refused even
  // though its mesh is valid.
  kvCacheWriter noStep(dir.Path("s.kvc"), Matrix3(), Interval(0, 10), 0);
  noStep.AddSnapshot(Snapshot(L"a", Triangle()));
  EXPECT_FALSE(noStep.Write({}));
  EXPECT_EQ(noStep.GetError(), kErrInvalidFile);
}

TEST(CacheWriter, ElementsOutsideTheirSpanAreInvisible) {
  TempDir dir;
  kvCacheWriter w(dir.Path("v.kvc"), Matrix3(), Interval(0, 30), 10);
  w.AddSnapshot(Snapshot(L"a", Triangle()));
  w.AddSnapshot(Snapshot(L"b", Triangle()));
  ElementSpans spans;
  // The samples lie at ticks 0, 10, 20 and 30. Both ends of a span belong to it, so the second
  // element is visible at 10 and 20.
  spans.spans = {Interval(0, 30), Interval(10, 20)};
  ASSERT_TRUE(w.Write(spans));
  kvCacheReader r(dir.Path("v.kvc"));
  ASSERT_TRUE(r.IsLoaded());
  EXPECT_TRUE(r.HasVisibility());
  ASSERT_TRUE(r.PreloadAllSamples());
  std::vector<bool> b;
  for (int k = 0; k < 4; ++k) b.push_back(r.Sample(k, 1)->visible);
  EXPECT_EQ(b, (std::vector<bool>{false, true, true, false}));
  EXPECT_TRUE(r.Sample(0, 0)->visible);
}

TEST(CacheWriter, CacheInverseTransformIsApplied) {
  TempDir dir;
  // The nodes stand at the origin, so the transform read back is the cache's inverse itself.
  kvCacheWriter w(dir.Path("i.kvc"), TransMatrix(Point3(-1, -2, -3)), Interval(0, 0), 1);
  w.AddSnapshot(Snapshot(L"a", Triangle()));
  ASSERT_TRUE(w.Write({}));
  kvCacheReader r(dir.Path("i.kvc"));
  ASSERT_TRUE(r.LoadSample(0, true));
  EXPECT_EQ(r.Sample(0, 0)->tm.GetTrans(), Point3(-1, -2, -3));
}

TEST(CacheBase, ErrorTexts) {
  // Codes 2 and 4 share one text, and codes outside the list give the same empty text as no error.
  const std::vector<std::pair<int, const wchar_t*>> table = {
      {0, L""}, {1, L"File not found."}, {2, L"Unknown file error."}, {3, L"Read past EOF."},
      {4, L"Unknown file error."}, {5, L"Unhandled exception."}, {6, L"Invalid cache file."},
      {7, L"Operation cancelled."}, {8, L""}, {-1, L""}};
  for (auto [code, text] : table) EXPECT_STREQ(CacheErrorText(code), text) << code;
}
