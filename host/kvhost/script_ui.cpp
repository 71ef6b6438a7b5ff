// The listener's user-interface calls (see script_ui.h).
#include "host/kvhost/script_ui.h"

#include <cmath>
#include <cstdio>
#include <cwctype>
#include <functional>

#include "host/core/hold.h"
#include "host/core/inode.h"
#include "host/core/interface.h"
#include "host/core/modifier.h"
#include "host/core/object.h"
#include "host/core/classdirectory.h"
#include "host/core/mouse.h"
#include "host/core/xform.h"
#include "host/kvhost/scene_view.h"
#include "host/kvhost/script_params.h"
#include "host/paramblk2/parammap_host.h"
#include "host/script/fpcall.h"
#include "host/script/fpinterface.h"
#include "host/script/runtime_error.h"
#include "host/win/controls.h"
#include "host/win/custcont.h"
#include "host/win/dialog.h"
#include "host/win/msgbox.h"
#include "host/win/rollup.h"
#include "host/win/keys.h"
#include "host/win/user_input.h"

namespace kvhost::script {
namespace {

// Drives the host's user interface from script as a user would. A control is named by rollout and
// id, which Control turns into a window. Arguments are checked first; then the action runs inside
// AsUser, outside the script line's undo step, and leaves a flag and an error text that are raised
// as a script failure once AsUser has returned. Calls that just read a control skip AsUser. Node
// transforms, viewport clicks and mouse creation follow the same pattern, while dialog answers are
// queued for a dialog to use.
Interface* Ip() { return GetCOREInterface(); }
IRollupWindow* Panel() { return Ip()->GetCommandPanelRollup(); }

bool IsName(const FPValue& v, const wchar_t* name) {
  return v.type == TYPE_NAME && kv::EqualNoCase(v.s, MSTR(name));
}
bool IsText(const FPValue& v) { return v.type == TYPE_STRING || v.type == TYPE_FILENAME; }
bool Is(const std::wstring& a, const wchar_t* b) { return kv::EqualNoCase(MSTR(a), MSTR(b)); }
bool IsList(const FPValue& v) { return IsTabType(v.type); }

// Accepts a float with a whole value: 3.0 gives 3, but 3.5 truncates to 3, differs from the
// original and fails.
int IntOf(Interpreter& in, const FPValue& v, const std::wstring& what) {
  int out = 0;
  if (!v.IsNumber() || !kv::TruncToInt(v.Number(), out) || double(out) != v.Number())
    in.Fail(what + L" wants an integer, got " + kv::PrintValue(v).str());
  return out;
}

// 1-based item numbers (one, or an array of them) to 0-based indices.
std::vector<int> ItemsOf(Interpreter& in, const FPValue& v, const std::wstring& fn) {
  // #(1, 3) becomes {0, 2}. An empty array gives an empty list, which is passed on as a selection
  // of nothing.
  std::vector<int> items;
  if (IsList(v))
    for (const FPValue& x : v.tab) items.push_back(IntOf(in, x, fn + L": an item") - 1);
  else
    items.push_back(IntOf(in, v, fn + L": an item") - 1);
  // Runs on the shifted values, so a script's 0 shows up here as -1.
  for (int i : items)
    if (i < 0) in.Fail(fn + L": item numbers start at 1");
  return items;
}

// Counts positional arguments alone; keywords are looked up separately. With lo equal to hi the
// message names one number, otherwise a range such as "2 to 3".
void Count(Interpreter& in, const CallArgs& a, size_t lo, size_t hi, const std::wstring& fn) {
  if (a.positional.size() < lo || a.positional.size() > hi)
    in.Fail(L"Argument count error: " + fn + L" wanted " + std::to_wstring(lo) +
            (hi > lo ? L" to " + std::to_wstring(hi) : L"") + L", got " + std::to_wstring(a.positional.size()));
}

// Null when the keyword was not given, in which case callers keep their default.
const FPValue* Key(const CallArgs& a, const wchar_t* name) { return a.Key(name); }

// Numbers do not stand in for booleans: 1 fails just as a string does.
bool BoolOf(Interpreter& in, const FPValue& v, const std::wstring& what) {
  if (v.type != TYPE_BOOL) in.Fail(what + L" wants true or false, got " + kv::PrintValue(v).str());
  return v.i != 0;
}

// ---- rollouts and controls ----

std::wstring OpenTitles() {
  // For error messages: the titles in quotes with commas between them, or "none" when the panel is
  // empty.
  std::wstring all;
  for (int i = 0; i < Panel()->GetNumPanels(); ++i)
    all += (i ? L", \"" : L"\"") + Panel()->GetPanelTitle(i) + L"\"";
  return all.empty() ? L"none" : all;
}

// A rollout by title (ignoring case) or by its 1-based number.
int RolloutIndex(Interpreter& in, const FPValue& v, const std::wstring& fn) {
  IRollupWindow* p = Panel();
  // A number is taken as a position, so a rollout whose title is a number has to be given as a
  // string.
  if (v.IsNumber()) {
    int n = IntOf(in, v, fn + L": a rollout number");
    if (n < 1 || n > p->GetNumPanels())
      in.Fail(fn + L": no rollout " + std::to_wstring(n) + L" (" + std::to_wstring(p->GetNumPanels()) + L" open)");
    return n - 1;
  }
  if (!IsText(v)) in.Fail(fn + L" wants a rollout title or number, got " + kv::PrintValue(v).str());
  int found = -1;
  for (int i = 0; i < p->GetNumPanels(); ++i)
    if (kv::EqualNoCase(MSTR(p->GetPanelTitle(i)), v.s)) {
      // The search goes on past the first match to find this case. Taking the first of two equal
      // titles could act on the wrong rollout without notice.
      if (found >= 0) in.Fail(fn + L": two rollouts are titled \"" + v.s.str() + L"\"; give its number");
      found = i;
    }
  if (found < 0) in.Fail(fn + L": no open rollout \"" + v.s.str() + L"\" (open: " + OpenTitles() + L")");
  return found;
}

HWND Rollout(Interpreter& in, const FPValue& v, const std::wstring& fn) {
  return Panel()->GetPanelDlg(RolloutIndex(in, v, fn));
}

// Reads positional[0] and [1] unchecked, so callers run Count first with a minimum of at least 2.
// The window is looked up afresh on each call, since panels can be rebuilt between script lines.
HWND Control(Interpreter& in, const CallArgs& a, const std::wstring& fn) {
  HWND dlg = Rollout(in, a.positional[0], fn);
  int id = IntOf(in, a.positional[1], fn + L": a control id");
  HWND c = kv::FindControl(dlg, id);
  if (!c) in.Fail(fn + L": rollout \"" + Panel()->GetPanelTitle(Panel()->GetPanelIndex(dlg)) + L"\" has no control " +
                  std::to_wstring(id));
  return c;
}

// Runs a user's action outside the script line's hold, as the user's own
// undo steps.
void AsUser(Interpreter& in, const std::function<void()>& act) {
  // Closing the line's hold first lets the action open and accept undo steps of its own.
  // Statements earlier on the line therefore end up in a different step from those that follow.
  // Without a scene binding the action simply runs.
  SceneBinding* s = in.Scene();
  if (s) s->EndLine(true);
  // The destructor reopens the line even when the action throws, so the interpreter finds an open
  // line to end in both cases.
  struct Reopen {
    SceneBinding* s;
    ~Reopen() {
      if (s) s->BeginLine();
    }
  } reopen{s};
  act();
}

// Meant to be called after AsUser has returned, so that the failure is raised with the line's hold
// open again.
void Check(Interpreter& in, bool ok, const std::wstring& fn, const std::wstring& error) {
  if (!ok) in.Fail(fn + L": " + error);
}

std::wstring ClassOf(HWND h) { return kv::WindowClassName(h); }

FPValue Done() { return FPValue::Bool(true); }

// uiPress r id [shift:true]: with SHIFT held down during the click.
FPValue Press(Interpreter& in, const CallArgs& a) {
  Count(in, a, 2, 2, L"uiPress");
  HWND c = Control(in, a, L"uiPress");
  bool shift = false;
  if (const FPValue* k = Key(a, L"shift")) shift = BoolOf(in, *k, L"uiPress shift:");
  std::wstring error;
  bool ok = false;
  // SHIFT goes down after the last argument check, so a refused argument cannot leave it held.
  if (shift) kv::PressKey(VK_SHIFT);
  AsUser(in, [&] { ok = kv::Click(c, &error); });
  // Released before Check, which throws on a failed click and would otherwise leave SHIFT down for
  // later calls.
  if (shift) kv::ReleaseKey(VK_SHIFT);
  Check(in, ok, L"uiPress", error);
  return Done();
}

FPValue RightPress(Interpreter& in, const CallArgs& a) {
  Count(in, a, 2, 2, L"uiRightClick");
  HWND c = Control(in, a, L"uiRightClick");
  std::wstring error;
  bool ok = false;
  AsUser(in, [&] { ok = kv::RightClick(c, &error); });
  Check(in, ok, L"uiRightClick", error);
  return Done();
}

// uiCheck r id true|false
FPValue CheckControl(Interpreter& in, const CallArgs& a) {
  Count(in, a, 3, 3, L"uiCheck");
  HWND c = Control(in, a, L"uiCheck");
  // The wanted state, not a toggle: repeating the call with the same value asks for the same
  // result.
  bool on = BoolOf(in, a.positional[2], L"uiCheck");
  std::wstring error;
  bool ok = false;
  AsUser(in, [&] { ok = kv::SetChecked(c, on, &error); });
  Check(in, ok, L"uiCheck", error);
  return Done();
}

// uiType r id "text" [enter:false]
FPValue Type(Interpreter& in, const CallArgs& a) {
  Count(in, a, 3, 3, L"uiType");
  HWND c = Control(in, a, L"uiType");
  if (!IsText(a.positional[2])) in.Fail(L"uiType wants a string to type, got " + kv::PrintValue(a.positional[2]).str());
  // Enter follows the text unless enter:false is given.
  bool enter = true;
  if (const FPValue* e = Key(a, L"enter")) enter = BoolOf(in, *e, L"uiType enter:");
  std::wstring error;
  bool ok = false;
  AsUser(in, [&] { ok = kv::TypeText(c, a.positional[2].s.str(), enter, &error); });
  Check(in, ok, L"uiType", error);
  return Done();
}

bool FiniteNumber(const FPValue& v) { return v.IsNumber() && std::isfinite(v.Number()); }

// uiSetValue r id value: what a user does to give the control that value.
FPValue SetValue(Interpreter& in, const CallArgs& a) {
  Count(in, a, 3, 3, L"uiSetValue");
  HWND c = Control(in, a, L"uiSetValue");
  const FPValue& v = a.positional[2];
  std::wstring cls = ClassOf(c), error;
  // The branches below check the value and store the action without running it. A value of the
  // wrong type therefore fails before AsUser closes the line's hold.
  std::function<bool()> act;
  if (cls == L"SpinnerControl") {
    if (!FiniteNumber(v)) in.Fail(L"uiSetValue: a spinner takes a number, got " + kv::PrintValue(v).str());
    act = [&] { return kv::SetSpinnerValue(c, v.Number(), &error); };
  } else if (cls == L"ComboBox" || cls == L"ListBox") {
    std::vector<int> items = ItemsOf(in, v, L"uiSetValue");
    // The items are captured by copy, because they belong to this branch and are gone when act
    // runs further down. The control, the value and the error text outlive act and go by
    // reference. The colour and the flag below are copied for the same reason.
    act = [&, items] { return kv::SelectItems(c, items, &error); };
  } else if (cls == L"Edit" || cls == L"CustEdit") {
    if (!IsText(v)) in.Fail(L"uiSetValue: an edit takes a string, got " + kv::PrintValue(v).str());
    act = [&] { return kv::TypeText(c, v.s.str(), true, &error); };
  } else if (cls == L"ColorSwatch") {
    if (v.type != TYPE_COLOR && v.type != TYPE_POINT3)
      in.Fail(L"uiSetValue: a colour swatch takes a color, got " + kv::PrintValue(v).str());
    // Script colours run from 0 to 255 and AColor from 0 to 1, so 51 becomes 0.2.
    AColor col(v.p.x / 255.f, v.p.y / 255.f, v.p.z / 255.f);
    // The script value has no alpha, so the swatch keeps the one it shows now.
    if (IColorSwatch* s = GetIColorSwatch(c)) col.a = s->GetAColor().a;
    act = [&, col] { return kv::PickColor(c, col, &error); };
  } else if (cls == L"Button" || cls == L"CustButton") {
    bool on = BoolOf(in, v, L"uiSetValue: a check box or check button");
    act = [&, on] { return kv::SetChecked(c, on, &error); };
  } else {
    // Fail does not return, so act is set whenever the code below is reached.
    in.Fail(L"uiSetValue: control " + std::to_wstring(GetDlgCtrlID(c)) + L" (" + kv::ViewControl(c).kind +
            L") takes no value; see uiPress and uiPick");
  }
  bool ok = false;
  AsUser(in, [&] { ok = act(); });
  Check(in, ok, L"uiSetValue", error);
  return Done();
}

// uiSpinnerDrag r id #(v, ...) [cancel:true]: button down, a drag through
// the values, button up (or a right click that cancels).
FPValue SpinnerDrag(Interpreter& in, const CallArgs& a) {
  Count(in, a, 3, 3, L"uiSpinnerDrag");
  HWND c = Control(in, a, L"uiSpinnerDrag");
  if (ClassOf(c) != L"SpinnerControl") in.Fail(L"uiSpinnerDrag: control " + std::to_wstring(GetDlgCtrlID(c)) + L" is not a spinner");
  // A single number is treated as an array of one. An empty array gives a press and release with
  // no drag between them.
  std::vector<double> values;
  const FPValue& v = a.positional[2];
  if (IsList(v)) {
    for (const FPValue& x : v.tab) {
      if (!FiniteNumber(x)) in.Fail(L"uiSpinnerDrag: the values must be numbers, got " + kv::PrintValue(x).str());
      values.push_back(x.Number());
    }
  } else if (FiniteNumber(v)) {
    values.push_back(v.Number());
  } else {
    in.Fail(L"uiSpinnerDrag wants a number or an array of numbers");
  }
  bool cancel = false;
  if (const FPValue* k = Key(a, L"cancel")) cancel = BoolOf(in, *k, L"uiSpinnerDrag cancel:");
  std::wstring error;
  bool ok = false;
  // ok carries the first failure through the sequence, so the values after a failed one are
  // skipped.
  AsUser(in, [&] {
    ok = kv::SpinnerDown(c, &error);
    for (double x : values)
      if (ok) ok = kv::SpinnerDrag(c, x, &error);
    // The button comes up even when a value could not be dragged to.
    if (IsWindow(c)) {
      // A drag that failed is released as a cancel, and then no error pointer is passed, so the
      // message of the first failure survives. If the second of three values fails, the third is
      // skipped and the release cancels. The window is tested first because a drag can lead to its
      // control being destroyed.
      bool up = kv::SpinnerUp(c, cancel || !ok, ok ? &error : nullptr);
      ok = ok && up;
    }
  });
  Check(in, ok, L"uiSpinnerDrag", error);
  return Done();
}

FPValue Select(Interpreter& in, const CallArgs& a) {
  Count(in, a, 3, 3, L"uiSelect");
  HWND c = Control(in, a, L"uiSelect");
  std::vector<int> items = ItemsOf(in, a.positional[2], L"uiSelect");
  std::wstring error;
  bool ok = false;
  AsUser(in, [&] { ok = kv::SelectItems(c, items, &error); });
  Check(in, ok, L"uiSelect", error);
  return Done();
}

FPValue DoubleClick(Interpreter& in, const CallArgs& a) {
  Count(in, a, 3, 3, L"uiDoubleClick");
  HWND c = Control(in, a, L"uiDoubleClick");
  // Shifted to a 0-based index before the test, so item 0 arrives as -1 and is refused.
  int item = IntOf(in, a.positional[2], L"uiDoubleClick: an item") - 1;
  if (item < 0) in.Fail(L"uiDoubleClick: item numbers start at 1");
  std::wstring error;
  bool ok = false;
  AsUser(in, [&] { ok = kv::DoubleClickItem(c, item, &error); });
  Check(in, ok, L"uiDoubleClick", error);
  return Done();
}

// uiPick r id value: a node for a pick button (the button is pressed, then
// the node picked), a map or material (or undefined) for a map button.
FPValue Pick(Interpreter& in, const CallArgs& a) {
  Count(in, a, 3, 3, L"uiPick");
  HWND c = Control(in, a, L"uiPick");
  // Map buttons are addressed by dialog and id, not by their own window, so the parent is needed.
  HWND dlg = GetParent(c);
  const FPValue& v = a.positional[2];
  std::wstring error;
  bool ok = false;
  if (v.type == TYPE_INODE) {
    if (!v.n || !kv::IsLiveNode(v.n)) in.Fail(L"uiPick: the node is not in the scene");
    AsUser(in, [&] {
      // The click must come first, as it is what starts the pick mode that the node is then given
      // to. The returns here leave the lambda alone; Check below still sees ok and error.
      ok = kv::Click(c, &error);
      if (!ok) return;
      if (!Ip()->GetCurPickMode()) {
        ok = false;
        error = L"control " + std::to_wstring(GetDlgCtrlID(c)) + L" started no pick mode";
        return;
      }
      ok = Ip()->SimulatePick(v.n);
      // Without the clean-up a refused pick would leave the mode active, and the next click or
      // pick would go to it.
      if (!ok) {
        error = L"the pick mode refused $" + std::wstring(v.n->GetName());
        Ip()->ClearPickMode();  // the user gives up (right click)
      }
    });
  } else if (v.IsVoid() || v.type == TYPE_REFTARG) {
    AsUser(in, [&] { ok = kv::AssignToMapButton(dlg, GetDlgCtrlID(c), v.r, &error); });
  } else {
    in.Fail(L"uiPick wants a node, a map, a material or undefined, got " + kv::PrintValue(v).str());
  }
  Check(in, ok, L"uiPick", error);
  return Done();
}

// pickNode $X: the active pick mode picks the node.
FPValue PickNode(Interpreter& in, const CallArgs& a) {
  Count(in, a, 1, 1, L"pickNode");
  const FPValue& v = a.positional[0];
  if (v.type != TYPE_INODE || !v.n || !kv::IsLiveNode(v.n)) in.Fail(L"pickNode wants a node of the scene");
  // Works on a mode that something else started, such as uiPress. A refusal is reported but leaves
  // the mode active, so the script can try another node, unlike uiPick, which clears it.
  if (!Ip()->GetCurPickMode()) in.Fail(L"pickNode: no pick mode is active");
  bool ok = false;
  AsUser(in, [&] { ok = Ip()->SimulatePick(v.n); });
  if (!ok) in.Fail(L"pickNode: the pick mode refused $" + std::wstring(v.n->GetName()));
  return Done();
}

// Reading controls back.
FPValue Value(Interpreter& in, const CallArgs& a) {
  Count(in, a, 2, 2, L"uiValue");
  HWND c = Control(in, a, L"uiValue");
  std::wstring cls = ClassOf(c);
  // Custom controls are recognised by the interface they give, before the window class is
  // compared. The order of the tests decides what type the script gets back.
  if (ISpinnerControl* s = GetISpinner(c))
    return s->IsIntSpinner() ? FPValue::Int(s->GetIVal()) : FPValue::Float(s->GetFVal());
  if (ICustButton* b = GetICustButton(c)) {
    // A check button returns its state; a plain custom button has none and returns its caption.
    if (b->GetType() == CBT_CHECK) return FPValue::Bool(b->IsChecked() != 0);
    return FPValue::String(kv::ViewControl(c).caption.c_str());
  }
  if (IColorSwatch* s = GetIColorSwatch(c)) {
    // The channels are already 0 to 255, the range of script colours, so they are not scaled here
    // as in uiSetValue.
    COLORREF rgb = s->GetColor();
    FPValue v;
    v.Load(TYPE_COLOR, Point3(float(GetRValue(rgb)), float(GetGValue(rgb)), float(GetBValue(rgb))));
    return v;
  }
  // CB_GETCURSEL gives -1 when nothing is selected, so the script gets 0 then and the 1-based item
  // otherwise.
  if (cls == L"ComboBox") return FPValue::Int(int(SendMessageW(c, CB_GETCURSEL, 0, 0)) + 1);
  if (cls == L"ListBox") {
    std::vector<FPValue> sel;
    int n = int(SendMessageW(c, LB_GETCOUNT, 0, 0));
    // LB_GETSEL is positive for a selected item and negative on an error, hence the comparison
    // with 0. The result is an array even for a single selection.
    for (int i = 0; i < n; ++i)
      if (SendMessageW(c, LB_GETSEL, WPARAM(i), 0) > 0) sel.push_back(FPValue::Int(i + 1));
    return FPValue::Array(std::move(sel));
  }
  if (cls == L"Button") {
    kv::ControlView view = kv::ViewControl(c);
    // An empty value in the view marks a button without a checked state, which returns its
    // caption.
    if (view.value.empty()) return FPValue::String(view.caption.c_str());
    return FPValue::Bool(view.value == L"on");
  }
  return FPValue::String(kv::ViewControl(c).value.c_str());
}

FPValue Text(Interpreter& in, const CallArgs& a) {
  Count(in, a, 2, 2, L"uiText");
  HWND c = Control(in, a, L"uiText");
  // GetWindowTextW counts the terminator in the size it is given but not in its result. For "OK"
  // the buffer is 3 characters, the call returns 2, and the resize cuts the terminator off.
  std::wstring t(size_t(GetWindowTextLengthW(c)) + 1, L'\0');
  t.resize(size_t(GetWindowTextW(c, t.data(), int(t.size()))));
  return FPValue::String(t.c_str());
}

FPValue Enabled(Interpreter& in, const CallArgs& a) {
  Count(in, a, 2, 2, L"uiEnabled");
  return FPValue::Bool(IsWindowEnabled(Control(in, a, L"uiEnabled")) != 0);
}

FPValue Visible(Interpreter& in, const CallArgs& a) {
  Count(in, a, 2, 2, L"uiVisible");
  // IsWindowVisible looks at the parents too, so a control inside a hidden panel reads as false
  // whatever its own style says.
  return FPValue::Bool(IsWindowVisible(Control(in, a, L"uiVisible")) != 0);
}

FPValue Checked(Interpreter& in, const CallArgs& a) {
  Count(in, a, 2, 2, L"uiChecked");
  HWND c = Control(in, a, L"uiChecked");
  kv::ControlView v = kv::ViewControl(c);
  // Controls whose view says neither "on" nor "off" are refused, so that false means unchecked and
  // not "cannot be checked".
  if (v.value != L"on" && v.value != L"off")
    in.Fail(L"uiChecked: control " + std::to_wstring(v.id) + L" (" + v.kind + L") has no checked state");
  return FPValue::Bool(v.value == L"on");
}

FPValue Rollouts(Interpreter& in, const CallArgs& a) {
  Count(in, a, 0, 0, L"uiRollouts");
  std::vector<FPValue> titles;
  // Titles come in panel order, so the script's index into this array is also the number that
  // other calls accept for the rollout. That is the way to reach one of two equal titles.
  for (int i = 0; i < Panel()->GetNumPanels(); ++i) titles.push_back(FPValue::String(Panel()->GetPanelTitle(i).c_str()));
  return FPValue::Array(std::move(titles));
}

FPValue RolloutOpen(Interpreter& in, const CallArgs& a) {
  Count(in, a, 1, 1, L"uiRolloutOpen");
  return FPValue::Bool(Panel()->IsPanelOpen(RolloutIndex(in, a.positional[0], L"uiRolloutOpen")) != 0);
}

FPValue OpenRollout(Interpreter& in, const CallArgs& a) {
  Count(in, a, 2, 2, L"uiOpenRollout");
  int i = RolloutIndex(in, a.positional[0], L"uiOpenRollout");
  // Runs within the script line's hold and not through AsUser. Both arguments are resolved before
  // the panel changes.
  Panel()->SetPanelOpen(i, BoolOf(in, a.positional[1], L"uiOpenRollout"));
  return Done();
}

FPValue WriteRolloutsFile(Interpreter& in, const CallArgs& a) {
  Count(in, a, 1, 1, L"writeRollouts");
  if (!IsText(a.positional[0])) in.Fail(L"writeRollouts wants a file name");
  std::string error;
  if (!WriteRollouts(kv::ToUTF8(a.positional[0].s.str()), error)) in.Fail(L"writeRollouts: " + kv::FromUTF8(error));
  return Done();
}

// ---- the command panel ----

Object* TopOfStack(INode* n) { return n ? n->GetObjectRef() : nullptr; }

// What the modify panel shows for a node: its topmost modifier, else its
// base object.
Animatable* CurrentOf(INode* n) {
  Object* o = TopOfStack(n);
  // Modifier 0 is the top of the stack. A derived object that holds no modifiers passes on to the
  // object it refers to. A null node gives null.
  if (auto* d = dynamic_cast<IDerivedObject*>(o)) return d->NumModifiers() ? static_cast<Animatable*>(d->GetModifier(0)) : d->GetObjRef();
  return o;
}

// The node whose stack holds obj (its base object or a modifier).
INode* NodeOf(Animatable* obj) {
  // When several nodes share the object, the first one in scene order is returned.
  for (INode* n : Ip()->AllNodes()) {
    Object* o = n->GetObjectRef();
    if (o == obj) return n;
    // Derived objects can be nested, so the walk goes down level by level, testing the modifiers
    // of a level and then the object below it.
    while (auto* d = dynamic_cast<IDerivedObject*>(o)) {
      for (int i = 0; i < d->NumModifiers(); ++i)
        if (d->GetModifier(i) == obj) return n;
      o = d->GetObjRef();
      if (o == obj) return n;
    }
  }
  return nullptr;
}

// max modify mode / max create mode.
FPValue Max(Interpreter& in, const CallArgs& a) {
  // The words after max arrive as names. The size is tested before the index, so a pattern can be
  // tried on any argument list.
  auto is = [&](size_t i, const wchar_t* w) { return a.positional.size() > i && IsName(a.positional[i], w); };
  if (a.positional.size() == 2 && is(0, L"modify") && is(1, L"mode")) {
    if (Ip()->GetSelNodeCount() < 1) in.Fail(L"max modify mode: no node is selected");
    // With several nodes selected, the first one is opened.
    Animatable* obj = CurrentOf(Ip()->GetSelNode(0));
    AsUser(in, [&] { Ip()->BeginEditing(obj); });
    return FPValue();
  }
  if (a.positional.size() == 2 && is(0, L"create") && is(1, L"mode")) {
    AsUser(in, [&] { Ip()->EndEditing(); });
    return FPValue();
  }
  // max select all / none / invert: the sub-objects at a sub-object level,
  // else the nodes.
  if (a.positional.size() == 2 && is(0, L"select") && (is(1, L"all") || is(1, L"none") || is(1, L"invert"))) {
    // Null when nothing is open or when what is open is not a BaseObject. Both cases, like level
    // 0, act on nodes below.
    auto* obj = dynamic_cast<BaseObject*>(Ip()->GetEditObject());
    int level = Ip()->GetSubObjectLevel();
    AsUser(in, [&] {
      theHold.Begin();
      if (obj && level > 0) {
        if (is(1, L"all")) obj->SelectAll(level);
        else if (is(1, L"none")) obj->ClearSelection(level);
        else obj->InvertSelection(level);
      } else {
        // Recorded before the flags change, so that undo has the old selection to return to.
        Ip()->HoldNodeSelection();
        std::vector<INode*> all = Ip()->AllNodes();
        for (INode* n : all) {
          // Invert reads each node's flag just before writing it, so no node depends on the result
          // of another.
          bool on = is(1, L"all") ? true : is(1, L"none") ? false : !n->Selected();
          n->SetSelected(on);
        }
      }
      theHold.Accept(L"Select");
      Ip()->RedrawViews(Ip()->GetTime());
    });
    return FPValue();
  }
  // max undo / max redo: the last step (nothing when there is none).
  if (a.positional.size() == 1 && (is(0, L"undo") || is(0, L"redo"))) {
    bool undo = is(0, L"undo");
    // Runs through AsUser because the line's own hold has to be closed before the steps already
    // recorded can be undone or redone.
    AsUser(in, [&] { undo ? theHold.Undo() : theHold.Redo(); });
    return FPValue();
  }
  in.Fail(L"max: only \"max modify mode\", \"max create mode\", \"max undo\", \"max redo\" and \"max select "
          L"all|none|invert\" are known");
}

enum : FunctionID { mp_set, mp_get };
// The value behind the script global modPanel. The constructor describes its two functions and
// _dispatch_fn runs them by id, so a new function needs an id, a description and a branch.
class ModPanel : public FPInterfaceDesc {
 public:
  // Not a core interface of a plug-in: the scene gives it by name.
  ModPanel() : FPInterfaceDesc(Interface_ID(0x6b76ed17, 0x00000001), L"modPanel", 0, nullptr, 0) {
    // The single argument is declared as TYPE_REFTARG, which is what lets the dispatch read it as
    // a reference target.
    AppendFunction(mp_set, L"setCurrentObject", 0, TYPE_BOOL, 0, 1, L"obj", 0, TYPE_REFTARG);
    AppendFunction(mp_get, L"getCurrentObject", 0, TYPE_REFTARG, 0, 0);
  }

