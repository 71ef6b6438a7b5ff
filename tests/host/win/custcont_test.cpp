// The host's custom controls: what their owner hears when a user works
// them, what a program's setters do, and image lists.
#include <gtest/gtest.h>

#include <functional>

#include "host/win/imagelist.h"
#include "host/win/resources.h"
#include "host/win/user_input.h"
#include "tests/host/win/win_test_util.h"

namespace {

using wintest::Msg;
using wintest::Seen;

// Spinner 1001 works on edit 1000, to which the fixture links it. The toolbar starts without
// tools; a test adds them.
const KvDialogControl kControls[] = {
    {1000, L"CustEdit", L"", 4, 4, 40, 10},   {1001, L"SpinnerControl", L"", 46, 4, 8, 10},
    {1002, L"CustButton", L"Go", 4, 18, 40, 12}, {1003, L"CustEdit", L"", 4, 32, 60, 10},
    {1004, L"ColorSwatch", L"", 4, 46, 20, 10}, {1005, L"CustStatus", L"", 4, 60, 60, 10},
    {1188, L"CustToolbar", L"", 4, 74, 100, 24},
};
const KvDialogTemplate kDialogs[] = {{950, L"", 108, 100, kControls, int(std::size(kControls))}};
// Each entry is an id, a width and a height: 88 by 44 holds two images of 44, while 902 is too
// narrow for one.
const KvBitmapResource kBitmaps[] = {{901, 88, 44}, {900, 88, 44}, {902, 10, 22}};
const KvResourceTable kTable{nullptr, 0, kDialogs, 1, kBitmaps, 3};

// Builds the dialog from the tables above for each test, with the spinner at 2.5 within 0 to 10
// and linked to the float edit. Messages from this preparation are cleared, so a test sees only
// what it causes. The dialog is destroyed before the module it was made from.
class CustomControls : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = kv::CreateModuleHandle(&kTable);
    dlg_ = CreateDialogParam(module_, MAKEINTRESOURCE(950), nullptr, wintest::RecordingProc, 0);
    spin_ = GetISpinner(GetDlgItem(dlg_, 1001));
    ASSERT_NE(spin_, nullptr);
    spin_->LinkToEdit(GetDlgItem(dlg_, 1000), 2 /* float */);
    spin_->SetLimits(0.f, 10.f, FALSE);
    spin_->SetValue(2.5f, FALSE);
    Seen().clear();
  }
  void TearDown() override {
    DestroyWindow(dlg_);
    kv::DestroyModuleHandle(module_);
  }
  HWND Item(int id) { return GetDlgItem(dlg_, id); }
  HINSTANCE module_ = nullptr;
  HWND dlg_ = nullptr;
  ISpinnerControl* spin_ = nullptr;
};

TEST_F(CustomControls, SpinnerDragsAndTypedValuesSendTheirProtocol) {
  constexpr UINT DOWN = CC_SPINNER_BUTTONDOWN, CHANGE = CC_SPINNER_CHANGE, UP = CC_SPINNER_BUTTONUP;
  // The value is checked twice: as the spinner's number and as the text in the linked edit.
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<Msg> heard;
    float value;
  };
  HWND s = Item(1001);
  // The last field of CHANGE is 1 during a drag and 0 when the value comes from typing, a cancel
  // or a program; for UP it is 1 on release and 0 on cancel. Dragging to 50 clamps to 10 and is
  // sent once, since 60 gives 10 again. Cancelling the drag to 7 sends a second CHANGE as 2.5
  // returns.
  std::vector<Case> cases = {
      {"drag and release",
       [&] { kv::SpinnerDown(s); kv::SpinnerDrag(s, 3.0); kv::SpinnerDrag(s, 4.0); kv::SpinnerUp(s, false); },
       {{DOWN, 1001, 0}, {CHANGE, 1001, 1}, {CHANGE, 1001, 1}, {UP, 1001, 1}}, 4.f},
      {"dragging past a limit clamps; a repeated value is not sent",
       [&] { kv::SpinnerDown(s); kv::SpinnerDrag(s, 50.0); kv::SpinnerDrag(s, 60.0); kv::SpinnerUp(s, false); },
       {{DOWN, 1001, 0}, {CHANGE, 1001, 1}, {UP, 1001, 1}}, 10.f},
      {"cancelled drag restores the start",
       [&] { kv::SpinnerDown(s); kv::SpinnerDrag(s, 7.0); kv::SpinnerUp(s, true); },
       {{DOWN, 1001, 0}, {CHANGE, 1001, 1}, {CHANGE, 1001, 0}, {UP, 1001, 0}}, 2.5f},
      {"typed into its edit",
       [&] { kv::SetSpinnerValue(s, 6.25); },
       {{WM_COMMAND, 1000, EN_SETFOCUS}, {WM_COMMAND, 1000, EN_CHANGE}, {CHANGE, 1001, 0}, {WM_CUSTEDIT_ENTER, 1000, 0}},
       6.25f},
      {"typed text that is no number",
       [&] { kv::TypeText(Item(1000), L"abc"); },
       {{WM_COMMAND, 1000, EN_SETFOCUS}, {WM_COMMAND, 1000, EN_CHANGE}, {WM_CUSTEDIT_ENTER, 1000, 0}}, 2.5f},
      {"set by program without notification", [&] { spin_->SetValue(1.0f, FALSE); }, {}, 1.f},
      {"set by program with notification", [&] { spin_->SetValue(-3.0f, TRUE); }, {{CHANGE, 1001, 0}}, 0.f},
  };
  for (const Case& c : cases) {
    spin_->SetValue(2.5f, FALSE);
    // Drops the focus an earlier row may have left in the edit, or the next typed row would not
    // hear EN_SETFOCUS. The list is cleared afterwards so that this step leaves no messages in it.
    SetFocus(nullptr);
    Seen().clear();
    c.act();
    EXPECT_EQ(Seen(), c.heard) << c.name;
    EXPECT_FLOAT_EQ(spin_->GetFVal(), c.value) << c.name;
    EXPECT_EQ(wintest::Text(Item(1000)), kv::SpinnerText(c.value, false)) << c.name;
    EXPECT_FALSE(spin_->IsDragging()) << c.name;
  }
}

