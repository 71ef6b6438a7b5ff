/*
 * Runs modal dialogs without a user: a window is created and sent WM_INITDIALOG, then RunModal
 * applies the next queued answer, falls back to IDCANCEL, destroys the window and records the
 * outcome. EndDialog only marks the window and stores the result in it, and RunModal reads both
 * back under the window table's lock. Queue, records and observer sit in one state with a mutex of
 * its own. An answer must be queued before its dialog opens, because RunModal takes one without
 * waiting.
 */
#include "host/win/dialog.h"

#include <deque>
#include <mutex>

#include "host/win/controls.h"
#include "host/win/msgbox.h"
#include "host/win/user_input.h"
#include "host/win/window_impl.h"


namespace {
// The mutex guards the three other fields. It is held only while they are copied, moved or
// changed, not while messages are sent.
struct Modal {
  std::mutex mutex;
  std::deque<kv::DialogAnswer> answers;
  std::vector<kv::DialogRecord> records;
  kv::DialogObserver observer = nullptr;
};
Modal& State() {
  static Modal m;
  return m;
}

// Moves the oldest answer out of the queue, so each one serves a single dialog. With an empty
// queue, out stays as it was.
bool Take(kv::DialogAnswer& out) {
  std::lock_guard lock(State().mutex);
  if (State().answers.empty()) return false;
  out = std::move(State().answers.front());
  State().answers.pop_front();
  return true;
}

// Items given by their texts become their indices.
bool ItemsByName(HWND ctl, const kv::DialogAction& a, std::vector<int>& items, std::wstring& error) {
  // Indices found by name are appended to those given directly: items {2} plus a name found at 0
  // gives {2, 0}.
  items = a.items;
  bool combo = kv::WindowClassName(ctl) == L"ComboBox";
  for (const std::wstring& name : a.names) {
    // WPARAM(-1) starts the search before the first item, so the whole list is covered. A negative
    // result means no exact match.
    LRESULT i = SendMessageW(ctl, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name.c_str()));
    if (i < 0) {
      error = L"control " + std::to_wstring(a.control) + L" has no item \"" + name + L"\"";
      return false;
    }
    items.push_back(int(i));
  }
  return true;
}

bool Apply(HWND dlg, const kv::DialogAction& a, std::wstring& error) {
  if (a.kind == kv::DialogAction::Resize) {
    // As a drag of the frame: the dialog's WM_WINDOWPOSCHANGING may hold it to a minimum.
    if (a.width <= 0 || a.height <= 0) {
      error = L"a resize takes a positive width and height";
      return false;
    }
    return SetWindowPos(dlg, nullptr, 0, 0, a.width, a.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != FALSE;
  }
  HWND ctl = kv::FindControl(dlg, a.control);
  if (!ctl) {
    error = L"the dialog has no control " + std::to_wstring(a.control);
    return false;
  }
  std::vector<int> items;
  if ((a.kind == kv::DialogAction::Select || a.kind == kv::DialogAction::DoubleClick) &&
      !ItemsByName(ctl, a, items, error))
    return false;
  switch (a.kind) {
    case kv::DialogAction::Type: return kv::TypeText(ctl, a.text, false, &error);
    case kv::DialogAction::Press: return kv::Click(ctl, &error);
    case kv::DialogAction::Check: return kv::SetChecked(ctl, a.checked, &error);
    case kv::DialogAction::Select: return kv::SelectItems(ctl, items, &error);
    case kv::DialogAction::Resize: return false;  // done above
    case kv::DialogAction::DoubleClick:
      // Counts indices and names together, so one of each makes two items and is refused.
      if (items.size() != 1) {
        error = L"a double-click takes one item";
        return false;
      }
      return kv::DoubleClickItem(ctl, items[0], &error);
  }
  return false;
}

std::wstring TitleOf(HWND h) {
  // One character more than the text leaves room for the terminator; the resize then drops it, as
  // the returned length excludes it.
  std::wstring t(size_t(GetWindowTextLengthW(h)) + 1, L'\0');
  t.resize(size_t(GetWindowTextW(h, t.data(), int(t.size()))));
  return t;
}
}  // namespace

