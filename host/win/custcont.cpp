/*
 * Implements the behaviour of the custom controls without drawing them. Each control's state
 * struct implements its public interface and is tied to a window through StateOf, so the window
 * procedure and a caller holding the interface work on the same object. User actions arrive as
 * KVM_ messages, change that state and are reported to the parent through NotifyParent or
 * SendToParent. A spinner and its linked edit hold each other's window handle: Commit passes typed
 * text to the spinner, and Show writes the accepted value back.
 */
#include "host/win/custcont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "host/win/control_classes.h"
#include "host/win/controls.h"
#include "host/win/imagelist.h"

namespace kv {
std::wstring SpinnerText(double v, bool isInt) {
  char buf[64];
  if (isInt) {
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(std::llround(v)));
  } else {
    // Three decimals are printed first and zeros then stripped down to one after the point: 12
    // goes from "12.000" to "12.0", 0.25 from "0.250" to "0.25".
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s = buf;
    while (s.size() > 1 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
    // A tiny negative value such as -0.0001 prints as "-0.000" and is stripped to "-0.0"; the sign
    // is dropped so that zero has one spelling.
    if (s == "-0.0") s = "0.0";
    return std::wstring(s.begin(), s.end());
  }
  std::string s = buf;
  return std::wstring(s.begin(), s.end());
}
}  // namespace kv

namespace kv::win {
namespace {

using kv::win::StateOf;

// The tooltip part every custom control shares.
struct Tip {
  std::wstring text;
  bool on = false;
  void Set(BOOL onOff, const MCHAR* t) {
    on = onOff != 0;
    // The text is kept even when the tooltip is off; Shown decides whether it is visible. A null
    // text counts as empty.
    text = t ? t : L"";
  }
  std::wstring Shown() const { return on ? text : std::wstring(); }
};

// Copies at most size - 1 characters and always ends the result with a zero, so size counts the
// terminator: "12.50" into a size of 4 gives "12.". A null buffer or a size below 1 leaves the
// output alone.
void CopyOut(const std::wstring& s, MCHAR* out, int size) {
  if (!out || size <= 0) return;
  int n = std::min(int(s.size()), size - 1);
  std::wmemcpy(out, s.data(), size_t(n));
  out[n] = 0;
}

std::wstring TextOf(HWND h) {
  // One extra character makes room for the terminator that GetWindowTextW writes; the resize below
  // cuts the string back to the characters really copied.
  std::wstring t(size_t(GetWindowTextLengthW(h)) + 1, L'\0');
  int n = GetWindowTextW(h, t.data(), int(t.size()));
  t.resize(size_t(n));
  return t;
}

// Packs a control's notification: the id in the low word of wParam, the given value in the high
// word and the control's window in lParam. Without a parent nothing is sent.
void SendToParent(HWND ctl, UINT msg, WORD high) {
  HWND parent = GetParent(ctl);
  if (parent) SendMessageW(parent, msg, MAKEWPARAM(WORD(GetDlgCtrlID(ctl)), high), LPARAM(ctl));
}

// Accepts a whole text as one finite number, with trailing spaces allowed: "12 " gives 12, while
// "12abc", an empty text and "inf" fail. On failure v is left as it was.
bool ParseNumber(const std::wstring& text, double& v) {
  wchar_t* end = nullptr;
  double d = std::wcstod(text.c_str(), &end);
  if (end == text.c_str() || !std::isfinite(d)) return false;
  while (end && *end == L' ') ++end;
  if (end && *end) return false;
  v = d;
  return true;
}

// ---- buttons ----

struct ButtonState : ICustButton {
  HWND h = nullptr;
  CustButType type = CBT_PUSH;
  bool checked = false;
  HIMAGELIST images = nullptr;
  // In the order enabled out, enabled in, disabled out, disabled in, which GetCurrentImage relies
  // on for its index sum.
  int img[4] = {-1, -1, -1, -1};
  int w = 0, ht = 0;
  COLORREF highlight = RGB(0, 120, 215);
  bool checkHighlight = true, downNotify = false, rightNotify = false;
  Tip tip;

