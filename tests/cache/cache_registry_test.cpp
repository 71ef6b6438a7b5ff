// CacheRegistry: one reader per path, shared by its users, reloaded while in error.
#include <gtest/gtest.h>

#include "cache/engine/cache_registry.h"
#include "cache_test_util.h"

using namespace KestrovTools;
using namespace cachetest;

namespace {

// Writes two samples, at ticks 0 and 10. A file already at the path is replaced, which the
// re-recording test uses, and the number of nodes tells the versions apart.
std::wstring WriteCache(const std::wstring& path, int nodes) {
  kvCacheWriter w(path, Matrix3(), Interval(0, 10), 10);
  for (int i = 0; i < nodes; ++i) w.AddSnapshot(Snapshot(L"n" + std::to_wstring(i), Triangle()));
  EXPECT_TRUE(w.Write({}));
  return path;
}

}  // namespace

TEST(CacheRegistry, UsersShareOneReader) {
  TempDir dir;
  const std::wstring a = WriteCache(dir.Path("a.kvc"), 1);
  CacheRegistry reg;
  // The registry knows its users by the address of their playback state.
  PlaybackState s1, s2;
  AcquireResult r1 = reg.Acquire(&s1, a);
  AcquireResult r2 = reg.Acquire(&s2, a);
  EXPECT_TRUE(r1.added);
  EXPECT_TRUE(r2.added);
  EXPECT_EQ(r1.reader, r2.reader);
  // A user already registered for the path is not added a second time.
  EXPECT_FALSE(reg.Acquire(&s1, a).added);
  EXPECT_EQ(reg.FindEntryOf(&s2)->NumUsers(), 2);
  EXPECT_EQ(reg.GetReaderOf(&s2), r1.reader);
  reg.ReleaseObject(&s1);
  EXPECT_TRUE(reg.Contains(a));
  reg.ReleaseObject(&s2);  // the last user: the reader goes
  EXPECT_FALSE(reg.Contains(a));
  EXPECT_EQ(reg.GetReaderOf(&s2), nullptr);
}

TEST(CacheRegistry, AcquiringAnUnusedFileLeavesTheOldOne) {
  TempDir dir;
  const std::wstring a = WriteCache(dir.Path("a.kvc"), 1), b = WriteCache(dir.Path("b.kvc"), 2);
  CacheRegistry reg;
  PlaybackState s, other;
  reg.Acquire(&s, a);
  AcquireResult rb = reg.Acquire(&s, b);
  // The state was the only user of the first file and moved on to one nobody had open, so the old
  // entry went with it.
  EXPECT_FALSE(reg.Contains(a));
  EXPECT_EQ(reg.FindEntryOf(&s)->path, b);
  EXPECT_EQ(rb.reader->GetNumElements(), 2);
  // A file somebody else uses is joined without leaving the first.
  reg.Acquire(&other, a);
  reg.Acquire(&s, a);
  // Now the file is already open for another user, so the state is registered with both at once.
  EXPECT_EQ(reg.NumEntries(), 2u);
  EXPECT_EQ(reg.FindEntryOf(&s)->path, a);  // the path that sorts first
}

TEST(CacheRegistry, CloseFileAndAcquireReadsAgain) {
  TempDir dir;
  const std::wstring a = WriteCache(dir.Path("a.kvc"), 1);
  CacheRegistry reg;
  PlaybackState s1, s2;
  reg.Acquire(&s1, a);
  reg.Acquire(&s2, a);
  WriteCache(a, 3);  // re-recorded
  // The loaded reader goes on answering from what it read earlier and does not notice the new
  // file.
  EXPECT_EQ(reg.GetReaderOf(&s1)->GetNumElements(), 1);
  // Closing returns the users it cut off, because each of them has to acquire the path again to
  // get a reader.
  const std::vector<PlaybackState*> users = reg.CloseFile(a);
  EXPECT_EQ(users, (std::vector<PlaybackState*>{&s1, &s2}));
  EXPECT_FALSE(reg.Contains(a));
  EXPECT_TRUE(reg.CloseFile(a).empty());
  for (PlaybackState* u : users) EXPECT_EQ(reg.Acquire(u, a).reader->GetNumElements(), 3);
}

TEST(CacheRegistry, MissingFileIsRetriedUntilItAppears) {
  TempDir dir;
  const std::wstring path = dir.Path("later.kvc");
  CacheRegistry reg;
  PlaybackState s;
  AcquireResult r = reg.Acquire(&s, path);
  // The entry stays although loading failed, which is what makes a later retry possible.
  ASSERT_TRUE(reg.Contains(path));
  EXPECT_EQ(r.reader->GetError(), kErrFileNotFound);
  EXPECT_EQ(reg.GetReaderOf(&s)->GetError(), kErrFileNotFound);
  WriteCache(path, 2);
  // Asking for the reader is what triggers the retry; no second Acquire is needed.
  kvCacheReader* reader = reg.GetReaderOf(&s);
  EXPECT_TRUE(reader->IsLoaded());
  EXPECT_EQ(reader->GetNumElements(), 2);
  EXPECT_EQ(reader->GetError(), kErrNone);
}

TEST(CacheRegistry, CancelledPreloadIsNoReasonToReload) {
  TempDir dir;
  const std::wstring a = WriteCache(dir.Path("a.kvc"), 1);
  CacheRegistry reg;
  PlaybackState s;
  kvCacheReader* reader = reg.Acquire(&s, a).reader;
  // The loaded sample serves as a marker, since a reload would drop it.
  ASSERT_TRUE(reader->LoadSample(0, true));
  // Set by hand to stand for a preload the user stopped. Other errors make the registry load
  // again, this one must not.
  reader->SetError(kErrCancelled);
  EXPECT_TRUE(reg.GetReaderOf(&s)->IsSampleLoaded(0));  // not reloaded
}
