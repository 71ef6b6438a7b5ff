// Group and selection edits of the cache object: one named undo step each,
// nothing recorded for an empty change, the Group Name dialog, the Set
// Frame track that moves with its group; and the script descriptor's
// functions and argument names.
#include <gtest/gtest.h>

#include "cache/object/cache_mxs.h"
#include "cache/object/cache_pblock.h"
#include "cache_scene_fixture.h"
#include "host/win/controls.h"
#include "host/win/dialog.h"
#include "host/win/keys.h"
#include "host/win/user_input.h"

using namespace kvcache;
using kvtest::CacheScene;
using kvtest::kTpf;

namespace {

// Types name into the Group Name dialog and presses OK.
kv::DialogAnswer NameAnswer(const wchar_t* name) {
  // PressAnswer gives the steps that end in OK. The typing step goes in front of them, because the
  // text must be in control 1068 before OK reads it.
  kv::DialogAction type;
  type.kind = kv::DialogAction::Type;
  type.control = 1068;
  type.text = name;
  kv::DialogAnswer a = kv::PressAnswer(IDOK);
  a.insert(a.begin(), type);
  return a;
}

// Starts each test with an empty undo history and no queued dialog answers. Both live outside the
// fixture, so they are cleared after the cache is made, and the dialogs again on the way out. pb
// is initialized from cache and must stay declared after it.
struct Groups : CacheScene {
  kvCache_obj* cache = NewCache();
  IParamBlock2* pb = cache->GetParamBlock(0);
  Groups() {
    kv::ClearDialogs();
    theHold.Reset();
  }
  ~Groups() override { kv::ClearDialogs(); }
  // Lists the names in group order, so a comparison checks the order after a move as well as the
  // names.
  std::vector<std::wstring> Names() {
    std::vector<std::wstring> out;
    for (const auto& g : cache->Groups().Groups()) out.push_back(g.GetName());
    return out;
  }
  KestrovTools::CacheGroup& G(const wchar_t* name) { return cache->Groups().Find(name); }
};

// Runs the edits through one table and checks the undo count and the name of the newest step after
// each. The rows share one cache and build on each other, so their order matters: "the same
// offset" is an empty change only because the row before it stored 5.
TEST_F(Groups, EachEditIsOneNamedUndoStepAndAnEmptyChangeRecordsNothing) {
  ASSERT_TRUE(cache->AddGroup(L"A", false, false));
  ASSERT_TRUE(cache->AddGroup(L"B", false, false));
  cache->SetElementSelection({1, 3});
  // One edit with the undo name it must leave behind. The edit's own result must be true in both
  // cases, so an empty change counts as success.
  struct Row {
    const char* what;
    std::function<bool()> edit;
    const wchar_t* undo;  // null: nothing recorded
  };
  // The member rows in numbers: A takes the selection {1, 3}, B takes {3, 4}. Making A unique
  // takes the shared 3 away from B and leaves {4}. Removing {4, 9} then empties B, with the 9 it
  // never held ignored, and removing {9} finds nothing to do.
  const Row rows[] = {
      {"offset", [&] { return cache->SetGroupDelay(L"A", 5, true); }, L"Group Offset"},
      {"the same offset", [&] { return cache->SetGroupDelay(L"A", 5, true); }, nullptr},
      {"age", [&] { return cache->SetGroupDeleteAge(L"A", 2, true); }, L"Group Age"},
      {"age below 0 stores 0", [&] { return cache->SetGroupDeleteAge(L"A", -3, true); }, L"Group Age"},
      {"age 0 again", [&] { return cache->SetGroupDeleteAge(L"A", 0, true); }, nullptr},
      {"by age", [&] { return cache->SetGroupDeleteByAge(L"A", true, true); }, L"Group By Age"},
      {"distance", [&] { return cache->SetGroupDeleteDistance(L"A", 7, true); }, L"Group Distance"},
      {"by distance", [&] { return cache->SetGroupDeleteByDistance(L"A", true, true); }, L"Group By Distance"},
      {"material id", [&] { return cache->SetGroupMatID(L"A", 4, true); }, L"Group MatID"},
      {"mode", [&] { return cache->SetGroupMode(L"A", KestrovTools::kGroupSetFrame, true); }, L"Group Mode"},
      {"trigger", [&] { return cache->SetGroupRespectActivation(L"A", false, true); }, L"Toggle Group Trigger"},
      {"enabled", [&] { return cache->ToggleGroupEnabled(L"A", true); }, L"Toggle Group"},
      {"members", [&] { return cache->SetGroupElements(L"A", cache->Selection(), false, false); }, L"Group Nodes"},
      {"the same members", [&] { return cache->SetGroupElements(L"A", {1, 3}, false, false); }, nullptr},
      {"members added", [&] { return cache->SetGroupElements(L"B", {3, 4}, true, false); }, L"Group Nodes"},
      {"unique", [&] { return cache->MakeGroupElementsUnique(L"A"); }, L"Group Nodes"},
      {"removed", [&] { return cache->RemoveGroupElements(L"B", {4, 9}); }, L"Remove Group Nodes"},
      {"removing none", [&] { return cache->RemoveGroupElements(L"B", {9}); }, nullptr},
      {"selection",
       [&] {
         // The selection is still {1, 3} here, the same as A's members, so selecting them would
         // record nothing. Moving it to {0} first makes a real change. That call adds no step
         // itself, or the row would count two.
         cache->SetElementSelection({0});
         return cache->SelectGroupElements(L"A");
       },
       L"Select Group Nodes"},
      {"the same selection", [&] { return cache->SelectGroupElements(L"A"); }, nullptr},
      {"rename", [&] { return cache->RenameGroup(L"B", L"C"); }, L"Rename Group"},
      {"rename to itself", [&] { return cache->RenameGroup(L"C", L"C"); }, nullptr},
      {"up from the top", [&] { return cache->MoveGroup(L"A", -1); }, nullptr},
      {"down", [&] { return cache->MoveGroup(L"A", 1); }, L"Move Group"},
      {"remove", [&] { return cache->DeleteGroup(L"A"); }, L"Remove Group"},
  };
  for (const Row& r : rows) {
    // Read afresh for each row, since the rows before it have already added their steps.
    const int steps = theHold.NumUndoSteps();
    EXPECT_TRUE(r.edit()) << r.what;
    if (r.undo) {
      EXPECT_EQ(theHold.NumUndoSteps(), steps + 1) << r.what;
      EXPECT_EQ(theHold.UndoName(), MSTR(r.undo)) << r.what;
    } else {
      EXPECT_EQ(theHold.NumUndoSteps(), steps) << r.what;
    }
  }
  // C is the renamed B, which lost 3 to the unique edit and 4 to the removal. The selection came
  // from A's members and outlives the deletion of A.
  EXPECT_EQ(G(L"C").Members(), (ElementSet{}));
  EXPECT_EQ(cache->Selection(), (ElementSet{1, 3}));
  // Undo takes every step back to the two empty groups.
  while (theHold.NumUndoSteps() > 2) ASSERT_TRUE(theHold.Undo());
  // The two steps left over belong to the AddGroup calls at the top. The rename, the move and the
  // deletion of A are all undone by now, so both first names are back in their first order.
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"A", L"B"}));
  const auto& a = G(L"A");
  EXPECT_EQ(a.GetDelay(), 0.f);
  EXPECT_EQ(a.GetMode(), KestrovTools::kGroupHoldIn);
  EXPECT_TRUE(a.GetEnabled());
  EXPECT_TRUE(a.Members().empty());
}

