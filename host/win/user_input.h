#pragma once
// What a user does to the controls of a headless host, and what a user
// sees of them. Scripts (kvhost's UI calls), the modal-dialog answers and
// tests act through these, so a control's owner receives the messages a
// real click, drag or keystroke would send, in the platform's order:
// - Click: the control takes the focus; a push button, check box, radio
//   button, custom button or toolbar tool then tells its parent (auto
//   check boxes toggle, auto radio buttons check themselves and uncheck
//   their group, check buttons toggle).
// - TypeText: the control takes the focus, its text is replaced (EN_CHANGE)
//   and, with enter, Enter is pressed (WM_CUSTEDIT_ENTER for custom edits;
//   a spinner's linked edit first hands the value to its spinner). Focus
//   stays until another control takes it (EN_KILLFOCUS then).
// - Spinner drags: down, any number of values, up or cancel (custcont.h).
//   SetSpinnerValue types the value into the spinner's edit and enters it
//   (a spinner without an edit is dragged to it instead).
// - SelectItems: a combo box's or list box's selection becomes the given
//   items (0-based), then the parent hears CBN_SELCHANGE / LBN_SELCHANGE
//   (list boxes only with LBS_NOTIFY); DoubleClickItem selects the item and
//   sends LBN_DBLCLK (CBN_DBLCLK).
// - PickColor: a colour swatch takes the colour (CC_COLOR_CHANGE).
// Every action refuses a control that is missing, hidden or disabled, or
// of a kind the action does not apply to, with a reason in *error.
#include <string>
#include <vector>

#include "host/geom/color.h"
#include "host/win/window.h"

namespace kv {
bool Click(HWND ctl, std::wstring* error = nullptr);
bool RightClick(HWND ctl, std::wstring* error = nullptr);
// Checks or unchecks a check box, radio button or check button by clicking
// it when its state differs.
bool SetChecked(HWND ctl, bool checked, std::wstring* error = nullptr);
bool TypeText(HWND ctl, const std::wstring& text, bool enter = true, std::wstring* error = nullptr);
bool SpinnerDown(HWND spinner, std::wstring* error = nullptr);
bool SpinnerDrag(HWND spinner, double value, std::wstring* error = nullptr);
bool SpinnerUp(HWND spinner, bool cancel, std::wstring* error = nullptr);
bool SetSpinnerValue(HWND spinner, double value, std::wstring* error = nullptr);
bool SelectItems(HWND ctl, const std::vector<int>& items, std::wstring* error = nullptr);
bool DoubleClickItem(HWND ctl, int item, std::wstring* error = nullptr);
bool PickColor(HWND swatch, const AColor& c, std::wstring* error = nullptr);

// A control as a user sees it: its kind ("push button", "check box",
// "radio button", "group box", "label", "edit", "combo box", "list box",
// "check button", "custom button", "spinner", "custom edit", "status",
// "colour swatch", "toolbar", "image"), its caption, its value as text
// ("on"/"off" for check boxes, radio and check buttons; the number of a
// spinner, with brackets "[1.0]" on a key; the text of edits and status
// fields; the selected item of a combo box; the selected items of a list
// box, joined with ", "; "r g b" (0-255) of a colour swatch; empty
// otherwise), and its enabled and visible states.
struct ControlView {
  int id = 0;
  std::wstring kind, caption, value;
  bool enabled = true, visible = true;
};
ControlView ViewControl(HWND ctl);
// The controls of a dialog in dialog order, a toolbar's tools right after it.
std::vector<HWND> DialogControls(HWND dlg);
// A control by id in the dialog or in the dialogs (and toolbars) inside it.
HWND FindControl(HWND dlg, int id);
}  // namespace kv
