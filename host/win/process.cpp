/*
 * Reports process and thread ids from the system and tracks which window counts as the foreground
 * one. Until a foreground is set or cleared, it is the main window, made on first request.
 */
#include "host/win/process.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "host/win/window_impl.h"

namespace {
std::atomic<HWND> g_foreground{nullptr};
// Tells a foreground not yet chosen (the main window) from one cleared on purpose (null), which a
// null g_foreground alone could not.
std::atomic<bool> g_foregroundSet{false};
}  // namespace

DWORD GetCurrentProcessId() { return DWORD(::getpid()); }
DWORD GetCurrentThreadId() { return DWORD(::syscall(SYS_gettid)); }

HWND GetForegroundWindow() {
  if (!g_foregroundSet.load()) return kv::HostMainWindow();
  HWND h = g_foreground.load();
  // A foreground window destroyed since reads as null; the main window does not take its place.
  return IsWindow(h) ? h : nullptr;
}

BOOL SetForegroundWindow(HWND h) {
  if (!IsWindow(h)) return FALSE;
  // Handle first, flag second: a reader that sees the flag must not find the initial null.
  g_foreground.store(h);
  g_foregroundSet.store(true);
  return TRUE;
}

DWORD GetWindowThreadProcessId(HWND h, DWORD* processId) {
  if (processId) *processId = 0;
  std::lock_guard lock(kv::win::Windows().mutex);
  HWND__* w = kv::win::Find(h);
  if (!w) return 0;
  if (processId) *processId = w->processId;
  return w->threadId;
}

HWND GetDesktopWindow() {
  static HWND desktop = kv::CreateHostWindow(L"#32769", L"Desktop");
  return desktop;
}

namespace kv {
HWND HostMainWindow() {
  static HWND main = CreateHostWindow(L"KVHostMain", L"kvhost");
  return main;
}

void SetWindowProcessId(HWND h, DWORD processId) {
  std::lock_guard lock(win::Windows().mutex);
  if (HWND__* w = win::Find(h)) w->processId = processId;
}

void ClearForegroundWindow() {
  g_foreground.store(nullptr);
  g_foregroundSet.store(true);
}
}  // namespace kv
