// The file dialogs of the cache object: the proposed name, the replace
// question, the "+" button, and a recording into the chosen file.
#include <gtest/gtest.h>

#include <filesystem>

#include "cache/object/cache_services.h"
#include "cache_scene_fixture.h"
#include "host/win/dialog.h"
#include "host/win/controls.h"
#include "host/win/custcont.h"
#include "host/win/imagelist.h"
#include "host/win/keys.h"
#include "host/win/user_input.h"
#include "host/win/window.h"

using namespace kvcache;
using kvtest::CacheScene;

namespace {

TEST(CacheDialogs, NextNumberedNames) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  };
  const Case cases[] = {{L"shot07.kvc", L"shot08.kvc"}, {L"shot99.kvc", L"shot100.kvc"}, {L"shot.kvc", L"shot01.kvc"},
                        {L"ab1.kvc", L"ab101.kvc"},     {L"take12", L"take13"},          {L"a.b.kvc", L"a.b01.kvc"}};
  for (const Case& c : cases) EXPECT_EQ(NextNumberedName(c.in), MSTR(c.out)) << kv::ToUTF8(c.in);
}

struct Dialogs : CacheScene {
  Dialogs() { kv::ClearDialogs(); }
  ~Dialogs() override { kv::ClearDialogs(); }
  // A cache object on a node with one box to record.
  kvCache_obj* Cache() {
    INode* box = Box(L"A", Point3(), Point3(0, 0, 10));
    kvCache_obj* obj = NewCache();
    obj->GetParamBlock(0)->SetValue(pb_recEnd, 0, 5);
    obj->GetParamBlock(0)->SetValue(pb_recClearNodeList, 0, 0);
    ReferenceTarget* r = box;
    obj->GetParamBlock(0)->Append(pb_nodes, 1, &r);
    return obj;
  }
  bool Exists(const std::wstring& p) { return std::filesystem::exists(kv::ToUTF8(p)); }
};

TEST_F(Dialogs, ARecordingWithoutAFileAsksForOne) {
  kvCache_obj* obj = Cache();
  const std::wstring path = dir.Path("chosen.kvc");
  kv::QueueDialogAnswer(kv::FileNameAnswer(path));
  EXPECT_TRUE(obj->Record(nullptr, true));
  EXPECT_TRUE(Exists(path));
  EXPECT_EQ(MSTR(obj->GetParamBlock(0)->GetStr(pb_fileName)), MSTR(path));
  const auto dialogs = kv::DialogRecords();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, L"Specify Cache File");
  ExpectReadsBackWhole(path);
  // Cancelled: nothing is written and nothing changes.
  obj->GetParamBlock(0)->SetValue(pb_fileName, 0, L"");
  EXPECT_FALSE(obj->Record(nullptr, true));
  EXPECT_EQ(MSTR(obj->GetParamBlock(0)->GetStr(pb_fileName)), MSTR());
}

TEST_F(Dialogs, TheProposedNameComesFromTheCacheNode) {
  MSTR name = L"KV_Cache 001";
  kv::QueueDialogAnswer(kv::PressAnswer(IDCANCEL));
  EXPECT_FALSE(BrowseCacheFileSave(nullptr, name, true));
  EXPECT_EQ(name, MSTR(L"KV_Cache_001.kvc"));
}

TEST_F(Dialogs, AnExistingFileIsReplacedOnlyByASuccessfulRecording) {
  kvCache_obj* obj = Cache();
  const std::wstring path = dir.Path("old.kvc");
  cachetest::WriteFile(path, {1, 2, 3});
  // No opens the dialog again; its cancel records nothing.
  kv::QueueDialogAnswer(kv::FileNameAnswer(path));
  kv::QueueMessageBoxAnswer(IDNO);
  kv::QueueDialogAnswer(kv::PressAnswer(IDCANCEL));
  EXPECT_FALSE(obj->Record(nullptr, true));
  ASSERT_EQ(kv::MessageBoxRecords().size(), 1u);
  EXPECT_EQ(kv::MessageBoxRecords()[0].caption, L"Save Cache");
  EXPECT_EQ(kv::MessageBoxRecords()[0].text, std::wstring(path) + L" already exists.\nDo you wish to replace it?");
  EXPECT_EQ(cachetest::ReadFile(path), (std::vector<uint8_t>{1, 2, 3}));
  // Yes, then Esc: the old file is still there.
  kv::QueueDialogAnswer(kv::FileNameAnswer(path));
  kv::QueueMessageBoxAnswer(IDYES);
  kv::PressKey(VK_ESCAPE);
  EXPECT_FALSE(obj->Record(nullptr, true));
  kv::ReleaseKey(VK_ESCAPE);
  EXPECT_EQ(cachetest::ReadFile(path), (std::vector<uint8_t>{1, 2, 3}));
  // Yes and a whole recording replaces it.
  kv::QueueDialogAnswer(kv::FileNameAnswer(path));
  kv::QueueMessageBoxAnswer(IDYES);
  EXPECT_TRUE(obj->Record(nullptr, true));
  ExpectReadsBackWhole(path);
}