// A refused edit returns false and leaves the undo count alone. This differs from an empty change
// to an existing group, which mostly returns true in the table above.
TEST_F(Groups, NamesThatAreMissingTakenOrEmpty) {
  ASSERT_TRUE(cache->AddGroup(L"A", false, false));
  const int steps = theHold.NumUndoSteps();
  EXPECT_FALSE(cache->AddGroup(L"A", false, false));
  EXPECT_FALSE(cache->RenameGroup(L"Nope", L"X"));
  EXPECT_FALSE(cache->DeleteGroup(L"a"));  // names match with their case
  EXPECT_FALSE(cache->SetGroupDelay(L"Nope", 1, true));
  // A move by 0 is refused, while a move by -1 from the top returned true and merely recorded
  // nothing.
  EXPECT_FALSE(cache->MoveGroup(L"A", 0));
  EXPECT_EQ(theHold.NumUndoSteps(), steps);
  // Default names follow each other; the selected group stays.
  cache->SetElementSelection({2});
  // An empty name with the second argument true takes the next default name without asking, and
  // leaves the selected group as it was. The third argument puts the selected elements into the
  // new group.
  ASSERT_TRUE(cache->AddGroup(L"", true, true));
  ASSERT_TRUE(cache->AddGroup(L"", true, false));
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"A", L"Group001", L"Group002"}));
  EXPECT_EQ(G(L"Group001").Members(), (ElementSet{2}));  // the selection, under the name it was given
  // A was added with the second argument false and became the selected group at index 0. The two
  // default-named groups do not take that over.
  EXPECT_EQ(cache->Groups().GetSelected(), 0);
  // The frame track array keeps one entry per group: A, Group001 and Group002 make 3.
  EXPECT_EQ(pb->Count(pb_elementFrames), 3);
}