TEST_F(CustomControls, SpinnerLimitsAndIntEdits) {
  EXPECT_FALSE(kv::SpinnerDrag(Item(1001), 3.0));  // not held
  EXPECT_FALSE(kv::SpinnerUp(Item(1001), false));
  // 2.5 lies below the new range and becomes 5.
  spin_->SetLimits(5.f, 8.f, TRUE);  // the present value is clamped in
  EXPECT_FLOAT_EQ(spin_->GetFVal(), 5.f);
  spin_->LinkToEdit(Item(1000), 1 /* int */);
  EXPECT_TRUE(spin_->IsIntSpinner());
  // An int spinner rounds: 7.6 becomes 8, which is still within the limit, and the edit shows it
  // without decimals.
  spin_->SetValue(7.6f, FALSE);
  EXPECT_EQ(spin_->GetIVal(), 8);
  EXPECT_EQ(wintest::Text(Item(1000)), L"8");
  EnableWindow(Item(1001), FALSE);
  std::wstring error;
  EXPECT_FALSE(kv::SpinnerDown(Item(1001), &error));
  EXPECT_EQ(error, L"control 1001 is disabled");
  // The text keeps at least one decimal and drops further zeros; a tiny negative value shows as
  // 0.0 without a minus sign.
  EXPECT_EQ(kv::SpinnerText(12.0, false), L"12.0");
  EXPECT_EQ(kv::SpinnerText(0.25, false), L"0.25");
  EXPECT_EQ(kv::SpinnerText(-0.0001, false), L"0.0");
}

