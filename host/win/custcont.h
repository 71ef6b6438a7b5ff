#pragma once
// The host's custom controls, windows of the classes "CustButton",
// "SpinnerControl", "CustEdit", "CustStatus", "ColorSwatch" and
// "CustToolbar" (made from dialog templates or by kv::CreateHostWindow),
// reached through get/release: Get... gives the control's interface (null
// when the window is not of that class), Release... gives it back. The
// interface lives as long as its window.
//
// What the plug-ins may rely on:
// - Buttons: push or check type; a click (user) toggles a check button and
//   sends WM_COMMAND BN_CLICKED to the parent; with button-down notify
//   also BN_BUTTONDOWN before and BN_BUTTONUP after; a right click sends
//   BN_RIGHTCLICK when asked for. SetCheck and the other setters notify
//   nobody. Images, highlight colour and tooltip are kept (nothing is drawn).
// - Spinners: int or float, limits (a value outside is clamped), scale
//   (SPIN_AUTOSCALE: the host picks one), an optional linked edit that
//   shows the value. A user drag sends CC_SPINNER_BUTTONDOWN, then one
//   CC_SPINNER_CHANGE per new value (high word TRUE: while dragging), then
//   CC_SPINNER_BUTTONUP with high word TRUE, or on a cancelled drag (right
//   click, Esc) the value it started from restored with CC_SPINNER_CHANGE
//   (high word FALSE) and CC_SPINNER_BUTTONUP with high word FALSE. A value
//   typed into the linked edit and entered sends CC_SPINNER_CHANGE (high
//   word FALSE), then the edit's WM_CUSTEDIT_ENTER. wParam's low word is
//   the spinner's id, lParam its window. SetValue(v, FALSE) notifies
//   nobody, SetValue(v, TRUE) sends CC_SPINNER_CHANGE.
// - Edits: the text, read as int or float. The user's typing: focus
//   (EN_SETFOCUS), the new text (EN_CHANGE), Enter (WM_CUSTEDIT_ENTER),
//   leaving (EN_KILLFOCUS, and WM_CUSTEDIT_ENTER when the text changed
//   since the last one and notify-on-kill-focus is on, as by default).
//   SetText notifies nobody.
// - Status fields: a text, its alignment and a tooltip.
// - Colour swatches: an RGB(A) colour; the user's pick sends CC_COLOR_CHANGE
//   (high word TRUE: the pick is final). SetColor notifies only when asked.
// - Toolbars: tools appended or inserted, each a button window child of the
//   toolbar (GetICustButton(id) reaches it); a click on a tool is sent to
//   the toolbar's parent as WM_COMMAND with the tool's id.
// Message numbers are this host's own.
#include <string>

#include "host/geom/color.h"
#include "host/util/strings.h"
#include "host/win/window.h"

constexpr UINT CC_SPINNER_CHANGE = WM_USER + 0x600;
constexpr UINT CC_SPINNER_BUTTONDOWN = WM_USER + 0x601;
constexpr UINT CC_SPINNER_BUTTONUP = WM_USER + 0x602;
constexpr UINT WM_CUSTEDIT_ENTER = WM_USER + 0x603;
constexpr UINT CC_COLOR_CHANGE = WM_USER + 0x604;
constexpr UINT CC_COLOR_BUTTONDOWN = WM_USER + 0x605;
constexpr UINT CC_COLOR_BUTTONUP = WM_USER + 0x606;
constexpr WORD BN_BUTTONDOWN = 0x0100 + 1;
constexpr WORD BN_BUTTONUP = 0x0100 + 2;
constexpr WORD BN_RIGHTCLICK = 0x0100 + 3;

enum CustButType { CBT_PUSH = 0, CBT_CHECK = 1 };
constexpr int STATUSTEXT_LEFT = 1;
constexpr int STATUSTEXT_CENTERED = 2;
constexpr int STATUSTEXT_RIGHT = 3;