// An empty name with the second argument false opens the dialog. The answers are used up in the
// order they were queued, one for each opening, so they must be queued before the call that asks.
TEST_F(Groups, TheGroupNameDialogAsksAgainUntilTheNameIsFree) {
  ASSERT_TRUE(cache->AddGroup(L"Debris", false, false));
  cache->SetElementSelection({0, 4});
  // First "Debris" (taken), then nothing, then a free name.
  for (const wchar_t* name : {L"Debris", L"", L"Rocks"})
    kv::QueueDialogAnswer(NameAnswer(name));
  ASSERT_TRUE(cache->AddGroup(L"", false, true));
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Debris", L"Rocks"}));
  EXPECT_EQ(G(L"Rocks").Members(), (ElementSet{0, 4}));
  // The new group, second in the list, becomes the selected one, unlike a group added under a
  // default name.
  EXPECT_EQ(cache->Groups().GetSelected(), 1);
  EXPECT_EQ(theHold.UndoName(), MSTR(L"Add Group"));
  const auto records = kv::DialogRecords();
  // Two rejected names and one accepted name give three openings, yet the history gets a single
  // "Add Group" step.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].title, L"Group Name");
  // Cancel adds nothing; a rename through the dialog starts from the old name.
  EXPECT_FALSE(cache->AddGroup(L"", false, false));
  kv::QueueDialogAnswer(NameAnswer(L"Stones"));
  // An empty new name makes the rename ask through the same dialog. The call further down finds no
  // answer queued, which counts as Cancel and returns false.
  EXPECT_TRUE(cache->RenameGroup(L"Rocks", L""));
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Debris", L"Stones"}));
  EXPECT_FALSE(cache->RenameGroup(L"Stones", L""));  // cancelled
}

// Set Frame values sit in a parameter block array indexed by group position, apart from the group
// list. Moves, deletions and undo must change both together, or a group would play another group's
// frames.
TEST_F(Groups, TheSetFrameTrackMovesWithItsGroupAndGoesWithIt) {
  for (const wchar_t* n : {L"A", L"B", L"C"}) ASSERT_TRUE(cache->AddGroup(n, false, false));
  // A holds 7; B's frame is animated from 10 at frame 0 to 30 at frame 10.
  pb->SetValue(pb_elementFrames, 0, 7.f, 0);
  // With animation on, SetValue sets keys at the given times. With it off, the second call would
  // replace the first value instead of animating towards it.
  AnimateOn();
  pb->SetValue(pb_elementFrames, 0, 10.f, 1);
  pb->SetValue(pb_elementFrames, 10 * kTpf, 30.f, 1);
  AnimateOff();
  // Reads by position and not by group, so the same index gives a different group's value after a
  // move.
  auto frame = [&](int i, TimeValue t) { return pb->GetFloat(pb_elementFrames, t, i); };
  ASSERT_TRUE(cache->MoveGroup(L"B", -1));
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"B", L"A", L"C"}));
  // B is now first. Frame 5 lies halfway between 10 at frame 0 and 30 at frame 10, which gives 20,
  // so the whole animation moved and not just one value. A's constant 7 went to index 1.
  EXPECT_EQ(frame(0, 5 * kTpf), 20.f);
  EXPECT_EQ(frame(1, 5 * kTpf), 7.f);
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"A", L"B", L"C"}));
  EXPECT_EQ(frame(0, 5 * kTpf), 7.f);
  EXPECT_EQ(frame(1, 5 * kTpf), 20.f);
  ASSERT_TRUE(cache->DeleteGroup(L"A"));
  // The entry of A is removed from the array, not just cleared, so B's animation slides down from
  // index 1 to index 0.
  EXPECT_EQ(pb->Count(pb_elementFrames), 2);
  EXPECT_EQ(frame(0, 5 * kTpf), 20.f);
}

// The last argument of SetGroupDelay decides who records: true makes a step of its own, false
// leaves that to the caller. Selecting a group changes which one is being edited and adds no step.
TEST_F(Groups, ASpinnerDragIsOneStepAndGroupSelectionIsNeverRecorded) {
  ASSERT_TRUE(cache->AddGroup(L"A", false, false));
  ASSERT_TRUE(cache->AddGroup(L"B", false, false));
  const int steps = theHold.NumUndoSteps();
  // The drag holds once and applies every value without a step of its own.
  theHold.Begin();
  // Saves the groups in the open hold before the first value changes them. That is why Undo goes
  // back to 0 and not to 1 or 2.5, the values passed on the way.
  cache->HoldGroups();
  for (float v : {1.f, 2.5f, 5.f}) EXPECT_TRUE(cache->SetGroupDelay(L"A", v, false));
  theHold.Accept(L"Group Offset");
  EXPECT_EQ(theHold.NumUndoSteps(), steps + 1);
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(G(L"A").GetDelay(), 0.f);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(G(L"A").GetDelay(), 5.f);
  // B was added last and is selected, so choosing index 0 is a change. Choosing it again is not,
  // and 2 lies past the end of two groups. These calls return true only when the selection really
  // changes.
  EXPECT_TRUE(cache->SelectGroupByIndex(0));
  EXPECT_FALSE(cache->SelectGroupByIndex(0));
  EXPECT_FALSE(cache->SelectGroupByIndex(2));
  EXPECT_TRUE(cache->SetSelectedGroup(L"B"));
  EXPECT_FALSE(cache->SetSelectedGroup(L"B"));
  EXPECT_TRUE(cache->DeselectGroup());
  EXPECT_FALSE(cache->DeselectGroup());
  EXPECT_EQ(theHold.NumUndoSteps(), steps + 1);
}

