// The Per-Element Control and Explode to Objects rollouts: the first's
// dialog procedure turns the buttons, the list, the mode combo and the
// spinners into the object's group edits, with the refreshes that keep it in
// step with the group table; the second's sets the range and explodes.
#include "cache/object/cache_ids.h"
#include "cache/object/cache_pblock.h"
#include "cache/object/cache_services.h"
#include "cache/object/cache_strings.h"
#include "cache/object/kv_cache_obj.h"
#include "host/core/hold.h"
#include "host/paramblk2/paramblock2.h"
#include "host/win/controls.h"
#include "host/win/custcont.h"
#include "host/win/imagelist.h"
#include "host/win/keys.h"
#include "host/win/window.h"

namespace kvcache {
namespace {

// The values must match the control ids of the dialog resource. A field's edit and its spinner are
// two controls, paired in Init and EditEnter.
enum : int {
  kNewGroup = 1069, kList = 1070, kMode = 1071, kFrameEdit = 1074, kFrameSpin = 1075, kMatEdit = 1076,
  kMatSpin = 1077, kRename = 1081, kRemove = 1082, kElementsByName = 1086, kAdd = 1087, kRespect = 1106,
  kEnabled = 1107, kSelectByName = 1110, kSet = 1114, kRemoveElements = 1115, kOffsetEdit = 1142,
  kOffsetSpin = 1143, kDistEdit = 1145, kDistSpin = 1146, kAgeEdit = 1148, kAgeSpin = 1149, kByAge = 1151,
  kByDistance = 1152, kUnique = 1154, kUp = 1155, kDown = 1156,
};
// Below 2^24, so a float holds it exactly.
constexpr float kLimit = 9999999.f;

// The high bit says the key is down now; the mask drops the low bit, which reports an earlier
// press.
bool Shift() { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }

// Returns 0 when the control is missing. The value is read through the getter that matches the
// spinner's own type.
float SpinnerValue(HWND dlg, int id) {
  ISpinnerControl* s = GetISpinner(GetDlgItem(dlg, id));
  const float v = s ? (s->IsIntSpinner() ? float(s->GetIVal()) : s->GetFVal()) : 0.f;
  ReleaseISpinner(s);
  return v;
}

// Shows a value without telling the dialog. The FALSE passed to SetValue suppresses the change
// message, which would otherwise come back through SpinnerChange and edit the group during a mere
// refresh.
void SetSpinner(HWND dlg, int id, float v, bool brackets = false) {
  if (ISpinnerControl* s = GetISpinner(GetDlgItem(dlg, id))) {
    if (s->IsIntSpinner()) s->SetValue(int(v), FALSE);
    else s->SetValue(v, FALSE);
    // Brackets around the field mark a key at the current time; callers that leave the argument
    // out clear them.
    s->SetKeyBrackets(brackets ? TRUE : FALSE);
    ReleaseISpinner(s);
  }
}

void SetupSpinner(HWND dlg, int spin, int edit, bool integer, float low, float high, float start, bool setStart) {
  if (ISpinnerControl* s = GetISpinner(GetDlgItem(dlg, spin))) {
    s->LinkToEdit(GetDlgItem(dlg, edit), integer ? EDITTYPE_INT : EDITTYPE_FLOAT);
    if (integer) s->SetLimits(int(low), int(high), FALSE);
    else s->SetLimits(low, high, FALSE);
    s->SetScale(0.1f);
    s->SetAutoScale(TRUE);
    // Without a start value the spinner keeps what it has until UpdateGroupControls fills it from
    // the selected group.
    if (setStart) {
      if (integer) s->SetValue(int(start), FALSE);
      else s->SetValue(start, FALSE);
    }
    ReleaseISpinner(s);
  }
}

void PressButton(HWND dlg, int id, bool pressed) {
  if (ICustButton* b = GetICustButton(GetDlgItem(dlg, id))) {
    b->SetCheck(pressed ? TRUE : FALSE);
    ReleaseICustButton(b);
  }
}

}  // namespace

// Puts texts into a list box: a list of another length is filled anew;
// otherwise only entries whose text differs are replaced, so the others
// keep their selection.
static void SetListTexts(HWND list, const std::vector<std::wstring>& texts) {
  // Equal lengths allow an update in place: with three groups and one renamed, only that entry is
  // deleted and inserted again, and the other two keep their selection and position.
  const bool same = int(SendMessage(list, LB_GETCOUNT, 0, 0)) == int(texts.size());
  if (!same) SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::wstring& text = texts[i];
    if (!same) {
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      continue;
    }
    // LB_GETTEXT writes a terminating zero, hence the extra character. An error result of -1 is
    // raised to 0 so the size stays valid.
    std::wstring old(size_t(std::max<LRESULT>(0, SendMessage(list, LB_GETTEXTLEN, WPARAM(i), 0))) + 1, L'\0');
    SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(old.data()));
    // Compared through c_str() because old counts its terminator as part of its length, so
    // comparing the two strings directly would find a difference every time.
    if (text != old.c_str()) {
      // The replaced entry loses its selection here, which is why UpdateGroupList selects the
      // current group again afterwards.
      SendMessage(list, LB_DELETESTRING, WPARAM(i), 0);
      SendMessage(list, LB_INSERTSTRING, WPARAM(i), reinterpret_cast<LPARAM>(text.c_str()));
    }
  }
}

