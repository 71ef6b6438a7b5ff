#pragma once
// The one cancel check of the cache's long operations (recording, preloading,
// the activation scan, and every file read or write through the progress
// callback). It tells whether Esc was pressed, shows the wait cursor once an
// operation has run for more than a second, and until then keeps the host's
// timers ticking by dispatching pending timer messages. Main thread only.
#include <cstdint>

#include "host/win/cursor.h"

namespace KestrovTools {

class EscapeChecker {
 public:
  // At the start of an operation: an Esc press that ended before now does
  // not count (its pressed-since-last-query bit is read and dropped).
  void Begin();
  // True to go on, false once Esc is down or was pressed since the last check.
  bool Check();
  // At the end, cancelled or not: puts the cursor back.
  void End();

  bool Cancelled() const { return cancelled_; }
  bool ShowsWaitCursor() const { return saved_ != nullptr; }

 private:
  int64_t start_ = 0;
  bool cancelled_ = false;
  HCURSOR saved_ = nullptr;
};

// Begins on construction and ends on destruction, so an early return never
// leaves the wait cursor up.
class EscapeScope {
 public:
  explicit EscapeScope(EscapeChecker& c) : c_(c) { c_.Begin(); }
  ~EscapeScope() { c_.End(); }
  EscapeScope(const EscapeScope&) = delete;
  EscapeScope& operator=(const EscapeScope&) = delete;

 private:
  EscapeChecker& c_;
};

}  // namespace KestrovTools
