/*
 * Checks that clearing an override also clears its flag, and that resetting or freeing the state
 * leaves nothing of earlier marks, times or groups.
 */
#include <gtest/gtest.h>

#include "cache/engine/playback_state.h"

using namespace KestrovTools;

TEST(PlaybackState, OverridesSetAndClearTheirFlags) {
  PlaybackState s;
  s.ResetElements(3);
  s.SetMatIDOverride(1, 5);
  EXPECT_TRUE(s.elements[1].hasMatIDOverride);
  s.SetMatIDOverride(1, -1);
  EXPECT_FALSE(s.elements[1].hasMatIDOverride);
  s.SetMatIDOverride(7, 2);  // no such element: ignored
  // 0 is a real id here and sets the flag; -1 stands for none.
  s.SetEffectiveMatID(0, 0);
  EXPECT_TRUE(s.elements[0].hasEffectiveMatID);
  s.ResetEffectiveMatIDs();
  EXPECT_FALSE(s.elements[0].hasEffectiveMatID);
  EXPECT_EQ(s.elements[0].effectiveMatID, -1);
  s.SetAllMatIDOverrides(3);
  EXPECT_TRUE(s.elements[2].hasMatIDOverride);
  s.SetAllMatIDOverrides(-1);
  EXPECT_FALSE(s.elements[2].hasMatIDOverride);
}

TEST(PlaybackState, ResetElementsStartsAfresh) {
  PlaybackState s;
  s.ResetElements(2);
  s.elements[0].activated = true;
  s.elements[0].sampleIndex = 4;
  s.SetAllCacheTimes(80.f);
  s.SetAllDeleted(true);
  EXPECT_TRUE(s.elements[1].groupDeleted);
  // Growing from two to three also resets the entries that were already there; index 0 would
  // otherwise keep its activation and sample 4.
  s.ResetElements(3);
  ASSERT_EQ(s.elements.size(), 3u);
  EXPECT_FALSE(s.elements[0].activated);
  EXPECT_EQ(s.elements[0].sampleIndex, 0);
  EXPECT_EQ(s.elements[0].cacheTime, 0.f);
  s.groups.AddDefault();
  s.Free();
  EXPECT_EQ(s.groups.Count(), 0);
  EXPECT_TRUE(s.elements.empty());
}
