#pragma once
// Inside the window model: the window procedures of the standard and the
// host's custom control classes, and the per-window state they keep.
// Shared by the win module's sources only.
#include <memory>
#include <string>

#include "host/win/window_impl.h"

namespace kv::win {
LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK CustButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK SpinnerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK CustEditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK CustStatusProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK ColorSwatchProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK CustToolbarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

// The state of h's class, made on first use. T is the class's own record;
// callers are the class's procedure and interfaces, which know the class.
template <typename T>
T& StateOf(HWND h) {
  std::lock_guard<std::recursive_mutex> lock(Windows().mutex);
  HWND__* w = Find(h);
  static T none;
  if (!w) {
    none = T();
    return none;
  }
  if (!w->classData) w->classData = std::make_shared<T>();
  return *static_cast<T*>(w->classData.get());
}

// Sends WM_COMMAND with the control's id and a notification to its parent.
void NotifyParent(HWND ctl, WORD code);
// The window's style bits (the template's style, with the live enabled and
// visible states).
DWORD StyleOf(HWND h);
}  // namespace kv::win

// What a user does to a control, as messages to its class (user_input.cpp
// sends them; mouse and keyboard input would end in the same places).
namespace kv::win {
constexpr UINT KVM_FIRST = WM_USER + 0x700;
constexpr UINT KVM_CLICK = KVM_FIRST + 0;        // a left click (buttons, tools)
constexpr UINT KVM_RIGHT_CLICK = KVM_FIRST + 1;  // a right click
constexpr UINT KVM_SPIN_DOWN = KVM_FIRST + 2;    // spinner button pressed
constexpr UINT KVM_SPIN_DRAG = KVM_FIRST + 3;    // dragged to *(const double*)lParam
constexpr UINT KVM_SPIN_UP = KVM_FIRST + 4;      // released; wParam TRUE: cancelled
constexpr UINT KVM_TYPE = KVM_FIRST + 5;         // text (const wchar_t*) typed; wParam TRUE: then Enter
constexpr UINT KVM_EDIT_ENTER = KVM_FIRST + 6;   // a linked edit tells its spinner the entered text
constexpr UINT KVM_PICK_COLOR = KVM_FIRST + 7;   // colour (const AColor*) picked
}  // namespace kv::win
