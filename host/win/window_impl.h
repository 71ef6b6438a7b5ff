#pragma once
// Inside the window model: the record behind a handle and the registry
// that owns every record. Shared by the win module's sources only.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/win/resources.h"
#include "host/win/window.h"

struct HINSTANCE__;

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
  DWORD style = 0;
  RECT rect{};                      // in the parent's client pixels
  std::shared_ptr<void> classData;  // the state of a control class (buttons, spinners, ...)
  // Dialogs: the module and template they came from, and EndDialog's result.
  HINSTANCE module = nullptr;
  int templateId = 0;
  bool ended = false;
  INT_PTR result = 0;
  bool redraw = true;
  bool needsPaint = false;
  int paints = 0;
};

namespace kv::win {
struct WindowRegistry {
  std::recursive_mutex mutex;
  std::unordered_map<HWND, std::unique_ptr<HWND__>> windows;
};
WindowRegistry& Windows();
// The record of a live handle, or null. Call with the registry locked.
HWND__* Find(HWND h);
// A control class's window procedure by class name (null: default handling).
WNDPROC ClassProc(const std::wstring& className);
// The class state of a control, made by its class on WM_CREATE.
template <typename T>
T* ClassData(HWND h) {
  std::lock_guard<std::recursive_mutex> lock(Windows().mutex);
  HWND__* w = Find(h);
  return w ? static_cast<T*>(w->classData.get()) : nullptr;
}
void SetClassData(HWND h, std::shared_ptr<void> data);
// A dialog made from the template templ of the module (empty when the
// module has none), its controls made, before any message reaches its
// procedure: the caller sends WM_INITDIALOG.
HWND CreateFromTemplate(HINSTANCE inst, LPCWSTR templ, HWND parent, DLGPROC proc);
// The same from a template in memory (null: an empty dialog), recorded as
// dialog id of the module.
HWND CreateFromTemplateData(const KvDialogTemplate* t, HINSTANCE inst, int id, HWND parent, DLGPROC proc);
}  // namespace kv::win
