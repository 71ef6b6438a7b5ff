// Dialogs from a module's templates, the standard controls as a user works
// them, modal dialogs answered ahead, and resource-table checks.
#include <gtest/gtest.h>

#include <functional>

#include "host/win/dialog.h"
#include "host/win/resources.h"
#include "host/win/user_input.h"
#include "tests/host/win/win_test_util.h"

namespace {

using wintest::Msg;
using wintest::Seen;

// Builds dialogs from in-memory resource tables and checks the messages their procedures receive,
// the state left behind and the errors reported. The fixture wraps kTable in a module handle.
// Tests of modeless dialogs use the recording procedure, which appends to the shared Seen() list,
// so that list is cleared before an action and compared after it. Modal tests queue the answers
// first, because DialogBoxParam returns only once the dialog is over, and then read its result and
// record. The table checks at the end need no window and hand their tables straight to the
// validator.
const KvDialogControl kControls[] = {
    {-1, L"Button", L"Options", 2, 2, 100, 60, BS_GROUPBOX},
    {1001, L"Button", L"Relax", 6, 12, 60, 10, BS_AUTOCHECKBOX},
    {1002, L"Button", L"Top", 6, 24, 30, 10, BS_AUTORADIOBUTTON | WS_GROUP},
    {1003, L"Button", L"Side", 40, 24, 30, 10, BS_AUTORADIOBUTTON},
    {1004, L"Button", L"Back", 74, 24, 30, 10, BS_AUTORADIOBUTTON},
    {1005, L"Button", L"Alone", 6, 36, 30, 10, BS_AUTORADIOBUTTON | WS_GROUP},
    {1006, L"ComboBox", L"", 6, 48, 60, 40, CBS_DROPDOWNLIST},
    {1007, L"ListBox", L"", 6, 64, 60, 40, LBS_NOTIFY | LBS_EXTENDEDSEL},
    {1008, L"Edit", L"", 6, 108, 60, 12},
    {1009, L"Button", L"Hidden", 6, 124, 40, 12, 0, WS_VISIBLE},
    {1010, L"Button", L"Off", 50, 124, 40, 12, WS_DISABLED},
    {-1, L"Static", L"Name:", 6, 140, 30, 8},
};
// NameProc reads and writes the edit by the number 1068, and the answers below type into it by
// that number, so the id must change in all of these places together.
const KvDialogControl kNameControls[] = {
    {-1, L"Static", L"Name:", 4, 4, 30, 8},
    {1068, L"Edit", L"", 36, 4, 60, 12},
    {IDOK, L"Button", L"OK", 4, 20, 40, 14, BS_DEFPUSHBUTTON},
    {IDCANCEL, L"Button", L"Cancel", 50, 20, 40, 14},
};
const KvDialogTemplate kDialogs[] = {
    {101, L"Options", 108, 160, kControls, int(std::size(kControls))},
    {107, L"Group Name", 100, 40, kNameControls, int(std::size(kNameControls))},
};
const KvStringResource kNoStrings[] = {{1, L"x"}};
// The two counts are literals, unlike the control counts above, so an entry added to kNoStrings or
// kDialogs must be counted here as well.
const KvResourceTable kTable{kNoStrings, 1, kDialogs, 2};

class DialogTest : public ::testing::Test {
 protected:
  // The message list and the dialog queue are global and outlive a test, so both are emptied here
  // to keep one test's leftovers out of the next.
  void SetUp() override {
    module_ = kv::CreateModuleHandle(&kTable);
    Seen().clear();
    kv::ClearDialogs();
  }
  void TearDown() override {
    kv::ClearDialogs();
    kv::DestroyModuleHandle(module_);
  }
  // Passes no owner and no init parameter. The caller must destroy the dialog, since TearDown does
  // not.
  HWND Make() { return CreateDialogParam(module_, MAKEINTRESOURCE(101), nullptr, wintest::RecordingProc, 0); }
  HINSTANCE module_ = nullptr;
};

TEST_F(DialogTest, TemplateMakesItsControlsInDialogOrderWithTheirStates) {
  // Taken before the dialog exists, so the equal count at the end shows that the dialog and its
  // twelve controls are all gone.
  int live = kv::LiveWindowCount();
  HWND dlg = Make();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(wintest::Text(dlg), L"Options");
  std::vector<HWND> ctls = kv::DialogControls(dlg);
  // Must stop the test on a mismatch, because the loop below uses the same index for kControls.
  ASSERT_EQ(ctls.size(), std::size(kControls));
  for (size_t i = 0; i < ctls.size(); ++i) EXPECT_EQ(GetDlgCtrlID(ctls[i]), kControls[i].id) << i;
  EXPECT_EQ(kv::ViewControl(ctls[0]).kind, L"group box");
  EXPECT_EQ(kv::ViewControl(GetDlgItem(dlg, 1001)).kind, L"check box");
  EXPECT_EQ(kv::ViewControl(GetDlgItem(dlg, 1001)).caption, L"Relax");
  EXPECT_EQ(kv::ViewControl(GetDlgItem(dlg, 1002)).kind, L"radio button");
  // The WS_VISIBLE in the last field of control 1009 takes a default style away, while the
  // WS_DISABLED of 1010 stands one field earlier and is added.
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, 1009)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, 1010)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 1008)));
  RECT r;
  ASSERT_TRUE(GetClientRect(dlg, &r));
  // The expected width follows from a base width of 6 pixels to 4 horizontal units: 108 * 6 / 4 =
  // 162.
  EXPECT_EQ(r.right, 162);  // 108 dialog units
  DestroyWindow(dlg);
  EXPECT_EQ(kv::LiveWindowCount(), live);
}