class ICustomControl {
 public:
  virtual ~ICustomControl() = default;
  virtual HWND GetHwnd() = 0;
  virtual BOOL IsEnabled() { return IsWindowEnabled(GetHwnd()); }
  virtual void Enable(BOOL onOff = TRUE) { EnableWindow(GetHwnd(), onOff); }
  virtual void Disable() { Enable(FALSE); }
  virtual void SetTooltip(BOOL onOff, const MCHAR* text) = 0;
  // The tooltip shown (empty when off).
  virtual std::wstring GetTooltip() = 0;
};

class ICustButton : public ICustomControl {
 public:
  virtual void GetText(MCHAR* text, int size) = 0;
  virtual void GetText(MSTR& text) = 0;
  virtual void SetText(const MCHAR* text) = 0;
  // Images of an image list: enabled out / in, disabled out / in, drawn w x h.
  virtual void SetImage(HIMAGELIST images, int outEnabled, int inEnabled, int outDisabled, int inDisabled, int w,
                        int h) = 0;
  virtual void SetType(CustButType type) = 0;
  virtual CustButType GetType() = 0;
  virtual void SetCheck(BOOL checked) = 0;
  virtual BOOL IsChecked() = 0;
  virtual void SetCheckHighlight(BOOL onOff) = 0;
  virtual void SetButtonDownNotify(BOOL notify) = 0;
  virtual void SetRightClickNotify(BOOL notify) = 0;
  virtual void SetHighlightColor(COLORREF c) = 0;
  virtual COLORREF GetHighlightColor() = 0;
  virtual HIMAGELIST GetImageList() = 0;
  // The image index shown now (by check and enabled state), -1 without images.
  virtual int GetCurrentImage() = 0;
};

class ISpinnerControl : public ICustomControl {
 public:
  virtual float GetFVal() = 0;
  virtual int GetIVal() = 0;
  virtual void SetAutoScale(BOOL on = TRUE) = 0;
  virtual void SetScale(float s) = 0;
  virtual float GetScale() = 0;
  virtual void SetValue(float v, int notify) = 0;
  virtual void SetValue(int v, int notify) = 0;
  // limitCurValue clamps the present value into the new limits.
  virtual void SetLimits(int min, int max, int limitCurValue = TRUE) = 0;
  virtual void SetLimits(float min, float max, int limitCurValue = TRUE) = 0;
  virtual float GetFMin() = 0;
  virtual float GetFMax() = 0;
  // The edit that shows the value; type is an EDITTYPE_* value (int
  // types make an int spinner).
  virtual void LinkToEdit(HWND edit, int editType) = 0;
  virtual HWND GetLinkedEdit() = 0;
  virtual int GetEditType() = 0;
  virtual void SetIndeterminate(BOOL i = TRUE) = 0;
  virtual BOOL IsIndeterminate() = 0;
  virtual void SetResetValue(float v) = 0;
  virtual void SetResetValue(int v) = 0;
  // Brackets around the value: the parameter has a key at this time.
  virtual void SetKeyBrackets(BOOL onOff) = 0;
  virtual BOOL GetKeyBrackets() = 0;
  virtual BOOL IsIntSpinner() = 0;
  virtual BOOL IsDragging() = 0;
};

class ICustEdit : public ICustomControl {
 public:
  virtual void GetText(MCHAR* text, int size) = 0;
  virtual void GetText(MSTR& text) = 0;
  virtual int GetTextLength() = 0;
  virtual void SetText(const MCHAR* text) = 0;
  virtual void SetText(int v) = 0;
  virtual void SetText(float v, int precision = 3) = 0;
  virtual int GetInt(BOOL* valid = nullptr) = 0;
  virtual float GetFloat(BOOL* valid = nullptr) = 0;
  virtual void SetLeading(int) {}
  virtual void WantReturn(BOOL yes) = 0;
  // TRUE once after the user pressed Enter (with WantReturn).
  virtual BOOL GotReturn() = 0;
  virtual void GiveFocus() = 0;
  virtual BOOL HasFocus() = 0;
  virtual void WantDlgNextCtl(BOOL) {}
  virtual void SetNotifyOnKillFocus(BOOL onOff) = 0;
  virtual void SetBold(BOOL) {}
  virtual void SetReadOnly(BOOL onOff) = 0;
};