// Measures the widest entry in pixels, for use as the list's horizontal extent. An empty list, or
// one with no text, gives 0, meaning nothing to scroll.
int ListTextExtent(HWND list, bool useTabs, int tabCount, const int* tabStops) {
  const int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
  if (n <= 0) return 0;
  HDC dc = GetDC(list);
  if (!dc) return 0;
  // A fresh device context has the system font, so the list's own font is selected for a true
  // measurement. The previous font must go back before the context is released.
  HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessage(list, WM_GETFONT, 0, 0)));
  int widest = 0;
  std::wstring text;
  for (int i = 0; i < n; ++i) {
    const LRESULT len = SendMessage(list, LB_GETTEXTLEN, WPARAM(i), 0);
    if (len <= 0) continue;
    text.assign(size_t(len) + 1, L'\0');
    SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.data()));
    int width = 0;
    if (useTabs) {
      // The result packs the width in the low word and the height in the high word.
      width = LOWORD(GetTabbedTextExtent(dc, text.c_str(), int(len), tabCount, tabStops));
    } else {
      SIZE size{};
      GetTextExtentPoint32(dc, text.c_str(), int(len), &size);
      width = size.cx;
    }
    widest = std::max(widest, width);
  }
  SIZE space{};
  GetTextExtentPoint32(dc, L" ", 1, &space);
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  // Leaves room for the vertical scroll bar and two spaces. With a widest text of 180, a scroll
  // bar of 17 and a space of 3, the extent is 203.
  return widest > 0 ? widest + GetSystemMetrics(SM_CXVSCROLL) + 2 * space.cx : 0;
}

namespace {

constexpr int kListTabStop = 24;

// Translates the rollout's messages into group edits on the object, addressed by the selected
// group's name. Most commands are a single call with its own undo. A spinner drag is different:
// SpinnerDown opens one hold and snapshots the groups, SpinnerChange then edits without further
// undo, and SpinnerUp accepts or cancels the hold, so a whole drag becomes one undo step.
// dragging_ ties the three together.
class kvCacheDlgProc_groups : public ParamMap2UserDlgProc {
 public:
  explicit kvCacheDlgProc_groups(kvCache_obj* obj) : obj_(obj) {}
  // The object comes from new in NewGroupsDlgProc, and the host ends its life through this call.
  void DeleteThis() override { delete this; }

  INT_PTR DlgProc(TimeValue t, IParamMap2*, HWND dlg, UINT msg, WPARAM wp, LPARAM) override {
    switch (msg) {
      case WM_INITDIALOG: Init(dlg); return TRUE;
      case WM_COMMAND: return Command(dlg, LOWORD(wp), HIWORD(wp));
      case CC_SPINNER_BUTTONDOWN: return SpinnerDown(LOWORD(wp));
      case CC_SPINNER_CHANGE: return SpinnerChange(t, dlg, LOWORD(wp));
      // The high word is zero when the user cancelled the drag, for instance with a right click.
      case CC_SPINNER_BUTTONUP: return SpinnerUp(LOWORD(wp), HIWORD(wp) != 0);
      case WM_CUSTEDIT_ENTER: return EditEnter(dlg, LOWORD(wp));
      default: return FALSE;
    }
  }