  HWND GetHwnd() override { return h; }
  void SetTooltip(BOOL onOff, const MCHAR* t) override { tip.Set(onOff, t); }
  std::wstring GetTooltip() override { return tip.Shown(); }
  void GetText(MCHAR* text, int size) override { CopyOut(TextOf(h), text, size); }
  void GetText(MSTR& text) override { text = TextOf(h); }
  void SetText(const MCHAR* text) override { SetWindowTextW(h, text); }
  void SetImage(HIMAGELIST list, int outEn, int inEn, int outDis, int inDis, int iw, int ih) override {
    images = list;
    img[0] = outEn; img[1] = inEn; img[2] = outDis; img[3] = inDis;
    w = iw;
    ht = ih;
  }
  void SetType(CustButType t) override { type = t; }
  CustButType GetType() override { return type; }
  void SetCheck(BOOL c) override { checked = c != 0; }
  BOOL IsChecked() override { return checked ? TRUE : FALSE; }
  void SetCheckHighlight(BOOL on) override { checkHighlight = on != 0; }
  void SetButtonDownNotify(BOOL n) override { downNotify = n != 0; }
  void SetRightClickNotify(BOOL n) override { rightNotify = n != 0; }
  void SetHighlightColor(COLORREF c) override { highlight = c; }
  COLORREF GetHighlightColor() override { return highlight; }
  HIMAGELIST GetImageList() override { return images; }
  int GetCurrentImage() override {
    if (!images) return -1;
    bool enabled = IsWindowEnabled(h);
    // Being checked adds 1 and being disabled adds 2, so a checked, disabled check button shows
    // img[3]. A push button ignores the checked flag here.
    return img[(checked && type == CBT_CHECK ? 1 : 0) + (enabled ? 0 : 2)];
  }
};

// ---- edits and spinners ----

struct EditState : ICustEdit {
  HWND h = nullptr;
  HWND spinner = nullptr;  // the spinner this edit shows, if linked
  // changed is set by typing alone, not by SetText, and marks text that has not been committed
  // yet.
  bool wantReturn = false, gotReturn = false, notifyOnKill = true, readOnly = false, changed = false;
  Tip tip;

  HWND GetHwnd() override { return h; }
  void SetTooltip(BOOL onOff, const MCHAR* t) override { tip.Set(onOff, t); }
  std::wstring GetTooltip() override { return tip.Shown(); }
  void GetText(MCHAR* text, int size) override { CopyOut(TextOf(h), text, size); }
  void GetText(MSTR& text) override { text = TextOf(h); }
  int GetTextLength() override { return GetWindowTextLengthW(h); }
  void SetText(const MCHAR* text) override { SetWindowTextW(h, text); }
  void SetText(int v) override { SetWindowTextW(h, std::to_wstring(v).c_str()); }
  void SetText(float v, int precision) override {
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%.*f", std::clamp(precision, 0, 9), double(v));
    SetWindowTextW(h, buf);
  }
  int GetInt(BOOL* valid) override {
    double v = 0;
    // The range is tested on the double before rounding, because converting a number that does not
    // fit an int has no dependable result. Halves round away from zero: "2.5" gives 3. Failing
    // text gives 0, so only valid tells it from a real 0.
    bool ok = ParseNumber(TextOf(h), v) && v >= -2147483648.0 && v <= 2147483647.0;
    if (valid) *valid = ok;
    return ok ? int(std::lround(v)) : 0;
  }
  float GetFloat(BOOL* valid) override {
    double v = 0;
    // The bound lies just under the largest float, so the conversion below cannot overflow.
    bool ok = ParseNumber(TextOf(h), v) && std::fabs(v) <= 3.4e38;
    if (valid) *valid = ok;
    return ok ? float(v) : 0.f;
  }
  void WantReturn(BOOL yes) override { wantReturn = yes != 0; }
  // Reading the flag clears it, so one Enter is reported once.
  BOOL GotReturn() override {
    bool g = gotReturn;
    gotReturn = false;
    return g ? TRUE : FALSE;
  }
  void GiveFocus() override { ::SetFocus(h); }
  BOOL HasFocus() override { return ::GetFocus() == h ? TRUE : FALSE; }
  void SetNotifyOnKillFocus(BOOL on) override { notifyOnKill = on != 0; }
  void SetReadOnly(BOOL on) override { readOnly = on != 0; }

