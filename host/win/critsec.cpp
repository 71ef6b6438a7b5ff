/*
 * Backs a critical section with a heap-allocated recursive mutex hung on cs->impl, which Of turns
 * back into the type the other calls work on.
 */
#include "host/win/critsec.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {
struct Section {
  std::recursive_mutex mutex;
  std::atomic<DWORD> spin{0};
};
Section* Of(LPCRITICAL_SECTION cs) { return cs ? static_cast<Section*>(cs->impl) : nullptr; }
}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION cs) { InitializeCriticalSectionEx(cs, 0, 0); }

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount) {
  return InitializeCriticalSectionEx(cs, spinCount, 0);
}

BOOL InitializeCriticalSectionEx(LPCRITICAL_SECTION cs, DWORD spinCount, DWORD) {
  if (!cs) return FALSE;
  auto* s = new Section;
  s->spin = spinCount;
  cs->impl = s;
  cs->SpinCount = spinCount;
  return TRUE;
}

DWORD SetCriticalSectionSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount) {
  Section* s = Of(cs);
  if (!s) return 0;
  cs->SpinCount = spinCount;
  return s->spin.exchange(spinCount);
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  Section* s = Of(cs);
  if (!s) return;
  // The count is read once, so a change made meanwhile applies to the next entry. A count of 130
  // tries up to 130 times, yielding after tries 64 and 128, then blocks below.
  for (DWORD k = 0, n = s->spin.load(); k < n; ++k) {
    if (s->mutex.try_lock()) return;
    if ((k & 63) == 63) std::this_thread::yield();
  }
  s->mutex.lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  Section* s = Of(cs);
  return s && s->mutex.try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  if (Section* s = Of(cs)) s->mutex.unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  delete Of(cs);
  // With impl cleared, a later enter or leave finds null and returns early. Nobody may hold or
  // wait for the section by then.
  if (cs) cs->impl = nullptr;
}