// Each user action and the commands the dialog hears, in order.
TEST_F(DialogTest, UserActionsSendTheirNotifications) {
  HWND dlg = Make();
  HWND combo = GetDlgItem(dlg, 1006), list = GetDlgItem(dlg, 1007), edit = GetDlgItem(dlg, 1008);
  for (const wchar_t* s : {L"Delete", L"Hold In", L"Offset"}) SendMessage(combo, CB_ADDSTRING, 0, LPARAM(s));
  for (const wchar_t* s : {L"Box001", L"Box002", L"Sphere001"}) SendMessage(list, LB_ADDSTRING, 0, LPARAM(s));
  Seen().clear();  // setting up by program notifies nobody

  struct Case {
    const char* name;
    std::function<bool()> act;
    std::vector<Msg> heard;
  };
  // The cases share one dialog and depend on their order. Typing moves the focus into the edit,
  // and only then can the last click produce EN_KILLFOCUS before its own BN_CLICKED; the first
  // click on the same check box hears BN_CLICKED alone. Typing three characters is expected to
  // give a single EN_CHANGE.
  std::vector<Case> cases = {
      {"check box", [&] { return kv::Click(GetDlgItem(dlg, 1001)); }, {{WM_COMMAND, 1001, BN_CLICKED}}},
      {"radio", [&] { return kv::Click(GetDlgItem(dlg, 1003)); }, {{WM_COMMAND, 1003, BN_CLICKED}}},
      {"combo", [&] { return kv::SelectItems(combo, {2}); }, {{WM_COMMAND, 1006, CBN_SELCHANGE}}},
      {"list", [&] { return kv::SelectItems(list, {0, 2}); }, {{WM_COMMAND, 1007, LBN_SELCHANGE}}},
      {"double-click", [&] { return kv::DoubleClickItem(list, 1); },
       {{WM_COMMAND, 1007, LBN_SELCHANGE}, {WM_COMMAND, 1007, LBN_DBLCLK}}},
      {"typing", [&] { return kv::TypeText(edit, L"abc"); },
       {{WM_COMMAND, 1008, EN_SETFOCUS}, {WM_COMMAND, 1008, EN_CHANGE}}},
      {"focus leaves the edit", [&] { return kv::Click(GetDlgItem(dlg, 1001)); },
       {{WM_COMMAND, 1008, EN_KILLFOCUS}, {WM_COMMAND, 1001, BN_CLICKED}}},
  };
  for (const Case& c : cases) {
    Seen().clear();
    // Stops at the first failed action, since later cases and the final state build on it.
    ASSERT_TRUE(c.act()) << c.name;
    EXPECT_EQ(Seen(), c.heard) << c.name;
  }
  EXPECT_EQ(IsDlgButtonChecked(dlg, 1001), BST_UNCHECKED);  // clicked twice
  EXPECT_EQ(IsDlgButtonChecked(dlg, 1003), BST_CHECKED);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(wintest::Text(combo), L"Offset");
  // The double-click on item 1 replaces the earlier selection of items 0 and 2, so Box001 and
  // Sphere001 are no longer part of the value.
  EXPECT_EQ(kv::ViewControl(list).value, L"Box002");
  EXPECT_EQ(wintest::Text(edit), L"abc");
  DestroyWindow(dlg);
}

// WS_GROUP starts a group that runs to the next control with that style: 1002 opens the one
// holding 1003 and 1004, and 1005 opens another. Clicking 1004 therefore clears 1002 and leaves
// 1005 alone.
TEST_F(DialogTest, RadioButtonsCheckOnlyWithinTheirGroup) {
  HWND dlg = Make();
  ASSERT_TRUE(kv::Click(GetDlgItem(dlg, 1005)));
  ASSERT_TRUE(kv::Click(GetDlgItem(dlg, 1002)));
  ASSERT_TRUE(kv::Click(GetDlgItem(dlg, 1004)));
  EXPECT_EQ(IsDlgButtonChecked(dlg, 1002), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 1004), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dlg, 1005), BST_CHECKED);  // its own group
  std::wstring error;
  // A radio button is cleared by checking another in its group, so a direct request to uncheck it
  // is refused with a reason.
  EXPECT_FALSE(kv::SetChecked(GetDlgItem(dlg, 1004), false, &error));
  EXPECT_NE(error.find(L"radio"), std::wstring::npos);
  DestroyWindow(dlg);
}