// Scripts call these functions by name and pass key arguments by name, so a changed name or
// argument order breaks existing scripts. The table fixes id, name and arguments in order.
TEST(CacheFns, FunctionsPropertiesAndArgumentNames) {
  struct Row {
    FunctionID id;
    const wchar_t* name;
    std::vector<std::wstring> args;
  };
  // Ids 0 to 29 and 32 to 35 make 34 functions; 30 and 31 are not in use. The count check below
  // catches a function that was added without a row here.
  const Row rows[] = {
      {0, L"record", {L"fileName"}},
      {1, L"getElementNames", {L"pattern"}},
      {2, L"getElementSelection", {}},
      {3, L"setElementSelection", {L"indices"}},
      {4, L"addGroup", {L"groupName", L"addSelected"}},
      {5, L"deleteGroup", {L"groupName"}},
      {6, L"renameGroup", {L"groupName", L"newName"}},
      {7, L"getSelectedGroup", {}},
      {8, L"setSelectedGroup", {L"groupName"}},
      {9, L"getGroupMode", {L"groupName"}},
      {10, L"setGroupMode", {L"groupName", L"mode"}},
      {11, L"getGroupElements", {L"groupName"}},
      {12, L"setGroupElements", {L"groupName", L"indices"}},
      {13, L"addGroupElements", {L"groupName", L"indices"}},
      {14, L"removeGroupElements", {L"groupName", L"indices"}},
      {15, L"makeGroupElementsUnique", {L"groupName"}},
      {16, L"getGroupEnabled", {L"groupName"}},
      {17, L"setGroupEnabled", {L"groupName", L"enabled"}},
      {18, L"getGroupDelay", {L"groupName"}},
      {19, L"setGroupDelay", {L"groupName", L"delay"}},
      {20, L"getGroupDeleteByAge", {L"groupName"}},
      {21, L"setGroupDeleteByAge", {L"groupName", L"byAge"}},
      {22, L"getGroupDeleteAge", {L"groupName"}},
      {23, L"setGroupDeleteAge", {L"groupName", L"age"}},
      {24, L"getGroupDeleteByDistance", {L"groupName"}},
      {25, L"setGroupDeleteByDistance", {L"groupName", L"byDistance"}},
      {26, L"getGroupDeleteDistance", {L"groupName"}},
      {27, L"setGroupDeleteDistance", {L"groupName", L"dist"}},
      {28, L"getGroupMatID", {L"groupName"}},
      {29, L"setGroupMatID", {L"groupName", L"matID"}},
      {32, L"deleteAllGroups", {}},
      {33,
       L"explode",
       {L"interval", L"stepSize", L"selectedOnly", L"reduceKeys", L"reduceStepSize", L"reduceThresh", L"kvCacheNode"}},
      {34, L"reduceKeys", {L"controller", L"interval", L"stepSize", L"thresh"}},
      {35, L"debugPrint", {}},
  };
  FPInterfaceDesc* desc = GetCacheFnsDesc();
  EXPECT_EQ(desc->internal_name, MSTR(L"KV_Cache_Fns"));
  EXPECT_EQ(desc->NumFunctions(), 34);
  for (const Row& r : rows) {
    FPFunctionDef* f = desc->GetFunction(r.id);
    // Stops the test on an absent id, since the next lines read through the pointer.
    ASSERT_NE(f, nullptr) << r.id;
    EXPECT_EQ(f->internal_name, MSTR(r.name));
    std::vector<std::wstring> args;
    for (const FPParamDef& p : f->params) args.push_back(p.internal_name.str());
    EXPECT_EQ(args, r.args) << r.id;
  }
  // Key arguments and their defaults.
  FPFunctionDef* explode = desc->GetFunction(33);
  // The step size is passed by position, while reduceKeys and reduceThresh are key arguments that
  // a script may leave out. The defaults are then 1 and 0.02. The groupName of addGroup is a key
  // argument too.
  EXPECT_FALSE(explode->params[1].keyArg);
  EXPECT_TRUE(explode->params[3].keyArg);
  EXPECT_EQ(explode->params[3].keyDefault.i, 1);
  EXPECT_EQ(explode->params[5].keyDefault.f, 0.02f);
  EXPECT_TRUE(desc->GetFunction(4)->params[0].keyArg);
  const wchar_t* props[] = {L"version",        L"fileVersion",    L"cacheStart",         L"cacheEnd",
                            L"cacheStepSize",  L"cacheFrameRate", L"cacheNumNodes",      L"cacheNumSamples",
                            L"cacheHasVisibility", L"cacheHasSpecifiedNormals"};
  // Must hold before the loop, which reads ten entries by index.
  ASSERT_EQ(desc->props.size(), 10u);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(desc->props[i]->internal_name, MSTR(props[i]));
    // The getters follow straight on from the last function id, 35: version is 36 and
    // cacheHasSpecifiedNormals is 45. None has a setter, so scripts can read these properties but
    // not assign them.
    EXPECT_EQ(desc->props[i]->getter_ID, FunctionID(36 + i));
    EXPECT_EQ(desc->props[i]->setter_ID, FP_NO_FUNCTION);
  }
}

