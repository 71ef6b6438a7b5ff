#pragma once
// Critical sections: recursive for the owning thread, as on the platform.
// Entering spins up to the spin count trying to take the section before it
// blocks. TryEnterCriticalSection never waits. Initialise before use and
// delete after; every call on a section that was not initialised (or was
// deleted) is refused instead of touching freed memory.
#include "host/win/wintypes.h"

struct CRITICAL_SECTION {
  void* impl = nullptr;
  DWORD SpinCount = 0;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

constexpr DWORD CRITICAL_SECTION_NO_DEBUG_INFO = 0x01000000;

void InitializeCriticalSection(LPCRITICAL_SECTION cs);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount);
BOOL InitializeCriticalSectionEx(LPCRITICAL_SECTION cs, DWORD spinCount, DWORD flags);
// Returns the previous spin count.
DWORD SetCriticalSectionSpinCount(LPCRITICAL_SECTION cs, DWORD spinCount);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