TEST_F(DialogTest, ActionsOnControlsAUserCannotReachAreRefused) {
  HWND dlg = Make();
  struct Case {
    const char* name;
    std::function<bool(std::wstring*)> act;
    const wchar_t* reason;
  };
  // Item indexes count from 0 but the message counts from 1, so index 5 is reported as item 6. Id
  // -1 belongs to both the group box and the label, so that case relies on the lookup returning
  // the first of them.
  std::vector<Case> cases = {
      {"hidden", [&](std::wstring* e) { return kv::Click(GetDlgItem(dlg, 1009), e); }, L"hidden"},
      {"disabled", [&](std::wstring* e) { return kv::Click(GetDlgItem(dlg, 1010), e); }, L"disabled"},
      {"missing", [&](std::wstring* e) { return kv::Click(GetDlgItem(dlg, 4242), e); }, L"no such control"},
      {"group box", [&](std::wstring* e) { return kv::Click(GetDlgItem(dlg, -1), e); }, L"cannot be clicked"},
      {"typing in a button", [&](std::wstring* e) { return kv::TypeText(GetDlgItem(dlg, 1001), L"x", true, e); },
       L"cannot be typed into"},
      {"item past the end", [&](std::wstring* e) { return kv::SelectItems(GetDlgItem(dlg, 1006), {5}, e); },
       L"has no item 6 (it has 2)"},
      {"two items in a combo", [&](std::wstring* e) { return kv::SelectItems(GetDlgItem(dlg, 1006), {0, 1}, e); },
       L"takes one item"},
  };
  // The lambdas run only in the loop below, so the combo holds its two items in time for the
  // message that says it has 2.
  for (const wchar_t* s : {L"a", L"b"}) SendMessage(GetDlgItem(dlg, 1006), CB_ADDSTRING, 0, LPARAM(s));
  for (const Case& c : cases) {
    std::wstring error;
    Seen().clear();
    EXPECT_FALSE(c.act(&error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::wstring::npos) << c.name << ": " << kv::ToUTF8(error);
    // A refused action must leave no trace in the dialog, so not even a focus notification may
    // arrive.
    EXPECT_TRUE(Seen().empty()) << c.name;
  }
  DestroyWindow(dlg);
}

// The Group Name dialog of a plug-in: takes the proposed name, gives back
// the one entered on OK.
struct NameData {
  // Read when the dialog opens and overwritten only on IDOK, so any other ending leaves the
  // caller's proposal in place.
  std::wstring name;
  int inits = 0;
};
INT_PTR CALLBACK NameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Holds no usable pointer until WM_INITDIALOG has stored one, which is why that case works from
  // lp instead.
  auto* d = reinterpret_cast<NameData*>(GetWindowLongPtr(h, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtr(h, DWLP_USER, lp);
      reinterpret_cast<NameData*>(lp)->inits++;
      SetDlgItemText(h, 1068, reinterpret_cast<NameData*>(lp)->name.c_str());
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        d->name = wintest::Text(GetDlgItem(h, 1068));
        // The value given here becomes the return value of DialogBoxParam: 1 for OK, 0 for cancel.
        EndDialog(h, 1);
      } else if (LOWORD(wp) == IDCANCEL) {
        EndDialog(h, 0);
      }
      return TRUE;
    default: return FALSE;
  }
}