 private:
  void Init(HWND dlg) {
    SetupSpinner(dlg, kAgeSpin, kAgeEdit, false, 0, kLimit, 0, true);
    SetupSpinner(dlg, kOffsetSpin, kOffsetEdit, false, -kLimit, kLimit, 0, true);
    SetupSpinner(dlg, kFrameSpin, kFrameEdit, false, -kLimit, kLimit, 0, true);
    // Material ids are shown from 1 but stored from 0; Apply subtracts one and UpdateGroupControls
    // adds it back.
    SetupSpinner(dlg, kMatSpin, kMatEdit, true, 1, 99, 1, true);
    SetupSpinner(dlg, kDistSpin, kDistEdit, false, 0, kLimit, 0, false);
    HWND combo = GetDlgItem(dlg, kMode);
    // The order of these strings is part of the logic: the combo's index is passed on as the group
    // mode and the mode is used as the index, so entry n must describe mode n.
    for (UINT id = IDS_MODE_DELETE; id < IDS_MODE_DELETE + 6; ++id)
      SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetString(id)));
    if (ICustButton* b = GetICustButton(GetDlgItem(dlg, kEnabled))) {
      b->SetType(CBT_CHECK);
      ReleaseICustButton(b);
    }
  }

  // The selected group's name, or false when none is selected.
  bool Selected(MSTR& name) {
    CacheGroupList& groups = obj_->Groups();
    const int i = groups.GetSelected();
    if (i < 0 || i >= groups.Count()) return false;
    name = MSTR(groups.GetGroup(i).GetName());
    return true;
  }

  // Works in two stages. The first switch takes the commands that make sense without a selected
  // group, and the second is reached only with one, so its cases can use name freely.
  INT_PTR Command(HWND dlg, int id, int code) {
    MSTR name;
    const bool selected = Selected(name);
    // Read for whatever control sent the message, but used only by the three check boxes:
    // kRespect, kByAge and kByDistance.
    const bool checked = IsDlgButtonChecked(dlg, id) == BST_CHECKED;
    switch (id) {
      case kNewGroup: obj_->AddGroup(MSTR(), false, !Shift()); return TRUE;
      case kList:
        if (code == LBN_SELCHANGE) obj_->SelectGroupByIndex(int(SendMessage(GetDlgItem(dlg, kList), LB_GETCURSEL, 0, 0)));
        else if (code == LBN_DBLCLK && selected) obj_->SelectGroupElements(name);
        return TRUE;
      case kMode:
        if (code == CBN_SELCHANGE && selected)
          obj_->SetGroupMode(name, int(SendMessage(GetDlgItem(dlg, kMode), CB_GETCURSEL, 0, 0)), true);
        return TRUE;
      case kRemove:
        // With Shift held this clears all groups, even when none is selected.
        if (Shift()) obj_->DeleteAllGroups(true);
        else if (selected) obj_->DeleteGroup(name);
        return TRUE;
      case kSelectByName: obj_->SelectElementsByName(); return TRUE;
      default: break;
    }
    if (!selected) return FALSE;
    switch (id) {
      case kRename: obj_->RenameGroup(name, MSTR()); break;
      case kElementsByName: obj_->SelectGroupElementsByName(name); break;
      // Add and Set are one operation that differs in the third argument: true keeps the present
      // members, false replaces them.
      case kAdd: obj_->SetGroupElements(name, obj_->Selection(), true, Shift()); break;
      case kSet: obj_->SetGroupElements(name, obj_->Selection(), false, Shift()); break;
      case kRemoveElements: obj_->RemoveGroupElements(name, obj_->Selection()); break;
      case kUnique: obj_->MakeGroupElementsUnique(name); break;
      case kUp: obj_->MoveGroup(name, -1); break;
      case kDown: obj_->MoveGroup(name, 1); break;
      // This is a custom button and not a Windows check box, so the state is toggled in the object
      // instead of being taken from checked.
      case kEnabled: obj_->ToggleGroupEnabled(name, true); break;
      case kRespect: obj_->SetGroupRespectActivation(name, checked, true); break;
      case kByAge: obj_->SetGroupDeleteByAge(name, checked, true); break;
      case kByDistance: obj_->SetGroupDeleteByDistance(name, checked, true); break;
      default: return FALSE;
    }
    return TRUE;
  }

  // The frame spinner is left out because its value goes into the elementFrames parameter and not
  // into the group, so a snapshot of the groups would not cover it.
  static bool HeldSpinner(int id) { return id == kMatSpin || id == kOffsetSpin || id == kDistSpin || id == kAgeSpin; }

  // The selected group's field that a held spinner edits.
  float Field(int spin) {
    MSTR name;
    if (!Selected(name)) return 0;
    const KestrovTools::CacheGroup& g = obj_->Groups().Find(name.str());
    switch (spin) {
      // The stored 0-based id, not the number on screen. SpinnerUp compares this only with an
      // earlier result of the same function, so the offset does not matter.
      case kMatSpin: return float(g.GetMatID());
      case kOffsetSpin: return g.GetDelay();
      case kDistSpin: return g.GetDistance();
      default: return g.GetAge();
    }
  }

  INT_PTR SpinnerDown(int id) {
    if (!HeldSpinner(id)) return TRUE;
    // The hold has to be open before HoldGroups puts its snapshot into it. It stays open until
    // SpinnerUp, which must close it with Accept or Cancel.
    theHold.Begin();
    obj_->HoldGroups();
    dragging_ = id;
    // Kept so that SpinnerUp can tell whether the drag changed anything.
    startValue_ = Field(id);
    return TRUE;
  }

  // Applies a spinner's value to the selected group; undo when it is not
  // part of a drag.
  bool Apply(TimeValue t, HWND dlg, int spin, bool undo) {
    MSTR name;
    if (!Selected(name)) return false;
    const float v = SpinnerValue(dlg, spin);
    switch (spin) {
      // A spinner value of 5 is stored as 4.
      case kMatSpin: return obj_->SetGroupMatID(name, int(v) - 1, undo);
      case kOffsetSpin: return obj_->SetGroupDelay(name, v, undo);
      case kDistSpin: return obj_->SetGroupDeleteDistance(name, v, undo);
      case kAgeSpin: return obj_->SetGroupDeleteAge(name, v, undo);
      case kFrameSpin:
        // Entry i of the table belongs to group i, so the selected index picks the track. The undo
        // argument plays no part here.
        obj_->GetParamBlock(0)->SetValue(pb_elementFrames, t, v, obj_->Groups().GetSelected());
        return true;
      default: return false;
    }
  }

  INT_PTR SpinnerChange(TimeValue t, HWND dlg, int id) {
    // While this spinner is dragged the undo argument is false, since the snapshot from
    // SpinnerDown already covers the edit. A change outside a drag asks for its own undo.
    Apply(t, dlg, id, dragging_ != id);
    return TRUE;
  }

  INT_PTR SpinnerUp(int id, bool accepted) {
    // A release with no matching SpinnerDown has no open hold, so accepting or cancelling here
    // would act on someone else's.
    if (!HeldSpinner(id) || dragging_ != id) return TRUE;
    dragging_ = 0;
    MSTR name;
    // Dragging a delay from 5 to 8 and back to 5 ends here as well, leaving no undo step.
    if (!accepted || !Selected(name) || Field(id) == startValue_) {
      // Cancelled, nothing to edit, or the value never changed: no step.
      theHold.Cancel();
      return TRUE;
    }
    const UINT undo = id == kMatSpin      ? IDS_UNDO_GROUP_MATID
                      : id == kOffsetSpin ? IDS_UNDO_GROUP_OFFSET
                      : id == kDistSpin   ? IDS_UNDO_GROUP_DISTANCE
                                          : IDS_UNDO_GROUP_AGE;
    theHold.Accept(LoadText(undo));
    return TRUE;
  }

  // Maps the edit field to its linked spinner and applies that spinner's value with undo. The
  // frame field has no entry and gives 0, so nothing is applied for it.
  INT_PTR EditEnter(HWND dlg, int edit) {
    const int spin = edit == kMatEdit      ? kMatSpin
                     : edit == kOffsetEdit ? kOffsetSpin
                     : edit == kDistEdit   ? kDistSpin
                     : edit == kAgeEdit    ? kAgeSpin
                                           : 0;
    if (spin) Apply(GetCOREInterface()->GetTime(), dlg, spin, true);
    return TRUE;
  }

  kvCache_obj* obj_;
  // Id of the spinner being dragged, or 0 for none; no control in the list has that id.
  int dragging_ = 0;
  float startValue_ = 0;
};

}  // namespace

// The caller owns the result and gives it up through DeleteThis.
ParamMap2UserDlgProc* NewGroupsDlgProc(kvCache_obj* obj) { return new kvCacheDlgProc_groups(obj); }

// Rebuilds the list texts from the groups and then refreshes the controls below. It does nothing
// while the rollout is not open.
void kvCache_obj::UpdateGroupList() {
  HWND dlg = RolloutWindow(kMapGroups);
  if (!dlg) return;
  HWND list = GetDlgItem(dlg, kList);
  std::vector<std::wstring> texts;
  for (const KestrovTools::CacheGroup& g : state_.groups.Groups()) {
    const int members = int(g.Members().size());
    // A group with one member reads "Name (1 node)", one with three "Name (3 nodes)".
    texts.push_back(kv::WFormat(L"%s (%i node%s)", g.GetName().c_str(), members, members == 1 ? L"" : L"s"));
  }
  SetListTexts(list, texts);
  // Needed after SetListTexts, which may have refilled the list. LB_SETCURSEL sends no
  // LBN_SELCHANGE, so this does not loop back into SelectGroupByIndex.
  if (state_.groups.GetSelected() >= 0) SendMessage(list, LB_SETCURSEL, WPARAM(state_.groups.GetSelected()), 0);
  UpdateGroupControls(GetCOREInterface()->GetTime());
}

