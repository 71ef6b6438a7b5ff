#pragma once
// A dialog procedure that records every message it gets, for the dialog,
// control and file-dialog suites.
#include <string>
#include <vector>

#include "host/win/controls.h"
#include "host/win/custcont.h"
#include "host/win/window.h"

namespace wintest {

struct Msg {
  UINT msg;
  int id;      // LOWORD(wParam)
  int code;    // HIWORD(wParam)
  bool operator==(const Msg&) const = default;
};

inline std::vector<Msg>& Seen() {
  static std::vector<Msg> seen;
  return seen;
}

// The messages a rollout's owner cares about: commands, edit enters,
// spinner and colour notifications.
inline bool Interesting(UINT msg) {
  return msg == WM_COMMAND || msg == WM_CUSTEDIT_ENTER || msg == CC_SPINNER_BUTTONDOWN ||
         msg == CC_SPINNER_CHANGE || msg == CC_SPINNER_BUTTONUP || msg == CC_COLOR_CHANGE;
}

inline INT_PTR CALLBACK RecordingProc(HWND, UINT msg, WPARAM wp, LPARAM) {
  if (Interesting(msg)) Seen().push_back({msg, LOWORD(wp), HIWORD(wp)});
  return FALSE;
}

inline std::wstring Text(HWND h) {
  std::wstring t(size_t(GetWindowTextLength(h)) + 1, L'\0');
  t.resize(size_t(GetWindowText(h, t.data(), int(t.size()))));
  return t;
}

}  // namespace wintest
