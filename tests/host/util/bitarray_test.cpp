/*
 * Exercises a bit set and a growable array at their edges: indices outside the range, resizing,
 * deletion that closes the gaps, and saving through chunks. Saved bits are read back from the
 * bytes of a finished stream, and hand-made streams with false sizes must be refused.
 */
#include <gtest/gtest.h>

#include "host/util/bitarray.h"
#include "host/util/tab.h"

namespace {

TEST(BitArray, SetClearCountAndBounds) {
  BitArray b(70);
  b.Set(0);
  b.Set(64);
  b.Set(69);
  EXPECT_EQ(b.NumberSet(), 3);
  EXPECT_TRUE(b[64]);
  // Outside the range: reads are false and writes change nothing.
  b.Set(70);
  b.Set(-1);
  EXPECT_FALSE(b[70]);
  EXPECT_EQ(b.NumberSet(), 3);
  // The complement stays within the 70 bits: 70 - 3 = 67.
  BitArray inv = ~b;
  EXPECT_EQ(inv.NumberSet(), 67);
  b.SetAll();
  EXPECT_EQ(b.NumberSet(), 70);
  b.SetSize(65, true);
  EXPECT_EQ(b.NumberSet(), 65);
  // With true the old bits survive and the 15 added ones are clear; without it, as below,
  // everything is cleared.
  b.SetSize(80, true);
  EXPECT_EQ(b.NumberSet(), 65);
  b.SetSize(80);
  EXPECT_EQ(b.NumberSet(), 0);
}

TEST(BitArray, DeleteBitsCompacts) {
  BitArray b(6), mask(6);
  b.Set(1);
  b.Set(4);
  b.Set(5);
  mask.Set(0);
  mask.Set(4);
  b.DeleteBits(mask);
  ASSERT_EQ(b.GetSize(), 4);
  EXPECT_TRUE(b[0]);   // old 1
  EXPECT_FALSE(b[1]);  // old 2
  EXPECT_FALSE(b[2]);  // old 3
  EXPECT_TRUE(b[3]);   // old 5
}

TEST(BitArray, SavedInChunksAndLoadedBack) {
  // The sizes straddle the 32-bit word: 33 bits need two words, so the chunk holds 4 + 4 * 2 = 12
  // bytes.
  for (int n : {0, 1, 32, 33, 100}) {
    BitArray a(n);
    for (int i = 0; i < n; i += 3) a.Set(i);
    ISave save;
    save.BeginChunk(0x100);
    ASSERT_EQ(a.Save(&save), IO_OK);
    save.EndChunk();
    ILoad load(save.Bytes());
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    EXPECT_EQ(load.CurChunkLength(), 4u + 4u * ((unsigned(n) + 31) / 32)) << n;
    BitArray b;
    ASSERT_EQ(b.Load(&load), IO_OK) << n;
    EXPECT_EQ(b, a) << n;
  }
}

TEST(BitArray, DamagedSizesAreRefused) {
  // A negative size, one needing two words where one is stored, and a huge one.
  for (int32_t size : {-1, 33, 1 << 30}) {
    ISave save;
    save.BeginChunk(0x100);
    save.WriteValue(size);
    save.WriteValue(uint32_t(0xFFFFFFFF));  // one word of bits
    save.EndChunk();
    ILoad load(save.Bytes());
    ASSERT_EQ(load.OpenChunk(), IO_OK);
    // Starts with five bits to show that a failed load leaves the array empty.
    BitArray b(5);
    EXPECT_EQ(b.Load(&load), IO_ERROR) << size;
    EXPECT_EQ(b.GetSize(), 0) << size;
  }
}

TEST(Tab, AppendInsertDelete) {
  Tab<int> t;
  int v[] = {1, 2, 3};
  EXPECT_EQ(t.Append(3, v), 0);
  int x = 9;
  t.Insert(1, 1, &x);
  // The insert gave 1, 9, 2, 3; this removes the 2.
  t.Delete(2, 1);
  ASSERT_EQ(t.Count(), 3);
  EXPECT_EQ(t[0], 1);
  EXPECT_EQ(t[1], 9);
  EXPECT_EQ(t[2], 3);
  t.Delete(5, 1);  // out of range: nothing
  EXPECT_EQ(t.Count(), 3);
}

}  // namespace
