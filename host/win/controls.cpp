/*
 * Implements the window procedures of buttons, edits, list boxes and combo boxes, and dialog
 * helpers that work on controls through messages and window text. ClassProc finds the procedure
 * for a class name; each procedure here fetches its window's record with StateOf, answers the
 * messages it knows and leaves the rest to DefWindowProcW. List and combo boxes share one record
 * type and the helpers that search and edit it. Clicks, focus changes and new edit text reach the
 * parent through NotifyParent, whereas selection messages notify nobody.
 */
#include "host/win/controls.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "host/win/control_classes.h"

namespace kv::win {

// Names must match exactly, case included; an unknown name gives null.
WNDPROC ClassProc(const std::wstring& name) {
  static const std::pair<const wchar_t*, WNDPROC> classes[] = {
      {L"Button", ButtonProc},           {L"Edit", EditProc},           {L"ComboBox", ComboBoxProc},
      {L"ListBox", ListBoxProc},         {L"CustButton", CustButtonProc}, {L"SpinnerControl", SpinnerProc},
      {L"CustEdit", CustEditProc},       {L"CustStatus", CustStatusProc}, {L"ColorSwatch", ColorSwatchProc},
      {L"CustToolbar", CustToolbarProc},
  };
  for (const auto& [n, proc] : classes)
    if (name == n) return proc;
  return nullptr;
}

// Sent rather than posted, so the parent has dealt with the notification before the control
// carries on.
void NotifyParent(HWND ctl, WORD code) {
  HWND parent = GetParent(ctl);
  if (parent) SendMessageW(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(ctl)), code), LPARAM(ctl));
}

DWORD StyleOf(HWND h) { return DWORD(GetWindowLongPtrW(h, GWL_STYLE)); }

namespace {

struct ButtonState {
  WPARAM check = BST_UNCHECKED;
};

// The class is checked first because other classes use the same style bits for other things:
// ES_MULTILINE has the value of BS_RADIOBUTTON.
bool IsRadio(HWND h) {
  if (WindowClassName(h) != L"Button") return false;
  DWORD t = StyleOf(h) & BS_TYPEMASK;
  return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}

// The radio buttons of h's group: from the nearest sibling at or before h
// that starts a group (WS_GROUP) up to the next one that does.
std::vector<HWND> RadioGroup(HWND h) {
  std::vector<HWND> sib = ChildWindows(GetParent(h));
  auto it = std::find(sib.begin(), sib.end(), h);
  if (it == sib.end()) return {h};
  // A control that is not a radio button also bounds the group. With radio buttons A (WS_GROUP),
  // B, C (WS_GROUP), D in a row, starting from B gives A and B, and starting from D gives C and D.
  auto first = it;
  while (first != sib.begin() && !(StyleOf(*first) & WS_GROUP) && IsRadio(*(first - 1))) --first;
  std::vector<HWND> group;
  for (auto k = first; k != sib.end() && IsRadio(*k); ++k) {
    // The first button is exempt, since it normally carries the WS_GROUP that started this group.
    if (k != first && (StyleOf(*k) & WS_GROUP)) break;
    group.push_back(*k);
  }
  return group;
}

struct EditState {
  bool settingText = false;
};

struct Item {
  std::wstring text;
  LPARAM data = 0;
  bool selected = false;
};

struct ListState {
  std::vector<Item> items;
  // Index of the current item, or -1 for none. Insert and Delete shift it so that it stays on the
  // same item.
  int cur = -1;
  int top = 0;
  int extent = 0;
};

// WPARAM is unsigned, so an index of -1 becomes a huge number and fails this one test too.
bool ValidIndex(const ListState& s, WPARAM i) { return i < s.items.size(); }

// Returns the length without the terminator; a null buffer asks for the length alone. The buffer
// must have room for the text and its terminator, which callers can find out with LB_GETTEXTLEN or
// CB_GETLBTEXTLEN.
LRESULT CopyText(const std::wstring& text, LPARAM buf) {
  if (!buf) return LRESULT(text.size());
  auto* out = reinterpret_cast<wchar_t*>(buf);
  std::wmemcpy(out, text.data(), text.size());
  out[text.size()] = 0;
  return LRESULT(text.size());
}

// Compares the first n characters only, and a text shorter than n never matches. FindItem passes
// the wanted text's length, which makes this a prefix test.
bool EqualNoCase(const std::wstring& a, const std::wstring& b, size_t n) {
  if (a.size() < n || b.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::towlower(wint_t(a[i])) != std::towlower(wint_t(b[i]))) return false;
  return true;
}

// CB_FINDSTRING / LB_FINDSTRING(EXACT): the first item after `after`
// (wrapping) whose text starts with (or is) the given one, ignoring case.
LRESULT FindItem(const ListState& s, WPARAM after, LPARAM text, bool exact) {
  if (!text) return LB_ERR;
  std::wstring want = reinterpret_cast<const wchar_t*>(text);
  size_t n = s.items.size();
  // An index of -1 or past the end starts the search at item 0. With 3 items and after = 1 the
  // order is 2, 0, 1, so the item given is itself looked at last.
  size_t start = after < n ? after + 1 : 0;
  for (size_t k = 0; k < n; ++k) {
    size_t i = (start + k) % n;
    const std::wstring& t = s.items[i].text;
    if (exact ? (t.size() == want.size() && EqualNoCase(t, want, want.size())) : EqualNoCase(t, want, want.size()))
      return LRESULT(i);
  }
  return LB_ERR;
}

// Position -1, or one past the end, appends; null text is stored as an empty item. Returns the
// index where the item landed.
LRESULT Insert(ListState& s, WPARAM at, LPARAM text) {
  Item item{text ? reinterpret_cast<const wchar_t*>(text) : L""};
  size_t pos = at == WPARAM(-1) || at > s.items.size() ? s.items.size() : at;
  s.items.insert(s.items.begin() + std::ptrdiff_t(pos), item);
  // With item 2 current, inserting at 2 or before makes it item 3.
  if (s.cur >= int(pos)) ++s.cur;
  return LRESULT(pos);
}

// Returns the number of items left. Deleting the current item leaves none current instead of
// moving to a neighbour.
LRESULT Delete(ListState& s, WPARAM at) {
  if (!ValidIndex(s, at)) return LB_ERR;
  s.items.erase(s.items.begin() + std::ptrdiff_t(at));
  if (s.cur == int(at)) s.cur = -1;
  else if (s.cur > int(at)) --s.cur;
  return LRESULT(s.items.size());
}

}  // namespace

