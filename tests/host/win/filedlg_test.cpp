// Open and save dialogs answered ahead, with a hook procedure on a
// template of the plug-in, as the cache object's dialogs use them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/util/strings.h"
#include "host/win/dialog.h"
#include "host/win/filedlg.h"
#include "host/win/msgbox.h"
#include "host/win/resources.h"
#include "tests/host/win/win_test_util.h"

namespace fs = std::filesystem;

namespace {

// Runs the open and save dialogs in a temporary folder, with the user's answers queued before each
// call. Ofn prepares a request over the fixture's buffer, where a successful call leaves the
// chosen path. Message boxes raised on the way, such as the overwrite prompt, take their answers
// from a queue of their own. When the flags enable it, Hook logs what it hears in g_hook and can
// refuse OK or press it itself.
const KvDialogControl kHookControls[] = {
    {1022, L"Static", L"History:", 4, 4, 30, 8},
    {1021, L"ComboBox", L"", 40, 4, 100, 40, CBS_DROPDOWNLIST},
    {1023, L"Button", L"+", 150, 4, 16, 12},
};
// Ofn asks for this template by its id 105, and the literal 3 must match the number of hook
// controls.
const KvDialogTemplate kDialogs[] = {{105, L"", 200, 20, kHookControls, 3}};
const KvResourceTable kTable{nullptr, 0, kDialogs, 1};

struct HookLog {
  std::vector<UINT> notes;  // WM_INITDIALOG, WM_SIZE, then CDN_ codes
  bool refuseOk = false;
  LPARAM initParam = 0;
};
// Global because the hook is a plain function with no access to the fixture. It is reset before
// each test and again between two dialogs of one test.
HookLog g_hook;

// The next numbered name: takes the name field's text, appends 01 and
// presses OK, as the cache's "+" button does.
UINT_PTR CALLBACK Hook(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: g_hook.notes.push_back(msg); g_hook.initParam = lp; return TRUE;
    case WM_SIZE: g_hook.notes.push_back(msg); return TRUE;
    case WM_NOTIFY: {
      UINT code = reinterpret_cast<OFNOTIFYW*>(lp)->hdr.code;
      g_hook.notes.push_back(code);
      // The return value only says that the message was handled. The answer to CDN_FILEOK travels
      // in DWLP_MSGRESULT, where a nonzero value keeps the dialog open.
      if (code == CDN_FILEOK && g_hook.refuseOk) SetWindowLongPtr(h, DWLP_MSGRESULT, 1);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == 1023) {
        wchar_t spec[1024];
        // The hook's window is a child of the file dialog, so the CDM_ messages and the IDOK go to
        // its parent. A result of zero or less means no text was delivered, and the buffer is then
        // not read.
        LRESULT n = SendMessage(GetParent(h), CDM_GETSPEC, 1024, LPARAM(spec));
        std::wstring name = n > 0 ? spec : L"";
        // For cache.kvc the last dot is at 5, so the stem cache becomes cache01.kvc. Without a dot
        // rfind gives npos and the whole name is kept.
        name = name.substr(0, name.rfind(L'.')) + L"01.kvc";
        SendMessage(GetParent(h), CDM_SETCONTROLTEXT, kFileNameEdit, LPARAM(name.c_str()));
        // Posted rather than sent, so this handler returns before the dialog acts on OK and
        // perhaps closes.
        PostMessage(GetParent(h), WM_COMMAND, IDOK, 0);
      }
      return TRUE;
    default: return FALSE;
  }
}

class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test runs going on at the same time out of each
    // other's folders.
    dir_ = fs::temp_directory_path() / ("kv_filedlg_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // The existing file that the overwrite cases run into. The temporary stream closes at the end
    // of the statement, so the file is complete before any dialog looks for it.
    std::ofstream(dir_ / "old.kvc") << "x";
    dirW_ = kv::FromUTF8(dir_.string());
    module_ = kv::CreateModuleHandle(&kTable);
    kv::ClearDialogs();
    kv::ClearMessageBoxes();
    g_hook = HookLog();
  }
  void TearDown() override {
    kv::ClearDialogs();
    kv::ClearMessageBoxes();
    kv::DestroyModuleHandle(module_);
    fs::remove_all(dir_);
  }
  // The structure points into buf_ and dirW_, so it is valid only while the fixture lives, and
  // each call clears the result of the one before.
  OPENFILENAMEW Ofn(DWORD flags) {
    buf_[0] = 0;
    OPENFILENAMEW o;
    o.hInstance = module_;
    // The filter is a list of label and pattern pairs ended by an empty string; the literal's own
    // terminator supplies the second zero.
    o.lpstrFilter = L"Kestrov Cache Files (*.kvc)\0*.kvc\0";
    o.nFilterIndex = 1;
    o.lpstrFile = buf_;
    o.nMaxFile = MAX_PATH;
    o.lpstrInitialDir = dirW_.c_str();
    o.lpstrDefExt = L"kvc";
    o.lpstrTitle = L"Select Cache File";
    // Takes effect only with OFN_ENABLEHOOK, and the template name only with OFN_ENABLETEMPLATE.
    o.lpfnHook = Hook;
    o.lpTemplateName = MAKEINTRESOURCE(105);
    o.Flags = flags;
    return o;
  }
  std::wstring In(const char* name) const { return kv::FromUTF8((dir_ / name).string()); }

  fs::path dir_;
  std::wstring dirW_;
  HINSTANCE module_ = nullptr;
  wchar_t buf_[MAX_PATH];
};