void kvCache_obj::UpdateGroupControls(TimeValue t) {
  HWND dlg = RolloutWindow(kMapGroups);
  if (!dlg) return;
  const int i = state_.groups.GetSelected();
  const bool selected = i >= 0 && i < state_.groups.Count();
  // -1 stands for no selected group and equals no real mode, so losing the selection counts as a
  // change of mode below.
  const int mode = selected ? state_.groups.GetGroup(i).GetMode() : -1;
  // Visibility and enabling depend on the mode alone, so they are redone only when it changes. A
  // newly opened dialog needs shownGroupMode_ to differ from the current mode, or its controls
  // keep the state they were created with.
  if (mode != shownGroupMode_) {
    shownGroupMode_ = mode;
    struct Shown {
      int mode;
      std::vector<int> ids;
    };
    const Shown byMode[] = {{KestrovTools::kGroupSetFrame, {1079, kFrameEdit, kFrameSpin}},
                            {KestrovTools::kGroupSetMatID, {1080, kMatEdit, kMatSpin}},
                            {KestrovTools::kGroupOffset, {1144, kOffsetEdit, kOffsetSpin}},
                            {KestrovTools::kGroupDelete, {kByAge, 1150, kAgeEdit, kAgeSpin, kByDistance, 1147, kDistEdit, kDistSpin}}};
    // A mode without a row in the table, or -1, hides all of these controls.
    for (const Shown& s : byMode)
      for (int id : s.ids) ShowWindow(GetDlgItem(dlg, id), s.mode == mode ? SW_SHOW : SW_HIDE);
    for (int id : std::initializer_list<int>{1083, 1153, 1084, 1085, kMode, kUp, kDown, kRename, kRemove, kElementsByName, kSet, kAdd,
                   kRemoveElements, kUnique, kEnabled, kRespect})
      EnableWindow(GetDlgItem(dlg, id), selected ? TRUE : FALSE);
  }
  if (!selected) return;
  const KestrovTools::CacheGroup& g = state_.groups.GetGroup(i);
  // CB_SETCURSEL sends no CBN_SELCHANGE, so showing the mode does not set it again.
  SendMessage(GetDlgItem(dlg, kMode), CB_SETCURSEL, WPARAM(mode), 0);
  PressButton(dlg, kEnabled, g.GetEnabled());
  CheckDlgButton(dlg, kRespect, g.GetRespectActivation() ? BST_CHECKED : 0);
  switch (mode) {
    case KestrovTools::kGroupDelete:
      CheckDlgButton(dlg, kByAge, g.GetDeleteByAge() ? BST_CHECKED : 0);
      CheckDlgButton(dlg, kByDistance, g.GetDeleteByDistance() ? BST_CHECKED : 0);
      SetSpinner(dlg, kAgeSpin, g.GetAge());
      SetSpinner(dlg, kDistSpin, g.GetDistance());
      break;
    case KestrovTools::kGroupOffset: SetSpinner(dlg, kOffsetSpin, g.GetDelay()); break;
    // The frame is animated, so it is read at time t instead of coming from the group.
    case KestrovTools::kGroupSetFrame: TimeChanged(t); break;
    case KestrovTools::kGroupSetMatID: SetSpinner(dlg, kMatSpin, float(g.GetMatID() + 1)); break;
    default: break;
  }
}

// Refreshes the frame spinner when the current time moves. The other fields do not depend on time,
// so it returns at once unless the selected group is in frame mode.
void kvCache_obj::TimeChanged(TimeValue t) {
  HWND dlg = RolloutWindow(kMapGroups);
  const int i = state_.groups.GetSelected();
  if (!dlg || i < 0 || i >= state_.groups.Count() || state_.groups.GetGroup(i).GetMode() != KestrovTools::kGroupSetFrame)
    return;
  // The table can be shorter than the group list. A missing entry shows 0 without brackets, and
  // the && below keeps KeyFrameAtTime from being asked about it.
  const bool entry = i < pblock2->Count(pb_elementFrames);
  SetSpinner(dlg, kFrameSpin, entry ? pblock2->GetFloat(pb_elementFrames, t, i) : 0.f,
             entry && pblock2->KeyFrameAtTime(pb_elementFrames, t, i));
}

}  // namespace kvcache

namespace kvcache {
namespace {

// The first two are the spinner ids that the explodeStart and explodeEnd rows bind, not their edit
// fields.
enum : int { kExplodeStart = 1120, kExplodeEnd = 1122, kRange = 1123, kExplode = 1126 };

// The Explode to Objects rollout: the range button, the range drags and
// the Explode button.
class kvCacheDlgProc_explode : public ParamMap2UserDlgProc {
 public:
  explicit kvCacheDlgProc_explode(kvCache_obj* obj) : obj_(obj) {}
  void DeleteThis() override { delete this; }
  INT_PTR DlgProc(TimeValue, IParamMap2*, HWND, UINT msg, WPARAM wp, LPARAM) override {
    switch (msg) {
      case WM_COMMAND:
        if (LOWORD(wp) == kRange) SetRange();
        else if (LOWORD(wp) == kExplode) obj_->ExplodeFromRollout();
        return TRUE;
      // The first argument picks the range: false for this one, true for the Record rollout's. The
      // second says which end moves, 1 for the start and 2 for the end. The step spinners begin no
      // range drag.
      case CC_SPINNER_BUTTONDOWN:
        if (LOWORD(wp) == kExplodeStart || LOWORD(wp) == kExplodeEnd)
          obj_->BeginRangeDrag(false, LOWORD(wp) == kExplodeStart ? 1 : 2);
        return TRUE;
      case CC_SPINNER_BUTTONUP: obj_->EndRangeDrag(false); return TRUE;
      default: return FALSE;
    }
  }

