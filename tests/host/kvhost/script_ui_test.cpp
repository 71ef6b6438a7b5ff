// The listener's dialog answers reach the next modal dialogs in order, and
// malformed answers are refused before anything is queued.
#include <gtest/gtest.h>

#include "host/kvhost/script_interp.h"
#include "host/script/listener.h"
#include "host/win/controls.h"
#include "host/win/dialog.h"
#include "host/win/filedlg.h"
#include "host/win/resources.h"

namespace {

using kvhost::script::Interpreter;

// The ids are what Proc and the scripted answers both use to find a control. LBS_EXTENDEDSEL
// matters: LB_GETSELITEMS fails on a single-selection list box, and the script selects two items
// at once.
const KvDialogControl kControls[] = {
    {1068, L"Edit", L"", 36, 4, 60, 12},
    {1070, L"ListBox", L"", 4, 20, 60, 40, LBS_NOTIFY | LBS_EXTENDEDSEL},
    {1106, L"Button", L"Respect", 4, 64, 60, 10, BS_AUTOCHECKBOX},
    {IDOK, L"Button", L"OK", 4, 80, 40, 14, BS_DEFPUSHBUTTON},
    {IDCANCEL, L"Button", L"Cancel", 50, 80, 40, 14},
};
// The 5 is the number of entries in kControls, so it has to change with that array.
const KvDialogTemplate kDialogs[] = {{108, L"Set Group Elements", 100, 100, kControls, 5}};
const KvResourceTable kTable{nullptr, 0, kDialogs, 1};

struct Result {
  std::wstring name;
  std::vector<int> items;
  bool checked = false;
};

// The Result to fill arrives as the lParam of WM_INITDIALOG and is kept in DWLP_USER. Until then r
// is null, so only the IDOK branch, which runs later, may use it.
INT_PTR CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* r = reinterpret_cast<Result*>(GetWindowLongPtr(h, DWLP_USER));
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtr(h, DWLP_USER, lp);
    for (const wchar_t* s : {L"Box001", L"Box002", L"Box003"})
      SendDlgItemMessage(h, 1070, LB_ADDSTRING, 0, LPARAM(s));
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wp) == IDOK) {
    wchar_t buf[64];
    GetDlgItemText(h, 1068, buf, 64);
    r->name = buf;
    // Eight slots match the limit passed in the message; the list holds three items, so n is at
    // most 3.
    int sel[8];
    int n = int(SendDlgItemMessage(h, 1070, LB_GETSELITEMS, 8, LPARAM(sel)));
    r->items.assign(sel, sel + n);
    r->checked = IsDlgButtonChecked(h, 1106) == BST_CHECKED;
    EndDialog(h, 1);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL) EndDialog(h, 0);
  return FALSE;
}

TEST(ScriptUI, AnswerDialogQueuesItsActionsForTheNextDialogs) {
  HINSTANCE module = kv::CreateModuleHandle(&kTable);
  kv::ClearDialogs();
  Interpreter in;
  kv::ListenerCapture cap;
  // One run queues two answers: the action list for the first dialog, whose press of 1 is IDOK,
  // and #cancel for the second.
  ASSERT_TRUE(in.Run(L"answerDialog #(#(#type, 1068, \"Debris\"), #(#select, 1070, #(1, 3)), #(#check, 1106, true), "
                     L"#(#press, 1))\nanswerDialog #cancel",
                     L"t"))
      << cap.Text();
  Result first, second;
  EXPECT_EQ(DialogBoxParam(module, MAKEINTRESOURCE(108), nullptr, Proc, LPARAM(&first)), 1);
  EXPECT_EQ(first.name, L"Debris");
  // Scripts count items from one and the list box from zero, so #(1, 3) arrives as 0 and 2.
  EXPECT_EQ(first.items, (std::vector<int>{0, 2}));
  EXPECT_TRUE(first.checked);
  EXPECT_EQ(DialogBoxParam(module, MAKEINTRESOURCE(108), nullptr, Proc, LPARAM(&second)), 0);
  // Each dialog used up exactly one answer.
  EXPECT_EQ(kv::QueuedDialogAnswers(), 0);
  kv::DestroyModuleHandle(module);
}

TEST(ScriptUI, MalformedAnswersAreRefused) {
  const char* bad[] = {
      "answerDialog #maybe",
      "answerDialog #(#(#push, 1))",
      "answerDialog #(#(#type, 1068))",
      "answerDialog #(#(#select, 1070, 0))",
      "answerDialog #(#(#check, 1106, 1))",
      "answerDialog #(#(#press, 1.5))",
      "answerFileDialog \"\"",
      "answerFileDialog 3",
  };
  for (const char* src : bad) {
    // Emptying the queue first makes the final count of 0 speak for this source alone.
    kv::ClearDialogs();
    Interpreter in;
    kv::ListenerCapture cap;
    EXPECT_FALSE(in.Run(kv::FromUTF8(src), L"t")) << src;
    // The text stops at "answer" so that it fits both answerDialog and answerFileDialog.
    EXPECT_NE(cap.Text().find("-- Runtime error: answer"), std::string::npos) << src << cap.Text();
    EXPECT_EQ(kv::QueuedDialogAnswers(), 0) << src;
  }
}

}  // namespace
