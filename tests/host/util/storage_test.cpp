/*
 * Writes a small tree of chunks to memory and reads it back, first whole and then damaged. A
 * reader opens a chunk, looks at its id, reads the payload or opens the children, and closes it to
 * reach the next sibling. The end of a level is reported as IO_END, which differs from an error,
 * and the damage tests rest on that difference.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "host/util/storage.h"

namespace {

// A stream with a parent chunk holding two children and a trailing sibling.
std::vector<uint8_t> NestedStream() {
  // Begin and end calls must pair up: 0x110 and 0x120 are closed before their parent 0x100, and
  // 0x200 starts only after that, at the top level.
  ISave s;
  s.BeginChunk(0x100);
  s.BeginChunk(0x110);
  s.WriteValue(int32_t(42));
  s.EndChunk();
  s.BeginChunk(0x120);
  s.WriteWString(L"Box\u00e9001");
  s.EndChunk();
  s.EndChunk();
  s.BeginChunk(0x200);
  s.WriteValue(3.5f);
  s.EndChunk();
  return s.Bytes();
}

TEST(ChunkStorage, NestedRoundTrip) {
  ILoad l(NestedStream());
  ASSERT_EQ(l.OpenChunk(), IO_OK);
  EXPECT_EQ(l.CurChunkID(), 0x100);
  ASSERT_EQ(l.OpenChunk(), IO_OK);
  EXPECT_EQ(l.CurChunkID(), 0x110);
  int32_t v = 0;
  ASSERT_EQ(l.ReadValue(v), IO_OK);
  EXPECT_EQ(v, 42);
  // Nothing is left in the child: a further read fails and reads nothing.
  EXPECT_EQ(l.ReadValue(v), IO_ERROR);
  l.CloseChunk();
  ASSERT_EQ(l.OpenChunk(), IO_OK);
  EXPECT_EQ(l.CurChunkID(), 0x120);
  MSTR name;
  ASSERT_EQ(l.ReadWStringChunk(name), IO_OK);
  EXPECT_EQ(name, MSTR(L"Box\u00e9001"));
  l.CloseChunk();
  // The parent has no third child. It still has to be closed before 0x200, its sibling, can be
  // opened.
  EXPECT_EQ(l.OpenChunk(), IO_END);
  l.CloseChunk();
  ASSERT_EQ(l.OpenChunk(), IO_OK);
  EXPECT_EQ(l.CurChunkID(), 0x200);
  float f = 0;
  ASSERT_EQ(l.ReadValue(f), IO_OK);
  EXPECT_EQ(f, 3.5f);
  l.CloseChunk();
  EXPECT_EQ(l.OpenChunk(), IO_END);
}

TEST(ChunkStorage, CloseSkipsUnreadPayload) {
  ILoad l(NestedStream());
  ASSERT_EQ(l.OpenChunk(), IO_OK);
  // Neither child was opened; closing the parent passes over both.
  l.CloseChunk();
  ASSERT_EQ(l.OpenChunk(), IO_OK);
  EXPECT_EQ(l.CurChunkID(), 0x200);
}

// Walks every chunk and reads every payload; returns false at the first error.
bool WalkAll(ILoad& l, int depth = 0) {
  for (;;) {
    IOResult r = l.OpenChunk();
    // Ends this level only: in a nested call the caller then closes the parent and goes on with
    // its siblings.
    if (r == IO_END) return true;
    if (r != IO_OK) return false;
    // Only 0x100 is entered, as it alone holds chunks, and the depth limit stops damaged data from
    // driving the recursion on.
    if (depth < 4) {
      if (l.CurChunkID() == 0x100 && !WalkAll(l, depth + 1)) return false;
    }
    l.CloseChunk();
  }
}

TEST(ChunkStorage, DamagedStreamsGiveErrors) {
  std::vector<uint8_t> good = NestedStream();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 5)});
  // Cuts the float of the last chunk to two of its four bytes.
  cases.push_back({"truncated payload", std::vector<uint8_t>(good.begin(), good.end() - 2)});
  std::vector<uint8_t> longer = good;
  longer[2] = 0xff;  // parent length far past the end
  cases.push_back({"length past end", longer});
  std::vector<uint8_t> childTooLong = good;
  childTooLong[12] = 0x40;  // first child longer than its parent
  cases.push_back({"child past parent", childTooLong});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    ILoad l(c.bytes);
    EXPECT_FALSE(WalkAll(l));
    EXPECT_FALSE(l.Error().empty());
  }
  // The undamaged bytes must pass the same walk, or the failures above would prove nothing.
  ILoad ok(good);
  EXPECT_TRUE(WalkAll(ok));
}

TEST(ChunkStorage, WrongIdIsSeenBeforeReading) {
  ILoad l(NestedStream());
  ASSERT_EQ(l.OpenChunk(), IO_OK);
  EXPECT_NE(l.CurChunkID(), 0x200);
}

TEST(ChunkStorage, HugeStringLengthIsRefused) {
  ISave s;
  s.BeginChunk(1);
  // Claims a length of 2147483647 with no text behind it.
  s.WriteValue(uint32_t(0x7fffffff));
  s.EndChunk();
  ILoad l(s.Bytes());
  ASSERT_EQ(l.OpenChunk(), IO_OK);
  std::string out;
  EXPECT_EQ(l.ReadCStringChunk(out), IO_ERROR);
}

}  // namespace