TEST_F(Dialogs, ThePlusButtonSavesUnderTheNextNumberInTheLastFolder) {
  MSTR name = L"take07";
  kv::QueueDialogAnswer(kv::FileNameAnswer(dir.Path("first.kvc")));
  ASSERT_TRUE(BrowseCacheFileSave(nullptr, name, false));  // the dialogs open in this folder from now on
  name = L"take07";
  kv::DialogAction plus;
  plus.kind = kv::DialogAction::Press;
  plus.control = 1023;
  kv::QueueDialogAnswer({plus});
  ASSERT_TRUE(BrowseCacheFileSave(nullptr, name, true));
  EXPECT_EQ(name, MSTR(dir.Path("take08.kvc")));
}

TEST_F(Dialogs, TheOpenDialogGivesAFullPath) {
  MSTR path = dir.Path("start.kvc");
  kv::QueueDialogAnswer(kv::FileNameAnswer(dir.Path("other.kvc")));
  EXPECT_TRUE(BrowseCacheFileOpen(nullptr, path));
  EXPECT_EQ(path, MSTR(dir.Path("other.kvc")));
  EXPECT_EQ(kv::DialogRecords().back().title, L"Select Cache File");
  kv::QueueDialogAnswer(kv::PressAnswer(IDCANCEL));
  EXPECT_FALSE(BrowseCacheFileOpen(nullptr, path));
  EXPECT_EQ(path, MSTR(dir.Path("other.kvc")));
}

}  // namespace

namespace {

// The Cache File rollout's commands: New.. proposes the node's name (or
// "KV_Cache") with "_" and sets only fileName; Unload empties it; the file
// field shows the name or "<None>".
TEST_F(Dialogs, TheCacheFileRolloutsCommands) {
  INode* node = nullptr;
  kvCache_obj* obj = NewCache(&node);
  node->SetName(L"Box 01");
  IObjParam* edit = GetIObjParam();
  obj->BeginEditParams(edit, 0, nullptr);
  HWND dlg = obj->RolloutWindow(kMapCacheFile);
  ASSERT_NE(dlg, nullptr);
  auto field = [&] {
    wchar_t buf[256] = {};
    GetWindowText(GetDlgItem(dlg, 1024), buf, 256);
    return std::wstring(buf);
  };
  EXPECT_EQ(field(), L"<None>");
  ICustButton* reload = GetICustButton(GetDlgItem(dlg, 1158));
  ASSERT_NE(reload, nullptr);
  EXPECT_EQ(reload->GetTooltip(),
            L"Reloads the material from the cache file. Hold SHIFT to update all objects that use this cache file");
  ReleaseICustButton(reload);
  // A first save in this folder, then "+": the next number of the proposal.
  MSTR first = L"x";
  kv::QueueDialogAnswer(kv::FileNameAnswer(dir.Path("first.kvc")));
  ASSERT_TRUE(BrowseCacheFileSave(nullptr, first, false));
  kv::DialogAction plus;
  plus.kind = kv::DialogAction::Press;
  plus.control = 1023;
  kv::QueueDialogAnswer({plus});
  ASSERT_TRUE(kv::Click(kv::FindControl(dlg, 1026)));
  EXPECT_EQ(MSTR(obj->GetParamBlock(0)->GetStr(pb_fileName)), MSTR(dir.Path("Box_01_01.kvc")));
  EXPECT_FALSE(Exists(dir.Path("Box_01_01.kvc")));  // the recording writes it
  EXPECT_EQ(field(), L"Box_01_01.kvc");
  EXPECT_EQ(theHold.UndoName(), MSTR(L"Set Filename"));
  ASSERT_TRUE(kv::Click(kv::FindControl(dlg, 1027)));
  EXPECT_EQ(field(), L"<None>");
  EXPECT_EQ(theHold.UndoName(), MSTR(L"Unload Cache"));
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(field(), L"Box_01_01.kvc");
  obj->EndEditParams(edit, 0, nullptr);
  // Without a node the proposal is the class's name.
  kvCache_obj* lone = static_cast<kvCache_obj*>(GetCacheClassDesc()->Create(FALSE));
  lone->Pin();
  kv::QueueDialogAnswer({plus});
  ASSERT_TRUE(lone->NewCacheFile());
  EXPECT_EQ(MSTR(lone->GetParamBlock(0)->GetStr(pb_fileName)), MSTR(dir.Path("KV_Cache_01.kvc")));
  lone->Unpin();
}

}  // namespace

