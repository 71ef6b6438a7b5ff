// Edits of the element groups and of the element selection, each one named
// undo step, as the Per-Element Control rollout and the scripts make them;
// and the modal Group Name dialog.
#include <algorithm>
#include <cmath>
#include <map>

#include "cache/object/cache_pblock.h"
#include "cache/object/cache_services.h"
#include "cache/object/cache_strings.h"
#include "cache/object/kv_cache_obj.h"
#include "host/core/hold.h"
#include "host/win/controls.h"
#include "host/win/dialog.h"
#include "host/win/process.h"

namespace kvcache {

using KestrovTools::CacheGroup;

namespace {

constexpr int kGroupNameDialog = 107;
constexpr int kGroupNameEdit = 1068;

// The caller's string travels in as the dialog parameter and is kept in the window's user data. It
// is written only on OK, so Cancel leaves it as it was.
INT_PTR CALLBACK GroupNameDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dlg, GWLP_USERDATA, lp);
      CenterWindow(dlg, GetParent(dlg));
      SetDlgItemText(dlg, kGroupNameEdit, reinterpret_cast<MSTR*>(lp)->data());
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        auto* name = reinterpret_cast<MSTR*>(GetWindowLongPtr(dlg, GWLP_USERDATA));
        // Room for 255 characters and the terminator; a longer entry is cut.
        wchar_t buf[256] = {};
        GetDlgItemText(dlg, kGroupNameEdit, buf, 256);
        if (name) *name = buf;
        EndDialog(dlg, 1);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, 0);
        return TRUE;
      }
      break;
    default: break;
  }
  return FALSE;
}

// The Group Name dialog over the host's main window: true on OK, with the
// name entered.
bool AskGroupName(MSTR& name) {
  // Only OK ends the dialog with 1; Cancel gives 0, and a dialog that cannot be opened gives
  // another value, so both read as false.
  return DialogBoxParam(ModuleInstance(), MAKEINTRESOURCE(kGroupNameDialog), kv::HostMainWindow(),
                        GroupNameDlgProc, reinterpret_cast<LPARAM>(&name)) == 1;
}

// These tests tell SetGroupField whether a changed setting can affect the result. A setting of a
// disabled group, or an age or distance whose deletion is switched off, is stored without a new
// evaluation.
bool Always(const CacheGroup&) { return true; }
bool IfEnabled(const CacheGroup& g) { return g.GetEnabled(); }
bool IfDeletingByAge(const CacheGroup& g) { return g.GetEnabled() && g.GetDeleteByAge(); }
bool IfDeletingByDistance(const CacheGroup& g) { return g.GetEnabled() && g.GetDeleteByDistance(); }

// Floats differ also when either is not a number.
bool Same(float a, float b) { return !std::isnan(a) && !std::isnan(b) && a == b; }
bool Same(int a, int b) { return a == b; }
bool Same(bool a, bool b) { return a == b; }

}  // namespace

// Shared frame of the group edits: snapshot, change, refresh the list, name the undo step, then
// notify. A false from apply rolls the snapshot back only when undo is set, so without undo apply
// must not change anything before it fails.
template <typename Apply>
bool kvCache_obj::EditGroups(UINT undoName, bool undo, bool invalidate, Apply apply) {
  const TimeValue t = GetCOREInterface()->GetTime();
  if (undo) {
    theHold.Begin();
    // The snapshot has to come before apply, or undo would restore the edited groups.
    HoldGroups();
  }
  if (!apply()) {
    if (undo) theHold.Cancel();
    return false;
  }
  UpdateGroupList();
  if (undo) theHold.Accept(LoadText(undoName));
  // Sent after the hold is closed, once the groups and their parameter block entries agree again.
  if (invalidate) InvalidateAndNotify(t, false, true, false, true);
  return true;
}