class ICustStatus : public ICustomControl {
 public:
  virtual void SetText(const MCHAR* text) = 0;
  virtual void SetTextFormat(int format) = 0;
  virtual int GetTextFormat() = 0;
  virtual void GetText(MCHAR* text, int size) = 0;
};

class IColorSwatch : public ICustomControl {
 public:
  virtual COLORREF SetColor(COLORREF c, int notify = FALSE) = 0;
  virtual COLORREF SetColor(Color c, int notify = FALSE) = 0;
  virtual AColor SetAColor(AColor c, int notify = FALSE) = 0;
  virtual COLORREF GetColor() = 0;
  virtual AColor GetAColor() = 0;
  virtual void SetModal() {}
  virtual void ForceDitherMode(BOOL) {}
  virtual void SetUseAlpha(BOOL onOff) = 0;
  virtual BOOL GetUseAlpha() = 0;
};

// A tool of a toolbar.
enum ToolItemType { CTB_PUSHBUTTON = 0, CTB_CHECKBUTTON = 1, CTB_SEPARATOR = 2, CTB_STATUS = 3 };
class ToolItem {
 public:
  ToolItemType type = CTB_PUSHBUTTON;
  int id = 0;
  int width = 0, height = 0;
  virtual ~ToolItem() = default;
};
class ToolButtonItem : public ToolItem {
 public:
  int iOutEn = -1, iInEn = -1, iOutDis = -1, iInDis = -1;
  int imageWidth = 0, imageHeight = 0;
  ToolButtonItem(ToolItemType t, int outEn, int inEn, int outDis, int inDis, int imgW, int imgH, int wd, int ht,
                 int id_) {
    type = t;
    iOutEn = outEn; iInEn = inEn; iOutDis = outDis; iInDis = inDis;
    imageWidth = imgW; imageHeight = imgH;
    width = wd; height = ht;
    id = id_;
  }
};
class ToolSeparatorItem : public ToolItem {
 public:
  explicit ToolSeparatorItem(int w) { type = CTB_SEPARATOR; width = w; }
};

class ICustToolbar : public ICustomControl {
 public:
  virtual void SetImage(HIMAGELIST images) = 0;
  // Appends (pos -1) or inserts a tool; its button takes the toolbar's images.
  virtual void AddTool(const ToolItem& item, int pos = -1) = 0;
  virtual void DeleteTools(int start, int num = -1) = 0;
  virtual void SetBottomBorder(BOOL) {}
  virtual void SetTopBorder(BOOL) {}
  virtual int GetNumItems() = 0;
  virtual int GetItemID(int index) = 0;
  virtual int FindItem(int id) = 0;
  virtual ICustButton* GetICustButton(int id) = 0;
  virtual HWND GetItemHwnd(int id) = 0;
};

ICustButton* GetICustButton(HWND h);
void ReleaseICustButton(ICustButton* b);
ISpinnerControl* GetISpinner(HWND h);
void ReleaseISpinner(ISpinnerControl* s);
ICustEdit* GetICustEdit(HWND h);
void ReleaseICustEdit(ICustEdit* e);
ICustStatus* GetICustStatus(HWND h);
void ReleaseICustStatus(ICustStatus* s);
IColorSwatch* GetIColorSwatch(HWND h);
IColorSwatch* GetIColorSwatch(HWND h, COLORREF initial, const MCHAR* name);
void ReleaseIColorSwatch(IColorSwatch* c);
ICustToolbar* GetICustToolbar(HWND h);
void ReleaseICustToolbar(ICustToolbar* t);

// Sets up a spinner and its edit in one call (the host's helper): returns
// the spinner's interface, to be released by the caller.
ISpinnerControl* SetupIntSpinner(HWND dlg, int spinId, int editId, int min, int max, int val);
ISpinnerControl* SetupFloatSpinner(HWND dlg, int spinId, int editId, float min, float max, float val,
                                   float scale = 0.1f);

namespace kv {
// The text a spinner's edit shows for a value: an int, or a float with up
// to three decimals (trailing zeros dropped, one kept: "12.0", "0.25").
std::wstring SpinnerText(double v, bool isInt);
}  // namespace kv