namespace {

// The Record rollout's node list: names, Remove of chosen entries from the
// highest down, SHIFT + Remove of the whole list, each one undo step.
TEST_F(Dialogs, TheRecordRolloutsNodeList) {
  kvCache_obj* obj = NewCache();
  IParamBlock2* pb = obj->GetParamBlock(0);
  for (const wchar_t* name : {L"N0", L"N1", L"N2", L"N3", L"N4"}) {
    ReferenceTarget* r = Box(name, Point3());
    pb->Append(pb_nodes, 1, &r);
  }
  IObjParam* edit = GetIObjParam();
  obj->BeginEditParams(edit, 0, nullptr);
  HWND dlg = obj->RolloutWindow(kMapRecord);
  ASSERT_NE(dlg, nullptr);
  HWND list = kv::FindControl(dlg, 1004);
  auto names = [&] {
    std::vector<std::wstring> out;
    for (int i = 0; i < int(SendMessage(list, LB_GETCOUNT, 0, 0)); ++i) {
      wchar_t buf[64] = {};
      SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf));
      out.push_back(buf);
    }
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::wstring>{L"N0", L"N1", L"N2", L"N3", L"N4"}));
  const int steps = theHold.NumUndoSteps();
  ASSERT_TRUE(kv::Click(kv::FindControl(dlg, 1007)));  // nothing selected: nothing
  EXPECT_EQ(theHold.NumUndoSteps(), steps);
  ASSERT_TRUE(kv::SelectItems(list, {0, 2}));
  ASSERT_TRUE(kv::Click(kv::FindControl(dlg, 1007)));
  EXPECT_EQ(names(), (std::vector<std::wstring>{L"N1", L"N3", L"N4"}));
  EXPECT_EQ(theHold.UndoName(), MSTR(L"Remove node(s)"));
  kv::PressKey(VK_SHIFT);
  ASSERT_TRUE(kv::Click(kv::FindControl(dlg, 1007)));
  kv::ReleaseKey(VK_SHIFT);
  EXPECT_EQ(pb->Count(pb_nodes), 0);
  EXPECT_TRUE(names().empty());
  EXPECT_EQ(theHold.UndoName(), MSTR(L"Empty node list"));
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(pb->Count(pb_nodes), 3);
  // Pick stays pressed while its pick mode runs.
  ASSERT_TRUE(kv::Click(kv::FindControl(dlg, 1005)));
  EXPECT_EQ(GetCOREInterface()->GetCurPickMode(), obj->PickMode());
  EXPECT_EQ(kv::ViewControl(kv::FindControl(dlg, 1005)).value, L"on");
  GetCOREInterface()->ClearPickMode();
  EXPECT_EQ(kv::ViewControl(kv::FindControl(dlg, 1005)).value, L"off");
  obj->EndEditParams(edit, 0, nullptr);
}

}  // namespace

