/*
 * Models windows in memory: a handle is a key into one registry of records, and calls on a dead or
 * null handle end in a fallback value. State changes run under the registry lock, while messages
 * are sent after it is released, so procedures can call back in. Sent messages go straight to a
 * window or dialog procedure and fall through to default handling; posted ones wait in a separate
 * queue until peeked and dispatched. Dialogs are built from templates with their controls in place
 * before initialisation, and destruction takes the children and queued messages along.
 */
#include "host/win/window.h"

#include <algorithm>
#include <cwchar>
#include <deque>

#include "host/win/control_classes.h"
#include "host/win/controls.h"
#include "host/win/process.h"
#include "host/win/resources.h"
#include "host/win/window_impl.h"

namespace kv::win {
// Function-local static, so the registry exists on first use even when another source's static
// initialiser makes a window.
WindowRegistry& Windows() {
  static WindowRegistry r;
  return r;
}
HWND__* Find(HWND h) {
  auto& w = Windows().windows;
  auto it = w.find(h);
  return it == w.end() ? nullptr : it->second.get();
}
// The shared_ptr<void> remembers how to delete the real type, so the state is freed correctly
// along with the record. ClassData casts without checking, so callers must ask for the type stored
// here. For a dead handle the data is simply released.
void SetClassData(HWND h, std::shared_ptr<void> data) {
  std::lock_guard<std::recursive_mutex> lock(Windows().mutex);
  if (HWND__* w = Find(h)) w->classData = std::move(data);
}
}  // namespace kv::win

namespace {
using kv::win::Find;
using kv::win::Windows;
using Lock = std::lock_guard<std::recursive_mutex>;

// One queue for the whole process, with its own mutex. DestroyWindow takes the registry lock first
// and this one second, so code holding this mutex must not call anything that locks the registry;
// the reverse order could deadlock.
struct MessageQueue {
  std::mutex mutex;
  std::deque<MSG> queue;
};
MessageQueue& Queue() {
  static MessageQueue q;
  return q;
}

// The one focused window of the process. DestroyWindow clears it, and GetFocus checks that the
// handle is still alive.
HWND g_focus = nullptr;

// Adds the record and links it to its parent, sending no message; callers send WM_CREATE or
// WM_INITDIALOG themselves. A null or dead parent gives a top-level window.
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
  // Covers the serial number as well as both tables. The first handle is 0x10004, the next
  // 0x10008.
  Lock lock(Windows().mutex);
  HWND h = reinterpret_cast<HWND>(next += 4);
  if (HWND__* p = Find(parent)) {
    rec->parent = parent;
    p->children.push_back(h);
  }
  Windows().windows.emplace(h, std::move(rec));
  return h;
}

// Runs f on the record under the lock and returns its result by value, or fallback for a dead
// handle. The fallback has exactly f's return type, hence casts such as HWND(nullptr) in the
// callers. Keep f free of sends, since procedures must not run under the lock.
template <typename F>
auto WithWindow(HWND h, F f, decltype(f(std::declval<HWND__&>())) fallback) {
  Lock lock(Windows().mutex);
  HWND__* w = Find(h);
  return w ? f(*w) : fallback;
}
}  // namespace

namespace {
BOOL RawSetText(HWND h, LPCWSTR text);
}  // namespace

LRESULT DefWindowProcW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    // Must write the record directly: SetWindowTextW would send WM_SETTEXT again and recurse
    // without end.
    case WM_SETTEXT: return RawSetText(h, reinterpret_cast<LPCWSTR>(lp));
    case WM_GETTEXT: return GetWindowTextW(h, reinterpret_cast<LPWSTR>(lp), int(wp));
    case WM_GETTEXTLENGTH: return GetWindowTextLengthW(h);
    case WM_SETREDRAW: return WithWindow(h, [wp](HWND__& w) { w.redraw = wp != 0; return LRESULT(0); }, LRESULT(0));
    default: return 0;
  }
}