TEST(CacheFns, RecordNames) {
  struct Row {
    const wchar_t* given;
    const wchar_t* recorded;
  };
  // An ending of .kvc in any case is kept as typed. Another extension stays and .kvc is added
  // after it, so shot.abc does not turn into shot.kvc. A bare ".kvc" counts as a name without an
  // extension and gets one too.
  for (const Row& r : {Row{L"shot.KVC", L"shot.KVC"}, Row{L"shot.abc", L"shot.abc.kvc"}, Row{L".kvc", L".kvc.kvc"},
                       Row{L"take", L"take.kvc"}})
    EXPECT_EQ(RecordFileName(r.given), MSTR(r.recorded)) << r.given;
}

}  // namespace

namespace {

// The Per-Element Control rollout of an edited cache object, worked as a
// user works it.
struct GroupRollout : Groups {
  IObjParam* edit = GetIObjParam();
  HWND dlg = nullptr;
  // The rollout window can be asked for only once editing has begun, so dlg is set here and not in
  // its initializer.
  GroupRollout() {
    cache->BeginEditParams(edit, 0, nullptr);
    dlg = cache->RolloutWindow(kMapGroups);
  }
  // Runs before the destructor of Groups, so editing has ended by the time the dialog queue is
  // cleared.
  ~GroupRollout() override { cache->EndEditParams(edit, 0, nullptr); }
  HWND Ctl(int id) { return kv::FindControl(dlg, id); }
  // Reads the texts from the list box itself and not from the cache, so a test also sees whether
  // the rollout was refreshed after an edit.
  std::vector<std::wstring> ListTexts() {
    std::vector<std::wstring> out;
    HWND list = Ctl(1070);
    for (int i = 0; i < int(SendMessage(list, LB_GETCOUNT, 0, 0)); ++i) {
      // LB_GETTEXT is given no buffer size, so an entry must fit in 255 characters and the closing
      // zero.
      wchar_t buf[256] = {};
      SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf));
      out.push_back(buf);
    }
    return out;
  }
  bool Shown(int id) { return kv::ViewControl(Ctl(id)).visible; }
};

TEST_F(GroupRollout, NewGroupsAndTheirListTexts) {
  ASSERT_NE(dlg, nullptr);
  cache->SetElementSelection({4});
  // The click runs the dialog before it returns, so the answer has to be waiting beforehand.
  kv::QueueDialogAnswer(NameAnswer(L"A"));
  ASSERT_TRUE(kv::Click(Ctl(1069)));
  kv::PressKey(VK_SHIFT);  // SHIFT: an empty group
  kv::QueueDialogAnswer(NameAnswer(L"B"));
  ASSERT_TRUE(kv::Click(Ctl(1069)));
  // The pressed key stays down until it is released, and SHIFT also changes what the Remove button
  // does.
  kv::ReleaseKey(VK_SHIFT);
  EXPECT_EQ(ListTexts(), (std::vector<std::wstring>{L"A (1 node)", L"B (0 nodes)"}));
  // Changes the cache directly, not through a control. The list must still follow, from "0 nodes"
  // to "2 nodes".
  ASSERT_TRUE(cache->SetGroupElements(L"B", {1, 2}, false, false));
  EXPECT_EQ(ListTexts(), (std::vector<std::wstring>{L"A (1 node)", L"B (2 nodes)"}));
  // The list selects the group; Down on the last records nothing.
  ASSERT_TRUE(kv::SelectItems(Ctl(1070), {1}));
  EXPECT_EQ(cache->Groups().GetSelected(), 1);
  const int steps = theHold.NumUndoSteps();
  // 1156 moves the selected group down and 1155 moves it up. B is already last, so the first click
  // changes nothing and the second puts it above A.
  ASSERT_TRUE(kv::Click(Ctl(1156)));
  EXPECT_EQ(theHold.NumUndoSteps(), steps);
  ASSERT_TRUE(kv::Click(Ctl(1155)));
  EXPECT_EQ(ListTexts(), (std::vector<std::wstring>{L"B (2 nodes)", L"A (1 node)"}));
  // SHIFT + Remove takes every group in one step.
  kv::PressKey(VK_SHIFT);
  ASSERT_TRUE(kv::Click(Ctl(1082)));
  kv::ReleaseKey(VK_SHIFT);
  EXPECT_TRUE(ListTexts().empty());
  EXPECT_EQ(theHold.UndoName(), MSTR(L"Remove All Groups"));
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(ListTexts().size(), 2u);
}