namespace {

// The Playback rollout's unit choices set the scale.
TEST_F(Dialogs, TheUnitChoicesSetTheScale) {
  kvCache_obj* obj = NewCache();
  IObjParam* edit = GetIObjParam();
  obj->BeginEditParams(edit, 0, nullptr);
  HWND dlg = obj->RolloutWindow(kMapPlayback);
  ASSERT_NE(dlg, nullptr);
  ASSERT_TRUE(kv::SelectItems(kv::FindControl(dlg, 2014), {0}));  // Inches
  ASSERT_TRUE(kv::SelectItems(kv::FindControl(dlg, 2015), {1}));  // to Feet
  EXPECT_NEAR(obj->GetParamBlock(0)->GetFloat(pb_scaleUnits), 12.f, 1e-4f);
  obj->EndEditParams(edit, 0, nullptr);
}

}  // namespace

namespace {

// The Playback, Viewport / Render and File Info rollouts have their own
// controls: Update Now rebuilds the mesh at once while a trigger is set, the
// enabling rules reach the controls they name, the file facts are shown, and
// the file field's tooltip is the full path.
TEST_F(Dialogs, ThePlaybackViewportAndFileInfoRollouts) {
  kvCache_obj* obj = Cache();
  const std::wstring path = dir.Path("rollouts.kvc");
  kv::QueueDialogAnswer(kv::FileNameAnswer(path));
  ASSERT_TRUE(obj->Record(nullptr, true));
  IParamBlock2* pb = obj->GetParamBlock(0);
  IObjParam* edit = GetIObjParam();
  obj->BeginEditParams(edit, 0, nullptr);
  HWND play = obj->RolloutWindow(kMapPlayback);
  HWND vp = obj->RolloutWindow(kMapViewport);
  HWND info = obj->RolloutWindow(kMapFileInfo);
  HWND file = obj->RolloutWindow(kMapCacheFile);
  ASSERT_TRUE(play && vp && info && file);
  auto text = [](HWND dlg, int id) {
    wchar_t buf[256] = {};
    GetWindowText(GetDlgItem(dlg, id), buf, 256);
    return std::wstring(buf);
  };
  auto enabled = [](HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; };
  // Update Now only with a trigger; then it builds the mesh without a redraw asking.
  ASSERT_NE(GetDlgItem(play, 1108), nullptr);
  EXPECT_FALSE(enabled(play, 1108));
  EXPECT_FALSE(enabled(play, 1092));
  ASSERT_TRUE(kv::Click(kv::FindControl(play, 1090)));  // By Gizmo
  EXPECT_EQ(pb->GetInt(pb_triggerMode), 1);
  EXPECT_TRUE(enabled(play, 1108));
  EXPECT_FALSE(enabled(play, 1092));
  obj->mesh.FreeAll();
  ASSERT_TRUE(kv::Click(kv::FindControl(play, 1108)));
  EXPECT_GT(obj->mesh.getNumVerts(), 0);
  ASSERT_TRUE(kv::Click(kv::FindControl(play, 1091)));  // By OmniLight
  EXPECT_TRUE(enabled(play, 1092));
  // The graph turns the timing controls off.
  EXPECT_TRUE(enabled(play, 1016));
  ASSERT_TRUE(kv::Click(kv::FindControl(play, 1037)));
  EXPECT_FALSE(enabled(play, 1016));
  EXPECT_FALSE(enabled(play, 1096));
  // Viewport / Render: no cache shown, no wireframe or invisible-object choices.
  EXPECT_TRUE(enabled(vp, 1019));
  EXPECT_FALSE(enabled(vp, 1030));  // deleted, not hidden
  ASSERT_TRUE(kv::Click(kv::FindControl(vp, 1159)));
  EXPECT_TRUE(enabled(vp, 1030));
  ASSERT_TRUE(kv::Click(kv::FindControl(vp, 1043)));
  EXPECT_EQ(pb->GetInt(pb_vpDisplayCache), 0);
  for (int id : {1019, 1067, 1030, 1031}) EXPECT_FALSE(enabled(vp, id)) << id;
  // File Info and the file field's tooltip.
  EXPECT_EQ(text(info, 1105), L"1");
  EXPECT_EQ(text(info, 1104), L"30 FPS");
  ICustStatus* field = GetICustStatus(GetDlgItem(file, 1024));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetTooltip(), path);
  ASSERT_TRUE(kv::Click(kv::FindControl(file, 1027)));  // Unload
  EXPECT_EQ(field->GetTooltip(), L"");
  ReleaseICustStatus(field);
  obj->EndEditParams(edit, 0, nullptr);
}

}  // namespace