 private:
  // Copies the animation range into the two parameters. Times are in ticks and the parameters in
  // frames, so at 160 ticks per frame an end of 16000 is stored as 100.
  void SetRange() {
    const Interval anim = GetCOREInterface()->GetAnimRange();
    const int tpf = GetTicksPerFrame();
    IParamBlock2* pb = obj_->GetParamBlock(0);
    // One hold around both writes makes them a single undo step.
    theHold.Begin();
    pb->SetValue(pb_explodeStart, 0, anim.Start() / tpf);
    pb->SetValue(pb_explodeEnd, 0, anim.End() / tpf);
    theHold.Accept(LoadText(IDS_UNDO_SET_RECORD_RANGE));
  }
  kvCache_obj* obj_;
};

}  // namespace

ParamMap2UserDlgProc* NewExplodeDlgProc(kvCache_obj* obj) { return new kvCacheDlgProc_explode(obj); }

// Collects the rollout's settings, converts frames to ticks and hands everything to
// ExplodeToObjects. The node table is local, so the caller learns only whether it succeeded.
bool kvCache_obj::ExplodeFromRollout() {
  const int tpf = GetTicksPerFrame();
  const Interval range(ReadInt(pb_explodeStart) * tpf, ReadInt(pb_explodeEnd) * tpf);
  // Steps may be fractions of a frame: 0.5 at 160 ticks per frame gives 80. The product is
  // truncated to whole ticks.
  const int step = int(ReadFloat(pb_explodeStep) * float(tpf));
  const bool reduce = ReadBool(pb_explodeReduce);
  // With reduction off, one frame and 0.02 only fill the arguments, since reduce is passed as
  // false with them.
  const int reduceStep = reduce ? int(ReadFloat(pb_explodeReduceStep) * float(tpf)) : tpf;
  const float threshold = reduce ? ReadFloat(pb_explodeReduceThresh) : 0.02f;
  INodeTab out;
  return ExplodeToObjects(range, step, out, nullptr, ReadBool(pb_explodeSelectedOnly), reduce, reduceStep, threshold,
                          false);
}

}  // namespace kvcache

namespace kvcache {
namespace {

enum : int { kFileField = 1024, kNew = 1026, kLoad = 1012, kUnload = 1027, kReload = 1028, kReloadMaterial = 1158 };

// The Cache File rollout: the file commands.
class kvCacheDlgProc_main : public ParamMap2UserDlgProc {
 public:
  explicit kvCacheDlgProc_main(kvCache_obj* obj) : obj_(obj) {}
  void DeleteThis() override { delete this; }
  INT_PTR DlgProc(TimeValue, IParamMap2*, HWND, UINT msg, WPARAM wp, LPARAM) override {
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wp)) {
      case kNew: obj_->NewCacheFile(); break;
      case kLoad: obj_->LoadCacheFile(); break;
      case kUnload: obj_->UnloadCacheFile(); break;
      case kReload: obj_->ReloadCacheFile(); break;
      case kReloadMaterial: {
        // Read once so that the three arguments derived from it agree even if the key is released
        // during the call.
        const bool s = Shift();
        // The views are redrawn only when the call returns more than 0.
        if (obj_->ReloadMaterial(true, s, s, !s, true) > 0)
          GetCOREInterface()->RedrawViews(GetCOREInterface()->GetTime());
        break;
      }
      default: return FALSE;
    }
    return TRUE;
  }

 private:
  kvCache_obj* obj_;
};

// Gives the name as the parameter stores it, which can differ from the path that CacheFilePath
// resolves.
MSTR FileNameParam(IParamBlock2* pb) {
  const MCHAR* name = nullptr;
  Interval iv = FOREVER;
  pb->GetValue(pb_fileName, 0, name, iv);
  return MSTR(name);
}

}  // namespace

ParamMap2UserDlgProc* NewCacheFileDlgProc(kvCache_obj* obj) { return new kvCacheDlgProc_main(obj); }

// The single route by which New, Load and Unload change the file. The parameter change and the
// notification share one hold, named by the string id undoName; an empty path leaves the object
// without a file.
void kvCache_obj::SetFileName(const MSTR& path, UINT undoName) {
  theHold.Begin();
  pblock2->SetValue(pb_fileName, 0, path.data());
  NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
  theHold.Accept(LoadText(undoName));
}

bool kvCache_obj::NewCacheFile() {
  const MSTR current = CacheFilePath();
  MSTR name = current;
  const bool rule = current.isNull();
  // With no file yet, the dialog is offered a name made from the first node that uses the object,
  // so "Box001" suggests "Box001_". Without such a node the internal name is used.
  if (rule) {
    INode* node = GetFirstReferencingNode(this);
    name = MSTR(std::wstring(node ? node->GetName() : GetString(IDS_INTERNAL_NAME)) + L"_");
  }
  // A cancelled dialog or an empty name leaves the object and its file as they were.
  if (!BrowseCacheFileSave(RolloutWindow(kMapRecord), name, rule) || name.isNull()) return false;
  if (!current.isNull() && Registry().Contains(current.str()))
    for (KestrovTools::PlaybackState* user : Registry().CloseFile(name.str()))
      if (user && user != &state_ && user->owner)
        static_cast<kvCache_obj*>(user->owner)->InvalidateAndNotify(GetCOREInterface()->GetTime(), true, true, false,
                                                                     false);
  SetFileName(name, IDS_UNDO_SET_FILENAME);
  return true;
}

// The dialog starts from the current path, and cancelling it changes nothing.
void kvCache_obj::LoadCacheFile() {
  MSTR path = CacheFilePath();
  if (BrowseCacheFileOpen(RolloutWindow(kMapPlayback), path)) SetFileName(path, IDS_UNDO_SET_FILENAME);
}

// Only the name is cleared, under its own undo text, so undoing the step brings the file name
// back.
void kvCache_obj::UnloadCacheFile() {
  SetFileName(MSTR(), IDS_UNDO_UNLOAD_CACHE);
  UpdateFileInfo();
}