// A window procedure takes precedence over a dialog procedure. The dialog procedure's return value
// only says whether it handled the message; the actual answer is read from DWLP_MSGRESULT, except
// for WM_INITDIALOG, whose return value is itself the answer.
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

// A null procedure is a normal case: SetWindowLongPtrW returns null as the old procedure of a
// window that had none, and a subclass chaining to it lands in default handling.
LRESULT CallWindowProcW(WNDPROC proc, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  return proc ? proc(h, msg, wp, lp) : DefWindowProcW(h, msg, wp, lp);
}

// A null window is accepted and queued; dispatching such a message does nothing and gives 0. The
// window check comes before the queue lock to keep the lock order.
BOOL PostMessageW(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (h && !IsWindow(h)) return FALSE;
  MessageQueue& q = Queue();
  std::lock_guard lock(q.mutex);
  q.queue.push_back({h, msg, wp, lp});
  return TRUE;
}

// Scans in posting order, leaving messages that don't match in place. The copy to out must precede
// the erase, which invalidates the iterator.
BOOL PeekMessageW(LPMSG out, HWND h, UINT minMsg, UINT maxMsg, UINT removeFlag) {
  MessageQueue& q = Queue();
  std::lock_guard lock(q.mutex);
  for (auto it = q.queue.begin(); it != q.queue.end(); ++it) {
    if (h && it->hwnd != h) continue;
    // One nonzero bound is enough to turn the filter on, so a range of 0 to 0x0200 is applied as
    // written.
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

namespace {
// Dialog units of the template font to pixels.
LONG DluX(int x) { return LONG(x) * 3 / 2; }
// Integer arithmetic drops the fraction: a height of 14 units gives 14 * 13 / 8 = 22 pixels.
LONG DluY(int y) { return LONG(y) * 13 / 8; }

// MAKEINTRESOURCE stores the id in the pointer value, so values up to 0xffff are ids. A real
// string pointer lies above that and yields 0.
int TemplateIdOf(LPCWSTR templ) {
  auto v = reinterpret_cast<uintptr_t>(templ);
  return v <= 0xffff ? int(v) : 0;
}
}  // namespace

namespace kv::win {
HWND CreateFromTemplate(HINSTANCE inst, LPCWSTR templ, HWND parent, DLGPROC proc) {
  int id = TemplateIdOf(templ);
  return CreateFromTemplateData(kv::FindDialogTemplate(inst, id), inst, id, parent, proc);
}

// Works in two passes: the controls are first created and filled in, then sent WM_CREATE, so a
// control's class can already find its siblings through GetDlgItem.
HWND CreateFromTemplateData(const KvDialogTemplate* t, HINSTANCE inst, int id, HWND parent, DLGPROC proc) {
  HWND h = NewWindow(L"#32770", t && t->caption ? t->caption : L"", parent, 0, nullptr, proc);
  {
    Lock lock(Windows().mutex);
    HWND__* w = Find(h);
    w->module = inst;
    w->templateId = id;
    if (t) w->rect = {0, 0, DluX(t->cx), DluY(t->cy)};
  }
  if (!t) return h;
  std::vector<HWND> made;
  for (int i = 0; i < t->controlCount; ++i) {
    const KvDialogControl& c = t->controls[i];
    HWND ctl = NewWindow(c.kind, c.text, h, c.id, ClassProc(c.kind), nullptr);
    Lock lock(Windows().mutex);
    HWND__* w = Find(ctl);
    // Controls are visible children by default; notStyle is applied last so that a template can
    // take those bits away, for example WS_VISIBLE for a control that starts hidden.
    w->style = (c.style | WS_VISIBLE | WS_CHILD) & ~c.notStyle;
    w->enabled = !(w->style & WS_DISABLED);
    w->visible = (w->style & WS_VISIBLE) != 0;
    // Converts the far edges rather than the sizes, so controls that touch in dialog units also
    // touch in pixels. With x = 1 and cx = 1 the edges are 1 and 3, although one unit alone
    // converts to 1.
    w->rect = {DluX(c.x), DluY(c.y), DluX(c.x + c.cx), DluY(c.y + c.cy)};
    made.push_back(ctl);
  }
  for (HWND c : made) SendMessageW(c, WM_CREATE, 0, 0);
  return h;
}
}  // namespace kv::win

HWND CreateDialogParamW(HINSTANCE inst, LPCWSTR templ, HWND parent, DLGPROC proc, LPARAM init) {
  HWND h = kv::win::CreateFromTemplate(inst, templ, parent, proc);
  SendMessageW(h, WM_INITDIALOG, 0, init);
  // The dialog procedure may have destroyed its own dialog during WM_INITDIALOG.
  return IsWindow(h) ? h : nullptr;
}

// The window hears WM_DESTROY while its children still exist, then the children are destroyed, and
// its record goes last. Focus is dropped first, without WM_KILLFOCUS.
BOOL DestroyWindow(HWND h) {
  if (!IsWindow(h)) return FALSE;
  if (g_focus == h) g_focus = nullptr;
  SendMessageW(h, WM_DESTROY, 0, 0);
  // ChildWindows returns a copy, which matters because destroying a child erases it from this
  // window's own list.
  for (HWND c : kv::ChildWindows(h)) DestroyWindow(c);
  Lock lock(Windows().mutex);
  // Looked up afresh, since the procedures that just ran may have removed the record.
  HWND__* w = Find(h);
  if (!w) return TRUE;  // the procedure destroyed it itself
  if (HWND__* p = Find(w->parent)) std::erase(p->children, h);
  Windows().windows.erase(h);
  {
    MessageQueue& q = Queue();
    std::lock_guard ql(q.mutex);
    // Drops messages still queued for the window, so the pump does not count or dispatch them.
    std::erase_if(q.queue, [h](const MSG& m) { return m.hwnd == h; });
  }
  return TRUE;
}

BOOL IsWindow(HWND h) { return WithWindow(h, [](HWND__&) { return TRUE; }, FALSE); }
HWND GetParent(HWND h) { return WithWindow(h, [](HWND__& w) { return w.parent; }, HWND(nullptr)); }

// Searches direct children only, in creation order, so the first one wins when ids repeat.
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

// Any command but SW_HIDE shows the window. The result is the window's own flag, whatever its
// ancestors' state, unlike IsWindowVisible.
BOOL ShowWindow(HWND h, int cmd) {
  return WithWindow(h, [cmd](HWND__& w) {
    BOOL was = w.visible;
    w.visible = cmd != SW_HIDE;
    return was;
  }, FALSE);
}

// A window counts as visible only if its ancestors are too. The final lookup tells a chain that
// was fully visible from a dead handle, for which the loop never runs.
BOOL IsWindowVisible(HWND h) {
  Lock lock(Windows().mutex);
  for (HWND__* w = Find(h); w; w = Find(w->parent))
    if (!w->visible) return FALSE;
  return Find(h) ? TRUE : FALSE;
}

namespace {
BOOL RawSetText(HWND h, LPCWSTR text) {
  return WithWindow(h, [text](HWND__& w) {
    w.text = text ? text : L"";
    return TRUE;
  }, FALSE);
}
}  // namespace

// As on the platform, through WM_SETTEXT, so a control's class (an edit)
// or a subclass sees the change.
BOOL SetWindowTextW(HWND h, LPCWSTR text) {
  if (!IsWindow(h)) return FALSE;
  return SendMessageW(h, WM_SETTEXT, 0, LPARAM(text)) ? TRUE : FALSE;
}

// Reads the record without sending WM_GETTEXT. Text is cut to fit the terminator: "Hello" with cch
// = 4 gives "Hel" and returns 3.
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
      // The flags follow the new style, so passing a value without WS_VISIBLE hides the window.
      case GWL_STYLE:
        old = LONG_PTR(w.style);
        w.style = DWORD(value);
        w.enabled = !(w.style & WS_DISABLED);
        w.visible = (w.style & WS_VISIBLE) != 0;
        break;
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
      // EnableWindow and ShowWindow change only the flags, so those two bits are rebuilt from them
      // instead of being read from the stored style.
      case GWL_STYLE: return LONG_PTR((w.style & ~(WS_DISABLED | WS_VISIBLE)) | (w.enabled ? 0 : WS_DISABLED) |
                                      (w.visible ? WS_VISIBLE : 0));
      case GWLP_USERDATA: return w.userData;
      case DWLP_USER: return w.dlgUser;
      case DWLP_MSGRESULT: return w.msgResult;
      default: return 0;
    }
  }, LONG_PTR(0));
}