LRESULT CALLBACK ButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ButtonState& s = StateOf<ButtonState>(h);
  switch (msg) {
    case BM_GETCHECK: return LRESULT(s.check);
    case BM_SETCHECK: s.check = wp; return 0;
    case BM_CLICK: {
      if (!IsWindowEnabled(h)) return 0;
      // Only the auto types change their own check mark; the plain ones leave that to the parent.
      // The mark changes before BN_CLICKED goes out, so a parent that asks for it in its handler
      // gets the new state.
      DWORD type = StyleOf(h) & BS_TYPEMASK;
      if (type == BS_AUTOCHECKBOX) s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      // Cycles 0, 1, 2 and back to 0.
      if (type == BS_AUTO3STATE) s.check = (s.check + 1) % 3;
      if (type == BS_AUTORADIOBUTTON) {
        // Each button keeps its own record, so the others are cleared by message.
        for (HWND r : RadioGroup(h)) SendMessageW(r, BM_SETCHECK, r == h ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      if (type != BS_GROUPBOX) NotifyParent(h, BN_CLICKED);
      return 0;
    }
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  EditState& s = StateOf<EditState>(h);
  switch (msg) {
    case WM_SETTEXT: {
      // The text is stored before the parent hears of it, so a handler that reads the edit sees
      // the new text.
      LRESULT r = DefWindowProcW(h, msg, wp, lp);
      // A parent may set the text again while it handles EN_CHANGE. The flag keeps that inner
      // change silent; otherwise the two could call each other without end.
      if (!s.settingText) {
        s.settingText = true;
        NotifyParent(h, EN_CHANGE);
        s.settingText = false;
      }
      return r;
    }
    case WM_SETFOCUS: NotifyParent(h, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: NotifyParent(h, EN_KILLFOCUS); return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

LRESULT CALLBACK ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ListState& s = StateOf<ListState>(h);
  // Splits the selection messages: LB_SETCURSEL is refused on a multiple-selection list, and the
  // LB_SETSEL family on a single-selection one.
  bool multi = (StyleOf(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  switch (msg) {
    case LB_ADDSTRING: return Insert(s, WPARAM(-1), lp);
    case LB_INSERTSTRING: return Insert(s, wp, lp);
    case LB_DELETESTRING: return Delete(s, wp);
    case LB_RESETCONTENT: s.items.clear(); s.cur = -1; s.top = 0; return 0;
    case LB_GETCOUNT: return LRESULT(s.items.size());
    case LB_GETTEXT: return ValidIndex(s, wp) ? CopyText(s.items[wp].text, lp) : LB_ERR;
    case LB_GETTEXTLEN: return ValidIndex(s, wp) ? LRESULT(s.items[wp].text.size()) : LB_ERR;
    case LB_GETITEMDATA: return ValidIndex(s, wp) ? s.items[wp].data : LB_ERR;
    case LB_SETITEMDATA: if (!ValidIndex(s, wp)) return LB_ERR; s.items[wp].data = lp; return 0;
    case LB_FINDSTRING: return FindItem(s, wp, lp, false);
    case LB_FINDSTRINGEXACT: return FindItem(s, wp, lp, true);
    case LB_GETCURSEL: return s.cur;
    case LB_SETCURSEL: {
      // Single selection only; -1 clears it.
      if (multi) return LB_ERR;
      for (Item& i : s.items) i.selected = false;
      // The old selection is already cleared here, so a bad index drops it as well. Only -1 counts
      // as success.
      if (!ValidIndex(s, wp)) { s.cur = -1; return wp == WPARAM(-1) ? 0 : LB_ERR; }
      s.cur = int(wp);
      s.items[wp].selected = true;
      return LRESULT(wp);
    }
    case LB_GETSEL: return ValidIndex(s, wp) ? LRESULT(s.items[wp].selected) : LB_ERR;
    case LB_SETSEL: {
      if (!multi) return LB_ERR;
      // Narrowing to int first lets a -1 that arrives as 0xFFFFFFFF still be seen as -1, which
      // means every item.
      auto index = LPARAM(int(lp));
      if (index == -1) {
        for (Item& i : s.items) i.selected = wp != 0;
        return 0;
      }
      if (!ValidIndex(s, WPARAM(index))) return LB_ERR;
      s.items[size_t(index)].selected = wp != 0;
      s.cur = int(index);
      return 0;
    }
    case LB_SELITEMRANGE: {
      if (!multi) return LB_ERR;
      // The two ends come packed in one value and in either order: 0x00050002 covers items 2 to 5.
      // Indices without an item are skipped.
      int a = LOWORD(WPARAM(lp)), b = HIWORD(WPARAM(lp));
      for (int i = std::min(a, b); i <= std::max(a, b); ++i)
        if (ValidIndex(s, WPARAM(i))) s.items[size_t(i)].selected = wp != 0;
      return 0;
    }
    case LB_GETSELCOUNT: {
      if (!multi) return LB_ERR;
      return LRESULT(std::count_if(s.items.begin(), s.items.end(), [](const Item& i) { return i.selected; }));
    }
    case LB_GETSELITEMS: {
      if (!multi) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lp);
      int n = 0;
      // Stops after wp indices, so the caller's array must hold at least that many. They are
      // written in ascending order.
      for (size_t i = 0; i < s.items.size() && WPARAM(n) < wp; ++i)
        if (s.items[i].selected) {
          if (out) out[n] = int(i);
          ++n;
        }
      return n;
    }
    case LB_GETTOPINDEX: return s.top;
    // An empty list takes any index, as there is none it could be checked against.
    case LB_SETTOPINDEX: if (!ValidIndex(s, wp) && !s.items.empty()) return LB_ERR; s.top = int(wp); return 0;
    case LB_GETHORIZONTALEXTENT: return s.extent;
    case LB_SETHORIZONTALEXTENT: s.extent = int(wp); return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

LRESULT CALLBACK ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ListState& s = StateOf<ListState>(h);
  // The combo box's window text mirrors the current item, so this has to follow every step that
  // changes the current index or removes items. Inserting needs no call, because the current item
  // stays the same.
  auto showCurrent = [&] { SetWindowTextW(h, s.cur >= 0 ? s.items[size_t(s.cur)].text.c_str() : L""); };
  switch (msg) {
    case CB_ADDSTRING: return Insert(s, WPARAM(-1), lp);
    case CB_INSERTSTRING: return Insert(s, wp, lp);
    case CB_DELETESTRING: { LRESULT r = Delete(s, wp); showCurrent(); return r; }
    case CB_RESETCONTENT: s.items.clear(); s.cur = -1; showCurrent(); return 0;
    case CB_GETCOUNT: return LRESULT(s.items.size());
    case CB_GETLBTEXT: return ValidIndex(s, wp) ? CopyText(s.items[wp].text, lp) : CB_ERR;
    case CB_GETLBTEXTLEN: return ValidIndex(s, wp) ? LRESULT(s.items[wp].text.size()) : CB_ERR;
    case CB_GETITEMDATA: return ValidIndex(s, wp) ? s.items[wp].data : CB_ERR;
    case CB_SETITEMDATA: if (!ValidIndex(s, wp)) return CB_ERR; s.items[wp].data = lp; return 0;
    case CB_FINDSTRING: return FindItem(s, wp, lp, false);
    case CB_FINDSTRINGEXACT: return FindItem(s, wp, lp, true);
    case CB_GETCURSEL: return s.cur;
    case CB_SETCURSEL:
      // Any invalid index, -1 included, clears the selection and the text and returns CB_ERR,
      // unlike LB_SETCURSEL, where -1 succeeds.
      s.cur = ValidIndex(s, wp) ? int(wp) : -1;
      showCurrent();
      return ValidIndex(s, wp) ? LRESULT(wp) : CB_ERR;
    case CB_SELECTSTRING: {
      LRESULT i = FindItem(s, wp, lp, false);
      // Without a match the current item and the text stay as they were.
      if (i != CB_ERR) { s.cur = int(i); showCurrent(); }
      return i;
    }
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

}  // namespace kv::win

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND b = GetDlgItem(dlg, id);
  if (!b) return FALSE;
  SendMessageW(b, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dlg, int id) { return UINT(SendMessageW(GetDlgItem(dlg, id), BM_GETCHECK, 0, 0)); }

BOOL CheckRadioButton(HWND dlg, int first, int last, int check) {
  if (!IsWindow(dlg)) return FALSE;
  // Ids without a control are passed over, so the range may have gaps. A check id outside the
  // range leaves every button in it unchecked.
  for (int id = first; id <= last; ++id)
    if (HWND b = GetDlgItem(dlg, id)) SendMessageW(b, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

UINT GetDlgItemTextW(HWND dlg, int id, LPWSTR buf, int cch) { return UINT(GetWindowTextW(GetDlgItem(dlg, id), buf, cch)); }

UINT GetDlgItemInt(HWND dlg, int id, BOOL* ok, BOOL isSigned) {
  // Set to FALSE up front, so each early return below reports failure and a 0 result can be told
  // from a real zero.
  if (ok) *ok = FALSE;
  HWND item = GetDlgItem(dlg, id);
  if (!item) return 0;
  std::wstring text(size_t(GetWindowTextLengthW(item)) + 1, L'\0');
  GetWindowTextW(item, text.data(), int(text.size()));
  wchar_t* end = nullptr;
  long long v = std::wcstoll(text.c_str(), &end, 10);
  // The number may be followed by white space and then anything: "12 mm" gives 12, but "12mm" and
  // an empty text fail.
  if (end == text.c_str() || (end && *end && !std::iswspace(wint_t(*end)))) return 0;
  if (!isSigned && v < 0) return 0;
  // Parsing in 64 bits lets a number too big for 32 be refused here instead of being cut down.
  // Text beyond even 64 bits is clamped by wcstoll and fails as well.
  if (v > 0xffffffffLL || v < -0x80000000LL) return 0;
  if (ok) *ok = TRUE;
  // A negative value comes back as its 32-bit pattern, -1 as 0xFFFFFFFF, for the caller to cast to
  // int.
  return UINT(v);
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
  // The same bits read differently: 0xFFFFFFFF is written as -1 when signed and as 4294967295 when
  // not.
  std::wstring t = isSigned ? std::to_wstring(int(value)) : std::to_wstring(value);
  return SetDlgItemTextW(dlg, id, t.c_str());
}
