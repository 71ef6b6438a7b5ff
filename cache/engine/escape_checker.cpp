/*
 * Polls Esc during a long operation and looks after its wait cursor and timers: Begin first, Check
 * repeatedly, End last, with a non-null saved_ marking that the cursor was changed.
 */
#include "cache/engine/escape_checker.h"

#include "host/win/crt.h"
#include "host/win/keys.h"
#include "host/win/window.h"

namespace KestrovTools {

void EscapeChecker::Begin() {
  start_ = _time64(nullptr);
  cancelled_ = false;
  GetAsyncKeyState(VK_ESCAPE);
  saved_ = nullptr;
}

bool EscapeChecker::Check() {
  if (GetAsyncKeyState(VK_ESCAPE) != 0) {
    cancelled_ = true;
    return false;
  }
  if (saved_) return true;
  // The clock counts whole seconds, so this first holds between one and two seconds after Begin.
  if (_time64(nullptr) - start_ > 1) {
    saved_ = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    if (!saved_) saved_ = LoadCursor(nullptr, IDC_ARROW);  // the arrow was current before any SetCursor
  }
  MSG msg;
  while (PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE) ||
         PeekMessage(&msg, nullptr, WM_SYSTIMER, WM_SYSTIMER, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  return true;
}

// Clears cancelled_, so Cancelled has to be asked before this.
void EscapeChecker::End() {
  if (saved_) SetCursor(saved_);
  cancelled_ = false;
  saved_ = nullptr;
}

}  // namespace KestrovTools