// With addDefault the given name is ignored and no dialog appears. Otherwise an empty name asks
// the user, while a given name that is already taken fails before a hold is opened.
bool kvCache_obj::AddGroup(const MSTR& given, bool addDefault, bool addSelected) {
  MSTR name = given;
  CacheGroupList& groups = state_.groups;
  if (!addDefault && name.isNull()) {
    // The dialog opens with a free name and comes back until the entry is neither empty nor taken,
    // or the user cancels.
    name = MSTR(groups.UniqueName(L"Group001"));
    do {
      if (!AskGroupName(name)) return false;
    } while (name.isNull() || groups.Exists(name.str()));
  }
  if (!addDefault && groups.Exists(name.str())) return false;
  const TimeValue t = GetCOREInterface()->GetTime();
  return EditGroups(IDS_UNDO_ADD_GROUP, true, true, [&] {
    if (addDefault ? !groups.AddDefault() : !groups.Add(name.str())) return false;
    // The new group is the last; it takes the selection under its own name
    // (a default name is made by the table, not the one given).
    if (addSelected) groups.SetElements(groups.GetGroup(groups.Count() - 1).GetName(), selection_, false);
    // pb_elementFrames runs parallel to the groups, one entry per group at the same index. Going
    // from 3 groups to 4 makes index 3 the new entry, which starts at frame 0.
    pblock2->SetCount(pb_elementFrames, groups.Count());
    pblock2->SetValue(pb_elementFrames, t, 0.f, groups.Count() - 1);
    return true;
  });
}

bool kvCache_obj::DeleteGroup(const MSTR& name) {
  // The index is taken before the deletion, because the name can no longer be looked up when the
  // matching frame entry is removed.
  const int i = state_.groups.IndexOf(name.str());
  if (i < 0) return false;
  return EditGroups(IDS_UNDO_REMOVE_GROUP, true, true, [&] {
    if (!state_.groups.Delete(name.str())) return false;
    // The table may be shorter than the group list, in which case there is no entry to remove.
    if (i < pblock2->Count(pb_elementFrames)) pblock2->Delete(pb_elementFrames, i, 1);
    return true;
  });
}

// An empty new name opens the dialog with the present name filled in. Unlike in AddGroup, an entry
// that is empty or taken ends the call with false and is not asked for again.
bool kvCache_obj::RenameGroup(const MSTR& name, const MSTR& given) {
  CacheGroupList& groups = state_.groups;
  if (!groups.Exists(name.str())) return false;
  MSTR newName = given;
  if (newName.isNull()) {
    newName = name;
    if (!AskGroupName(newName)) return false;
  }
  // Keeping the name is a success and makes no undo step.
  if (newName == name) return true;
  if (newName.isNull() || groups.Exists(newName.str())) return false;
  // A name has no effect on the geometry, so nothing is invalidated.
  return EditGroups(IDS_UNDO_RENAME_GROUP, true, false, [&] { return groups.Rename(name.str(), newName.str()); });
}

// Exchanges two frame entries whether they hold a plain value or a controller. If a is a constant
// 5 and b is animated, b ends as the constant 5 and a has b's controller. Indices outside the
// table, or equal ones, do nothing.
void kvCache_obj::SwapElementFrames(int a, int b) {
  const int n = pblock2->Count(pb_elementFrames);
  if (a < 0 || b < 0 || a >= n || b >= n || a == b) return;
  Control* ca = pblock2->GetController(pb_elementFrames, a);
  Control* cb = pblock2->GetController(pb_elementFrames, b);
  // Read while the controllers are still attached, since the values are overwritten below.
  const float va = pblock2->GetFloat(pb_elementFrames, 0, a), vb = pblock2->GetFloat(pb_elementFrames, 0, b);
  // The pins keep both controllers alive while neither entry refers to them.
  if (ca) ca->Pin();
  if (cb) cb->Pin();
  // Both entries are detached before values are written; otherwise a value would go into the old
  // controller and not into the entry.
  pblock2->SetController(pb_elementFrames, a, nullptr, FALSE);
  pblock2->SetController(pb_elementFrames, b, nullptr, FALSE);
  pblock2->SetValue(pb_elementFrames, 0, vb, a);
  pblock2->SetValue(pb_elementFrames, 0, va, b);
  // Controllers go in last, crosswise; an entry whose partner had none keeps the plain value just
  // written.
  if (cb) pblock2->SetController(pb_elementFrames, a, cb, FALSE);
  if (ca) pblock2->SetController(pb_elementFrames, b, ca, FALSE);
  if (ca) ca->Unpin();
  if (cb) cb->Unpin();
}

