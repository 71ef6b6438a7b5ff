// Critical sections under threads: mutual exclusion, recursion by the
// owner, TryEnter never waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/win/critsec.h"

namespace {

TEST(CriticalSection, GuardsASharedCounterWithSpinCount) {
  CRITICAL_SECTION cs;
  ASSERT_TRUE(InitializeCriticalSectionEx(&cs, 4000, 0));
  EXPECT_EQ(cs.SpinCount, 4000u);
  long counter = 0;  // deliberately plain: the section is the only guard
  std::vector<std::thread> ts;
  for (int t = 0; t < 8; ++t)
    ts.emplace_back([&] {
      for (int k = 0; k < 5000; ++k) {
        // The increment is a separate read and write, so without the section threads would lose
        // counts; 8 * 5000 gives the 40000 checked below.
        EnterCriticalSection(&cs);
        ++counter;
        LeaveCriticalSection(&cs);
      }
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(counter, 40000);
  // Returns the count it replaces.
  EXPECT_EQ(SetCriticalSectionSpinCount(&cs, 10), 4000u);
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, TryEnterFailsWhileAnotherThreadHoldsIt) {
  CRITICAL_SECTION cs;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));  // recursive for the owner
  // Two entries need two leaves, so the section is still held after this one and the other thread
  // must fail.
  LeaveCriticalSection(&cs);
  // -1 is neither TRUE nor FALSE, so it shows whether the thread stored a result.
  std::atomic<int> got{-1};
  std::thread([&] { got = TryEnterCriticalSection(&cs); }).join();
  EXPECT_EQ(got.load(), FALSE);
  LeaveCriticalSection(&cs);
  std::thread([&] {
    got = TryEnterCriticalSection(&cs);
    // Only the owner may leave, so the thread gives the section up before it ends; otherwise it
    // would be deleted while held.
    if (got) LeaveCriticalSection(&cs);
  }).join();
  EXPECT_EQ(got.load(), TRUE);
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, DeletedOrUninitialisedSectionIsRefused) {
  CRITICAL_SECTION cs;
  EXPECT_FALSE(TryEnterCriticalSection(&cs));
  EnterCriticalSection(&cs);  // no effect, no crash
  LeaveCriticalSection(&cs);
  InitializeCriticalSection(&cs);
  // Deleting puts the section back among those that refuse entry.
  DeleteCriticalSection(&cs);
  EXPECT_FALSE(TryEnterCriticalSection(&cs));
  EXPECT_FALSE(InitializeCriticalSectionEx(nullptr, 0, 0));
}

}  // namespace