// Drops the open file and invalidates all its users, so they cannot go on with data from the
// closed one. A file that is not in the registry has nothing to drop, and the call ends early.
void kvCache_obj::ReloadCacheFile() {
  const MSTR path = CacheFilePath();
  if (path.isNull() || !Registry().Contains(path.str())) return;
  const TimeValue t = GetCOREInterface()->GetTime();
  // CloseFile returns the playback states that were using the file, this object's among them. The
  // cast is unchecked, so whatever is set as an owner has to be a kvCache_obj.
  for (KestrovTools::PlaybackState* user : Registry().CloseFile(path.str()))
    if (user && user->owner) static_cast<kvCache_obj*>(user->owner)->InvalidateAndNotify(t, true, true, false, false);
  NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
  UpdateRollouts(false);
}

namespace {

// The buttons' tooltips, set once per opening of the rollouts.
void SetTooltips(kvCache_obj* obj) {
  struct Tip {
    int map, control;
    UINT text;
  };
  const Tip tips[] = {{kMapCacheFile, kNew, IDS_TIP_NEW},
                      {kMapCacheFile, kLoad, IDS_TIP_LOAD},
                      {kMapCacheFile, kUnload, IDS_TIP_UNLOAD},
                      {kMapCacheFile, kReload, IDS_TIP_RELOAD},
                      {kMapCacheFile, kReloadMaterial, IDS_TIP_RELOAD_MATERIAL},
                      {kMapRecord, 1100, IDS_TIP_RANGE},
                      {kMapRecord, 1005, IDS_TIP_PICK_NODE},
                      {kMapRecord, 1006, IDS_TIP_ADD_NODE},
                      {kMapRecord, 1007, IDS_TIP_REMOVE_SELECTED},
                      {kMapRecord, 1008, IDS_TIP_SELECT_ALL},
                      {kMapRecord, 1010, IDS_TIP_INVERT},
                      {kMapExplode, 1123, IDS_TIP_RANGE},
                      {kMapGroups, 1114, IDS_TIP_GROUP_SET},
                      {kMapGroups, 1087, IDS_TIP_GROUP_ADD},
                      {kMapGroups, 1115, IDS_TIP_GROUP_REMOVE},
                      {kMapGroups, 1154, IDS_TIP_REMOVE_FROM_OTHERS},
                      {kMapGroups, 1086, IDS_TIP_GROUP_SELECT_BY_NAME},
                      {kMapGroups, 1069, IDS_TIP_NEW_GROUP},
                      {kMapGroups, 1110, IDS_TIP_SELECT_BY_NAME}};
  // Rollouts that are not open and controls that are not custom buttons are passed over.
  for (const Tip& t : tips)
    if (HWND dlg = obj->RolloutWindow(t.map))
      if (ICustButton* b = GetICustButton(GetDlgItem(dlg, t.control))) {
        b->SetTooltip(TRUE, LoadText(t.text).data());
        ReleaseICustButton(b);
      }
  // Pick and a group's Enabled stay pressed in the host's pressed colour.
  constexpr int kPressedColor = 4;
  const struct {
    MapID map;
    int control;
  } checks[] = {{kMapRecord, 1005}, {kMapGroups, 1107}};
  for (const auto& c : checks)
    if (HWND dlg = obj->RolloutWindow(c.map))
      if (ICustButton* b = GetICustButton(GetDlgItem(dlg, c.control))) {
        // The check type makes the button stay down after a click instead of springing back.
        b->SetType(CBT_CHECK);
        b->SetHighlightColor(ColorMan()->GetColor(kPressedColor));
        ReleaseICustButton(b);
      }
}

// The file commands' images: one 24 x 24 image per button, in every state.
// Made once per DLL and kept while the rollouts may show them; freed by
// ReleaseRolloutImages when the host shuts the library down.
HIMAGELIST g_fileImages = nullptr;

void SetFileButtonImages(HWND dlg) {
  if (!g_fileImages) {
    g_fileImages = ImageList_Create(kFileImageSize, kFileImageSize, ILC_COLOR32 | ILC_MASK, 5, 0);
    HBITMAP image = LoadBitmap(ModuleInstance(), MAKEINTRESOURCE(kFileImages));
    HBITMAP mask = LoadBitmap(ModuleInstance(), MAKEINTRESOURCE(kFileImageMasks));
    // ImageList_Add copies the pictures and cuts the strip into images by width, so both bitmaps
    // can be deleted right after it.
    if (g_fileImages && image) ImageList_Add(g_fileImages, image, mask);
    if (image) DeleteObject(image);
    if (mask) DeleteObject(mask);
  }
  // The order must follow the pictures in the strip, because the position in this array is the
  // image index.
  const int buttons[] = {kNew, kLoad, kUnload, kReload, kReloadMaterial};
  for (int i = 0; i < 5; ++i)
    if (ICustButton* b = GetICustButton(GetDlgItem(dlg, buttons[i]))) {
      b->SetImage(g_fileImages, i, i, i, i, kFileImageSize, kFileImageSize);
      ReleaseICustButton(b);
    }
}

}  // namespace

