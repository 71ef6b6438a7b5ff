// The run-time library's generator: 15-bit range, per-thread state,
// repeatable for a seed.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host/win/crt.h"

namespace {

// Seeds on every call, so the result does not depend on earlier draws by the calling thread.
std::vector<int> Draw(unsigned seed, int n) {
  crt_srand(seed);
  std::vector<int> v;
  for (int k = 0; k < n; ++k) v.push_back(crt_rand());
  return v;
}

TEST(Crt, RandStaysInFifteenBitsAndCoversTheRange) {
  crt_srand(12345);
  int lo = CRT_RAND_MAX, hi = 0;
  // About six draws for each of the 32768 values, enough to meet both ends; the fixed seed makes
  // the outcome repeatable.
  for (int k = 0; k < 200000; ++k) {
    int r = crt_rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, CRT_RAND_MAX);
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 32767);
}

TEST(Crt, SameSeedSameSequenceOnEveryThread) {
  std::vector<int> main = Draw(7, 100);
  EXPECT_EQ(Draw(7, 100), main);
  EXPECT_NE(Draw(8, 100), main);
  std::vector<std::vector<int>> seen(4);
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([&seen, t] {
      // Interleaved draws on other threads do not disturb this thread's state.
      crt_srand(7);
      for (int k = 0; k < 100; ++k) {
        // Needs no lock: the outer vector already has its four elements and each thread appends to
        // its own.
        seen[size_t(t)].push_back(crt_rand());
        std::this_thread::yield();
      }
    });
  for (auto& t : ts) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, main);
}

TEST(Crt, UnseededThreadStartsAsSeededWithOne) {
  std::vector<int> fresh;
  // A new thread is needed because this one may have been seeded already.
  std::thread([&] {
    for (int k = 0; k < 10; ++k) fresh.push_back(crt_rand());
  }).join();
  EXPECT_EQ(fresh, Draw(1, 10));
}

}  // namespace
