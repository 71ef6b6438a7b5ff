// The Esc check of the cache's long operations: which presses cancel, when
// the wait cursor shows, and the timer messages it keeps dispatching.
#include <gtest/gtest.h>

#include "cache/engine/escape_checker.h"
#include "host/win/crt.h"
#include "host/win/cursor.h"
#include "host/win/keys.h"
#include "host/win/window.h"

using namespace KestrovTools;

namespace {

// Keys, clock, cursor and message queue are shared by the whole process, so each test starts from
// no keys, a reset clock and the arrow cursor. TearDown also pumps the queue, so that messages
// left by one test don't reach the next.
class EscapeCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    kv::ResetKeys();
    kv::ResetClock();
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
  }
  void TearDown() override {
    kv::ResetKeys();
    kv::ResetClock();
    kv::PumpMessages();
  }
  EscapeChecker esc;
};

enum class Key { None, TapBeforeBegin, TapBetweenChecks, HeldFromBefore, HeldAfterBegin };

struct KeyCase {
  const char* name;
  Key key;
  bool firstCheck;  // the result of the first check after Begin
};

TEST_F(EscapeCheck, WhichPressesCancel) {
  const KeyCase cases[] = {
      {"no press", Key::None, true},
      {"a press released before the operation began", Key::TapBeforeBegin, true},
      {"a press and release between two checks", Key::TapBetweenChecks, false},
      {"Esc held down since before the operation", Key::HeldFromBefore, false},
      {"Esc pressed and still held", Key::HeldAfterBegin, false},
  };
  for (const KeyCase& c : cases) {
    kv::ResetKeys();
    if (c.key == Key::TapBeforeBegin) kv::TapKey(VK_ESCAPE);
    if (c.key == Key::HeldFromBefore) kv::PressKey(VK_ESCAPE);
    // Begin has to forget a tap that is already over, but a key still down from earlier must
    // cancel all the same.
    esc.Begin();
    // The key held from before skips this check through the short circuit, because it would
    // already cancel here. For the other cases it proves that the later result comes from the key
    // alone.
    ASSERT_TRUE(c.key == Key::HeldFromBefore || esc.Check()) << c.name << ": a check before the key";
    if (c.key == Key::TapBetweenChecks) kv::TapKey(VK_ESCAPE);
    if (c.key == Key::HeldAfterBegin) kv::PressKey(VK_ESCAPE);
    EXPECT_EQ(esc.Check(), c.firstCheck) << c.name;
    EXPECT_EQ(esc.Cancelled(), !c.firstCheck) << c.name;
    // End clears the cancelled state, which lets the next case reuse the same checker.
    esc.End();
    EXPECT_FALSE(esc.Cancelled()) << c.name;
  }
}

// A window procedure has no user argument, so the count is a global. The test sets it to zero
// itself.
int g_timerTicks = 0;
LRESULT CALLBACK CountTimers(HWND, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_TIMER || msg == WM_SYSTIMER) ++g_timerTicks;
  return 0;
}

TEST_F(EscapeCheck, WaitCursorOnlyAfterMoreThanOneSecondAndTimersUntilThen) {
  HWND w = kv::CreateHostWindow(L"Timer", L"", nullptr, 0, CountTimers);
  g_timerTicks = 0;
  const HCURSOR arrow = GetCursor();
  esc.Begin();
  PostMessage(w, WM_TIMER, 1, 0);
  PostMessage(w, WM_SYSTIMER, 1, 0);
  PostMessage(w, WM_USER, 0, 0);  // not a timer: stays queued
  EXPECT_TRUE(esc.Check());
  EXPECT_EQ(g_timerTicks, 2);
  EXPECT_FALSE(esc.ShowsWaitCursor());

  kv::AdvanceClock(1);  // one whole second is not more than one
  EXPECT_TRUE(esc.Check());
  EXPECT_FALSE(esc.ShowsWaitCursor());
  EXPECT_EQ(kv::CursorId(GetCursor()), kv::CursorId(arrow));

  // Now two seconds have passed since Begin, which is more than one.
  kv::AdvanceClock(1);
  PostMessage(w, WM_TIMER, 1, 0);
  EXPECT_TRUE(esc.Check());  // shows the cursor, pumps once more
  EXPECT_TRUE(esc.ShowsWaitCursor());
  // 32514 is the number of IDC_WAIT, and 32512 in the next test that of IDC_ARROW.
  EXPECT_EQ(kv::CursorId(GetCursor()), 32514);
  EXPECT_EQ(g_timerTicks, 3);

  PostMessage(w, WM_TIMER, 1, 0);
  EXPECT_TRUE(esc.Check());  // from now on only Esc is polled
  // The timer message posted above is left undispatched, so the count stays at 3.
  EXPECT_EQ(g_timerTicks, 3);

  esc.End();
  EXPECT_EQ(kv::CursorId(GetCursor()), kv::CursorId(arrow));
  MSG m;
  // PM_NOREMOVE only looks. This must come before DestroyWindow, which discards the messages
  // queued for the window.
  EXPECT_TRUE(PeekMessage(&m, w, WM_USER, WM_USER, PM_NOREMOVE));
  DestroyWindow(w);
}

TEST_F(EscapeCheck, ScopeRestoresTheCursorOnAnEarlyReturn) {
  {
    // Nothing calls Begin or End here: the scope does both, the latter when the inner block
    // closes.
    EscapeScope scope(esc);
    kv::AdvanceClock(5);
    esc.Check();
    EXPECT_EQ(kv::CursorId(GetCursor()), 32514);
  }
  EXPECT_EQ(kv::CursorId(GetCursor()), 32512);
}

}  // namespace