// The neighbour is chosen by the sign of direction alone. A direction of 0 or an unknown name
// fails, but a move past either end is a success that does nothing: group 0 moved up gives j = -1
// and leaves no undo step.
bool kvCache_obj::MoveGroup(const MSTR& name, int direction) {
  CacheGroupList& groups = state_.groups;
  const int i = groups.IndexOf(name.str());
  if (direction == 0 || i < 0) return false;
  const int j = direction < 0 ? i - 1 : i + 1;
  if (j < 0 || j >= groups.Count()) return true;
  // The group's Set Frame track moves with it.
  return EditGroups(IDS_UNDO_MOVE_GROUP, true, true, [&] {
    if (!groups.Move(name.str(), direction)) return false;
    SwapElementFrames(i, j);
    return true;
  });
}

bool kvCache_obj::MakeGroupElementsUnique(const MSTR& name) {
  CacheGroupList& groups = state_.groups;
  const int i = groups.IndexOf(name.str());
  if (i < 0) return false;
  // An empty group has no elements to claim, so there is nothing to undo.
  if (groups.GetGroup(i).Members().empty()) return true;
  return EditGroups(IDS_UNDO_GROUP_NODES, true, groups.GetGroup(i).GetEnabled(),
                    [&] { return groups.MakeElementsUnique(name.str()); });
}

// Replaces the members, or joins them with the present ones when add is set. A group of 1 and 2
// given 2 and 3 becomes 1, 2, 3 with add and 2, 3 without.
bool kvCache_obj::SetGroupElements(const MSTR& name, const ElementSet& elements, bool add, bool removeFromOthers) {
  CacheGroupList& groups = state_.groups;
  const int i = groups.IndexOf(name.str());
  if (i < 0) return false;
  ElementSet members = elements;
  if (add) members.insert(groups.GetGroup(i).Members().begin(), groups.GetGroup(i).Members().end());
  // Equal members can be skipped only when the other groups stay untouched; with removeFromOthers
  // those may still have to give elements up.
  if (!removeFromOthers && members == groups.GetGroup(i).Members()) return true;
  return EditGroups(IDS_UNDO_GROUP_NODES, true, groups.GetGroup(i).GetEnabled(),
                    [&] { return groups.SetElements(name.str(), members, removeFromOthers); });
}

// Elements that are not in the group are ignored: taking 3 and 9 from 1, 2, 3 keeps 1 and 2.
bool kvCache_obj::RemoveGroupElements(const MSTR& name, const ElementSet& elements) {
  CacheGroupList& groups = state_.groups;
  const int i = groups.IndexOf(name.str());
  if (i < 0) return false;
  const ElementSet& members = groups.GetGroup(i).Members();
  ElementSet kept;
  for (int e : members)
    if (!elements.count(e)) kept.insert(e);
  // What is kept is a subset of the members, so equal sizes mean that nothing was removed.
  if (kept.size() == members.size()) return true;
  return EditGroups(IDS_UNDO_REMOVE_GROUP_NODES, true, groups.GetGroup(i).GetEnabled(),
                    [&] { return groups.SetElements(name.str(), kept, false); });
}