// Names are compared by content, not by pointer. The handle is only stored: replacing it or
// destroying the window does not release what it refers to.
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

namespace {
RECT RectOf(HWND h) { return WithWindow(h, [](HWND__& w) { return w.rect; }, RECT{}); }
// Sums the offsets from h up to its top-level window, h's own included. No frame is modelled, so
// this is also the client area's origin. A dead handle adds nothing.
POINT Origin(HWND h) {
  POINT p;
  Lock lock(Windows().mutex);
  for (HWND__* w = Find(h); w; w = Find(w->parent)) {
    p.x += w->rect.left;
    p.y += w->rect.top;
  }
  return p;
}
}  // namespace

BOOL GetWindowRect(HWND h, LPRECT r) {
  if (!r || !IsWindow(h)) return FALSE;
  RECT own = RectOf(h);
  // Starts at the parent because own already holds this window's offset. With the parent at (100,
  // 50), a child at {10, 20, 60, 40} gives {110, 70, 160, 90}.
  POINT o = Origin(GetParent(h));
  *r = {own.left + o.x, own.top + o.y, own.right + o.x, own.bottom + o.y};
  return TRUE;
}

BOOL GetClientRect(HWND h, LPRECT r) {
  if (!r || !IsWindow(h)) return FALSE;
  RECT own = RectOf(h);
  *r = {0, 0, own.right - own.left, own.bottom - own.top};
  return TRUE;
}