// Follows the offset spinner through press, drag and release. The value changes while dragging,
// but the history gets one step on release, and only if the final value differs from the one at
// the press.
TEST_F(GroupRollout, AnOffsetDragIsOneStepAndTheModeChoosesTheControls) {
  ASSERT_TRUE(cache->AddGroup(L"A", false, false));
  EXPECT_FALSE(kv::ViewControl(Ctl(1071)).enabled == false);
  ASSERT_TRUE(kv::SelectItems(Ctl(1071), {3}));  // Offset
  EXPECT_EQ(G(L"A").GetMode(), KestrovTools::kGroupOffset);
  EXPECT_TRUE(Shown(1143));
  EXPECT_FALSE(Shown(1075));
  EXPECT_FALSE(Shown(1149));
  // Taken after the mode change, so that the counts below cover the spinner alone.
  const int steps = theHold.NumUndoSteps();
  HWND spin = Ctl(1143);
  ASSERT_TRUE(kv::SpinnerDown(spin));
  for (double v : {1.0, 3.0, 5.0}) ASSERT_TRUE(kv::SpinnerDrag(spin, v));
  // The second argument says whether the drag was cancelled. False keeps the last value, 5.
  ASSERT_TRUE(kv::SpinnerUp(spin, false));
  EXPECT_EQ(G(L"A").GetDelay(), 5.f);
  EXPECT_EQ(theHold.NumUndoSteps(), steps + 1);
  EXPECT_EQ(theHold.UndoName(), MSTR(L"Group Offset"));
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(G(L"A").GetDelay(), 0.f);
  // Undo and redo must refresh the open rollout as well as the group.
  EXPECT_EQ(kv::ViewControl(spin).value, L"0.0");
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(kv::ViewControl(spin).value, L"5.0");
  // A drag back to where it started, a cancelled drag and an unchanged
  // typed value record nothing.
  ASSERT_TRUE(kv::SpinnerDown(spin));
  // From 5 to 7 and back to 5 leaves no net change. The next drag reaches 9 but is cancelled,
  // which restores 5, and typing 5.0 matches the stored value. The count therefore stays at one
  // step until 2.0 is typed.
  ASSERT_TRUE(kv::SpinnerDrag(spin, 7.0));
  ASSERT_TRUE(kv::SpinnerDrag(spin, 5.0));
  ASSERT_TRUE(kv::SpinnerUp(spin, false));
  ASSERT_TRUE(kv::SpinnerDown(spin));
  ASSERT_TRUE(kv::SpinnerDrag(spin, 9.0));
  ASSERT_TRUE(kv::SpinnerUp(spin, true));
  ASSERT_TRUE(kv::SetSpinnerValue(spin, 5.0));
  EXPECT_EQ(G(L"A").GetDelay(), 5.f);
  EXPECT_EQ(theHold.NumUndoSteps(), steps + 1);
  ASSERT_TRUE(kv::SetSpinnerValue(spin, 2.0));
  EXPECT_EQ(theHold.NumUndoSteps(), steps + 2);
  // Set Frame: the frame spinner shows and follows the time slider.
  ASSERT_TRUE(kv::SelectItems(Ctl(1071), {4}));
  EXPECT_TRUE(Shown(1075));
  EXPECT_FALSE(Shown(1143));
  AnimateOn();
  pb->SetValue(pb_elementFrames, 10 * kTpf, 40.f, 0);
  AnimateOff();
  cache->TimeChanged(10 * kTpf);
  // The brackets mark a key at the current time. Frame 5 has none and shows the plain value
  // halfway from 0 to 40.
  EXPECT_EQ(kv::ViewControl(Ctl(1075)).value, L"[40.0]");
  cache->TimeChanged(5 * kTpf);
  EXPECT_EQ(kv::ViewControl(Ctl(1075)).value, L"20.0");
}

}  // namespace

