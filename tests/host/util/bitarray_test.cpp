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
  BitArray inv = ~b;
  EXPECT_EQ(inv.NumberSet(), 67);
  b.SetAll();
  EXPECT_EQ(b.NumberSet(), 70);
  b.SetSize(65, true);
  EXPECT_EQ(b.NumberSet(), 65);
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

TEST(Tab, AppendInsertDelete) {
  Tab<int> t;
  int v[] = {1, 2, 3};
  EXPECT_EQ(t.Append(3, v), 0);
  int x = 9;
  t.Insert(1, 1, &x);
  t.Delete(2, 1);
  ASSERT_EQ(t.Count(), 3);
  EXPECT_EQ(t[0], 1);
  EXPECT_EQ(t[1], 9);
  EXPECT_EQ(t[2], 3);
  t.Delete(5, 1);  // out of range: nothing
  EXPECT_EQ(t.Count(), 3);
}

}  // namespace
