#pragma once
// Processes, threads and the foreground window. The host has one main
// window, owned by this process and in the foreground unless a test hands
// the foreground to another window or gives a window to another process.
#include "host/win/window.h"

DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND h);
// The thread that made the window; *processId receives its process.
// Returns 0 (and leaves *processId 0) for an invalid handle.
DWORD GetWindowThreadProcessId(HWND h, DWORD* processId);
HWND GetDesktopWindow();

namespace kv {
// The host's main window (made on first use).
HWND HostMainWindow();
// Makes the window count as another process's (tests: Esc in a foreign window).
void SetWindowProcessId(HWND h, DWORD processId);
// No window in the foreground (GetForegroundWindow returns null).
void ClearForegroundWindow();
}  // namespace kv