TEST_F(CustomControls, ButtonsEditsSwatchesAndToolbars) {
  ICustButton* b = GetICustButton(Item(1002));
  ASSERT_NE(b, nullptr);
  // The getters check the kind of control and give null for a wrong one.
  EXPECT_EQ(GetICustButton(Item(1003)), nullptr);  // an edit is not a button
  EXPECT_EQ(GetISpinner(Item(1002)), nullptr);
  ICustEdit* e = GetICustEdit(Item(1003));
  e->SetText(L"suffix");  // a program's text: nobody hears it
  IColorSwatch* c = GetIColorSwatch(Item(1004), RGB(10, 20, 30), L"Colour");
  ICustToolbar* tb = GetICustToolbar(Item(1188));
  // Images are 44 wide, so each 88-wide bitmap adds two. Add returns the index of the first new
  // image: 0, then 2, making 4 in all.
  HIMAGELIST images = ImageList_Create(44, 44, ILC_COLOR24 | ILC_MASK, 4, 0);
  HBITMAP bm = LoadBitmap(module_, MAKEINTRESOURCE(901)), mask = LoadBitmap(module_, MAKEINTRESOURCE(900));
  EXPECT_EQ(ImageList_Add(images, bm, mask), 0);
  EXPECT_EQ(ImageList_Add(images, bm, mask), 2);
  EXPECT_EQ(ImageList_GetImageCount(images), 4);
  HBITMAP narrow = LoadBitmap(module_, MAKEINTRESOURCE(902));
  EXPECT_EQ(ImageList_Add(images, narrow, nullptr), -1);  // narrower than one image
  DeleteObject(narrow);
  EXPECT_EQ(LoadBitmap(module_, MAKEINTRESOURCE(999)), nullptr);
  tb->SetImage(images);
  tb->AddTool(ToolButtonItem(CTB_CHECKBUTTON, 1, 0, 1, 0, 44, 44, 44, 44, 1174));
  // Tool 1175 shows image 3 while out and 2 while in; the second pair repeats them for the
  // disabled states.
  tb->AddTool(ToolButtonItem(CTB_CHECKBUTTON, 3, 2, 3, 2, 44, 44, 44, 44, 1175));
  ASSERT_EQ(tb->GetNumItems(), 2);
  ICustButton* tool = tb->GetICustButton(1175);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->GetCurrentImage(), 3);
  Seen().clear();

  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<Msg> heard;
  };
  // These rows share state, so their order matters. The second row turns 1002 into a check button
  // with button-down notices, which is why a click in the fifth row sends three messages. The
  // fourth leaves the focus in edit 1003, so the fifth hears no EN_SETFOCUS; leaving that edit
  // sends its pending enter and the focus loss before anything from the button.
  std::vector<Case> cases = {
      {"push button", [&] { kv::Click(Item(1002)); }, {{WM_COMMAND, 1002, BN_CLICKED}}},
      {"check button with button-down notify",
       [&] { b->SetType(CBT_CHECK); b->SetButtonDownNotify(TRUE); kv::Click(Item(1002)); },
       {{WM_COMMAND, 1002, BN_BUTTONDOWN}, {WM_COMMAND, 1002, BN_BUTTONUP}, {WM_COMMAND, 1002, BN_CLICKED}}},
      {"right click without notify", [&] { kv::RightClick(Item(1002)); }, {}},
      {"typed with enter",
       [&] { kv::TypeText(Item(1003), L"_part"); },
       {{WM_COMMAND, 1003, EN_SETFOCUS}, {WM_COMMAND, 1003, EN_CHANGE}, {WM_CUSTEDIT_ENTER, 1003, 0}}},
      {"typed without enter, then leaving",
       [&] { kv::TypeText(Item(1003), L"_x", false); kv::Click(Item(1002)); },
       {{WM_COMMAND, 1003, EN_CHANGE}, {WM_CUSTEDIT_ENTER, 1003, 0}, {WM_COMMAND, 1003, EN_KILLFOCUS},
        {WM_COMMAND, 1002, BN_BUTTONDOWN}, {WM_COMMAND, 1002, BN_BUTTONUP}, {WM_COMMAND, 1002, BN_CLICKED}}},
      {"colour picked", [&] { kv::PickColor(Item(1004), AColor(1, 0, 0)); }, {{CC_COLOR_CHANGE, 1004, 1}}},
      {"colour set by program", [&] { c->SetColor(RGB(0, 255, 0)); }, {}},
      {"toolbar tool", [&] { kv::Click(tb->GetItemHwnd(1175)); }, {{WM_COMMAND, 1175, BN_CLICKED}}},
  };
  for (const Case& k : cases) {
    Seen().clear();
    k.act();
    EXPECT_EQ(Seen(), k.heard) << k.name;
  }
  // The second row checked it and the fifth unchecked it; the first click came while it was still
  // a push button.
  EXPECT_FALSE(b->IsChecked());  // a check button clicked twice
  EXPECT_TRUE(tool->IsChecked());
  EXPECT_EQ(tool->GetCurrentImage(), 2);  // checked: the "in" image
  EnableWindow(tool->GetHwnd(), FALSE);
  EXPECT_EQ(tool->GetCurrentImage(), 2);  // disabled in
  // Typing replaces the text: suffix became _part and then _x.
  EXPECT_EQ(wintest::Text(Item(1003)), L"_x");
  // The program's green came after the picked red, and replaced it without a message.
  EXPECT_EQ(c->GetColor(), RGB(0, 255, 0));
  ICustStatus* st = GetICustStatus(Item(1005));
  st->SetText(L"42");
  st->SetTooltip(TRUE, L"tets");
  EXPECT_EQ(kv::ViewControl(Item(1005)).value, L"42");
  EXPECT_EQ(st->GetTooltip(), L"tets");
  EXPECT_EQ(kv::ViewControl(tool->GetHwnd()).kind, L"check button");
  EXPECT_EQ(kv::ViewControl(Item(1004)).value, L"0 255 0");
  // The toolbar's tools follow it in the dialog's control list.
  std::vector<HWND> all = kv::DialogControls(dlg_);
  // The seven controls of the template and the two tools added above make nine.
  ASSERT_EQ(all.size(), std::size(kControls) + 2);
  EXPECT_EQ(GetDlgCtrlID(all[all.size() - 2]), 1174);
  ImageList_Destroy(images);
  DeleteObject(bm);
  DeleteObject(mask);
  EXPECT_EQ(ImageList_GetImageCount(images), 0);  // a destroyed list is refused
}

TEST(TextMeasures, TabbedWidthsFollowTheTabStops) {
  HDC dc = GetDC(nullptr);
  SIZE sz;
  ASSERT_TRUE(GetTextExtentPoint32(dc, L"Box001", 6, &sz));
  // Six characters at 6 each.
  EXPECT_EQ(sz.cx, 36);
  const int stops[] = {24};
  // The a ends at 6, the tab moves on to 24, and the b adds 6 to make 30.
  EXPECT_EQ(LOWORD(GetTabbedTextExtent(dc, L"a\tb", 3, 1, stops)), 30);  // a, tab to 24, b
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
  ReleaseDC(nullptr, dc);
}

}  // namespace
