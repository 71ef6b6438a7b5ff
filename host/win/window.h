#pragma once
// Headless windows: handles with a text, an id, a parent and children,
// enabled and visible states, properties and user words, and a window or
// dialog procedure that messages are dispatched to. SendMessage calls the
// procedure at once; PostMessage queues the message for PeekMessage /
// DispatchMessage (or kv::PumpMessages). A handle that was destroyed or
// never existed is refused (0 / FALSE results) instead of dereferenced.
// Window operations are safe from any thread; procedures run on the
// calling thread.
#include <string>
#include <vector>

#include "host/win/wintypes.h"

using WNDPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using LPCTSTR = LPCWSTR;
using SHORT = int16_t;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_SYSTIMER = 0x0118;
constexpr UINT WM_USER = 0x0400;

// Notification codes carried in the high word of WM_COMMAND's wParam.
constexpr WORD BN_CLICKED = 0;
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWDEFAULT = 10;

constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_ID = -12;
constexpr int GWLP_USERDATA = -21;
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_USER = 16;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

constexpr WPARAM MAKEWPARAM(WORD lo, WORD hi) { return WPARAM(lo) | (WPARAM(hi) << 16); }
constexpr LPARAM MAKELPARAM(WORD lo, WORD hi) { return LPARAM(DWORD(lo) | (DWORD(hi) << 16)); }
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};
using LPMSG = MSG*;

LRESULT SendMessageW(HWND h, UINT msg, WPARAM wp, LPARAM lp);
BOOL PostMessageW(HWND h, UINT msg, WPARAM wp, LPARAM lp);
// Takes the first queued message for h (any window when h is null) whose
// id lies in [minMsg, maxMsg] (any when both are 0); with PM_REMOVE it
// leaves the queue.
BOOL PeekMessageW(LPMSG msg, HWND h, UINT minMsg, UINT maxMsg, UINT removeFlag);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
LRESULT SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp);
#define SendMessage SendMessageW
#define PostMessage PostMessageW
#define PeekMessage PeekMessageW
#define DispatchMessage DispatchMessageW
#define SendDlgItemMessage SendDlgItemMessageW

// Makes a dialog window under parent with the dialog procedure and sends
// it WM_INITDIALOG with init as lParam. The template names the dialog
// (its controls come with the rollout tables).
HWND CreateDialogParamW(HINSTANCE inst, LPCWSTR templ, HWND parent, DLGPROC proc, LPARAM init);
#define CreateDialogParam CreateDialogParamW
BOOL DestroyWindow(HWND h);
BOOL IsWindow(HWND h);
HWND GetParent(HWND h);
HWND GetDlgItem(HWND dlg, int id);
int GetDlgCtrlID(HWND h);
// Returns TRUE when the window was disabled before the call.
BOOL EnableWindow(HWND h, BOOL enable);
BOOL IsWindowEnabled(HWND h);
// Returns TRUE when the window was visible before the call.
BOOL ShowWindow(HWND h, int cmd);
BOOL IsWindowVisible(HWND h);
BOOL SetWindowTextW(HWND h, LPCWSTR text);
int GetWindowTextW(HWND h, LPWSTR buf, int cch);
int GetWindowTextLengthW(HWND h);
BOOL SetDlgItemTextW(HWND dlg, int id, LPCWSTR text);
#define SetWindowText SetWindowTextW
#define GetWindowText GetWindowTextW
#define GetWindowTextLength GetWindowTextLengthW
#define SetDlgItemText SetDlgItemTextW
LONG_PTR SetWindowLongPtrW(HWND h, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrW(HWND h, int index);
#define SetWindowLongPtr SetWindowLongPtrW
#define GetWindowLongPtr GetWindowLongPtrW
LRESULT CallWindowProcW(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp);
// The default handling: WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH; 0 otherwise.
LRESULT DefWindowProcW(HWND h, UINT msg, WPARAM wp, LPARAM lp);
#define CallWindowProc CallWindowProcW
#define DefWindowProc DefWindowProcW
BOOL SetPropW(HWND h, LPCWSTR name, HANDLE data);
HANDLE GetPropW(HWND h, LPCWSTR name);
HANDLE RemovePropW(HWND h, LPCWSTR name);
#define SetProp SetPropW
#define GetProp GetPropW
#define RemoveProp RemovePropW

// Geometry, in pixels: a child's rectangle is in its parent's client
// space; GetWindowRect gives screen space (the parents' offsets added).
// Moving or sizing sends WM_WINDOWPOSCHANGING (whose WINDOWPOS the
// procedure may change) and, when the size changed, WM_SIZE.
struct WINDOWPOS {
  HWND hwnd = nullptr;
  HWND hwndInsertAfter = nullptr;
  int x = 0, y = 0, cx = 0, cy = 0;
  UINT flags = 0;
};
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
BOOL GetWindowRect(HWND h, LPRECT r);
BOOL GetClientRect(HWND h, LPRECT r);
BOOL MoveWindow(HWND h, int x, int y, int w, int hgt, BOOL repaint);
BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags);
BOOL ScreenToClient(HWND h, POINT* p);
BOOL ClientToScreen(HWND h, POINT* p);
int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count);
BOOL IsIconic(HWND h);

// Keyboard focus: moving it sends WM_KILLFOCUS to the window that had it
// and WM_SETFOCUS to the new one (edits tell their parent EN_KILLFOCUS and
// EN_SETFOCUS). Returns the window that had it.
HWND SetFocus(HWND h);
HWND GetFocus();

// Painting: InvalidateRect marks the window for painting; UpdateWindow
// sends WM_PAINT to a marked window at once; RedrawWindow does both.
BOOL InvalidateRect(HWND h, const RECT* r, BOOL erase);
BOOL UpdateWindow(HWND h);
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_NOERASE = 0x0020;
BOOL RedrawWindow(HWND h, const RECT* r, void* region, UINT flags);

namespace kv {
// How many WM_PAINT messages the window has had (tests of repainting).
int PaintCount(HWND h);
// True while the window's updates are suspended (WM_SETREDRAW FALSE).
bool RedrawSuspended(HWND h);
// A plain window (or control, when parent is given) with a window
// procedure (null: default handling only).
HWND CreateHostWindow(const wchar_t* className, const wchar_t* text, HWND parent = nullptr, int id = 0,
                      WNDPROC proc = nullptr);
std::wstring WindowClassName(HWND h);
std::vector<HWND> ChildWindows(HWND h);
// Dispatches every queued message; returns how many ran.
int PumpMessages();
// The number of windows alive (for leak checks in tests).
int LiveWindowCount();
}  // namespace kv