// The group's members replace the element selection as one undo step. An unknown group fails, and
// a selection that already matches succeeds without a step.
bool kvCache_obj::SelectGroupElements(const MSTR& name) {
  const int i = state_.groups.IndexOf(name.str());
  if (i < 0) return false;
  const ElementSet members = state_.groups.GetGroup(i).Members();
  if (members == selection_) return true;
  theHold.Begin();
  // Records the old selection, so it must run before the assignment.
  HoldSelection();
  selection_ = members;
  theHold.Accept(LoadText(IDS_UNDO_SELECT_GROUP_NODES));
  AnnounceSelection(PART_SELECT | PART_DISPLAY);
  return true;
}

// Here true means that the selection changed, while SelectGroupElements also returns true when it
// already matched.
bool kvCache_obj::ReplaceElementSelection(const ElementSet& s) {
  if (s == selection_) return false;
  HoldSelection();  // only when a hold is open, as scripts run in one
  selection_ = s;
  AnnounceSelection(PART_SELECT | PART_DISPLAY);
  return true;
}

// The selected group is the one shown in the controls and is separate from the element selection.
// Choosing the current group or an index out of range returns false, and no hold is opened.
bool kvCache_obj::SelectGroupByIndex(int i) {
  CacheGroupList& groups = state_.groups;
  if (i == groups.GetSelected() || i < 0 || i >= groups.Count()) return false;
  groups.Select(i);
  UpdateGroupControls(GetCOREInterface()->GetTime());
  return true;
}

bool kvCache_obj::SetSelectedGroup(const MSTR& name) {
  CacheGroupList& groups = state_.groups;
  const int i = groups.IndexOf(name.str());
  if (i < 0 || i == groups.GetSelected()) return false;
  if (name.isNull()) return DeselectGroup();
  groups.Select(i);
  UpdateGroupControls(GetCOREInterface()->GetTime());
  return true;
}

// False when the table reports nothing to deselect, and the controls are then left alone.
bool kvCache_obj::DeselectGroup() {
  if (!state_.groups.Deselect()) return false;
  UpdateGroupControls(GetCOREInterface()->GetTime());
  return true;
}

// One path for all the single-value settings: get and set are member pointers of the group, and
// invalidates decides afterwards whether the object must be evaluated again. Setting the present
// value succeeds with no undo step. A NaN never compares as equal, so it always goes through the
// edit.
template <typename Field, typename Set>
bool kvCache_obj::SetGroupField(const MSTR& name, Field value, Field (CacheGroup::*get)() const, Set set,
                                UINT undoName, bool undo, bool (*invalidates)(const CacheGroup&)) {
  const int i = state_.groups.IndexOf(name.str());
  if (i < 0) return false;
  CacheGroup& g = state_.groups.GetGroup(i);
  if (Same((g.*get)(), value)) return true;
  bool changes = false;
  // EditGroups is told not to invalidate, because that answer is known only after the setter has
  // run.
  const bool ok = EditGroups(undoName, undo, false, [&] {
    CacheGroup& held = state_.groups.GetGroup(i);  // the hold's snapshot leaves the table in place
    (held.*set)(value);
    // Asked after the change, so the test sees the group's new state.
    changes = invalidates(held);
    return true;
  });
  if (ok && changes) InvalidateAndNotify(GetCOREInterface()->GetTime(), false, true, false, true);
  return ok;
}

