// Window handles and message dispatch to window and dialog procedures.
#include <gtest/gtest.h>

#include <vector>

#include "host/win/window.h"

namespace {

// Creates windows without a resource table and checks their handles, texts, states and properties,
// and the way messages reach window and dialog procedures. RolloutProc logs each message in g_seen
// before acting on it and keeps the button state in g_checked, so the dialog test clears the log
// first and inspects its latest entry after a send. CountingProc is installed over a plain window
// to show that a replaced procedure gets the messages. Each test destroys its top window, and the
// children go with it.
struct Seen {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};
std::vector<Seen> g_seen;
bool g_checked = false;

// A rollout-like procedure: makes a check button on WM_INITDIALOG and
// answers the private press / release codes by setting its state.
INT_PTR CALLBACK RolloutProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  g_seen.push_back({msg, wp, lp});
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(h, DWLP_USER, lp);
      kv::CreateHostWindow(L"CustButton", L"Fragment", h, 1001);
      kv::CreateHostWindow(L"Edit", L"", h, 1002);
      return TRUE;
    case WM_COMMAND:
      // For these private codes lp carries the code itself, not the control's handle as in an
      // ordinary WM_COMMAND.
      if (LOWORD(wp) == 1001 && (lp == 1624 || lp == 1623)) {
        g_checked = lp == 1624;
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

LRESULT CALLBACK CountingProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Gives a result that depends on the input, so 42 for 41 shows that this procedure ran and that
  // its return value came back through SendMessage.
  if (msg == WM_USER) return LRESULT(wp + 1);
  return DefWindowProc(h, msg, wp, lp);
}

TEST(Window, DialogGetsInitDialogAndCommands) {
  g_seen.clear();
  int live = kv::LiveWindowCount();
  // There is no module to supply template 950, so the dialog starts empty and the two children
  // come from RolloutProc.
  HWND dlg = CreateDialogParam(nullptr, MAKEINTRESOURCE(950), nullptr, RolloutProc, 77);
  ASSERT_NE(dlg, nullptr);
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen[0].msg, WM_INITDIALOG);
  EXPECT_EQ(GetWindowLongPtr(dlg, DWLP_USER), 77);
  HWND button = GetDlgItem(dlg, 1001);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(GetParent(button), dlg);
  EXPECT_EQ(GetDlgCtrlID(button), 1001);
  EXPECT_EQ(GetDlgItem(dlg, 4242), nullptr);

  SendMessage(dlg, WM_COMMAND, 1001, 1624);
  EXPECT_TRUE(g_checked);
  SendMessage(dlg, WM_COMMAND, 1001, 1623);
  EXPECT_FALSE(g_checked);
  // The low word names the control and the high word the notification, here with the real handle
  // in lp.
  SendMessage(dlg, WM_COMMAND, MAKEWPARAM(1002, EN_CHANGE), LPARAM(GetDlgItem(dlg, 1002)));
  EXPECT_EQ(HIWORD(g_seen.back().wp), EN_CHANGE);

  EXPECT_TRUE(DestroyWindow(dlg));
  EXPECT_EQ(g_seen.back().msg, WM_DESTROY);
  EXPECT_FALSE(IsWindow(dlg));
  EXPECT_FALSE(IsWindow(button));
  EXPECT_EQ(kv::LiveWindowCount(), live);
  // A destroyed handle is refused, not dereferenced.
  EXPECT_EQ(SendMessage(dlg, WM_COMMAND, 1001, 1624), 0);
  EXPECT_FALSE(SetWindowText(button, L"x"));
}

TEST(Window, StatesTextsAndProperties) {
  HWND w = kv::CreateHostWindow(L"Static", L"hello");
  HWND c = kv::CreateHostWindow(L"Edit", L"", w, 5);
  EXPECT_FALSE(EnableWindow(c, FALSE));  // was enabled
  EXPECT_FALSE(IsWindowEnabled(c));
  EXPECT_TRUE(EnableWindow(c, TRUE));  // was disabled
  EXPECT_TRUE(ShowWindow(c, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(c));
  ShowWindow(c, SW_SHOW);
  ShowWindow(w, SW_HIDE);
  // The child was shown again just before, so its own state is visible; IsWindowVisible also needs
  // every parent to be visible.
  EXPECT_FALSE(IsWindowVisible(c));  // hidden with its parent
  ShowWindow(w, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(c));

  wchar_t buf[4];
  EXPECT_EQ(GetWindowTextLength(w), 5);
  // Four characters of room hold three letters and the terminator, and the count returned leaves
  // the terminator out.
  EXPECT_EQ(GetWindowText(w, buf, 4), 3);  // truncated, terminated
  EXPECT_EQ(std::wstring(buf), L"hel");
  SendMessage(w, WM_SETTEXT, 0, LPARAM(L"via message"));
  wchar_t big[64];
  EXPECT_EQ(SendMessage(w, WM_GETTEXT, 64, LPARAM(big)), 11);
  EXPECT_EQ(std::wstring(big), L"via message");
  EXPECT_TRUE(SetDlgItemText(w, 5, L"child"));
  EXPECT_EQ(GetWindowTextLength(c), 5);

  int obj = 0;
  // Stores only the pointer, so obj must outlive the property. RemoveProp hands the same pointer
  // back.
  EXPECT_TRUE(SetProp(w, L"kvCache_obj", &obj));
  EXPECT_EQ(GetProp(w, L"kvCache_obj"), &obj);
  EXPECT_EQ(RemoveProp(w, L"kvCache_obj"), &obj);
  EXPECT_EQ(GetProp(w, L"kvCache_obj"), nullptr);
  DestroyWindow(w);
}

TEST(Window, SubclassingAndPostedMessages) {
  HWND w = kv::CreateHostWindow(L"Status", L"", nullptr, 1025);
  auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(w, GWLP_WNDPROC, LONG_PTR(CountingProc)));
  // The window was created without a procedure of its own, so there is no earlier one to chain to.
  EXPECT_EQ(old, nullptr);
  EXPECT_EQ(SendMessage(w, WM_USER, 41, 0), 42);

  EXPECT_TRUE(PostMessage(w, WM_TIMER, 1, 0));
  EXPECT_TRUE(PostMessage(w, WM_USER, 1, 0));
  MSG m;
  // PM_NOREMOVE leaves the timer message queued for the next call to take, and the third call
  // finds none. The filter passes over WM_USER, which stays for PumpMessages.
  EXPECT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  EXPECT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(kv::PumpMessages(), 1);  // the WM_USER one
  DestroyWindow(w);
  EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0));
}

}  // namespace