namespace {

// The element selection dialog on a cache of three named elements.
struct ElementDialog : CacheScene {
  kvCache_obj* cache = NewCache();
  // Records three boxes whose element indices follow the order they are appended in: RedBox 0,
  // Sphere 1, bluebox 2. The tests below rely on these numbers. The history is reset last, so that
  // setup leaves no undo steps.
  ElementDialog() {
    IParamBlock2* pb = cache->GetParamBlock(0);
    for (const wchar_t* n : {L"RedBox", L"Sphere", L"bluebox"}) {
      ReferenceTarget* r = Box(n, Point3());
      pb->Append(pb_nodes, 1, &r);
    }
    pb->SetValue(pb_recEnd, 0, 2);
    pb->SetValue(pb_recClearNodeList, 0, 0);
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed
    // recording is reported and the test carries on.
    EXPECT_TRUE(cache->Record(dir.Path("names.kvc").c_str(), true));
    kv::ClearDialogs();
    theHold.Reset();
  }
  ~ElementDialog() override { kv::ClearDialogs(); }
  // Builds one step of a dialog answer. The text matters for typing and stays empty for a button
  // press.
  static kv::DialogAction Act(kv::DialogAction::Kind kind, int control, std::wstring text = L"") {
    kv::DialogAction a;
    a.kind = kind;
    a.control = control;
    a.text = std::move(text);
    return a;
  }
};

// Resizing keeps each control at its edges: the buttons at the bottom, OK
// and Cancel at the bottom right, the filter edit and the list growing; the
// window never gets smaller than its first width or 200 high, and the next
// opening starts where the last one closed.
TEST_F(ElementDialog, ResizingLaysTheControlsOutAndTheNextOpeningKeepsTheRectangle) {
  // Opens the dialog, resizes it, cancels, and returns the record of that one opening. Old records
  // are cleared first, so entry 0 is the new one. Cancelling still keeps the rectangle for the
  // next opening.
  auto openResized = [&](int w, int h) {
    kv::DialogAction resize;
    resize.kind = kv::DialogAction::Resize;
    resize.width = w;
    resize.height = h;
    kv::ClearDialogs();
    kv::QueueDialogAnswer({resize, Act(kv::DialogAction::Press, IDCANCEL)});
    cache->SelectElementsByName();
    EXPECT_EQ(kv::DialogRecords().size(), 1u);
    return kv::DialogRecords().empty() ? kv::DialogRecord() : kv::DialogRecords()[0];
  };
  // Asking for 1 x 1 runs into both limits, so the result gives the smallest width and the layout
  // that larger windows are compared with.
  const kv::DialogRecord smallest = openResized(1, 1);
  const int minWidth = smallest.rect.right - smallest.rect.left;
  ASSERT_GT(minWidth, 150);
  EXPECT_EQ(smallest.rect.bottom - smallest.rect.top, 200);
  // What stays the same at every size, from the controls and the window size.
  auto layout = [](const kv::DialogRecord& r) {
    // Turns each position into a distance from the edge the control is tied to. These numbers stay
    // equal at any size if the layout is right, so one vector serves for every case.
    const int w = r.rect.right - r.rect.left, h = r.rect.bottom - r.rect.top;
    std::vector<int> out;
    for (int id : {1116, 1117, 1118}) {
      const RECT& c = r.controls.at(id);
      out.insert(out.end(), {int(c.left), h - int(c.top), int(c.right - c.left), int(c.bottom - c.top)});
    }
    // Measured from the right and the bottom. In a window 200 wider, both the left edge of OK and
    // w grow by 200, and the difference stays the same.
    for (int id : {IDOK, IDCANCEL}) {
      const RECT& c = r.controls.at(id);
      out.insert(out.end(), {w - int(c.left), h - int(c.top), int(c.right - c.left), int(c.bottom - c.top)});
    }
    // The filter edit and the list keep their top left corner and stretch sideways, so the part of
    // the window width they leave free is constant.
    for (int id : {1085, 1053}) {
      const RECT& c = r.controls.at(id);
      out.insert(out.end(), {int(c.left), int(c.top), w - int(c.right - c.left)});
    }
    const RECT& list = r.controls.at(1053);
    // The list also stretches downwards and leaves a fixed height free, while the edit keeps its
    // own height.
    out.push_back(h - int(list.bottom - list.top));
    const RECT& edit = r.controls.at(1085);
    out.push_back(int(edit.bottom - edit.top));
    return out;
  };
  const std::vector<int> expected = layout(smallest);
  struct Case {
    // The requested size and the size the window must end up with. Width and height are limited
    // separately: 120 high becomes 200 without touching the width, and a width 60 too small goes
    // back to minWidth while the height stays 300.
    int w, h, wantW, wantH;
  } cases[] = {
      {minWidth + 200, 450, minWidth + 200, 450},  // larger both ways
      {minWidth + 40, 120, minWidth + 40, 200},    // too low
      {minWidth - 60, 300, minWidth, 300},         // too narrow
      {minWidth, 200, minWidth, 200},              // exactly the minimum
  };
  kv::DialogRecord last;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    last = openResized(c.w, c.h);
    EXPECT_EQ(last.rect.right - last.rect.left, c.wantW);
    EXPECT_EQ(last.rect.bottom - last.rect.top, c.wantH);
    EXPECT_EQ(layout(last), expected);
  }
  // The list really grows with the window.
  const kv::DialogRecord big = openResized(minWidth + 100, 400);
  // The window is 400 high against the smallest 200, and the list must take up the whole
  // difference of 200.
  EXPECT_EQ(big.controls.at(1053).bottom - big.controls.at(1053).top,
            smallest.controls.at(1053).bottom - smallest.controls.at(1053).top + 200);
  // Opened again without a resize: the rectangle it closed with, laid out for it.
  kv::ClearDialogs();
  kv::QueueDialogAnswer(kv::PressAnswer(IDCANCEL));
  cache->SelectElementsByName();
  ASSERT_EQ(kv::DialogRecords().size(), 1u);
  const kv::DialogRecord again = kv::DialogRecords()[0];
  // The edges are compared one by one, so the position on the screen must be kept as well as the
  // size.
  EXPECT_EQ(again.rect.left, big.rect.left);
  EXPECT_EQ(again.rect.top, big.rect.top);
  EXPECT_EQ(again.rect.right, big.rect.right);
  EXPECT_EQ(again.rect.bottom, big.rect.bottom);
  EXPECT_EQ(layout(again), expected);
  EXPECT_TRUE(cache->Selection().empty());  // Cancel changed nothing
  // The filter had the focus (shortcuts off while typing); they are back once it closed.
  EXPECT_TRUE(GetCOREInterface()->GetAcceleratorsEnabled());
}

