#pragma once
// Inside the window model: the record behind a handle and the registry
// that owns every record. Shared by the win module's sources only.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/win/window.h"

struct HWND__ {
  std::wstring className;
  std::wstring text;
  HWND parent = nullptr;
  std::vector<HWND> children;
  int id = 0;
  bool enabled = true;
  bool visible = true;
  WNDPROC wndProc = nullptr;
  DLGPROC dlgProc = nullptr;
  LONG_PTR userData = 0;
  LONG_PTR dlgUser = 0;
  LONG_PTR msgResult = 0;
  std::map<std::wstring, HANDLE> props;
  DWORD processId = 0;
  DWORD threadId = 0;
};

namespace kv::win {
struct WindowRegistry {
  std::recursive_mutex mutex;
  std::unordered_map<HWND, std::unique_ptr<HWND__>> windows;
};
WindowRegistry& Windows();
// The record of a live handle, or null. Call with the registry locked.
HWND__* Find(HWND h);
}  // namespace kv::win
