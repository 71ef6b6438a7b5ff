#include "host/win/window.h"

#include <algorithm>
#include <cwchar>
#include <deque>

#include "host/win/process.h"
#include "host/win/window_impl.h"

namespace kv::win {
WindowRegistry& Windows() {
  static WindowRegistry r;
  return r;
}
HWND__* Find(HWND h) {
  auto& w = Windows().windows;
  auto it = w.find(h);
  return it == w.end() ? nullptr : it->second.get();
}
}  // namespace kv::win

namespace {
using kv::win::Find;
using kv::win::Windows;
using Lock = std::lock_guard<std::recursive_mutex>;

struct MessageQueue {
  std::mutex mutex;
  std::deque<MSG> queue;
};
MessageQueue& Queue() {
  static MessageQueue q;
  return q;
}

HWND NewWindow(const wchar_t* className, const wchar_t* text, HWND parent, int id, WNDPROC wp, DLGPROC dp) {
  auto rec = std::make_unique<HWND__>();
  rec->className = className ? className : L"";
  rec->text = text ? text : L"";
  rec->id = id;
  rec->wndProc = wp;
  rec->dlgProc = dp;
  rec->processId = GetCurrentProcessId();
  rec->threadId = GetCurrentThreadId();
  // Handles are serial numbers, never reused, so a stale handle cannot
  // reach a newer window.
  static uintptr_t next = 0x10000;
  Lock lock(Windows().mutex);
  HWND h = reinterpret_cast<HWND>(next += 4);
  if (HWND__* p = Find(parent)) {
    rec->parent = parent;
    p->children.push_back(h);
  }
  Windows().windows.emplace(h, std::move(rec));
  return h;
}

template <typename F>
auto WithWindow(HWND h, F f, decltype(f(std::declval<HWND__&>())) fallback) {
  Lock lock(Windows().mutex);
  HWND__* w = Find(h);
  return w ? f(*w) : fallback;
}
}  // namespace

LRESULT DefWindowProcW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SETTEXT: return SetWindowTextW(h, reinterpret_cast<LPCWSTR>(lp));
    case WM_GETTEXT: return GetWindowTextW(h, reinterpret_cast<LPWSTR>(lp), int(wp));
    case WM_GETTEXTLENGTH: return GetWindowTextLengthW(h);
    default: return 0;
  }
}

LRESULT SendMessageW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC wndProc = nullptr;
  DLGPROC dlgProc = nullptr;
  {
    Lock lock(Windows().mutex);
    HWND__* w = Find(h);
    if (!w) return 0;
    wndProc = w->wndProc;
    dlgProc = w->dlgProc;
  }
  // Procedures run outside the lock: they may create, send to or destroy windows.
  if (wndProc) return wndProc(h, msg, wp, lp);
  if (dlgProc) {
    INT_PTR handled = dlgProc(h, msg, wp, lp);
    if (handled) return msg == WM_INITDIALOG ? handled : GetWindowLongPtrW(h, DWLP_MSGRESULT);
    return msg == WM_INITDIALOG ? 0 : DefWindowProcW(h, msg, wp, lp);
  }
  return DefWindowProcW(h, msg, wp, lp);
}

LRESULT CallWindowProcW(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return proc ? proc(h, msg, wp, lp) : DefWindowProcW(h, msg, wp, lp);
}

BOOL PostMessageW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (h && !IsWindow(h)) return FALSE;
  MessageQueue& q = Queue();
  std::lock_guard lock(q.mutex);
  q.queue.push_back({h, msg, wp, lp});
  return TRUE;
}

BOOL PeekMessageW(LPMSG out, HWND h, UINT minMsg, UINT maxMsg, UINT removeFlag) {
  MessageQueue& q = Queue();
  std::lock_guard lock(q.mutex);
  for (auto it = q.queue.begin(); it != q.queue.end(); ++it) {
    if (h && it->hwnd != h) continue;
    if ((minMsg || maxMsg) && (it->message < minMsg || it->message > maxMsg)) continue;
    if (out) *out = *it;
    if (removeFlag & PM_REMOVE) q.queue.erase(it);
    return TRUE;
  }
  return FALSE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* msg) { return msg ? SendMessageW(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0; }

LRESULT SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND item = GetDlgItem(dlg, id);
  return item ? SendMessageW(item, msg, wp, lp) : 0;
}

HWND CreateDialogParamW(HINSTANCE, LPCWSTR, HWND parent, DLGPROC proc, LPARAM init) {
  HWND h = NewWindow(L"#32770", L"", parent, 0, nullptr, proc);
  SendMessageW(h, WM_INITDIALOG, 0, init);
  return IsWindow(h) ? h : nullptr;
}

BOOL DestroyWindow(HWND h) {
  if (!IsWindow(h)) return FALSE;
  SendMessageW(h, WM_DESTROY, 0, 0);
  for (HWND c : kv::ChildWindows(h)) DestroyWindow(c);
  Lock lock(Windows().mutex);
  HWND__* w = Find(h);
  if (!w) return TRUE;  // the procedure destroyed it itself
  if (HWND__* p = Find(w->parent)) std::erase(p->children, h);
  Windows().windows.erase(h);
  {
    MessageQueue& q = Queue();
    std::lock_guard ql(q.mutex);
    std::erase_if(q.queue, [h](const MSG& m) { return m.hwnd == h; });
  }
  return TRUE;
}