  // Enter, or leaving with a changed text: the spinner takes the value,
  // then the parent hears WM_CUSTEDIT_ENTER.
  void Commit() {
    // Cleared before anything is sent: if a handler moves the focus away, WM_KILLFOCUS must not
    // commit the same text again.
    changed = false;
    std::wstring text = TextOf(h);
    // The spinner goes first because it rewrites the edit's text with the value it accepted, and
    // the parent should read that one. Typing 5.5 for an int spinner leaves "6" in the edit,
    // limits permitting.
    if (IsWindow(spinner)) SendMessageW(spinner, KVM_EDIT_ENTER, 0, LPARAM(text.c_str()));
    SendToParent(h, WM_CUSTEDIT_ENTER, 0);
  }
};

constexpr bool IsIntEditType(int t) { return t == 1 || t == 4 || t == 7; }  // int, positive int, time

struct SpinnerState : ISpinnerControl {
  HWND h = nullptr;
  // lo must not exceed hi, as std::clamp requires; SetLimits keeps that order. dragStart is the
  // value a cancelled drag goes back to.
  double value = 0, lo = -1e30, hi = 1e30, reset = 0, dragStart = 0;
  float scale = 0.1f;
  bool autoScale = false, isInt = false, indeterminate = false, brackets = false, dragging = false;
  HWND edit = nullptr;
  int editType = 2;
  Tip tip;

