#pragma once
// The Esc poll of a trace build: every long loop asks Poll, which answers
// false once Esc is down (the build must stop) and shows the wait cursor
// once the build has taken more than a second. Main thread only.
#include <cstdint>

#include "host/win/cursor.h"

namespace trace {

class TraceEscapeState {
 public:
  // A build starts: the clock starts, nothing is aborted, and a press of
  // Esc made before the build is read away.
  void Begin();
  // False when Esc is held (and from then on aborted() is true).
  bool Poll();
  // Puts back the cursor the wait cursor replaced and clears the abort.
  void RestoreCursor();
  bool aborted() const { return aborted_; }
  bool waitCursorShown() const { return haveSaved_; }

 private:
  int64_t start_ = 0;
  bool aborted_ = false;
  HCURSOR saved_ = nullptr;
  bool haveSaved_ = false;
};

}  // namespace trace
