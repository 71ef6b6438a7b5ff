// The Esc key state and the foreground window's process, as the Esc checks
// of long operations read them.
#include <gtest/gtest.h>

#include "host/win/keys.h"
#include "host/win/process.h"

namespace {

// What a long operation does: Esc counts only when pressed (or held) while
// a window of this process is in the foreground.
bool EscInOwnWindow(DWORD ownPid) {
  if (GetAsyncKeyState(VK_ESCAPE) == 0) return false;
  HWND fg = GetForegroundWindow();
  DWORD pid = 0;
  return fg && GetWindowThreadProcessId(fg, &pid) && pid == ownPid;
}

TEST(Keys, PressedSinceLastCallBitIsClearedByReading) {
  kv::ResetKeys();
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
  kv::PressKey(VK_ESCAPE);
  EXPECT_EQ(uint16_t(GetAsyncKeyState(VK_ESCAPE)), 0x8001);  // down, pressed since
  EXPECT_EQ(uint16_t(GetAsyncKeyState(VK_ESCAPE)), 0x8000);  // still down
  kv::ReleaseKey(VK_ESCAPE);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
  kv::TapKey(VK_ESCAPE);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 1);  // up, but pressed since the last call
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
  kv::TapKey(VK_SHIFT);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);  // keys are independent
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 1);
  EXPECT_EQ(GetAsyncKeyState(-1), 0);
  EXPECT_EQ(GetAsyncKeyState(1000), 0);
}

TEST(Keys, PrimingCallForgetsAnEarlierPress) {
  kv::ResetKeys();
  kv::TapKey(VK_ESCAPE);
  GetAsyncKeyState(VK_ESCAPE);  // the priming call of an Esc check
  EXPECT_FALSE(EscInOwnWindow(GetCurrentProcessId()));
}

TEST(Process, EscInAnotherProcessWindowIsIgnored) {
  kv::ResetKeys();
  DWORD self = GetCurrentProcessId();
  HWND main = kv::HostMainWindow();
  ASSERT_TRUE(SetForegroundWindow(main));
  EXPECT_EQ(GetForegroundWindow(), main);
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(main, &pid), 0u);
  EXPECT_EQ(pid, self);

  kv::TapKey(VK_ESCAPE);
  EXPECT_TRUE(EscInOwnWindow(self));

  HWND other = kv::CreateHostWindow(L"OtherApp", L"elsewhere");
  kv::SetWindowProcessId(other, self + 1);
  SetForegroundWindow(other);
  kv::TapKey(VK_ESCAPE);
  EXPECT_FALSE(EscInOwnWindow(self));

  kv::ClearForegroundWindow();
  kv::TapKey(VK_ESCAPE);
  EXPECT_FALSE(EscInOwnWindow(self));

  SetForegroundWindow(main);
  DestroyWindow(other);
  EXPECT_EQ(GetWindowThreadProcessId(other, &pid), 0u);
  EXPECT_EQ(pid, 0u);
}

}  // namespace