bool kvCache_obj::SetGroupDelay(const MSTR& name, float v, bool undo) {
  return SetGroupField(name, v, &CacheGroup::GetDelay, &CacheGroup::SetDelay, IDS_UNDO_GROUP_OFFSET, undo, IfEnabled);
}
// An age set while deletion by age is off is kept for later and triggers no evaluation.
bool kvCache_obj::SetGroupDeleteAge(const MSTR& name, float v, bool undo) {
  return SetGroupField(name, v, &CacheGroup::GetAge, &CacheGroup::SetAge, IDS_UNDO_GROUP_AGE, undo, IfDeletingByAge);
}
// Tests only whether the group is enabled: switching the deletion off changes the result too, and
// IfDeletingByAge would by then say no.
bool kvCache_obj::SetGroupDeleteByAge(const MSTR& name, bool v, bool undo) {
  return SetGroupField(name, v, &CacheGroup::GetDeleteByAge, &CacheGroup::SetDeleteByAge, IDS_UNDO_GROUP_BY_AGE, undo,
                       IfEnabled);
}
// Uses the wider test for the same reason as the switch for deletion by age.
bool kvCache_obj::SetGroupDeleteByDistance(const MSTR& name, bool v, bool undo) {
  return SetGroupField(name, v, &CacheGroup::GetDeleteByDistance, &CacheGroup::SetDeleteByDistance,
                       IDS_UNDO_GROUP_BY_DISTANCE, undo, IfEnabled);
}
bool kvCache_obj::SetGroupDeleteDistance(const MSTR& name, float v, bool undo) {
  return SetGroupField(name, v, &CacheGroup::GetDistance, &CacheGroup::SetDistance, IDS_UNDO_GROUP_DISTANCE, undo,
                       IfDeletingByDistance);
}
// Disabling a group changes the result just as enabling it does. IfEnabled would see the new state
// and miss the disabling, hence Always.
bool kvCache_obj::SetGroupEnabled(const MSTR& name, bool v, bool undo) {
  return SetGroupField(name, v, &CacheGroup::GetEnabled, &CacheGroup::SetEnabled, IDS_UNDO_TOGGLE_GROUP, undo, Always);
}
bool kvCache_obj::SetGroupMatID(const MSTR& name, int id, bool undo) {
  return SetGroupField(name, id, &CacheGroup::GetMatID, &CacheGroup::SetMatID, IDS_UNDO_GROUP_MATID, undo, IfEnabled);
}
bool kvCache_obj::SetGroupMode(const MSTR& name, int mode, bool undo) {
  const bool ok =
      SetGroupField(name, mode, &CacheGroup::GetMode, &CacheGroup::SetMode, IDS_UNDO_GROUP_MODE, undo, IfEnabled);
  // Runs also when the mode was already set, since that counts as success too.
  if (ok) UpdateGroupControls(GetCOREInterface()->GetTime());
  return ok;
}
bool kvCache_obj::SetGroupRespectActivation(const MSTR& name, bool v, bool undo) {
  return SetGroupField(name, v, &CacheGroup::GetRespectActivation, &CacheGroup::SetRespectActivation,
                       IDS_UNDO_TOGGLE_GROUP_TRIGGER, undo, IfEnabled);
}
// The index is checked here because the present state is read from the group before
// SetGroupEnabled looks the name up again.
bool kvCache_obj::ToggleGroupEnabled(const MSTR& name, bool undo) {
  const int i = state_.groups.IndexOf(name.str());
  if (i < 0) return false;
  return SetGroupEnabled(name, !state_.groups.GetGroup(i).GetEnabled(), undo);
}

}  // namespace kvcache

