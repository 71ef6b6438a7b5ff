/*
 * Answers whether a build may go on; Begin forgets any saved cursor, so RestoreCursor must run
 * before the next Begin.
 */
#include "trace/engine/trace_escape.h"

#include "host/win/crt.h"
#include "host/win/keys.h"

namespace trace {

void TraceEscapeState::Begin() {
  start_ = _time64(nullptr);
  aborted_ = false;
  saved_ = nullptr;
  haveSaved_ = false;
  (void)GetAsyncKeyState(VK_ESCAPE);
}

bool TraceEscapeState::Poll() {
  if (GetAsyncKeyState(VK_ESCAPE) != 0) {
    aborted_ = true;
    return false;
  }
  // Whole seconds are compared, so the cursor changes once the difference reaches 2.
  if (!haveSaved_ && _time64(nullptr) - start_ > 1) {
    saved_ = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    haveSaved_ = true;
  }
  return true;
}

void TraceEscapeState::RestoreCursor() {
  if (haveSaved_) SetCursor(saved_);
  saved_ = nullptr;
  haveSaved_ = false;
  aborted_ = false;
}

}  // namespace trace