BOOL IsWindow(HWND h) { return WithWindow(h, [](HWND__&) { return TRUE; }, FALSE); }
HWND GetParent(HWND h) { return WithWindow(h, [](HWND__& w) { return w.parent; }, HWND(nullptr)); }

HWND GetDlgItem(HWND dlg, int id) {
  return WithWindow(dlg, [id](HWND__& w) {
    for (HWND c : w.children)
      if (Find(c) && Find(c)->id == id) return c;
    return HWND(nullptr);
  }, HWND(nullptr));
}

int GetDlgCtrlID(HWND h) { return WithWindow(h, [](HWND__& w) { return w.id; }, 0); }

BOOL EnableWindow(HWND h, BOOL enable) {
  BOOL wasDisabled = WithWindow(h, [enable](HWND__& w) {
    BOOL was = !w.enabled;
    w.enabled = enable != FALSE;
    return was;
  }, FALSE);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND h) { return WithWindow(h, [](HWND__& w) { return BOOL(w.enabled); }, FALSE); }

BOOL ShowWindow(HWND h, int cmd) {
  return WithWindow(h, [cmd](HWND__& w) {
    BOOL was = w.visible;
    w.visible = cmd != SW_HIDE;
    return was;
  }, FALSE);
}

BOOL IsWindowVisible(HWND h) {
  Lock lock(Windows().mutex);
  for (HWND__* w = Find(h); w; w = Find(w->parent))
    if (!w->visible) return FALSE;
  return Find(h) ? TRUE : FALSE;
}

BOOL SetWindowTextW(HWND h, LPCWSTR text) {
  return WithWindow(h, [text](HWND__& w) {
    w.text = text ? text : L"";
    return TRUE;
  }, FALSE);
}

int GetWindowTextW(HWND h, LPWSTR buf, int cch) {
  if (!buf || cch <= 0) return 0;
  buf[0] = 0;
  return WithWindow(h, [buf, cch](HWND__& w) {
    int n = std::min(int(w.text.size()), cch - 1);
    std::wmemcpy(buf, w.text.data(), size_t(n));
    buf[n] = 0;
    return n;
  }, 0);
}

int GetWindowTextLengthW(HWND h) { return WithWindow(h, [](HWND__& w) { return int(w.text.size()); }, 0); }

BOOL SetDlgItemTextW(HWND dlg, int id, LPCWSTR text) { return SetWindowTextW(GetDlgItem(dlg, id), text); }

LONG_PTR SetWindowLongPtrW(HWND h, int index, LONG_PTR value) {
  return WithWindow(h, [index, value](HWND__& w) -> LONG_PTR {
    LONG_PTR old = 0;
    switch (index) {
      case GWLP_WNDPROC: old = reinterpret_cast<LONG_PTR>(w.wndProc); w.wndProc = reinterpret_cast<WNDPROC>(value); break;
      case GWLP_ID: old = w.id; w.id = int(value); break;
      case GWLP_USERDATA: old = w.userData; w.userData = value; break;
      case DWLP_USER: old = w.dlgUser; w.dlgUser = value; break;
      case DWLP_MSGRESULT: old = w.msgResult; w.msgResult = value; break;
      default: break;
    }
    return old;
  }, LONG_PTR(0));
}

LONG_PTR GetWindowLongPtrW(HWND h, int index) {
  return WithWindow(h, [index](HWND__& w) -> LONG_PTR {
    switch (index) {
      case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w.wndProc);
      case GWLP_ID: return w.id;
      case GWLP_USERDATA: return w.userData;
      case DWLP_USER: return w.dlgUser;
      case DWLP_MSGRESULT: return w.msgResult;
      default: return 0;
    }
  }, LONG_PTR(0));
}

BOOL SetPropW(HWND h, LPCWSTR name, HANDLE data) {
  if (!name) return FALSE;
  return WithWindow(h, [name, data](HWND__& w) {
    w.props[name] = data;
    return TRUE;
  }, FALSE);
}

HANDLE GetPropW(HWND h, LPCWSTR name) {
  if (!name) return nullptr;
  return WithWindow(h, [name](HWND__& w) {
    auto it = w.props.find(name);
    return it == w.props.end() ? HANDLE(nullptr) : it->second;
  }, HANDLE(nullptr));
}

HANDLE RemovePropW(HWND h, LPCWSTR name) {
  if (!name) return nullptr;
  return WithWindow(h, [name](HWND__& w) {
    auto it = w.props.find(name);
    if (it == w.props.end()) return HANDLE(nullptr);
    HANDLE d = it->second;
    w.props.erase(it);
    return d;
  }, HANDLE(nullptr));
}

namespace kv {
HWND CreateHostWindow(const wchar_t* className, const wchar_t* text, HWND parent, int id, WNDPROC proc) {
  HWND h = NewWindow(className, text, parent, id, proc, nullptr);
  SendMessageW(h, WM_CREATE, 0, 0);
  return h;
}

std::wstring WindowClassName(HWND h) { return WithWindow(h, [](HWND__& w) { return w.className; }, std::wstring()); }

std::vector<HWND> ChildWindows(HWND h) {
  return WithWindow(h, [](HWND__& w) { return w.children; }, std::vector<HWND>());
}

int PumpMessages() {
  int n = 0;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    DispatchMessageW(&m);
    ++n;
  }
  return n;
}

int LiveWindowCount() {
  Lock lock(Windows().mutex);
  return int(Windows().windows.size());
}
}  // namespace kv