namespace kvcache {
namespace {

enum : int { kElementDialog = 108, kElementList = 1053, kElementLabel = 1111, kFilter = 1085, kAllItems = 1116,
             kNoItems = 1117, kInvertItems = 1118 };

// What the element dialog works on: the caller's title, label, filter and
// elements (shown selected at first; the ones selected at OK after).
struct ElementDialogData {
  MSTR title, label, filter;
  ElementSet elements;
  kvCacheReader* reader = nullptr;
  // The layout, taken at start-up: All/None/Invert keep their top's distance
  // to the bottom; OK/Cancel their left's to the right and top's to the
  // bottom; the filter edit and the list grow with the window.
  struct Anchor {
    HWND wnd = nullptr;
    RECT at{};  // in the dialog's client space at start-up
  };
  Anchor buttons[3]{}, okCancel[2]{}, filterEdit{}, list{};
  // The client size at start-up, the base for each layout, and the smallest window size allowed.
  SIZE start{}, minimum{};
  bool acceleratorsOff = false;  // while the filter edit has the focus: typing is not a shortcut
};

// The flag keeps disabling and enabling in pairs. Focus messages and the closing of the dialog
// both come here, and a repeated state does nothing.
void FilterFocus(ElementDialogData& d, bool has) {
  if (has == d.acceleratorsOff) return;
  d.acceleratorsOff = has;
  if (has) GetCOREInterface()->DisableAccelerators();
  else GetCOREInterface()->EnableAccelerators();
}

// The dialog's last window rectangle (screen), for its next opening.
struct RememberedRect {
  RECT rect{};
  bool valid = false;
};
// Outlives the dialog, and is used only once a closing dialog has filled it in.
RememberedRect g_elementDialogRect;

// The window rectangle comes in screen coordinates and is converted as two points. A control
// missing from the dialog leaves a null window, which Place skips.
ElementDialogData::Anchor AnchorOf(HWND dlg, int id) {
  ElementDialogData::Anchor a{GetDlgItem(dlg, id), {}};
  if (a.wnd && GetWindowRect(a.wnd, &a.at)) MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&a.at), 2);
  return a;
}

// Has to run before the dialog is first resized, because LayOut measures each later size against
// what is stored here.
void TakeLayout(HWND dlg, ElementDialogData& d) {
  const int buttons[3] = {kAllItems, kNoItems, kInvertItems}, okCancel[2] = {IDOK, IDCANCEL};
  for (int i = 0; i < 3; ++i) d.buttons[i] = AnchorOf(dlg, buttons[i]);
  for (int i = 0; i < 2; ++i) d.okCancel[i] = AnchorOf(dlg, okCancel[i]);
  d.filterEdit = AnchorOf(dlg, kFilter);
  d.list = AnchorOf(dlg, kElementList);
  RECT client{}, window{};
  GetClientRect(dlg, &client);
  GetWindowRect(dlg, &window);
  d.start = {client.right, client.bottom};
  // The window can never be narrower than it started, but it may shrink to a height of 200.
  d.minimum = {window.right - window.left, 200};
}

void Place(const ElementDialogData::Anchor& a, int x, int y, int w, int h) {
  if (a.wnd) MoveWindow(a.wnd, x, y, w, h, TRUE);
}

// Lays the controls out for a client area of w x h.
void LayOut(const ElementDialogData& d, int w, int h) {
  // Differences are taken from the start size and not from the previous one, so repeated resizing
  // cannot add up errors. From 300 x 400 to 340 x 450, OK and Cancel move by 40 and 50 and the
  // list grows by the same amounts.
  const int dw = w - d.start.cx, dh = h - d.start.cy;
  auto width = [](const RECT& r) { return int(r.right - r.left); };
  auto height = [](const RECT& r) { return int(r.bottom - r.top); };
  for (const auto& a : d.buttons) Place(a, a.at.left, a.at.top + dh, width(a.at), height(a.at));
  for (const auto& a : d.okCancel) Place(a, a.at.left + dw, a.at.top + dh, width(a.at), height(a.at));
  Place(d.filterEdit, d.filterEdit.at.left, d.filterEdit.at.top, std::max(width(d.filterEdit.at) + dw, 0),
        height(d.filterEdit.at));
  // The window may become lower than it was at start-up, so the list's height is held at 0 or
  // more.
  Place(d.list, d.list.at.left, d.list.at.top, std::max(width(d.list.at) + dw, 0),
        std::max(height(d.list.at) + dh, 0));
}