// Brings the rollouts in line with the parameters. The Cache File rollout stands for the whole
// panel: if it has no window, nothing is done. init is for a fresh opening and adds the images,
// tooltips and text format, which need setting once.
void kvCache_obj::UpdateRollouts(bool init) {
  HWND dlg = RolloutWindow(kMapCacheFile);
  if (!dlg) return;
  if (init) {
    SetFileButtonImages(dlg);
    SetTooltips(this);
    if (ICustStatus* status = GetICustStatus(GetDlgItem(dlg, kStatusControl))) {
      status->SetTextFormat(STATUSTEXT_LEFT);
      ReleaseICustStatus(status);
    }
  }
  // The file field: the file's name and extension, or "<None>".
  const std::wstring name = FileNameParam(pblock2).str();
  const size_t slash = name.find_last_of(L"/\\");
  // A name such as "shots\fire.kvc" is shown as "fire.kvc"; one without a slash is shown whole.
  const std::wstring file = slash == std::wstring::npos ? name : name.substr(slash + 1);
  SetWindowText(GetDlgItem(dlg, kFileField), file.empty() ? GetString(IDS_NO_FILE) : file.c_str());
  // Its tooltip: the full path, when the name resolves to one.
  if (ICustStatus* field = GetICustStatus(GetDlgItem(dlg, kFileField))) {
    const MSTR path = CacheFilePath();
    field->SetTooltip(path.isNull() ? FALSE : TRUE, path.data());
    ReleaseICustStatus(field);
  }
  auto enable = [](HWND rollout, std::initializer_list<int> ids, bool on) {
    for (int id : ids) EnableWindow(GetDlgItem(rollout, id), on ? TRUE : FALSE);
  };
  const bool showCache = ReadBool(pb_vpDisplayCache);
  if (HWND vp = RolloutWindow(kMapViewport)) {
    enable(vp, {1019, 1067}, showCache);
    // These belong to vpHideObjects and vpShowMarkers, which need the cache displayed and
    // vpDeleteObjects off.
    enable(vp, {1030, 1031}, showCache && !ReadBool(pb_vpDeleteObjects));
  }
  if (HWND play = RolloutWindow(kMapPlayback)) {
    // With the graph in use the frame comes from playFrame, so the start, speed, frame rate, speed
    // steps and reverse controls are disabled.
    enable(play, {1096, 1097, 1166, 1098, 1013, 1014, 1015, 1016, 1017, 1018, 1054, 1109}, !ReadBool(pb_playUseGraph));
    const int trigger = ReadInt(pb_triggerMode);
    enable(play, {1092}, trigger == 2);
    enable(play, {1099, 1108, 1136, 1135}, trigger > 0);
  }
  if (HWND explode = RolloutWindow(kMapExplode)) {
    const bool reduce = ReadBool(pb_explodeReduce);
    for (int id : {1133, 1134, 1130, 1132, 1129, 1131}) EnableWindow(GetDlgItem(explode, id), reduce ? TRUE : FALSE);
    // The node button is usable only while explodeTo is 3, the choice that takes a node.
    EnableWindow(GetDlgItem(explode, 1141), ReadInt(pb_explodeTo) == 3 ? TRUE : FALSE);
  }
}

}  // namespace kvcache

namespace kvcache {
namespace {

enum : int {
  kNodeList = 1004, kPick = 1005, kAddNodes = 1006, kRemoveNodes = 1007, kAll = 1008, kNone = 1009, kInvert = 1010,
  kRecord = 1011, kRecStart = 1045, kRecEnd = 1047, kRecRange = 1100,
};

// Adds the chosen nodes to the table it was given (select by name).
class kvCacheSelByName : public HitByNameDlgCallback {
 public:
  explicit kvCacheSelByName(kvCache_obj* obj) : obj_(obj) {}
  const MCHAR* dialogTitle() override { return title_.data(); }
  const MCHAR* buttonText() override { return button_.data(); }
  BOOL useFilter() override { return TRUE; }
  int filter(INode* node) override { return IsValidCacheNode(obj_, node, true) ? TRUE : FALSE; }
  BOOL useProc() override { return TRUE; }
  void proc(INodeTab& chosen) override {
    // A call that arrives while the nodes are being added is ignored, so the vector is not changed
    // in the middle of the loop.
    if (busy_) return;
    busy_ = true;
    for (INode* n : chosen) nodes.push_back(n);
    busy_ = false;
  }
  // Filled beforehand with the nodes already listed; proc appends to it, and growth is how
  // AddNodesByName sees that something was chosen.
  std::vector<INode*> nodes;

 private:
  kvCache_obj* obj_;
  MSTR title_ = LoadText(IDS_PICK_PROMPT), button_ = LoadText(IDS_ADD);
  bool busy_ = false;
};

// The Record rollout: picking and listing nodes, the range and Record.
class kvCacheDlgProc_writer : public ParamMap2UserDlgProc {
 public:
  explicit kvCacheDlgProc_writer(kvCache_obj* obj) : obj_(obj) {}
  void DeleteThis() override { delete this; }
  INT_PTR DlgProc(TimeValue, IParamMap2*, HWND dlg, UINT msg, WPARAM wp, LPARAM) override {
    switch (msg) {
      case CC_SPINNER_BUTTONDOWN:
        if (LOWORD(wp) == kRecStart || LOWORD(wp) == kRecEnd)
          obj_->BeginRangeDrag(true, LOWORD(wp) == kRecStart ? 1 : 2);
        return TRUE;
      case CC_SPINNER_BUTTONUP: obj_->EndRangeDrag(true); return TRUE;
      case WM_COMMAND: break;
      default: return FALSE;
    }
    // A command closes any range drag still open, so its hold does not swallow the undo steps of
    // what follows.
    obj_->EndRangeDrag(true);
    HWND list = GetDlgItem(dlg, kNodeList);
    const int count = int(SendMessage(list, LB_GETCOUNT, 0, 0));
    switch (LOWORD(wp)) {
      case kPick: GetCOREInterface()->SetPickMode(obj_->PickMode()); return TRUE;
      case kAddNodes:
        if (Shift()) obj_->AddSelectedNodes();
        else obj_->AddNodesByName();
        return TRUE;
      case kRemoveNodes: obj_->RemoveListedNodes(Shift()); return TRUE;
      case kAll:
      case kNone:
      case kInvert:
        for (int i = 0; i < count; ++i) {
          // Greater than zero, because LB_GETSEL answers -1 on an error.
          const bool on = SendMessage(list, LB_GETSEL, WPARAM(i), 0) > 0;
          const bool want = LOWORD(wp) == kAll ? true : LOWORD(wp) == kNone ? false : !on;
          // LB_SETSEL takes the state first and the index second, the reverse of where LB_GETSEL
          // has its index.
          SendMessage(list, LB_SETSEL, want ? TRUE : FALSE, LPARAM(i));
        }
        return TRUE;
      case kRecord: obj_->Record(nullptr, false); return TRUE;
      case kRecRange: {
        const Interval anim = GetCOREInterface()->GetAnimRange();
        const int tpf = GetTicksPerFrame();
        IParamBlock2* pb = obj_->GetParamBlock(0);
        // Both ends are set in one undo step, with the same conversion from ticks to frames as in
        // the Explode rollout.
        theHold.Begin();
        pb->SetValue(pb_recStart, 0, anim.Start() / tpf);
        pb->SetValue(pb_recEnd, 0, anim.End() / tpf);
        theHold.Accept(LoadText(IDS_UNDO_SET_RECORD_RANGE));
        return TRUE;
      }
      default: return FALSE;
    }
  }