TEST_F(DialogTest, ModalDialogsTakeTheirQueuedAnswersInOrder) {
  auto type = [](int id, const wchar_t* text) {
    kv::DialogAction a;
    a.kind = kv::DialogAction::Type;
    a.control = id;
    a.text = text;
    return a;
  };
  struct Case {
    const char* name;
    // False queues nothing at all, which is a different case from a queued answer that leaves the
    // dialog open.
    bool queue;
    kv::DialogAnswer answer;
    INT_PTR result;
    const wchar_t* name_after;
    const wchar_t* error;
  };
  kv::DialogAnswer typeAndOk = kv::PressAnswer(IDOK);
  // Typing goes in front of the press, because OK ends the dialog and the name is read at that
  // moment.
  typeAndOk.insert(typeAndOk.begin(), type(1068, L"Debris"));
  // Has no button press, so the actions run out with the dialog still open and the text typed is
  // never copied to NameData.
  kv::DialogAnswer typeOnly = {type(1068, L"Lost")};
  kv::DialogAnswer badControl = {type(4242, L"x")};
  // In the second case the edit opens with Group001, the typed Debris replaces it whole, and IDOK
  // copies it out with result 1. The unknown control 4242 ends as a cancel, with the reason kept
  // in the dialog's record.
  std::vector<Case> cases = {
      {"ok keeps the proposal", true, kv::PressAnswer(IDOK), 1, L"Group001", L""},
      {"typed then ok", true, typeAndOk, 1, L"Debris", L""},
      {"cancel", true, kv::PressAnswer(IDCANCEL), 0, L"Group001", L""},
      {"left open: cancelled", true, typeOnly, 0, L"Group001", L""},
      {"no answer: cancelled", false, {}, 0, L"Group001", L""},
      {"a control the dialog lacks", true, badControl, 0, L"Group001", L"no control 4242"},
  };
  for (const Case& c : cases) {
    // Drops the previous case's record too, so that exactly one is expected below.
    kv::ClearDialogs();
    if (c.queue) kv::QueueDialogAnswer(c.answer);
    NameData data{L"Group001"};
    int live = kv::LiveWindowCount();
    INT_PTR r = DialogBoxParam(module_, MAKEINTRESOURCE(107), nullptr, NameProc, LPARAM(&data));
    EXPECT_EQ(r, c.result) << c.name;
    EXPECT_EQ(data.name, c.name_after) << c.name;
    EXPECT_EQ(data.inits, 1) << c.name;
    EXPECT_EQ(kv::LiveWindowCount(), live) << c.name;
    ASSERT_EQ(kv::DialogRecords().size(), 1u) << c.name;
    EXPECT_EQ(kv::DialogRecords()[0].templateId, 107);
    EXPECT_EQ(kv::DialogRecords()[0].title, L"Group Name");
    EXPECT_NE(kv::DialogRecords()[0].error.find(c.error), std::wstring::npos) << c.name;
  }
}

// Accepts WM_INITDIALOG and ignores everything else, so a cancel has no effect and EndDialog is
// never called.
INT_PTR CALLBACK StubbornProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

TEST_F(DialogTest, ADialogThatNeverEndsIsEndedByTheHost) {
  int live = kv::LiveWindowCount();
  // The result is -1, which a caller can tell from the 0 that NameProc gives on a cancel.
  EXPECT_EQ(DialogBoxParam(module_, MAKEINTRESOURCE(107), nullptr, StubbornProc, 0), -1);
  EXPECT_EQ(kv::LiveWindowCount(), live);
}

TEST(Resources, MalformedTablesAreRefusedNamingTheDialogAndControl) {
  const KvDialogControl unknown[] = {{1005, L"Slider", L"", 0, 0, 1, 1}};
  // The style 0xE appears in the expected message in decimal, as 14.
  const KvDialogControl badStyle[] = {{1006, L"Button", L"", 0, 0, 1, 1, 0xE}};
  const KvDialogControl twice[] = {{7, L"Static", L"", 0, 0, 1, 1}, {7, L"Edit", L"", 0, 0, 1, 1}};
  // Id -1 marks controls nobody looks up, so it may repeat within a dialog, whereas the id 7 above
  // may not.
  const KvDialogControl unnamed[] = {{-1, L"Static", L"a", 0, 0, 1, 1}, {-1, L"Static", L"b", 0, 0, 1, 1}};
  const KvDialogTemplate d1[] = {{101, L"", 1, 1, unknown, 1}};
  const KvDialogTemplate d2[] = {{102, L"", 1, 1, badStyle, 1}};
  const KvDialogTemplate d3[] = {{103, L"", 1, 1, twice, 2}};
  // Both entries use controls that are valid in themselves, so the repeated template id is the one
  // thing left to report.
  const KvDialogTemplate d4[] = {{104, L"", 1, 1, unnamed, 2}, {104, L"", 1, 1, unnamed, 2}};
  const KvDialogTemplate d5[] = {{105, L"", 1, 1, unnamed, 2}};
  struct Case {
    const KvDialogTemplate* dialogs;
    int count;
    const char* error;  // empty: accepted
  };
  const Case cases[] = {
      {d1, 1, "dialog 101: control 1005 has the unknown kind \"Slider\""},
      {d2, 1, "dialog 102: control 1006 is a button of the unknown style 14"},
      {d3, 1, "dialog 103: control 7 declared twice"},
      {d4, 2, "dialog 104: declared twice"},
      {d5, 1, ""},
  };
  for (const Case& c : cases) {
    KvResourceTable t{nullptr, 0, c.dialogs, c.count};
    std::string error;
    EXPECT_EQ(kv::ValidateResources(&t, error), *c.error == 0) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
