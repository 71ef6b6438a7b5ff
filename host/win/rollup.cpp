/*
 * Keeps a list of dialogs as pages under one host window. Both AppendRollup forms build the dialog
 * and hand it to Append, which lists and initialises it. A page's index is its position in pages_,
 * so deleting one moves the later ones down. An index out of range yields null, an empty title or
 * FALSE, and is ignored by the setters.
 */
#include "host/win/rollup.h"

#include <algorithm>

#include "host/win/resources.h"
#include "host/win/window_impl.h"

IRollupWindow::IRollupWindow() : hwnd_(kv::CreateHostWindow(L"RollupWindow", L"")) {}

IRollupWindow::~IRollupWindow() {
  // The pages go while their parent window still exists; hwnd_ is destroyed last.
  DeleteRollup(0, GetNumPanels());
  DestroyWindow(hwnd_);
}

int IRollupWindow::AppendRollup(HINSTANCE inst, LPCWSTR templ, DLGPROC proc, LPCWSTR title, LPARAM param,
                                DWORD flags) {
  return Append(kv::win::CreateFromTemplate(inst, templ, hwnd_, proc), title, param, flags);
}

int IRollupWindow::AppendRollup(const KvDialogTemplate* templ, DLGPROC proc, LPCWSTR title, LPARAM param,
                                DWORD flags) {
  return Append(kv::win::CreateFromTemplateData(templ, nullptr, templ ? templ->id : 0, hwnd_, proc), title, param,
                flags);
}

// The page is listed before its dialog initialises, so code run by
// WM_INITDIALOG finds it.
int IRollupWindow::Append(HWND dlg, LPCWSTR title, LPARAM param, DWORD flags) {
  size_t at = pages_.size();
  pages_.push_back({dlg, title ? title : L"", (flags & APPENDROLL_CLOSED_FLAG) == 0});
  SendMessageW(dlg, WM_INITDIALOG, 0, param);
  // False when no dialog was created, or when its procedure destroyed it during WM_INITDIALOG.
  if (IsWindow(dlg)) return int(at);
  pages_.erase(pages_.begin() + std::ptrdiff_t(at));
  return -1;
}

void IRollupWindow::DeleteRollup(int index, int count) {
  if (index < 0 || count <= 0 || index >= GetNumPanels()) return;
  // With five pages, index 3 and count 4 give end 5: pages 3 and 4 go.
  int end = std::min(GetNumPanels(), index + count);
  // The pages leave the list before their dialogs are destroyed, so code run by WM_DESTROY no
  // longer finds them and can change pages_ without upsetting this loop.
  std::vector<HWND> gone;
  for (int i = index; i < end; ++i) gone.push_back(pages_[size_t(i)].dlg);
  pages_.erase(pages_.begin() + index, pages_.begin() + end);
  for (HWND h : gone) DestroyWindow(h);
}

HWND IRollupWindow::GetPanelDlg(int index) const {
  return index >= 0 && index < GetNumPanels() ? pages_[size_t(index)].dlg : nullptr;
}

int IRollupWindow::GetPanelIndex(HWND dlg) const {
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].dlg == dlg) return int(i);
  return -1;
}

std::wstring IRollupWindow::GetPanelTitle(int index) const {
  return index >= 0 && index < GetNumPanels() ? pages_[size_t(index)].title : std::wstring();
}

void IRollupWindow::SetPanelTitle(int index, LPCWSTR title) {
  if (index >= 0 && index < GetNumPanels()) pages_[size_t(index)].title = title ? title : L"";
}

BOOL IRollupWindow::IsPanelOpen(int index) const {
  return index >= 0 && index < GetNumPanels() && pages_[size_t(index)].open ? TRUE : FALSE;
}

void IRollupWindow::SetPanelOpen(int index, BOOL open) {
  if (index >= 0 && index < GetNumPanels()) pages_[size_t(index)].open = open != 0;
}
