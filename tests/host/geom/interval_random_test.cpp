/*
 * Checks the time intervals that express validity and the seeded random generator. Intervals
 * include both ends and can be intersected or widened, with FOREVER and NEVER as the extremes.
 * Each generator keeps its own state, so equal seeds must give equal sequences.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/geom/interval.h"
#include "host/geom/random.h"

namespace {

TEST(Interval, IntersectionTable) {
  struct Case { Interval a, b, want; };
  // Both ends belong to an interval: [0,100] and [100,200] share the single time 100, but starting
  // at 101 leaves nothing.
  const Case cases[] = {
      {FOREVER, Interval(0, 100), Interval(0, 100)},
      {Interval(0, 100), Interval(50, 200), Interval(50, 100)},
      {Interval(0, 100), Interval(100, 200), Interval(100, 100)},
      {Interval(0, 100), Interval(101, 200), NEVER},
      {NEVER, FOREVER, NEVER},
      {FOREVER, FOREVER, FOREVER},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a & c.b, c.want);
    EXPECT_EQ(c.b & c.a, c.want);
  }
}

TEST(Interval, ContainmentAndNarrowing) {
  EXPECT_TRUE(FOREVER.InInterval(0));
  EXPECT_TRUE(FOREVER.InInterval(TIME_PosInfinity));
  EXPECT_FALSE(NEVER.InInterval(0));
  EXPECT_FALSE(NEVER.InInterval(TIME_NegInfinity));
  EXPECT_TRUE(Interval().Empty());
  Interval v = FOREVER;
  v &= Interval(10, 20);
  v &= Interval(15, 30);
  EXPECT_EQ(v, Interval(15, 20));
  EXPECT_TRUE(v.InInterval(15));
  EXPECT_FALSE(v.InInterval(21));
  Interval grow = NEVER;
  // Adding a time widens the interval just enough to hold it: NEVER becomes [5,5], then [-3,5].
  grow += 5;
  grow += -3;
  EXPECT_EQ(grow, Interval(-3, 5));
}

std::vector<int> Draw(Random& r, int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(r.rand());
  return v;
}

TEST(Random, RepeatableBySeedAndIndependentPerInstance) {
  Random a, b;
  a.srand(1234);
  b.srand(1234);
  std::vector<int> first = Draw(a, 100);
  EXPECT_EQ(first, Draw(b, 100));
  // Seeding again restarts the sequence, although a has already drawn 100 values.
  a.srand(1234);
  EXPECT_EQ(first, Draw(a, 100));
  Random c(1235);
  EXPECT_NE(first, Draw(c, 100));
  for (int v : first) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, Random::s_rand_max);
  }
  // Seed 1 gives the platform run-time library's familiar opening values.
  Random one(1);
  EXPECT_EQ(Draw(one, 3), (std::vector<int>{41, 18467, 6334}));
}

TEST(Random, RangesStayInside) {
  Random r(7);
  for (int i = 0; i < 1000; ++i) {
    // The upper limit comes first. getf stays below it, while get can return either limit.
    float f = r.getf(3.f, -1.f);
    EXPECT_GE(f, -1.f);
    EXPECT_LT(f, 3.f);
    int k = r.get(5, 2);
    EXPECT_GE(k, 2);
    EXPECT_LE(k, 5);
  }
}

}  // namespace
