/*
 * Answers message boxes without a screen: a call picks the answer, records the box and then tells
 * the observer. One mutex guards the queue, the records and the observer pointer, which the
 * functions share through State().
 */
#include "host/win/msgbox.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace {
struct Boxes {
  std::mutex mutex;
  std::deque<int> answers;
  std::vector<kv::MessageBoxRecord> records;
  kv::MessageBoxObserver observer = nullptr;
};
Boxes& State() {
  static Boxes b;
  return b;
}

std::vector<int> Offered(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

int DefaultAnswer(UINT type, const std::vector<int>& offered) {
  // An MB_OK box with MB_DEFBUTTON2 has one button, so index 1 is cut to 0 and the answer is IDOK.
  size_t k = (type & MB_DEFBUTTON2) ? 1 : 0;
  return offered[std::min(k, offered.size() - 1)];
}
}  // namespace

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  Boxes& b = State();
  kv::MessageBoxRecord rec{text ? text : L"", caption ? caption : L"", type, 0};
  kv::MessageBoxObserver observer;
  {
    std::lock_guard lock(b.mutex);
    std::vector<int> offered = Offered(type);
    rec.answer = DefaultAnswer(type, offered);
    if (!b.answers.empty()) {
      // A queued answer is used up even when the box does not offer it: IDYES queued before a
      // plain MB_OKCANCEL box is dropped and IDOK returned.
      int queued = b.answers.front();
      b.answers.pop_front();
      if (std::find(offered.begin(), offered.end(), queued) != offered.end()) rec.answer = queued;
    }
    b.records.push_back(rec);
    observer = b.observer;
  }
  // The mutex is not recursive, so an observer that reads MessageBoxRecords could not be called
  // under the lock.
  if (observer) observer(rec);
  return rec.answer;
}

namespace kv {
void QueueMessageBoxAnswer(int answer) {
  std::lock_guard lock(State().mutex);
  State().answers.push_back(answer);
}
std::vector<MessageBoxRecord> MessageBoxRecords() {
  std::lock_guard lock(State().mutex);
  return State().records;
}
void SetMessageBoxObserver(MessageBoxObserver fn) {
  std::lock_guard lock(State().mutex);
  State().observer = fn;
}
void ClearMessageBoxes() {
  std::lock_guard lock(State().mutex);
  State().answers.clear();
  State().records.clear();
}
}  // namespace kv