// Returns element indices, which are kept as item data, and not list positions; the two differ
// once a filter is applied. The test for more than 0 also rejects the list box's negative error
// value.
ElementSet ListSelection(HWND list) {
  ElementSet out;
  const int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (SendMessage(list, LB_GETSEL, WPARAM(i), 0) > 0) out.insert(int(SendMessage(list, LB_GETITEMDATA, WPARAM(i), 0)));
  return out;
}

// Lists the elements whose names match the filter (ignoring case; "*" when
// empty); selected are the data's elements (fromData) or those selected
// before, so elements the filter hides lose their selection.
void FillElementList(HWND dlg, ElementDialogData& d, bool fromData) {
  HWND list = GetDlgItem(dlg, kElementList);
  std::map<int, std::wstring> names;
  if (d.reader) d.reader->GetElementNamesMatching(d.filter.isNull() ? L"*" : d.filter.str(), names);
  // Must be read before the list is cleared, since the selection goes with the items.
  const ElementSet chosen = fromData ? d.elements : ListSelection(list);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (const auto& [index, name] : names) {
    // The item data goes to the position the list box reports, because a sorted list need not add
    // at the end.
    const int item = int(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())));
    SendMessage(list, LB_SETITEMDATA, WPARAM(item), LPARAM(index));
    if (chosen.count(index)) SendMessage(list, LB_SETSEL, TRUE, LPARAM(item));
  }
  const int tabStop = 24;
  SendMessage(list, LB_SETHORIZONTALEXTENT, WPARAM(ListTextExtent(list, true, 1, &tabStop)), 0);
}

