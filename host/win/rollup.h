#pragma once
// Rollup windows: a column of rollout pages, each a dialog made from a
// module's template with a title and a rolled-up (closed) or open state.
// The command panel is one (Interface::GetCommandPanelRollup). A page's
// dialog gets WM_INITDIALOG with the page's parameter when it is added and
// WM_DESTROY when it is deleted; closing a page keeps its dialog (a user
// opens it again), so its controls stay reachable from code.
#include <string>
#include <vector>

#include "host/win/resources.h"
#include "host/win/window.h"

constexpr DWORD APPENDROLL_CLOSED_FLAG = 0x1;  // the page starts rolled up

class IRollupWindow {
 public:
  IRollupWindow();
  ~IRollupWindow();
  IRollupWindow(const IRollupWindow&) = delete;
  IRollupWindow& operator=(const IRollupWindow&) = delete;

  // Adds a page at the end (flags APPENDROLL_CLOSED_FLAG); its index, or -1
  // when the dialog could not be made.
  int AppendRollup(HINSTANCE inst, LPCWSTR templ, DLGPROC proc, LPCWSTR title, LPARAM param = 0, DWORD flags = 0);
  // The same with a template the caller made (it stays the caller's).
  int AppendRollup(const KvDialogTemplate* templ, DLGPROC proc, LPCWSTR title, LPARAM param = 0,
                   DWORD flags = 0);
  // Deletes count pages from index (their dialogs are destroyed).
  void DeleteRollup(int index, int count = 1);
  int GetNumPanels() const { return int(pages_.size()); }
  HWND GetPanelDlg(int index) const;
  int GetPanelIndex(HWND dlg) const;
  std::wstring GetPanelTitle(int index) const;
  void SetPanelTitle(int index, LPCWSTR title);
  BOOL IsPanelOpen(int index) const;
  void SetPanelOpen(int index, BOOL open);
  // The window the pages' dialogs are children of.
  HWND GetHwnd() const { return hwnd_; }

 private:
  int Append(HWND dlg, LPCWSTR title, LPARAM param, DWORD flags);
  struct Page {
    HWND dlg;
    std::wstring title;
    bool open;
  };
  HWND hwnd_ = nullptr;
  std::vector<Page> pages_;
};