 protected:
  FPStatus _dispatch_fn(FunctionID fid, TimeValue, FPValue& result, FPParams* p) override {
    if (fid == mp_get) {
      // With nothing open the cast gives null and the result stays undefined.
      auto* r = dynamic_cast<ReferenceTarget*>(Ip()->GetEditObject());
      result = FPValue();
      if (r) result.Load(TYPE_REFTARG, r);
      return FPS_OK;
    }
    if (fid != mp_set) return FPS_NO_SUCH_FUNCTION;
    ReferenceTarget* obj = p->Param(0).r;
    INode* n = obj ? NodeOf(obj) : nullptr;
    if (!n) {
      // There is no Interpreter at hand here, so the error is raised through the runtime error
      // call together with a failing status.
      RaiseRuntimeError(L"modPanel.setCurrentObject: the object is not on a node of the scene");
      return FPS_FAIL;
    }
    // The panel shows the selected node's stack.
    Ip()->SelectNode(n, 1);
    Ip()->BeginEditing(obj);
    result.Load(TYPE_BOOL, true);
    return FPS_OK;
  }
};
// One instance for the life of the program, so the pointer stored in script values stays valid.
ModPanel& ModPanelInterface() {
  static ModPanel m;
  return m;
}

// move / rotate / scale node value [coordsys:#local] [cancel:true]: the
// sub-object selection when the node's stack is open at a sub-object level,
// else the node.
FPValue Transform(Interpreter& in, const CallArgs& a, kv::Tool tool, const wchar_t* fn) {
  Count(in, a, 2, 2, fn);
  kv::TransformDrag drag;
  drag.tool = tool;
  const FPValue& v = a.positional[1];
  if (tool == kv::Tool::Rotate) {
    if (v.type != TYPE_QUAT) in.Fail(std::wstring(fn) + L" wants a quat or eulerAngles, got " + kv::PrintValue(v).str());
    drag.rotation = v.q;
  } else if (tool == kv::Tool::Scale && FiniteNumber(v)) {
    float k = float(v.Number());
    drag.vector = Point3(k, k, k);
  } else {
    // ConvertValue also admits values that convert to a point. The result is then tested for NaN
    // and infinity before it can reach a node's transform.
    FPValue p;
    if (!kv::ConvertValue(v, TYPE_POINT3, p) || !std::isfinite(p.p.x) || !std::isfinite(p.p.y) || !std::isfinite(p.p.z))
      in.Fail(std::wstring(fn) + L" wants a point [x,y,z], got " + kv::PrintValue(v).str());
    drag.vector = p.p;
  }
  if (const FPValue* c = Key(a, L"cancel")) drag.cancel = BoolOf(in, *c, std::wstring(fn) + L" cancel:");
  // World is the default, so #world is accepted without changing anything.
  if (const FPValue* c = Key(a, L"coordsys")) {
    if (IsName(*c, L"local")) drag.local = true;
    else if (!IsName(*c, L"world")) in.Fail(std::wstring(fn) + L" coordsys: wants #world or #local");
  }
  // Array entries that are not nodes are passed over; the call fails when none is left.
  std::vector<INode*> nodes;
  const FPValue& target = a.positional[0];
  if (target.type == TYPE_INODE && target.n) nodes.push_back(target.n);
  else if (IsList(target))
    for (const FPValue& x : target.tab)
      if (x.type == TYPE_INODE && x.n) nodes.push_back(x.n);
  if (nodes.empty()) in.Fail(std::wstring(fn) + L" wants a node or an array of nodes");
  // The whole list is tested before the first node moves, so a deleted node cannot stop the work
  // halfway.
  for (INode* n : nodes)
    if (!kv::IsLiveNode(n)) in.Fail(L"Attempt to access deleted scene object");
  Animatable* edited = Ip()->GetEditObject();
  // Sub-objects are transformed when something is open, the level is above 0 and the open object
  // belongs to the first target. In that case the sub-object selection decides what moves and the
  // rest of the list is not used.
  bool sub = edited && Ip()->GetSubObjectLevel() > 0 && NodeOf(edited) == nodes.front();
  std::wstring error;
  bool ok = true;
  TimeValue t = in.Time();
  AsUser(in, [&] {
    // In the node loop ok is tested before the call, so nodes after a failed one are left alone
    // and the first error text is kept.
    if (sub) ok = kv::TransformSubObjects(Ip(), drag, t, &error);
    else
      for (INode* n : nodes) ok = ok && kv::TransformNode(n, drag, t, &error);
  });
  Check(in, ok, fn, error);
  return FPValue();
}

// ---- viewports ----

// The viewport of the view: and width: height: keywords (default: the
// default picture's camera, 800 x 600).
std::unique_ptr<ViewExp> ViewportOf(Interpreter& in, const CallArgs& a, const std::wstring& fn) {
  // Pixels depend on these settings. A pixel from viewportProject fits viewportClick when both
  // calls use the same view:, width: and height:.
  int size[2] = {800, 600};
  const wchar_t* keys[2] = {L"width", L"height"};
  for (int k = 0; k < 2; ++k)
    if (const FPValue* v = Key(a, keys[k])) {
      size[k] = IntOf(in, *v, fn + L" " + keys[k] + L":");
      if (size[k] < 1 || size[k] > 8192) in.Fail(fn + L": width and height must be 1 to 8192");
    }
  std::wstring view;
  if (const FPValue* v = Key(a, L"view")) {
    if (v->type != TYPE_NAME) in.Fail(fn + L" view: wants #top, #front, #left or #perspective");
    view = v->s.str();
    // Lower-cased so that #Top and #top name the same view. Without the keyword the name stays
    // empty, which selects the default camera.
    for (wchar_t& c : view) c = wchar_t(std::towlower(wint_t(c)));
  }
  std::wstring error;
  // The caller owns the viewport and must keep it alive until its action has finished.
  std::unique_ptr<ViewExp> vpt = SceneViewport(*Ip(), in.Time(), view, size[0], size[1], &error);
  if (!vpt) in.Fail(fn + L": " + error);
  return vpt;
}

Point3 PointOf(Interpreter& in, const FPValue& v, const std::wstring& what) {
  FPValue p;
  if (!kv::ConvertValue(v, TYPE_POINT3, p) || !std::isfinite(p.p.x) || !std::isfinite(p.p.y) || !std::isfinite(p.p.z))
    in.Fail(what + L" wants a point, got " + kv::PrintValue(v).str());
  return p.p;
}

IPoint2 PixelOf(Interpreter& in, const FPValue& v, const std::wstring& what) {
  Point3 p = PointOf(in, v, what);
  // The limit keeps the conversion to int below within range.
  if (std::fabs(p.x) > 1e6f || std::fabs(p.y) > 1e6f) in.Fail(what + L": the point is far off the viewport");
  // Floor rather than truncation, so pixels keep their width across zero: 12.7 gives 12 and -0.5
  // gives -1. The z coordinate is ignored.
  return IPoint2{int(std::floor(p.x)), int(std::floor(p.y))};
}

// viewportProject [x,y,z]: the pixel of a world point, [x,y,0].
FPValue Project(Interpreter& in, const CallArgs& a) {
  Count(in, a, 1, 1, L"viewportProject");
  Point3 w = PointOf(in, a.positional[0], L"viewportProject");
  std::unique_ptr<ViewExp> vpt = ViewportOf(in, a, L"viewportProject");
  IPoint2 s = vpt->ToScreen(w);
  return FPValue::Point(Point3(float(s.x), float(s.y), 0.f));
}

// Without add: the result is false, so a click or box replaces the selection instead of adding to
// it.
bool AddKey(Interpreter& in, const CallArgs& a, const std::wstring& fn) {
  const FPValue* k = Key(a, L"add");
  return k && BoolOf(in, *k, fn + L" add:");
}

// viewportClick [x,y]: a click of the select tool at the pixel.
FPValue Click(Interpreter& in, const CallArgs& a) {
  Count(in, a, 1, 1, L"viewportClick");
  IPoint2 p = PixelOf(in, a.positional[0], L"viewportClick");
  bool add = AddKey(in, a, L"viewportClick");
  std::unique_ptr<ViewExp> vpt = ViewportOf(in, a, L"viewportClick");
  int hits = 0;
  // The result counts the hits, so a script can tell a click on empty space by its 0.
  AsUser(in, [&] { hits = SelectInViewport(*Ip(), in.Time(), *vpt, HITTYPE_POINT, FALSE, &p, add); });
  return FPValue::Int(hits);
}

// viewportSelectRegion [x1,y1] [x2,y2] [crossing:true]: a box of the select tool.
FPValue SelectRegion(Interpreter& in, const CallArgs& a) {
  Count(in, a, 2, 2, L"viewportSelectRegion");
  IPoint2 p[2] = {PixelOf(in, a.positional[0], L"viewportSelectRegion"),
                  PixelOf(in, a.positional[1], L"viewportSelectRegion")};
  bool crossing = false;
  if (const FPValue* c = Key(a, L"crossing")) crossing = BoolOf(in, *c, L"viewportSelectRegion crossing:");
  bool add = AddKey(in, a, L"viewportSelectRegion");
  std::unique_ptr<ViewExp> vpt = ViewportOf(in, a, L"viewportSelectRegion");
  int hits = 0;
  // The box is passed as its two corner pixels, where viewportClick passes a single one.
  AsUser(in, [&] { hits = SelectInViewport(*Ip(), in.Time(), *vpt, HITTYPE_BOX, crossing, p, add); });
  return FPValue::Int(hits);
}

// mouseCreate Class #(p0, p1, ...) [view:] [parameters...]: creation by
// mouse as a user clicks and drags: a click at p0, a drag through the
// points after it with a click at each; a right click when they run out
// before the object is done.
FPValue MouseCreate(Interpreter& in, const CallArgs& a) {
  Count(in, a, 2, 2, L"mouseCreate");
  const FPValue& cls = a.positional[0];
  std::wstring name = cls.type == TYPE_NAME || IsText(cls) ? cls.s.str() : L"";
  ClassDesc* cd = name.empty() ? nullptr : ClassDirectory::Instance().FindByName(name.c_str());
  if (!cd || !cd->IsPublic()) in.Fail(L"mouseCreate: no class \"" + name + L"\" (give its name, e.g. #Box)");
  // This test is what makes the cast of the created instance to Object* further down valid.
  if (cd->SuperClassID() != GEOMOBJECT_CLASS_ID && cd->SuperClassID() != HELPER_CLASS_ID &&
      cd->SuperClassID() != SHAPE_CLASS_ID)
    in.Fail(L"mouseCreate: " + name + L" is not an object made in the viewports");
  if (!IsList(a.positional[1]) || a.positional[1].tab.empty()) in.Fail(L"mouseCreate wants an array of points");
  // Each item is where the mouse clicks next, or an array of points the
  // mouse moves through (a drag) before it clicks at the last.
  std::vector<std::vector<Point3>> points;
  // All points are read before an object exists, so a bad one fails with nothing to take back.
  // #([0,0,0], #([5,0,0],[9,0,0])) gives a path of one point and a path of two.
  for (const FPValue& v : a.positional[1].tab) {
    std::vector<Point3>& path = points.emplace_back();
    if (!IsList(v)) {
      path.push_back(PointOf(in, v, L"mouseCreate"));
      continue;
    }
    if (v.tab.empty()) in.Fail(L"mouseCreate: a drag wants at least one point");
    for (const FPValue& p : v.tab) path.push_back(PointOf(in, p, L"mouseCreate"));
  }
  std::unique_ptr<ViewExp> vpt = ViewportOf(in, a, L"mouseCreate");
  FPValue out;
  // Failures inside the action are written here and raised after AsUser has reopened the line.
  std::wstring error;
  AsUser(in, [&] {
    auto* obj = static_cast<Object*>(cd->Create(FALSE));
    CreateMouseCallBack* cb = obj ? obj->GetCreateMouseCallBack() : nullptr;
    if (!cb) {
      // Nothing refers to the new object yet, so it has to be removed by hand on the early exits.
      if (obj) obj->MaybeAutoDelete();
      error = name + L" is not made by mouse";
      return;
    }
    // The keywords set parameters before anything is held (the object is
    // not in the scene yet); a refused one takes the object away again.
    try {
      for (const kv::FPKeyArg& k : a.keys) {
        // These keywords were used up by ViewportOf and are not parameters of the object.
        if (Is(k.name.str(), L"view") || Is(k.name.str(), L"width") || Is(k.name.str(), L"height")) continue;
        if (!SetParamByName(obj, k.name.str(), in.Time(), k.value)) {
          obj->MaybeAutoDelete();
          error = L"unknown parameter \"" + k.name.str() + L"\" of " + name;
          return;
        }
      }
    } catch (...) {
      // A refused value may throw instead of returning false, and the object would then be left
      // behind without an owner.
      obj->MaybeAutoDelete();
      throw;
    }
    // From here on the node and the object are created under the hold, so Cancel can remove them
    // again.
    theHold.Begin();
    INode* node = Ip()->CreateObjectNode(obj);
    Ip()->SelectNode(node);
    Ip()->BeginEditing(obj, BEGIN_EDIT_CREATE);
    // Remembered because the viewport used here is local to this call and must not stay active
    // after it.
    ViewExp* before = &Ip()->GetActiveViewExp();
    Ip()->SetActiveViewExp(vpt.get());
    Matrix3 mat = node->GetNodeTM(in.Time());
    int result = CREATE_CONTINUE;
    // Sends one mouse event. mat lives across events: the callback changes it and the node takes
    // it over after each one, so the next event continues from there.
    auto send = [&](int msg, int pointIndex, const Point3& w) {
      IPoint2 m = vpt->ToScreen(w);
      // Pairs the pixel with the exact world point, which rounding to whole pixels would lose.
      vpt->SetSnapOverride(m, w);
      result = cb->proc(vpt.get(), msg, pointIndex, 0, m, mat);
      node->SetNodeTM(in.Time(), mat);
    };
    // The first path moves with MOUSE_FREEMOVE, as no click has been made yet. For two single
    // points the events are: free move and point at index 0, then move and point at index 1. Both
    // loops stop as soon as the callback returns something other than CREATE_CONTINUE.
    for (size_t i = 0; i < points.size() && result == CREATE_CONTINUE; ++i) {
      for (size_t k = 0; k < points[i].size() && result == CREATE_CONTINUE; ++k)
        send(i == 0 ? MOUSE_FREEMOVE : MOUSE_MOVE, int(i), points[i][k]);
      if (result == CREATE_CONTINUE) send(MOUSE_POINT, int(i), points[i].back());
    }
    // The points ran out before the object was done: a right click.
    if (result == CREATE_CONTINUE) send(MOUSE_ABORT, int(points.size()), points.back().back());
    // If the active viewport was already this one, null is set instead, so that no pointer to it
    // remains once it is destroyed.
    Ip()->SetActiveViewExp(before == vpt.get() ? nullptr : before);
    // Editing ends before the hold is settled, so the panel no longer shows the object when Cancel
    // removes it.
    Ip()->EndEditing();
    // Any other result counts as created, including CREATE_CONTINUE after the right click.
    if (result == CREATE_ABORT) {
      theHold.Cancel();  // the node and object go
      out = FPValue();
    } else {
      theHold.Accept(L"Create");
      out.Load(TYPE_INODE, node);
    }
  });
  if (!error.empty()) in.Fail(L"mouseCreate: " + error);
  return out;
}

FPValue Move(Interpreter& in, const CallArgs& a) { return Transform(in, a, kv::Tool::Move, L"move"); }
FPValue Rotate(Interpreter& in, const CallArgs& a) { return Transform(in, a, kv::Tool::Rotate, L"rotate"); }
FPValue Scale(Interpreter& in, const CallArgs& a) { return Transform(in, a, kv::Tool::Scale, L"scale"); }

}  // namespace

// False means that the name is not one of these globals, so the caller can look elsewhere; out is
// then untouched.
bool GetUIGlobal(const std::wstring& name, FPValue& out) {
  if (kv::EqualNoCase(MSTR(name), MSTR(L"subobjectLevel"))) {
    // Undefined when nothing is open, which a script can tell apart from level 0, the object
    // itself.
    out = Ip()->GetEditObject() ? FPValue::Int(Ip()->GetSubObjectLevel()) : FPValue();
    return true;
  }
  if (kv::EqualNoCase(MSTR(name), MSTR(L"modPanel"))) {
    out.Load(TYPE_INTERFACE, static_cast<FPInterface*>(&ModPanelInterface()));
    return true;
  }
  return false;
}

// False means the name was not handled here. modPanel is among those, as it can be read but not
// assigned.
bool SetUIGlobal(const std::wstring& name, const FPValue& v) {
  if (!kv::EqualNoCase(MSTR(name), MSTR(L"subobjectLevel"))) return false;
  int level = 0;
  // Errors are thrown directly because no Interpreter is passed in.
  if (!v.IsNumber() || !kv::TruncToInt(v.Number(), level) || double(level) != v.Number())
    throw ScriptError{L"subobjectLevel wants an integer, got " + kv::PrintValue(v).str(), 0};
  auto* obj = dynamic_cast<BaseObject*>(Ip()->GetEditObject());
  if (!obj) throw ScriptError{L"subobjectLevel: nothing is open in the modify panel (max modify mode)", 0};
  // Level 0 is the object as a whole, so an object with 3 sub-object types accepts 0 to 3.
  if (!Ip()->SetSubObjectLevel(level))
    throw ScriptError{L"subobjectLevel: the object has no level " + std::to_wstring(level) + L" (it has 0 to " +
                          std::to_wstring(obj->NumSubObjTypes()) + L")",
                      0};
  return true;
}

// ---- dialog answers ----
namespace {

// One action: #(#type, id, "text"), #(#press, id), #(#check, id, true),
// #(#select, id, n or #(n, ...)), #(#doubleClick, id, n).
kv::DialogAction ActionOf(Interpreter& in, const FPValue& v) {
  const wchar_t* usage =
      L"answerDialog: an action is #(#type, id, \"text\"), #(#press, id), #(#check, id, true|false), "
      L"#(#select, id, item or #(items)) or #(#doubleClick, id, item), items by number or text";
  if (!IsList(v) || v.tab.size() < 2 || v.tab[0].type != TYPE_NAME) in.Fail(usage);
  kv::DialogAction a;
  a.control = IntOf(in, v.tab[1], L"answerDialog: a control id");
  const FPValue& verb = v.tab[0];
  // The length that the verb requires, compared after the branches. Until then a branch touches
  // the third item just when there are exactly three. #(#press, 1, 2) has three items where two
  // are wanted and fails at the end.
  size_t want = 2;
  if (IsName(verb, L"press")) {
    a.kind = kv::DialogAction::Press;
  } else if (IsName(verb, L"type")) {
    a.kind = kv::DialogAction::Type;
    want = 3;
    if (v.tab.size() == 3 && !IsText(v.tab[2])) in.Fail(usage);
    if (v.tab.size() == 3) a.text = v.tab[2].s.str();
  } else if (IsName(verb, L"check")) {
    a.kind = kv::DialogAction::Check;
    want = 3;
    if (v.tab.size() == 3 && v.tab[2].type != TYPE_BOOL) in.Fail(usage);
    if (v.tab.size() == 3) a.checked = v.tab[2].i != 0;
  } else if (IsName(verb, L"select") || IsName(verb, L"doubleClick")) {
    a.kind = IsName(verb, L"select") ? kv::DialogAction::Select : kv::DialogAction::DoubleClick;
    want = 3;
    if (v.tab.size() == 3) {
      // Items by number (from 1) or by their texts.
      const FPValue& it = v.tab[2];
      // The first item decides whether an array holds texts or numbers, and a mixed array is
      // refused. Numbers become 0-based; texts are kept as given.
      if (IsText(it)) a.names.push_back(it.s.str());
      else if (IsList(it) && !it.tab.empty() && IsText(it.tab[0]))
        for (const FPValue& x : it.tab) {
          if (!IsText(x)) in.Fail(usage);
          a.names.push_back(x.s.str());
        }
      else a.items = ItemsOf(in, it, L"answerDialog");
    }
  } else {
    in.Fail(usage);
  }
  if (v.tab.size() != want) in.Fail(usage);
  return a;
}

FPValue AnswerDialog(Interpreter& in, const CallArgs& a) {
  if (a.positional.size() != 1) in.Fail(L"answerDialog wants one answer: #ok, #cancel or an array of actions");
  const FPValue& v = a.positional[0];
  if (IsName(v, L"ok")) {
    kv::QueueDialogAnswer(kv::PressAnswer(IDOK));
  } else if (IsName(v, L"cancel")) {
    kv::QueueDialogAnswer(kv::PressAnswer(IDCANCEL));
  } else if (IsList(v)) {
    kv::DialogAnswer answer;
    // The whole array is parsed before anything is queued, so a bad action leaves the queue
    // unchanged.
    for (const FPValue& x : v.tab) answer.push_back(ActionOf(in, x));
    kv::QueueDialogAnswer(std::move(answer));
  } else {
    in.Fail(L"answerDialog wants #ok, #cancel or an array of actions, got " + kv::PrintValue(v).str());
  }
  return FPValue();
}

FPValue AnswerFileDialog(Interpreter& in, const CallArgs& a) {
  // A null string is refused along with other types. #cancel queues the same answer as
  // answerDialog does.
  if (a.positional.size() == 1 && IsText(a.positional[0]) && !a.positional[0].s.isNull())
    kv::QueueDialogAnswer(kv::FileNameAnswer(a.positional[0].s.str()));
  else if (a.positional.size() == 1 && IsName(a.positional[0], L"cancel"))
    kv::QueueDialogAnswer(kv::PressAnswer(IDCANCEL));
  else
    in.Fail(L"answerFileDialog wants a file name or #cancel");
  return FPValue();
}

}  // namespace

void AddUIBuiltins(Interpreter& in) {
  // The functions quote their script names in their messages, so a renamed entry needs its text
  // changed as well.
  in.AddBuiltin(L"answerDialog", AnswerDialog);
  in.AddBuiltin(L"answerFileDialog", AnswerFileDialog);
  in.AddBuiltin(L"max", Max);
  in.AddBuiltin(L"uiRollouts", Rollouts);
  in.AddBuiltin(L"uiRolloutOpen", RolloutOpen);
  in.AddBuiltin(L"uiOpenRollout", OpenRollout);
  in.AddBuiltin(L"uiPress", Press);
  in.AddBuiltin(L"uiRightClick", RightPress);
  in.AddBuiltin(L"uiCheck", CheckControl);
  in.AddBuiltin(L"uiType", Type);
  in.AddBuiltin(L"uiSetValue", SetValue);
  in.AddBuiltin(L"uiSpinnerDrag", SpinnerDrag);
  in.AddBuiltin(L"uiSelect", Select);
  in.AddBuiltin(L"uiDoubleClick", DoubleClick);
  in.AddBuiltin(L"uiPick", Pick);
  in.AddBuiltin(L"pickNode", PickNode);
  in.AddBuiltin(L"uiValue", Value);
  in.AddBuiltin(L"uiText", Text);
  in.AddBuiltin(L"uiEnabled", Enabled);
  in.AddBuiltin(L"uiVisible", Visible);
  in.AddBuiltin(L"uiChecked", Checked);
  in.AddBuiltin(L"writeRollouts", WriteRolloutsFile);
  in.AddBuiltin(L"viewportProject", Project);
  in.AddBuiltin(L"viewportClick", Click);
  in.AddBuiltin(L"viewportSelectRegion", SelectRegion);
  in.AddBuiltin(L"mouseCreate", MouseCreate);
  in.AddBuiltin(L"move", Move);
  in.AddBuiltin(L"rotate", Rotate);
  in.AddBuiltin(L"scale", Scale);
}

}  // namespace kvhost::script