// The data pointer is null until WM_INITDIALOG stores it, and size messages can arrive earlier, so
// the handlers test it first.
INT_PTR CALLBACK ElementDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* d = reinterpret_cast<ElementDialogData*>(GetWindowLongPtr(dlg, GWLP_USERDATA));
  switch (msg) {
    case WM_INITDIALOG:
      d = reinterpret_cast<ElementDialogData*>(lp);
      SetWindowLongPtr(dlg, GWLP_USERDATA, lp);
      SetWindowText(dlg, d->title.data());
      SetDlgItemText(dlg, kElementLabel, d->label.data());
      // Taken before the remembered rectangle is applied, as that move resizes the window and
      // leads to LayOut.
      TakeLayout(dlg, *d);
      CenterWindow(dlg, GetParent(dlg));
      SetDlgItemText(dlg, kFilter, d->filter.data());
      // Comes after the filter text is set: that can raise EN_CHANGE, which refills the list from
      // its own, still empty, selection. This fill then puts in the caller's elements.
      FillElementList(dlg, *d, true);
      SetFocus(GetDlgItem(dlg, kFilter));
      if (g_elementDialogRect.valid) {
        const RECT& r = g_elementDialogRect.rect;
        POINT at{r.left, r.top};
        if (HWND up = GetParent(dlg)) ScreenToClient(up, &at);
        MoveWindow(dlg, at.x, at.y, r.right - r.left, r.bottom - r.top, TRUE);
      }
      return FALSE;  // the focus is set
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
      // A minimised window is left alone, as its small size is intended.
      if (d && pos && !IsIconic(dlg)) {
        pos->cx = std::max(pos->cx, int(d->minimum.cx));
        pos->cy = std::max(pos->cy, int(d->minimum.cy));
      }
      return FALSE;
    }
    case WM_SIZE:
      // Minimising reports an empty client area, which must not be laid out.
      if (d && wp != SIZE_MINIMIZED) LayOut(*d, LOWORD(lp), HIWORD(lp));
      return FALSE;
    case WM_DESTROY:
      // Stored here because the window still has its rectangle at this point; if it cannot be
      // read, the next opening keeps the default place.
      g_elementDialogRect.valid = GetWindowRect(dlg, &g_elementDialogRect.rect) != FALSE;
      if (d) FilterFocus(*d, false);  // closed with the focus in the filter
      return FALSE;
    case WM_COMMAND: {
      if (!d) return FALSE;
      HWND list = GetDlgItem(dlg, kElementList);
      const int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
      switch (LOWORD(wp)) {
        case kFilter:
          if (HIWORD(wp) == EN_SETFOCUS || HIWORD(wp) == EN_KILLFOCUS) FilterFocus(*d, HIWORD(wp) == EN_SETFOCUS);
          if (HIWORD(wp) == EN_CHANGE) {
            wchar_t buf[256] = {};
            GetDlgItemText(dlg, kFilter, buf, 256);
            d->filter = buf;
            FillElementList(dlg, *d, false);
          }
          return TRUE;
        case kAllItems:
        case kNoItems:
        case kInvertItems: {
          // Counted before the loop, which changes the selection as it goes.
          const int selected = int(ListSelection(list).size());
          for (int i = 0; i < n; ++i) {
            const bool on = SendMessage(list, LB_GETSEL, WPARAM(i), 0) > 0;
            bool want = LOWORD(wp) == kAllItems;
            // With 2 of 5 items selected, inverting leaves the other 3; none selected becomes all,
            // and all becomes none.
            if (LOWORD(wp) == kInvertItems) want = selected == 0 ? true : selected == n ? false : !on;
            SendMessage(list, LB_SETSEL, want ? TRUE : FALSE, LPARAM(i));
          }
          return TRUE;
        }
        case kElementList:
          // A double-click on an item confirms the dialog as OK does; other list notifications
          // need no action.
          if (HIWORD(wp) != LBN_DBLCLK) return TRUE;
          [[fallthrough]];
        case IDOK:
          // The elements are written back only here, so after Cancel they are still the caller's.
          d->elements = ListSelection(list);
          EndDialog(dlg, 1);
          return TRUE;
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

// The dialog is modal, so d stays alive for as long as the window holds its address.
bool RunElementDialog(ElementDialogData& d) {
  return DialogBoxParam(ModuleInstance(), MAKEINTRESOURCE(kElementDialog), kv::HostMainWindow(), ElementDlgProc,
                        reinterpret_cast<LPARAM>(&d)) == 1;
}

}  // namespace

// Opens with no filter, so every element is listed, and the filter typed is not kept for the next
// time. Without a usable reader nothing opens.
void kvCache_obj::SelectElementsByName() {
  kvCacheReader* reader = Reader();
  if (!reader || reader->HasError()) return;
  ElementDialogData d{LoadText(IDS_SELECT_BY_NAME_TITLE), LoadText(IDS_SELECT_BY_NAME_LABEL), MSTR(), selection_, reader};
  // Cancel or an unchanged choice leaves before the hold, so no empty undo step appears.
  if (!RunElementDialog(d) || d.elements == selection_) return;
  theHold.Begin();
  HoldSelection();
  selection_ = d.elements;
  theHold.Accept(LoadText(IDS_UNDO_GROUP_NODES));
  // Shown at once, as the other selection edits show theirs.
  AnnounceSelection(PART_SELECT | PART_DISPLAY);
}

// The list starts with the group's members selected and with the filter last confirmed here.
bool kvCache_obj::SelectGroupElementsByName(const MSTR& name) {
  const int i = state_.groups.IndexOf(name.str());
  kvCacheReader* reader = Reader();
  if (i < 0 || !reader || reader->HasError()) return false;
  ElementDialogData d{LoadText(IDS_SELECT_GROUP_ELEMENTS), LoadText(IDS_SELECT_ELEMENTS_TO_ADD), elementFilter_,
                      state_.groups.GetGroup(i).Members(), reader};
  if (!RunElementDialog(d)) return false;
  // Remembered only after OK; a filter typed before Cancel is dropped.
  elementFilter_ = d.filter;
  // Passed on by name, so the group is looked up afresh after the dialog. The undo step and the
  // check for unchanged members are left to SetGroupElements.
  return SetGroupElements(name, d.elements, false, false);
}

}  // namespace kvcache