TEST_F(FileDialogs, AnswersGiveTheChosenPathOrCancel) {
  constexpr DWORD kOpen = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
  struct Case {
    const char* name;
    bool save;
    DWORD flags;
    std::vector<kv::DialogAnswer> answers;
    std::vector<int> boxAnswers;
    BOOL result;
    std::wstring path;
  };
  // In the refused overwrite, old becomes old.kvc, which exists, and IDNO returns to the same
  // dialog, where fresh is then entered. Both names belong to one dialog, so their four actions
  // form a single answer.
  const std::vector<Case> cases = {
      {"relative name, extension added", false, kOpen, {kv::FileNameAnswer(L"shot")}, {}, TRUE, In("shot.kvc")},
      {"cancel", false, kOpen, {kv::PressAnswer(IDCANCEL)}, {}, FALSE, L""},
      {"no answer", false, kOpen, {}, {}, FALSE, L""},
      {"a missing file where one must exist", false, kOpen | OFN_FILEMUSTEXIST, {kv::FileNameAnswer(L"new")}, {},
       FALSE, L""},
      {"a folder that does not exist", false, kOpen, {kv::FileNameAnswer(In("nowhere/a.kvc"))}, {}, FALSE, L""},
      {"overwrite refused, then a new name", true, kOpen | OFN_OVERWRITEPROMPT,
       {{kv::FileNameAnswer(L"old")[0], kv::FileNameAnswer(L"old")[1], kv::FileNameAnswer(L"fresh")[0],
         kv::FileNameAnswer(L"fresh")[1]}},
       {IDNO}, TRUE, In("fresh.kvc")},
      {"overwrite accepted", true, kOpen | OFN_OVERWRITEPROMPT, {kv::FileNameAnswer(L"old.kvc")}, {IDYES}, TRUE,
       In("old.kvc")},
  };
  for (const Case& c : cases) {
    kv::ClearDialogs();
    kv::ClearMessageBoxes();
    for (const auto& a : c.answers) kv::QueueDialogAnswer(a);
    for (int b : c.boxAnswers) kv::QueueMessageBoxAnswer(b);
    OPENFILENAMEW o = Ofn(c.flags);
    int live = kv::LiveWindowCount();
    BOOL r = c.save ? GetSaveFileName(&o) : GetOpenFileName(&o);
    EXPECT_EQ(r, c.result) << c.name;
    if (r) {
      EXPECT_EQ(std::wstring(buf_), c.path) << c.name;
      // Both offsets are character indexes into buf_: the first is where the file name starts, the
      // second is just past its dot.
      EXPECT_EQ(std::wstring(buf_ + o.nFileOffset), kv::FromUTF8(fs::path(kv::ToUTF8(c.path)).filename().string()));
      EXPECT_EQ(std::wstring(buf_ + o.nFileExtension), L"kvc");
    }
    EXPECT_EQ(kv::LiveWindowCount(), live) << c.name;
    // Also proves that no prompt appeared in the cases that queue no box answer.
    EXPECT_EQ(kv::MessageBoxRecords().size(), c.boxAnswers.size()) << c.name;
    ASSERT_EQ(kv::DialogRecords().size(), 1u);
    EXPECT_EQ(kv::DialogRecords()[0].title, L"Select Cache File");
  }
}

TEST_F(FileDialogs, TheHookHearsTheDialogAndCanPressItsOwnButtons) {
  constexpr DWORD flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
  // "+" on the name typed: the hook renames and presses OK itself.
  kv::DialogAction type{kv::DialogAction::Type, kFileNameEdit, L"cache.kvc", true, {}, {}};
  kv::DialogAction plus{kv::DialogAction::Press, 1023, L"", true, {}, {}};
  kv::QueueDialogAnswer({type, plus});
  OPENFILENAMEW o = Ofn(flags);
  ASSERT_TRUE(GetSaveFileName(&o));
  EXPECT_EQ(std::wstring(buf_), In("cache01.kvc"));
  // The hook receives the address of the caller's own structure as its init parameter.
  EXPECT_EQ(g_hook.initParam, LPARAM(&o));
  EXPECT_EQ(g_hook.notes, (std::vector<UINT>{WM_INITDIALOG, WM_SIZE, CDN_INITDONE, CDN_FILEOK}));

  // A hook that refuses OK keeps the dialog open: cancelled in the end.
  g_hook = HookLog();
  g_hook.refuseOk = true;
  kv::QueueDialogAnswer(kv::FileNameAnswer(L"x"));
  o = Ofn(flags);
  EXPECT_FALSE(GetOpenFileName(&o));
  EXPECT_EQ(g_hook.notes.back(), CDN_FILEOK);
}

TEST_F(FileDialogs, APathLongerThanTheBufferFails) {
  kv::QueueDialogAnswer(kv::FileNameAnswer(L"a_rather_long_name_for_a_cache.kvc"));
  OPENFILENAMEW o = Ofn(OFN_EXPLORER);
  // Counts characters including the terminator, so the folder alone is already too long. The real
  // buffer keeps its full MAX_PATH size.
  o.nMaxFile = 8;
  EXPECT_FALSE(GetSaveFileName(&o));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
}

}  // namespace