namespace kvhost {

std::wstring DescribeRollouts() {
  IRollupWindow* p = GetCOREInterface()->GetCommandPanelRollup();
  std::wstring out;
  // With nothing open in the panel the "Editing" line is left out.
  if (auto* obj = dynamic_cast<ReferenceTarget*>(GetCOREInterface()->GetEditObject())) {
    MSTR name;
    obj->GetClassName(name);
    out += L"Editing " + name.str() + L"\n";
  }
  for (int i = 0; i < p->GetNumPanels(); ++i) {
    out += L"Rollout \"" + p->GetPanelTitle(i) + L"\" " + (p->IsPanelOpen(i) ? L"open" : L"closed") + L"\n";
    // Controls of closed rollouts are listed too. A line gives id, kind, caption, value and state,
    // with "hidden" added when the control is not visible.
    for (HWND c : kv::DialogControls(p->GetPanelDlg(i))) {
      kv::ControlView v = kv::ViewControl(c);
      out += L"  " + std::to_wstring(v.id) + L" " + v.kind + L" \"" + v.caption + L"\" value \"" + v.value + L"\" " +
             (v.enabled ? L"enabled" : L"disabled") + (v.visible ? L"" : L" hidden") + L"\n";
    }
  }
  return out;
}

// Reports failure through the return value and error instead of throwing; the script function
// turns that into a script error.
bool WriteRollouts(const std::string& path, std::string& error) {
  // Mode "w" replaces an existing file.
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    error = "cannot write " + path;
    return false;
  }
  std::string text = kv::ToUTF8(DescribeRollouts());
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts,
  // because buffered data may not reach the disk until then.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) error = "cannot write " + path;
  return ok;
}

}  // namespace kvhost