TEST_F(ElementDialog, TheFilterListsMatchingNamesAndOnlyShownEntriesCount) {
  // Gives the dialog a selected element that the filter then hides. OK takes the shown entries as
  // the new selection, so Sphere is dropped and {0, 2} remains.
  cache->SetElementSelection({1});  // Sphere, hidden by the filter below
  // "*box" in any case lists RedBox and bluebox; All selects both shown.
  kv::QueueDialogAnswer({Act(kv::DialogAction::Type, 1085, L"*BOX"), Act(kv::DialogAction::Press, 1116),
                         Act(kv::DialogAction::Press, IDOK)});
  cache->SelectElementsByName();
  EXPECT_EQ(cache->Selection(), (ElementSet{0, 2}));
  // A selection made in the dialog can be undone, under the same step name as a change of group
  // members.
  EXPECT_EQ(theHold.UndoName(), MSTR(L"Group Nodes"));
  ASSERT_TRUE(kv::DialogRecords().size() == 1);
  EXPECT_EQ(kv::DialogRecords()[0].title, L"Select elements by name");
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(cache->Selection(), (ElementSet{1}));
  // A group's dialog keeps its filter for the next time; Cancel changes nothing.
  ASSERT_TRUE(cache->AddGroup(L"G", false, false));
  // G starts empty and "s*" leaves Sphere as the one entry shown. Button 1118 turns it from
  // unselected to selected, so OK stores {1}.
  kv::QueueDialogAnswer({Act(kv::DialogAction::Type, 1085, L"s*"), Act(kv::DialogAction::Press, 1118),
                         Act(kv::DialogAction::Press, IDOK)});
  EXPECT_TRUE(cache->SelectGroupElementsByName(L"G"));
  EXPECT_EQ(cache->Groups().Find(L"G").Members(), (ElementSet{1}));
  // None clears the entry in the dialog, but Cancel drops that, returns false and leaves the
  // members at {1}.
  kv::QueueDialogAnswer({Act(kv::DialogAction::Press, 1117), Act(kv::DialogAction::Press, IDCANCEL)});
  EXPECT_FALSE(cache->SelectGroupElementsByName(L"G"));
  EXPECT_EQ(cache->Groups().Find(L"G").Members(), (ElementSet{1}));
  // The filter "s*" was kept: only Sphere is listed, and None then OK empties.
  kv::QueueDialogAnswer({Act(kv::DialogAction::Press, 1117), Act(kv::DialogAction::Press, IDOK)});
  EXPECT_TRUE(cache->SelectGroupElementsByName(L"G"));
  EXPECT_TRUE(cache->Groups().Find(L"G").Members().empty());
  EXPECT_FALSE(cache->SelectGroupElementsByName(L"Nope"));
}

}  // namespace
