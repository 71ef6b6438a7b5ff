/*
 * Plays the user's part on controls, and describes them in words. An input function first checks
 * the control's state and class, then sends it messages or sets its text. When it refuses, it
 * returns false and, if error is not null, writes the reason; on success error stays as it was. A
 * spinner is moved by SpinnerDown, any number of SpinnerDrag calls and SpinnerUp, in that order.
 */
#include "host/win/user_input.h"

#include <functional>

#include "host/win/control_classes.h"
#include "host/win/controls.h"
#include "host/win/custcont.h"

namespace kv {
namespace {

std::wstring TextOf(HWND h) {
  // One character more than the length, because GetWindowTextW also writes a terminator; the
  // resize then cuts the string to the length it returned.
  std::wstring t(size_t(GetWindowTextLengthW(h)) + 1, L'\0');
  t.resize(size_t(GetWindowTextW(h, t.data(), int(t.size()))));
  return t;
}

std::wstring Name(HWND h) { return L"control " + std::to_wstring(GetDlgCtrlID(h)); }

bool Fail(std::wstring* error, const std::wstring& why) {
  if (error) *error = why;
  return false;
}

// A control a user can reach: alive, shown and enabled.
bool Usable(HWND h, std::wstring* error) {
  if (!IsWindow(h)) return Fail(error, L"no such control");
  if (!IsWindowVisible(h)) return Fail(error, Name(h) + L" is hidden");
  if (!IsWindowEnabled(h)) return Fail(error, Name(h) + L" is disabled");
  return true;
}

bool Is(HWND h, const wchar_t* cls) { return WindowClassName(h) == cls; }

DWORD ButtonType(HWND h) { return win::StyleOf(h) & BS_TYPEMASK; }

bool Wrong(HWND h, std::wstring* error, const wchar_t* what) {
  return Fail(error, Name(h) + L" (" + ViewControl(h).kind + L") cannot be " + what);
}

}  // namespace

bool Click(HWND ctl, std::wstring* error) {
  if (!Usable(ctl, error)) return false;
  // A group box shares the class "Button" but has nothing to click, so its style rules it out.
  bool button = (Is(ctl, L"Button") && ButtonType(ctl) != BS_GROUPBOX) || Is(ctl, L"CustButton");
  if (!button) return Wrong(ctl, error, L"clicked");
  SetFocus(ctl);
  SendMessageW(ctl, Is(ctl, L"Button") ? BM_CLICK : win::KVM_CLICK, 0, 0);
  return true;
}

bool RightClick(HWND ctl, std::wstring* error) {
  if (!Usable(ctl, error)) return false;
  if (!Is(ctl, L"CustButton")) return Wrong(ctl, error, L"right-clicked");
  SendMessageW(ctl, win::KVM_RIGHT_CLICK, 0, 0);
  return true;
}

// Compares the present state with the wanted one and clicks only on a difference, so a change
// takes the same path as a user's click. The state is not read back afterwards.
bool SetChecked(HWND ctl, bool checked, std::wstring* error) {
  if (!Usable(ctl, error)) return false;
  bool now;
  if (ICustButton* b = GetICustButton(ctl)) {
    if (b->GetType() != CBT_CHECK) return Wrong(ctl, error, L"checked");
    now = b->IsChecked() != 0;
  } else if (Is(ctl, L"Button")) {
    DWORD t = ButtonType(ctl);
    if (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_GROUPBOX) return Wrong(ctl, error, L"checked");
    now = SendMessageW(ctl, BM_GETCHECK, 0, 0) == BST_CHECKED;
    // A radio button is unchecked by checking another one of its group.
    if ((t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON) && !checked && now)
      return Fail(error, Name(ctl) + L" is a radio button: check another one of its group");
  } else {
    return Wrong(ctl, error, L"checked");
  }
  return now == checked || Click(ctl, error);
}

bool TypeText(HWND ctl, const std::wstring& text, bool enter, std::wstring* error) {
  if (!Usable(ctl, error)) return false;
  if (Is(ctl, L"CustEdit")) {
    // The message carries the address of the text, which is good only until the call returns. A
    // result of 0 is taken to mean read-only.
    if (!SendMessageW(ctl, win::KVM_TYPE, enter, LPARAM(text.c_str()))) return Fail(error, Name(ctl) + L" is read-only");
    return true;
  }
  if (!Is(ctl, L"Edit")) return Wrong(ctl, error, L"typed into");
  // SetWindowTextW would replace the text of a read-only edit as well, so the style is tested
  // here.
  if (win::StyleOf(ctl) & ES_READONLY) return Fail(error, Name(ctl) + L" is read-only");
  SetFocus(ctl);
  SetWindowTextW(ctl, text.c_str());  // EN_CHANGE
  return true;
}

bool SpinnerDown(HWND spinner, std::wstring* error) {
  if (!Usable(spinner, error)) return false;
  if (!Is(spinner, L"SpinnerControl")) return Wrong(spinner, error, L"dragged");
  if (!SendMessageW(spinner, win::KVM_SPIN_DOWN, 0, 0)) return Fail(error, Name(spinner) + L" is already held");
  return true;
}

bool SpinnerDrag(HWND spinner, double value, std::wstring* error) {
  // Tests only that the spinner exists, not that it is usable, so a drag can go on after the
  // control was disabled or hidden. SpinnerUp does the same, so the drag can also end.
  if (!IsWindow(spinner) || !Is(spinner, L"SpinnerControl")) return Fail(error, L"no such spinner");
  if (!SendMessageW(spinner, win::KVM_SPIN_DRAG, 0, LPARAM(&value)))
    return Fail(error, Name(spinner) + L" is not held down");
  return true;
}

bool SpinnerUp(HWND spinner, bool cancel, std::wstring* error) {
  if (!IsWindow(spinner) || !Is(spinner, L"SpinnerControl")) return Fail(error, L"no such spinner");
  if (!SendMessageW(spinner, win::KVM_SPIN_UP, cancel, 0)) return Fail(error, Name(spinner) + L" is not held down");
  return true;
}

bool SetSpinnerValue(HWND spinner, double value, std::wstring* error) {
  if (!Usable(spinner, error)) return false;
  ISpinnerControl* s = GetISpinner(spinner);
  if (!s) return Wrong(spinner, error, L"set");
  HWND edit = s->GetLinkedEdit();
  // With a linked edit the value is typed and confirmed with Enter, so the edit must be usable
  // too. Without one the spinner is held, dragged and released, each step only if the one before
  // succeeded.
  if (IsWindow(edit) && Is(edit, L"CustEdit"))
    return TypeText(edit, SpinnerText(value, s->IsIntSpinner() != 0), true, error);
  return SpinnerDown(spinner, error) && SpinnerDrag(spinner, value, error) && SpinnerUp(spinner, false, error);
}

bool SelectItems(HWND ctl, const std::vector<int>& items, std::wstring* error) {
  if (!Usable(ctl, error)) return false;
  bool combo = Is(ctl, L"ComboBox");
  if (!combo && !Is(ctl, L"ListBox")) return Wrong(ctl, error, L"given a selection");
  int count = int(SendMessageW(ctl, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
  // Indexes are checked before anything changes. They count from 0 but the message counts from 1:
  // index 3 in a list of three reads "has no item 4 (it has 3)".
  for (int i : items)
    if (i < 0 || i >= count)
      return Fail(error, Name(ctl) + L" has no item " + std::to_wstring(i + 1) + L" (it has " + std::to_wstring(count) +
                             L")");
  DWORD style = win::StyleOf(ctl);
  // The LBS_ bits belong to a list box's style, so a combo box is not tested for them. An empty
  // items list passes only for multi, where it clears the selection.
  bool multi = !combo && (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
  if (!multi && items.size() != 1) return Fail(error, Name(ctl) + L" takes one item");
  SetFocus(ctl);
  if (combo) {
    SendMessageW(ctl, CB_SETCURSEL, WPARAM(items[0]), 0);
    // Setting a selection by message sends no notification, so the parent is told here, as after a
    // user's choice.
    win::NotifyParent(ctl, CBN_SELCHANGE);
    return true;
  }
  if (multi) {
    // Index -1 addresses all items: the old selection is cleared, then the wanted ones are added.
    SendMessageW(ctl, LB_SETSEL, FALSE, -1);
    for (int i : items) SendMessageW(ctl, LB_SETSEL, TRUE, i);
  } else {
    SendMessageW(ctl, LB_SETCURSEL, WPARAM(items[0]), 0);
  }
  if (style & LBS_NOTIFY) win::NotifyParent(ctl, LBN_SELCHANGE);
  return true;
}

bool DoubleClickItem(HWND ctl, int item, std::wstring* error) {
  bool combo = IsWindow(ctl) && Is(ctl, L"ComboBox");
  if (!SelectItems(ctl, {item}, error)) return false;
  if (combo) win::NotifyParent(ctl, CBN_DBLCLK);
  else if (win::StyleOf(ctl) & LBS_NOTIFY) win::NotifyParent(ctl, LBN_DBLCLK);
  return true;
}

bool PickColor(HWND swatch, const AColor& c, std::wstring* error) {
  if (!Usable(swatch, error)) return false;
  if (!Is(swatch, L"ColorSwatch")) return Wrong(swatch, error, L"given a colour");
  SendMessageW(swatch, win::KVM_PICK_COLOR, 0, LPARAM(&c));
  return true;
}

// Does not ask for a usable control, so hidden and disabled ones are described too. Where the
// window text is the content, as in edits, combo boxes and status fields, it moves from caption to
// value.
ControlView ViewControl(HWND h) {
  ControlView v;
  v.id = GetDlgCtrlID(h);
  v.caption = TextOf(h);
  v.enabled = IsWindowEnabled(h) != 0;
  v.visible = IsWindowVisible(h) != 0;
  std::wstring cls = WindowClassName(h);
  auto onOff = [](bool b) { return std::wstring(b ? L"on" : L"off"); };
  if (cls == L"Button") {
    DWORD t = ButtonType(h);
    bool checked = SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED;
    switch (t) {
      case BS_GROUPBOX: v.kind = L"group box"; break;
      case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: v.kind = L"radio button"; v.value = onOff(checked); break;
      case BS_PUSHBUTTON: case BS_DEFPUSHBUTTON: v.kind = L"push button"; break;
      default: v.kind = L"check box"; v.value = onOff(checked); break;
    }
  } else if (cls == L"Static") {
    v.kind = L"label";
  } else if (cls == L"Edit") {
    v.kind = L"edit";
    v.value = v.caption;
    v.caption.clear();
  } else if (cls == L"ComboBox") {
    v.kind = L"combo box";
    v.value = v.caption;
    v.caption.clear();
  } else if (cls == L"ListBox") {
    v.kind = L"list box";
    int n = int(SendMessageW(h, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      if (SendMessageW(h, LB_GETSEL, WPARAM(i), 0) <= 0) continue;
      std::wstring item(size_t(SendMessageW(h, LB_GETTEXTLEN, WPARAM(i), 0)) + 1, L'\0');
      item.resize(size_t(SendMessageW(h, LB_GETTEXT, WPARAM(i), LPARAM(item.data()))));
      v.value += (v.value.empty() ? L"" : L", ") + item;
    }
  } else if (ICustButton* b = GetICustButton(h)) {
    v.kind = b->GetType() == CBT_CHECK ? L"check button" : L"custom button";
    if (b->GetType() == CBT_CHECK) v.value = onOff(b->IsChecked() != 0);
  } else if (ISpinnerControl* s = GetISpinner(h)) {
    v.kind = L"spinner";
    // An indeterminate spinner shows no number; with key brackets as well, the value is "[]".
    v.value = s->IsIndeterminate() ? L"" : SpinnerText(s->GetFVal(), s->IsIntSpinner() != 0);
    if (s->GetKeyBrackets()) v.value = L"[" + v.value + L"]";
  } else if (cls == L"CustEdit") {
    v.kind = L"custom edit";
    v.value = v.caption;
    v.caption.clear();
  } else if (cls == L"CustStatus") {
    v.kind = L"status";
    v.value = v.caption;
    v.caption.clear();
  } else if (IColorSwatch* c = GetIColorSwatch(h)) {
    v.kind = L"colour swatch";
    // A COLORREF holds red in its lowest byte, so 0x0000FF reads "255 0 0".
    COLORREF rgb = c->GetColor();
    v.value = std::to_wstring(GetRValue(rgb)) + L" " + std::to_wstring(GetGValue(rgb)) + L" " +
              std::to_wstring(GetBValue(rgb));
  } else if (cls == L"CustToolbar") {
    v.kind = L"toolbar";
  } else if (cls == L"CustImage") {
    v.kind = L"image";
  } else {
    v.kind = cls;
  }
  return v;
}

std::vector<HWND> DialogControls(HWND dlg) {
  std::vector<HWND> out;
  for (HWND c : ChildWindows(dlg)) {
    if (WindowClassName(c) == L"#32770") continue;  // a dialog inside: not a control of this one
    out.push_back(c);
    // The tools are children of the toolbar, not of the dialog, so they are fetched here and
    // listed right after it.
    if (WindowClassName(c) == L"CustToolbar")
      for (HWND tool : ChildWindows(c)) out.push_back(tool);
  }
  return out;
}

// Looks at all direct children before going deeper, so a control of the dialog itself wins over a
// nested one with the same id. Unlike DialogControls it also searches inside nested dialogs,
// though it does not return such a dialog itself.
HWND FindControl(HWND dlg, int id) {
  std::function<HWND(HWND)> walk = [&](HWND w) -> HWND {
    for (HWND c : ChildWindows(w))
      if (GetDlgCtrlID(c) == id && WindowClassName(c) != L"#32770") return c;
    for (HWND c : ChildWindows(w))
      if (HWND found = walk(c)) return found;
    return nullptr;
  };
  return IsWindow(dlg) ? walk(dlg) : nullptr;
}

}  // namespace kv