namespace kv {
bool DialogEnded(HWND dlg) {
  std::lock_guard lock(win::Windows().mutex);
  HWND__* w = win::Find(dlg);
  // A window missing from the table counts as ended, which stops RunModal from acting on a
  // destroyed dialog.
  return !w || w->ended;
}

INT_PTR RunModal(HWND dlg, int templateId) {
  DialogRecord rec;
  rec.templateId = templateId;
  rec.title = TitleOf(dlg);
  // Handles messages posted during WM_INITDIALOG. If they end the dialog, the test below fails
  // before Take runs and the answer stays queued for the next dialog.
  PumpMessages();
  DialogAnswer answer;
  if (!DialogEnded(dlg) && Take(answer)) {
    rec.answered = true;
    for (const DialogAction& a : answer) {
      // An action may close the dialog; the rest of the answer is then dropped.
      if (DialogEnded(dlg)) break;
      std::wstring error;
      // Only the first error text is kept, but later actions still run.
      if (!Apply(dlg, a, error) && rec.error.empty()) rec.error = error;
      PumpMessages();
    }
  }
  // Nobody answered (or the answer left it open): Esc.
  if (!DialogEnded(dlg)) {
    SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    PumpMessages();
  }
  // Stays -1 when the dialog ignored IDCANCEL, or when its window was destroyed and the stored
  // result went with it.
  INT_PTR result = -1;
  {
    std::lock_guard lock(win::Windows().mutex);
    if (HWND__* w = win::Find(dlg); w && w->ended) result = w->result;
  }
  if (IsWindow(dlg)) {
    GetWindowRect(dlg, &rec.rect);
    std::vector<HWND> children;
    {
      std::lock_guard lock(win::Windows().mutex);
      if (HWND__* w = win::Find(dlg)) children = w->children;
    }
    for (HWND c : children) {
      RECT r;
      // Controls without a positive id, such as labels made with -1, have no key of their own in
      // the map.
      if (GetDlgCtrlID(c) <= 0 || !GetWindowRect(c, &r)) continue;
      // Treats the RECT as two points and maps them from the screen: with the client origin at
      // (100, 50), a corner at (110, 70) becomes (10, 20).
      MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
      rec.controls[GetDlgCtrlID(c)] = r;
    }
    // The owner gets the focus back when the dialog goes.
    HWND owner = GetParent(dlg);
    DestroyWindow(dlg);
    if (owner && IsWindow(owner)) SetFocus(owner);
  }
  rec.result = result;
  DialogObserver observer;
  {
    std::lock_guard lock(State().mutex);
    State().records.push_back(rec);
    observer = State().observer;
  }
  // Called on a copy after the lock is released, so the observer may itself call DialogRecords or
  // QueueDialogAnswer; the mutex is not recursive.
  if (observer) observer(rec);
  return result;
}

void QueueDialogAnswer(DialogAnswer answer) {
  std::lock_guard lock(State().mutex);
  State().answers.push_back(std::move(answer));
}

DialogAnswer PressAnswer(int control) {
  DialogAction press;
  press.kind = DialogAction::Press;
  press.control = control;
  return {press};
}

DialogAnswer FileNameAnswer(const std::wstring& path) {
  DialogAction type;
  type.kind = DialogAction::Type;
  // Has to equal kFileNameEdit in filedlg.h, the id of the name field.
  type.control = 1152;
  type.text = path;
  DialogAnswer a = PressAnswer(IDOK);
  // The typing goes in front of the press, because OK reads the name field at once.
  a.insert(a.begin(), type);
  return a;
}

int QueuedDialogAnswers() {
  std::lock_guard lock(State().mutex);
  return int(State().answers.size());
}

std::vector<DialogRecord> DialogRecords() {
  std::lock_guard lock(State().mutex);
  return State().records;
}

// The observer stays set.
void ClearDialogs() {
  std::lock_guard lock(State().mutex);
  State().answers.clear();
  State().records.clear();
}

void SetDialogObserver(DialogObserver fn) {
  std::lock_guard lock(State().mutex);
  State().observer = fn;
}
}  // namespace kv

INT_PTR DialogBoxParamW(HINSTANCE inst, LPCWSTR templ, HWND parent, DLGPROC proc, LPARAM init) {
  HWND dlg = kv::win::CreateFromTemplate(inst, templ, parent, proc);
  int id = 0;
  {
    std::lock_guard lock(kv::win::Windows().mutex);
    if (HWND__* w = kv::win::Find(dlg)) id = w->templateId;
  }
  SendMessageW(dlg, WM_INITDIALOG, 0, init);
  // A dialog destroyed during WM_INITDIALOG gives -1. One that merely called EndDialog there still
  // exists, and RunModal returns its result without using an answer.
  if (!IsWindow(dlg)) return -1;
  return kv::RunModal(dlg, id);
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE inst, const KvDialogTemplate* templ, HWND parent, DLGPROC proc,
                                LPARAM init) {
  HWND dlg = kv::win::CreateFromTemplateData(templ, inst, templ ? templ->id : 0, parent, proc);
  SendMessageW(dlg, WM_INITDIALOG, 0, init);
  if (!IsWindow(dlg)) return -1;
  return kv::RunModal(dlg, templ ? templ->id : 0);
}

// The window lives on until RunModal has read the result; a second call before that replaces the
// first result.
BOOL EndDialog(HWND dlg, INT_PTR result) {
  std::lock_guard lock(kv::win::Windows().mutex);
  HWND__* w = kv::win::Find(dlg);
  if (!w) return FALSE;
  w->ended = true;
  w->result = result;
  return TRUE;
}

BOOL CenterWindow(HWND child, HWND parent) {
  RECT c, p;
  if (!GetWindowRect(child, &c)) return FALSE;
  if (!parent || !GetWindowRect(parent, &p)) p = {0, 0, 1920, 1080};
  int w = c.right - c.left, h = c.bottom - c.top;
  // Half the sum of the edges is the middle: a 400 x 300 window on the 1920 x 1080 fallback goes
  // to (760, 390).
  POINT at{(p.left + p.right - w) / 2, (p.top + p.bottom - h) / 2};
  if (HWND up = GetParent(child)) ScreenToClient(up, &at);
  return SetWindowPos(child, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