  HWND GetHwnd() override { return h; }
  void SetTooltip(BOOL onOff, const MCHAR* t) override { tip.Set(onOff, t); }
  std::wstring GetTooltip() override { return tip.Shown(); }
  float GetFVal() override { return float(value); }
  int GetIVal() override { return int(std::lround(value)); }
  void SetAutoScale(BOOL on) override { autoScale = on != 0; }
  void SetScale(float s) override {
    scale = s;
    // An explicit scale ends automatic scaling; otherwise GetScale would go on ignoring it.
    autoScale = false;
  }
  // Automatic scaling gives one hundredth of the value's size but at least 0.1: a value of 500
  // gives 5, a value of 3 gives 0.1.
  float GetScale() override {
    // The automatic scale follows the value's size, as dragging would.
    return autoScale ? float(std::max(0.1, std::fabs(value) * 0.01)) : scale;
  }
  // Rounds before limiting, so rounding cannot push the result past a limit: an int spinner with
  // limits 0 to 10 turns 10.6 into 11 and then 10.
  double Clamp(double v) const {
    if (isInt) v = double(std::llround(v));
    return std::clamp(v, lo, hi);
  }
  // Writes the value to the linked edit, or a blank while indeterminate. The edit's changed flag
  // stays untouched, so the spinner's own output is not committed later as if it had been typed.
  void Show() {
    if (IsWindow(edit)) SetWindowTextW(edit, indeterminate ? L"" : kv::SpinnerText(value, isInt).c_str());
  }
  // The common path for new values. State and edit text are brought up to date before the parent
  // is told, so a handler that reads the spinner sees the new value. Storing a value also ends the
  // indeterminate state.
  void Store(double v, bool notify, bool duringDrag) {
    value = Clamp(v);
    indeterminate = false;
    Show();
    if (notify) SendToParent(h, CC_SPINNER_CHANGE, duringDrag ? 1 : 0);
  }
  // A NaN or infinite value is replaced by the present one, so the edit is still refreshed and a
  // requested notification still goes out.
  void SetValue(float v, int notify) override { Store(std::isfinite(v) ? v : value, notify != 0, false); }
  void SetValue(int v, int notify) override { Store(v, notify != 0, false); }
  void SetLimits(int mn, int mx, int limitCur) override { SetLimits(float(mn), float(mx), limitCur); }
  void SetLimits(float mn, float mx, int limitCur) override {
    // Limits given the wrong way round are sorted: SetLimits(10, 0) allows 0 to 10.
    lo = std::min(mn, mx);
    hi = std::max(mn, mx);
    // Without limitCur the present value may stay outside the new limits until the next Store
    // clamps it.
    if (limitCur) {
      value = Clamp(value);
      Show();
    }
  }
  float GetFMin() override { return float(lo); }
  float GetFMax() override { return float(hi); }
  void LinkToEdit(HWND e, int type) override;
  HWND GetLinkedEdit() override { return edit; }
  int GetEditType() override { return editType; }
  void SetIndeterminate(BOOL i) override {
    // The value itself is kept while the edit is blank, and GetFVal still returns it.
    indeterminate = i != 0;
    Show();
  }
  BOOL IsIndeterminate() override { return indeterminate ? TRUE : FALSE; }
  void SetResetValue(float v) override { reset = v; }
  void SetResetValue(int v) override { reset = v; }
  void SetKeyBrackets(BOOL on) override { brackets = on != 0; }
  BOOL GetKeyBrackets() override { return brackets ? TRUE : FALSE; }
  BOOL IsIntSpinner() override { return isInt ? TRUE : FALSE; }
  BOOL IsDragging() override { return dragging ? TRUE : FALSE; }
};

// IsWindow comes first, so a null or destroyed handle answers false before its class name is asked
// for.
bool IsClass(HWND h, const wchar_t* cls) { return IsWindow(h) && WindowClassName(h) == cls; }

// Moves the link to another edit, or drops it when e is null. The old edit loses its back link
// first, so text typed there no longer reaches this spinner. A window of another class can still
// show the value but gets no back link.
void SpinnerState::LinkToEdit(HWND e, int type) {
  if (IsClass(edit, L"CustEdit")) StateOf<EditState>(edit).spinner = nullptr;
  edit = e;
  editType = type;
  isInt = IsIntEditType(type);
  // isInt has to be set before this: linking with type 1 rounds a value of 2.6 to 3, which Show
  // then displays.
  value = Clamp(value);
  if (IsClass(e, L"CustEdit")) {
    EditState& es = StateOf<EditState>(e);
    // The edit may not have handled a message or been asked for its interface yet, so its handle
    // is filled in here for Commit to use.
    es.h = e;
    es.spinner = h;
  }
  Show();
}

// ---- status fields and colour swatches ----

struct StatusState : ICustStatus {
  HWND h = nullptr;
  int format = STATUSTEXT_CENTERED;
  Tip tip;
  HWND GetHwnd() override { return h; }
  void SetTooltip(BOOL onOff, const MCHAR* t) override { tip.Set(onOff, t); }
  std::wstring GetTooltip() override { return tip.Shown(); }
  void SetText(const MCHAR* text) override { SetWindowTextW(h, text); }
  void SetTextFormat(int f) override { format = f; }
  int GetTextFormat() override { return format; }
  void GetText(MCHAR* text, int size) override { CopyOut(TextOf(h), text, size); }
};

struct SwatchState : IColorSwatch {
  HWND h = nullptr;
  AColor color{0, 0, 0, 1};
  bool useAlpha = false;
  Tip tip;
  HWND GetHwnd() override { return h; }
  void SetTooltip(BOOL onOff, const MCHAR* t) override { tip.Set(onOff, t); }
  std::wstring GetTooltip() override { return tip.Shown(); }
  void Notify(int notify) {
    if (notify) SendToParent(h, CC_COLOR_CHANGE, 1);
  }
  COLORREF SetColor(COLORREF c, int notify) override {
    COLORREF old = GetColor();
    Color f(c);
    // A colour without alpha replaces red, green and blue and keeps the swatch's present alpha;
    // SetAColor replaces all four.
    color = AColor(f, color.a);
    Notify(notify);
    return old;
  }
  COLORREF SetColor(Color c, int notify) override {
    COLORREF old = GetColor();
    color = AColor(c, color.a);
    Notify(notify);
    return old;
  }
  AColor SetAColor(AColor c, int notify) override {
    AColor old = color;
    color = c;
    Notify(notify);
    return old;
  }
  COLORREF GetColor() override { return Color(color.r, color.g, color.b).toRGB(); }
  AColor GetAColor() override { return color; }
  void SetUseAlpha(BOOL on) override { useAlpha = on != 0; }
  BOOL GetUseAlpha() override { return useAlpha ? TRUE : FALSE; }
};

// ---- toolbars ----

struct ToolbarState : ICustToolbar {
  struct Tool {
    ToolItemType type;
    int id;
    // Null for separators and status tools, which get no window of their own.
    HWND button;
  };
  HWND h = nullptr;
  HIMAGELIST images = nullptr;
  std::vector<Tool> tools;
  Tip tip;
  HWND GetHwnd() override { return h; }
  void SetTooltip(BOOL onOff, const MCHAR* t) override { tip.Set(onOff, t); }
  std::wstring GetTooltip() override { return tip.Shown(); }
  void SetImage(HIMAGELIST list) override { images = list; }
  // Creates the button, if the tool has one, as a child of the toolbar carrying the tool's id,
  // then records the tool. The toolbar's image list is handed over here, so SetImage has to come
  // before AddTool; a later SetImage does not reach existing buttons.
  void AddTool(const ToolItem& item, int pos) override {
    Tool t{item.type, item.id, nullptr};
    if (item.type == CTB_PUSHBUTTON || item.type == CTB_CHECKBUTTON) {
      t.button = kv::CreateHostWindow(L"CustButton", L"", h, item.id);
      ButtonState& b = StateOf<ButtonState>(t.button);
      b.h = t.button;
      b.type = item.type == CTB_CHECKBUTTON ? CBT_CHECK : CBT_PUSH;
      // Only ToolButtonItem carries image indices; a plain ToolItem of a button type gets a button
      // without images.
      if (const auto* tb = dynamic_cast<const ToolButtonItem*>(&item))
        b.SetImage(images, tb->iOutEn, tb->iInEn, tb->iOutDis, tb->iInDis, tb->imageWidth, tb->imageHeight);
    }
    // A position outside 0 to the present count appends: with 3 tools, both -1 and 7 insert at 3.
    size_t at = pos < 0 || size_t(pos) > tools.size() ? tools.size() : size_t(pos);
    tools.insert(tools.begin() + std::ptrdiff_t(at), t);
  }
  void DeleteTools(int start, int num) override {
    if (start < 0 || size_t(start) >= tools.size()) return;
    // A negative num removes everything from start on, and a larger one is cut at the end: with 5
    // tools, start 3 and num 10 remove tools 3 and 4.
    size_t end = num < 0 ? tools.size() : std::min(tools.size(), size_t(start) + size_t(num));
    // The windows are destroyed before the entries are erased, because the entries hold the
    // handles.
    for (size_t i = size_t(start); i < end; ++i)
      if (tools[i].button) DestroyWindow(tools[i].button);
    tools.erase(tools.begin() + start, tools.begin() + std::ptrdiff_t(end));
  }
  int GetNumItems() override { return int(tools.size()); }
  int GetItemID(int index) override { return index >= 0 && size_t(index) < tools.size() ? tools[size_t(index)].id : -1; }
  // With duplicate ids the first tool in order wins, and the lookups by id below follow it.
  int FindItem(int id) override {
    for (size_t i = 0; i < tools.size(); ++i)
      if (tools[i].id == id) return int(i);
    return -1;
  }
  // The leading :: reaches the global function, which this member's name would otherwise hide. An
  // unknown id or a tool without a button passes a null handle on and gives null.
  ICustButton* GetICustButton(int id) override { return ::GetICustButton(GetItemHwnd(id)); }
  HWND GetItemHwnd(int id) override {
    int i = FindItem(id);
    return i < 0 ? nullptr : tools[size_t(i)].button;
  }
};

// Checks the window's class before fetching its state, since the class name decides which state
// type T belongs to the window. The handle is stored so that the interface works even before the
// window procedure has run.
template <typename T>
T* Interface(HWND h, const wchar_t* cls) {
  if (!IsClass(h, cls)) return nullptr;
  T& s = StateOf<T>(h);
  s.h = h;
  return &s;
}

}  // namespace

LRESULT CALLBACK CustButtonProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  ButtonState& s = StateOf<ButtonState>(h);
  s.h = h;
  switch (msg) {
    case BM_CLICK:  // a program's click behaves like the user's
    case KVM_CLICK:
      if (!IsWindowEnabled(h)) return 0;
      if (s.downNotify) NotifyParent(h, BN_BUTTONDOWN);
      // The toggle sits between the two button notifications: a handler of BN_BUTTONDOWN still
      // reads the old check state, those of BN_BUTTONUP and BN_CLICKED the new one.
      if (s.type == CBT_CHECK) s.checked = !s.checked;
      if (s.downNotify) NotifyParent(h, BN_BUTTONUP);
      NotifyParent(h, BN_CLICKED);
      return 0;
    case KVM_RIGHT_CLICK:
      if (IsWindowEnabled(h) && s.rightNotify) NotifyParent(h, BN_RIGHTCLICK);
      return 0;
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

LRESULT CALLBACK CustEditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  EditState& s = StateOf<EditState>(h);
  s.h = h;
  switch (msg) {
    case WM_SETFOCUS: NotifyParent(h, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
      // The commit comes before EN_KILLFOCUS, so the parent learns the final value before it hears
      // that the edit was left. The flag is cleared below even with notification off, so the text
      // is not committed at a later loss of focus.
      if (s.changed && s.notifyOnKill) s.Commit();
      s.changed = false;
      NotifyParent(h, EN_KILLFOCUS);
      return 0;
    // The user's typing: lParam is the complete new text and a nonzero wParam means Enter was
    // pressed. Returns 1 when accepted, 0 when the edit is disabled or read-only.
    case KVM_TYPE: {
      if (!IsWindowEnabled(h) || s.readOnly) return 0;
      ::SetFocus(h);
      DefWindowProcW(h, WM_SETTEXT, 0, lp);
      s.changed = true;
      NotifyParent(h, EN_CHANGE);
      if (wp) {
        // Set before Commit, so the parent can already ask GotReturn while it handles
        // WM_CUSTEDIT_ENTER.
        s.gotReturn = true;
        s.Commit();
      }
      return 1;
    }
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

LRESULT CALLBACK SpinnerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  SpinnerState& s = StateOf<SpinnerState>(h);
  s.h = h;
  switch (msg) {
    case KVM_SPIN_DOWN:
      if (!IsWindowEnabled(h) || s.dragging) return 0;
      ::SetFocus(h);
      s.dragging = true;
      // Taken after the focus change on purpose: leaving the linked edit can commit typed text and
      // so change the value, and a cancelled drag should go back to that newer value.
      s.dragStart = s.value;
      SendToParent(h, CC_SPINNER_BUTTONDOWN, 0);
      return 1;
    case KVM_SPIN_DRAG: {
      if (!s.dragging || !lp) return 0;
      double v = s.Clamp(*reinterpret_cast<const double*>(lp));
      // Only a changed value is reported. At an upper limit of 10, dragging on to 12 clamps to 10
      // again and sends nothing.
      if (std::isfinite(v) && v != s.value) s.Store(v, true, true);
      return 1;
    }
    case KVM_SPIN_UP: {
      if (!s.dragging) return 0;
      // Cleared before the messages below, so handlers already see IsDragging as false.
      s.dragging = false;
      bool cancelled = wp != 0;
      // A cancelled drag that never moved the value, or came back to its start, has nothing to
      // restore and sends no change.
      if (cancelled && s.value != s.dragStart) s.Store(s.dragStart, true, false);
      SendToParent(h, CC_SPINNER_BUTTONUP, cancelled ? 0 : 1);
      return 1;
    }
    // Text committed by the linked edit. A null pointer counts as empty text, which does not parse
    // and so is refused like other bad input. An accepted value is clamped and reported even when
    // it equals the old one.
    case KVM_EDIT_ENTER: {
      double v = 0;
      std::wstring text = lp ? reinterpret_cast<const wchar_t*>(lp) : L"";
      if (!IsWindowEnabled(h) || !ParseNumber(text, v)) {
        s.Show();  // a text that is not a number gives the old value back
        return 0;
      }
      s.Store(v, true, false);
      return 1;
    }
    default: return DefWindowProcW(h, msg, wp, lp);
  }
}

LRESULT CALLBACK CustStatusProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(h, msg, wp, lp); }

// A pick passes its colour, alpha included, by pointer in lParam and is always reported to the
// parent. A disabled swatch or a null pointer refuses it with 0.
LRESULT CALLBACK ColorSwatchProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == KVM_PICK_COLOR) {
    if (!IsWindowEnabled(h) || !lp) return 0;
    SwatchState& s = StateOf<SwatchState>(h);
    s.h = h;
    ::SetFocus(h);
    s.SetAColor(*reinterpret_cast<const AColor*>(lp), TRUE);
    return 1;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

LRESULT CALLBACK CustToolbarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // The tools' commands go on to the dialog that holds the toolbar.
  if (msg == WM_COMMAND) {
    HWND parent = GetParent(h);
    // wParam and lParam go on unchanged, so the dialog sees the tool's id and button window as if
    // the button were its own child.
    return parent ? SendMessageW(parent, msg, wp, lp) : 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace kv::win

using kv::win::Interface;

ICustButton* GetICustButton(HWND h) { return Interface<kv::win::ButtonState>(h, L"CustButton"); }
// Nothing to free: the interface is the window's own state. The other release functions are empty
// for the same reason.
void ReleaseICustButton(ICustButton*) {}
ISpinnerControl* GetISpinner(HWND h) { return Interface<kv::win::SpinnerState>(h, L"SpinnerControl"); }
void ReleaseISpinner(ISpinnerControl*) {}
ICustEdit* GetICustEdit(HWND h) { return Interface<kv::win::EditState>(h, L"CustEdit"); }
void ReleaseICustEdit(ICustEdit*) {}
ICustStatus* GetICustStatus(HWND h) { return Interface<kv::win::StatusState>(h, L"CustStatus"); }
void ReleaseICustStatus(ICustStatus*) {}
IColorSwatch* GetIColorSwatch(HWND h) { return Interface<kv::win::SwatchState>(h, L"ColorSwatch"); }
IColorSwatch* GetIColorSwatch(HWND h, COLORREF initial, const MCHAR*) {
  IColorSwatch* s = GetIColorSwatch(h);
  // Sets the starting colour without notifying the parent.
  if (s) s->SetColor(initial, FALSE);
  return s;
}
void ReleaseIColorSwatch(IColorSwatch*) {}
ICustToolbar* GetICustToolbar(HWND h) { return Interface<kv::win::ToolbarState>(h, L"CustToolbar"); }
void ReleaseICustToolbar(ICustToolbar*) {}

ISpinnerControl* SetupIntSpinner(HWND dlg, int spinId, int editId, int min, int max, int val) {
  ISpinnerControl* s = GetISpinner(GetDlgItem(dlg, spinId));
  if (!s) return nullptr;
  // The link comes first because type 1 makes the spinner an int spinner, which decides how the
  // value below is rounded and shown.
  s->LinkToEdit(GetDlgItem(dlg, editId), 1);
  // The old value is not clamped here since SetValue replaces it at once and applies the limits
  // itself: with 0 to 10, a val of 25 is stored as 10.
  s->SetLimits(min, max, FALSE);
  s->SetValue(val, FALSE);
  return s;
}

// Same order as SetupIntSpinner, with edit type 2 for a float spinner. The scale given turns
// automatic scaling off. Null is returned when spinId names no spinner; a missing edit only means
// that no text is shown.
ISpinnerControl* SetupFloatSpinner(HWND dlg, int spinId, int editId, float min, float max, float val, float scale) {
  ISpinnerControl* s = GetISpinner(GetDlgItem(dlg, spinId));
  if (!s) return nullptr;
  s->LinkToEdit(GetDlgItem(dlg, editId), 2);
  s->SetLimits(min, max, FALSE);
  s->SetScale(scale);
  s->SetValue(val, FALSE);
  return s;
}