 private:
  kvCache_obj* obj_;
};

}  // namespace

ParamMap2UserDlgProc* NewRecordDlgProc(kvCache_obj* obj) { return new kvCacheDlgProc_writer(obj); }

void kvCache_obj::UpdateNodeList() {
  HWND dlg = RolloutWindow(kMapRecord);
  // While the list is suspended, a run of table edits does not redraw it at every step; the code
  // that suspends it calls this again at the end.
  if (!dlg || nodeListSuspended_) return;
  std::vector<std::wstring> texts;
  for (int i = 0; i < pblock2->Count(pb_nodes); ++i) {
    INode* node = pblock2->GetINode(pb_nodes, 0, i);
    // A deleted or empty entry still gets a line, which keeps list positions equal to table
    // positions. RemoveListedNodes relies on that.
    texts.push_back(node && !node->IsNodeDeleted() ? node->GetName() : GetString(IDS_DELETED_NODE));
  }
  HWND list = GetDlgItem(dlg, kNodeList);
  SetListTexts(list, texts);
  // A list box does not work out its own horizontal extent, so it is measured again after each
  // change.
  SendMessage(list, LB_SETHORIZONTALEXTENT, WPARAM(ListTextExtent(list, true, 1, &kListTabStop)), 0);
  InvalidateRect(dlg, nullptr, TRUE);
  UpdateWindow(dlg);
}

void kvCache_obj::RemoveListedNodes(bool all) {
  HWND dlg = RolloutWindow(kMapRecord);
  if (!dlg) return;
  HWND list = GetDlgItem(dlg, kNodeList);
  const int n = pblock2->Count(pb_nodes);
  std::vector<int> marked;
  // Bounded by the table and by the list, in case the list has not caught up with the table.
  for (int i = 0; i < n && i < int(SendMessage(list, LB_GETCOUNT, 0, 0)); ++i)
    if (SendMessage(list, LB_GETSEL, WPARAM(i), 0) > 0) marked.push_back(i);
  // With nothing marked there is work only if all was asked for and the table has entries.
  // Returning before the hold avoids an empty undo step.
  if (marked.empty() && !(n > 0 && all)) return;
  BeginNodeListSuspend();
  theHold.Begin();
  if (all || int(marked.size()) == n) {
    pblock2->Delete(pb_nodes, 0, n);
    theHold.Accept(LoadText(IDS_UNDO_EMPTY_NODE_LIST));
  } else {
    // Goes from the last mark to the first, since a deletion moves the later entries down: with 1
    // and 3 marked, deleting 1 first would turn entry 3 into entry 2.
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) pblock2->Delete(pb_nodes, *it, 1);
    theHold.Accept(LoadText(IDS_UNDO_REMOVE_NODES));
  }
  EndNodeListSuspend();
  UpdateNodeList();
}

// Loads the present nodes into the callback, lets the dialog add to them and then writes the whole
// table anew. Empty entries are not loaded, so they disappear when the table is rewritten.
void kvCache_obj::AddNodesByName() {
  kvCacheSelByName byName(this);
  for (int i = 0; i < pblock2->Count(pb_nodes); ++i)
    if (INode* n = pblock2->GetINode(pb_nodes, 0, i)) byName.nodes.push_back(n);
  const size_t had = byName.nodes.size();
  // A cancelled dialog, or one that added no node, leaves the table and the undo stack alone.
  if (!GetCOREInterface()->DoHitByNameDialog(&byName) || byName.nodes.size() == had) return;
  BeginNodeListSuspend();
  theHold.Begin();
  pblock2->SetCount(pb_nodes, 0);
  for (INode* n : byName.nodes) {
    // Append takes the address of a ReferenceTarget pointer, so the node is first converted into a
    // variable of that type.
    ReferenceTarget* r = n;
    pblock2->Append(pb_nodes, 1, &r);
  }
  theHold.Accept(LoadText(IDS_UNDO_SELECT_MULTIPLE));
  EndNodeListSuspend();
  UpdateNodeList();
}

}  // namespace kvcache

namespace kvcache {
namespace {

enum : int { kScaleFrom = 2014, kScaleTo = 2015, kUpdateNow = 1108 };

// The Playback rollout: the unit choices set the scale, Update Now
// re-evaluates the activation and the mesh at once.
class kvCacheDlgProc_reader : public ParamMap2UserDlgProc {
 public:
  explicit kvCacheDlgProc_reader(kvCache_obj* obj) : obj_(obj) {}
  void DeleteThis() override { delete this; }
  INT_PTR DlgProc(TimeValue t, IParamMap2*, HWND, UINT msg, WPARAM wp, LPARAM) override {
    if (msg != WM_COMMAND) return FALSE;
    // Combo boxes send several notifications; only a new choice recomputes the scale.
    if ((LOWORD(wp) == kScaleFrom || LOWORD(wp) == kScaleTo) && HIWORD(wp) == CBN_SELCHANGE) {
      obj_->UpdateScaleUnits();
      return TRUE;
    }
    if (LOWORD(wp) == kUpdateNow) {
      obj_->InvalidateAndNotify(t, true, true, true, true);
      return TRUE;
    }
    return FALSE;
  }

 private:
  kvCache_obj* obj_;
};

}  // namespace

ParamMap2UserDlgProc* NewPlaybackDlgProc(kvCache_obj* obj) { return new kvCacheDlgProc_reader(obj); }

// Clearing the handle makes a second call harmless and lets SetFileButtonImages build the list
// again if the rollouts are opened later.
void ReleaseRolloutImages() {
  if (g_fileImages) ImageList_Destroy(g_fileImages);
  g_fileImages = nullptr;
}

}  // namespace kvcache