namespace {

// The node list scrolls sideways to its widest name; the measure is the
// widest text (tabbed or plain) plus a scroll bar and two spaces.
TEST_F(Dialogs, ListsScrollToTheirWidestText) {
  kvCache_obj* obj = NewCache();
  IParamBlock2* pb = obj->GetParamBlock(0);
  IObjParam* edit = GetIObjParam();
  obj->BeginEditParams(edit, 0, nullptr);
  HWND list = kv::FindControl(obj->RolloutWindow(kMapRecord), 1004);
  ASSERT_NE(list, nullptr);
  const int extra = GetSystemMetrics(SM_CXVSCROLL) + 2 * 6;  // 6 pixels a character
  EXPECT_EQ(SendMessage(list, LB_GETHORIZONTALEXTENT, 0, 0), 0);
  for (const wchar_t* name : {L"Box", L"A much longer name", L"Mid name"}) {
    ReferenceTarget* r = Box(name, Point3());
    pb->Append(pb_nodes, 1, &r);
  }
  obj->UpdateNodeList();
  EXPECT_EQ(SendMessage(list, LB_GETHORIZONTALEXTENT, 0, 0), 18 * 6 + extra);
  const int stop = 24;
  struct Case {
    std::vector<std::wstring> texts;
    bool tabs;
    int width;  // of the widest text; -1: no extent at all
  } cases[] = {
      {{}, true, -1},
      {{L"", L""}, true, -1},
      {{L"ab", L"abcd", L"a"}, false, 24},
      {{L"a\tb"}, true, 30},  // the tab moves to 24
      {{L"abcdef\tb", L"abcdefg"}, true, 54},  // past the first stop: the next one
  };
  for (const Case& c : cases) {
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const std::wstring& t : c.texts) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
    EXPECT_EQ(ListTextExtent(list, c.tabs, 1, &stop), c.width < 0 ? 0 : c.width + extra) << c.texts.size();
  }
  obj->EndEditParams(edit, 0, nullptr);
}

}  // namespace

namespace {

// The file commands show their own image in every state, the status reads
// from the left; Pick and a group's
// Enabled are check buttons pressed in the host's pressed colour.
TEST_F(Dialogs, TheButtonsImagesAndPressedColour) {
  kvCache_obj* obj = NewCache();
  IObjParam* edit = GetIObjParam();
  obj->BeginEditParams(edit, 0, nullptr);
  HWND file = obj->RolloutWindow(kMapCacheFile);
  ASSERT_NE(file, nullptr);
  ICustStatus* status = GetICustStatus(GetDlgItem(file, 1025));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->GetTextFormat(), STATUSTEXT_LEFT);
  ReleaseICustStatus(status);
  const int buttons[] = {1026, 1012, 1027, 1028, 1158};
  for (int i = 0; i < 5; ++i) {
    ICustButton* b = GetICustButton(GetDlgItem(file, buttons[i]));
    ASSERT_NE(b, nullptr) << buttons[i];
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(b->GetImageList(), &cx, &cy));
    EXPECT_EQ(ImageList_GetImageCount(b->GetImageList()), 5);
    EXPECT_EQ(cx, 24);
    EXPECT_EQ(cy, 24);
    EXPECT_EQ(b->GetCurrentImage(), i);
    b->Disable();
    EXPECT_EQ(b->GetCurrentImage(), i) << buttons[i];
    b->Enable();
    ReleaseICustButton(b);
  }
  const struct {
    MapID map;
    int control;
  } checks[] = {{kMapRecord, 1005}, {kMapGroups, 1107}};
  for (const auto& c : checks) {
    ICustButton* b = GetICustButton(GetDlgItem(obj->RolloutWindow(c.map), c.control));
    ASSERT_NE(b, nullptr) << c.control;
    b->SetHighlightColor(RGB(1, 2, 3));  // the host's default is the same colour
    obj->UpdateRollouts(true);
    EXPECT_EQ(b->GetType(), CBT_CHECK);
    EXPECT_EQ(b->GetHighlightColor(), ColorMan()->GetColor(4)) << c.control;
    ReleaseICustButton(b);
  }
  obj->EndEditParams(edit, 0, nullptr);
}

}  // namespace