// Flags that keep the position or size are resolved to the current values first, so the
// WM_WINDOWPOSCHANGING procedure sees real numbers. Whatever it leaves in pos is what gets stored.
BOOL SetWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
  if (!IsWindow(h)) return FALSE;
  RECT was = RectOf(h);
  WINDOWPOS pos{h, after, x, y, cx, cy, flags};
  if (flags & SWP_NOMOVE) { pos.x = was.left; pos.y = was.top; }
  if (flags & SWP_NOSIZE) { pos.cx = was.right - was.left; pos.cy = was.bottom - was.top; }
  SendMessageW(h, WM_WINDOWPOSCHANGING, 0, LPARAM(&pos));
  // Taken after the send, so the procedure's changes count; a negative size becomes 0.
  int w = std::max(pos.cx, 0), ht = std::max(pos.cy, 0);
  WithWindow(h, [&](HWND__& rec) {
    rec.rect = {pos.x, pos.y, pos.x + w, pos.y + ht};
    return TRUE;
  }, FALSE);
  if (flags & SWP_SHOWWINDOW) ShowWindow(h, SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(h, SW_HIDE);
  if (w != was.right - was.left || ht != was.bottom - was.top)
    SendMessageW(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(w), WORD(ht)));
  return TRUE;
}

BOOL MoveWindow(HWND h, int x, int y, int w, int ht, BOOL repaint) {
  if (!SetWindowPos(h, nullptr, x, y, w, ht, SWP_NOZORDER)) return FALSE;
  // Only marks the window; WM_PAINT waits for an UpdateWindow.
  if (repaint) InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

BOOL ScreenToClient(HWND h, POINT* p) {
  if (!p || !IsWindow(h)) return FALSE;
  POINT o = Origin(h);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

BOOL ClientToScreen(HWND h, POINT* p) {
  if (!p || !IsWindow(h)) return FALSE;
  POINT o = Origin(h);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

// Null stands for the screen. From a window at (100, 50) to one at (30, 20), points shift by (70,
// 30), and the result packs 70 into the low word and 30 into the high word.
int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count) {
  POINT a = from ? Origin(from) : POINT{}, b = to ? Origin(to) : POINT{};
  for (UINT i = 0; pts && i < count; ++i) {
    pts[i].x += a.x - b.x;
    pts[i].y += a.y - b.y;
  }
  return int(WORD(a.x - b.x)) | (int(WORD(a.y - b.y)) << 16);
}

BOOL IsIconic(HWND) { return FALSE; }

// The new focus is recorded before either message goes out, so a WM_KILLFOCUS handler calling
// GetFocus already sees the new window. Focusing the current holder sends nothing; null just
// clears the focus.
HWND SetFocus(HWND h) {
  HWND old = g_focus;
  if (h && !IsWindow(h)) return nullptr;
  if (old == h) return old;
  g_focus = h;
  if (IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, WPARAM(h), 0);
  if (h) SendMessageW(h, WM_SETFOCUS, WPARAM(old), 0);
  return old;
}

HWND GetFocus() { return IsWindow(g_focus) ? g_focus : nullptr; }

// The rectangle is ignored: the window is marked as a whole.
BOOL InvalidateRect(HWND h, const RECT*, BOOL) {
  return WithWindow(h, [](HWND__& w) {
    w.needsPaint = true;
    return TRUE;
  }, FALSE);
}

BOOL UpdateWindow(HWND h) {
  bool due = WithWindow(h, [](HWND__& w) {
    // While redraw is off the mark stays set, so the painting is postponed, not lost. It is
    // cleared before WM_PAINT is sent, so an InvalidateRect made by the handler survives for the
    // next update.
    bool d = w.needsPaint && w.redraw;
    if (d) {
      w.needsPaint = false;
      ++w.paints;
    }
    return d;
  }, false);
  if (due) SendMessageW(h, WM_PAINT, 0, 0);
  // FALSE also when the paint handler destroyed the window.
  return IsWindow(h);
}

BOOL RedrawWindow(HWND h, const RECT* r, void*, UINT flags) {
  if (!IsWindow(h)) return FALSE;
  if (flags & RDW_INVALIDATE) InvalidateRect(h, r, (flags & RDW_ERASE) != 0);
  if (flags & RDW_UPDATENOW) UpdateWindow(h);
  return TRUE;
}

namespace kv {
int PaintCount(HWND h) { return WithWindow(h, [](HWND__& w) { return w.paints; }, 0); }
bool RedrawSuspended(HWND h) { return WithWindow(h, [](HWND__& w) { return !w.redraw; }, false); }

// An explicit procedure replaces the class's own, which is then not called unless that procedure
// chains to it.
HWND CreateHostWindow(const wchar_t* className, const wchar_t* text, HWND parent, int id, WNDPROC proc) {
  HWND h = NewWindow(className, text, parent, id, proc ? proc : win::ClassProc(className ? className : L""), nullptr);
  SendMessageW(h, WM_CREATE, 0, 0);
  return h;
}

std::wstring WindowClassName(HWND h) { return WithWindow(h, [](HWND__& w) { return w.className; }, std::wstring()); }

std::vector<HWND> ChildWindows(HWND h) {
  return WithWindow(h, [](HWND__& w) { return w.children; }, std::vector<HWND>());
}

// Messages posted by the handlers run in the same call, so a handler that reposts unconditionally
// keeps this from returning.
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
