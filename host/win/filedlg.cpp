/*
 * Builds the open and save dialogs as ordinary windows and lets kv::RunModal drive them. Run keeps
 * a FileDialog on its stack and stores the address in the window, where FileDlgProc finds it for
 * each message. Pressing OK checks the name, writes the path and offsets into the caller's
 * OPENFILENAMEW, and asks the hook before ending the dialog. The hook window, if enabled, is
 * notified by WM_NOTIFY and can query the dialog with CDM_ messages.
 */
#include "host/win/filedlg.h"

#include <cwchar>
#include <filesystem>

#include "host/util/strings.h"
#include "host/win/controls.h"
#include "host/win/dialog.h"
#include "host/win/msgbox.h"
#include "host/win/window_impl.h"

namespace fs = std::filesystem;


namespace {

// Reset at the start of each Run, so it describes the latest dialog only. A cancelled dialog
// leaves it 0.
DWORD g_lastError = 0;

// Lives on Run's stack, so its address is valid only until RunModal returns. hook stays null
// without OFN_ENABLEHOOK.
struct FileDialog {
  OPENFILENAMEW* ofn = nullptr;
  bool save = false;
  HWND hook = nullptr;
};

FileDialog* Of(HWND h) { return reinterpret_cast<FileDialog*>(GetWindowLongPtrW(h, DWLP_USER)); }

std::wstring TextOf(HWND h) {
  std::wstring t(size_t(GetWindowTextLengthW(h)) + 1, L'\0');
  t.resize(size_t(GetWindowTextW(h, t.data(), int(t.size()))));
  return t;
}

fs::path ToPath(const std::wstring& w) { return fs::path(kv::ToUTF8(w)); }
std::wstring FromPath(const fs::path& p) { return kv::FromUTF8(p.string()); }

fs::path Folder(const FileDialog& d) {
  if (d.ofn->lpstrInitialDir && *d.ofn->lpstrInitialDir) return ToPath(d.ofn->lpstrInitialDir);
  std::error_code ec;
  // The error code overload yields an empty path on failure instead of throwing.
  return fs::current_path(ec);
}

// The full path the name field stands for.
fs::path Chosen(HWND dlg, const FileDialog& d) {
  fs::path p = ToPath(TextOf(GetDlgItem(dlg, kFileNameEdit)));
  if (p.is_relative()) p = Folder(d) / p;
  // With folder /work and extension txt, "kit" becomes /work/kit.txt, while "kit.v2" already has
  // an extension and keeps it.
  if (!p.has_extension() && d.ofn->lpstrDefExt && *d.ofn->lpstrDefExt)
    p += "." + kv::ToUTF8(d.ofn->lpstrDefExt);
  return p.lexically_normal();
}

// Copies text into a caller's buffer of cch characters; the length with
// its terminator, or the negative size needed when it does not fit.
LRESULT CopyOut(const std::wstring& text, WPARAM cch, LPARAM buf) {
  // The terminator needs a place too: five characters fit only when cch is at least 6, otherwise
  // the result is -6.
  if (!buf || cch <= text.size()) return -LRESULT(text.size() + 1);
  std::wmemcpy(reinterpret_cast<wchar_t*>(buf), text.data(), text.size());
  reinterpret_cast<wchar_t*>(buf)[text.size()] = 0;
  return LRESULT(text.size() + 1);
}

// A dialog procedure's own return value only says that the message was handled; the real answer
// travels in DWLP_MSGRESULT.
INT_PTR Answer(HWND dlg, LRESULT v) {
  SetWindowLongPtrW(dlg, DWLP_MSGRESULT, v);
  return TRUE;
}

bool NotifyHook(FileDialog& d, HWND dlg, UINT code) {
  if (!d.hook) return true;
  OFNOTIFYW n;
  n.hdr = {dlg, 0, code};
  n.lpOFN = d.ofn;
  n.pszFile = d.ofn->lpstrFile;
  // Cleared first, so that a value left by an earlier message is not read as a refusal.
  SetWindowLongPtrW(d.hook, DWLP_MSGRESULT, 0);
  SendMessageW(d.hook, WM_NOTIFY, 0, LPARAM(&n));
  return GetWindowLongPtrW(d.hook, DWLP_MSGRESULT) == 0;
}

// The early returns before the buffer check leave the dialog open with the caller's fields
// untouched, and RunModal goes on with the next action or cancels.
void Ok(HWND dlg, FileDialog& d) {
  OPENFILENAMEW& ofn = *d.ofn;
  if (TextOf(GetDlgItem(dlg, kFileNameEdit)).empty()) return;
  fs::path p = Chosen(dlg, d);
  std::error_code ec;
  if ((ofn.Flags & OFN_PATHMUSTEXIST) && !fs::is_directory(p.parent_path(), ec)) return;
  bool exists = fs::exists(p, ec);
  if ((ofn.Flags & OFN_FILEMUSTEXIST) && !exists) return;
  std::wstring path = FromPath(p);
  if (d.save && (ofn.Flags & OFN_OVERWRITEPROMPT) && exists) {
    std::wstring q = FromPath(p.filename()) + L" already exists.\nDo you want to replace it?";
    if (MessageBoxW(dlg, q.c_str(), L"Confirm Save As", MB_YESNO | MB_ICONWARNING) != IDYES) return;
  }
  // nMaxFile includes the terminator: a path of 10 characters needs 11.
  if (!ofn.lpstrFile || ofn.nMaxFile <= path.size()) {
    g_lastError = FNERR_BUFFERTOOSMALL;
    // Reports the needed size, terminator included, in the first two bytes of the caller's buffer.
    if (ofn.lpstrFile && ofn.nMaxFile >= 2) *reinterpret_cast<WORD*>(ofn.lpstrFile) = WORD(path.size() + 1);
    EndDialog(dlg, FALSE);
    return;
  }
  std::wmemcpy(ofn.lpstrFile, path.c_str(), path.size() + 1);
  std::wstring name = FromPath(p.filename());
  // For /work/kit.txt (13 characters, name 7) the file offset is 6 and, with the dot at 3 in the
  // name, the extension offset is 10. Without a dot the extension offset points at the terminator.
  ofn.nFileOffset = WORD(path.size() - name.size());
  size_t dot = name.rfind(L'.');
  ofn.nFileExtension = dot == std::wstring::npos ? WORD(path.size()) : WORD(ofn.nFileOffset + dot + 1);
  if (ofn.lpstrFileTitle && ofn.nMaxFileTitle > name.size())
    std::wmemcpy(ofn.lpstrFileTitle, name.c_str(), name.size() + 1);
  // Asked after the fields are filled, so the hook sees the final path. A refusal keeps the dialog
  // open but does not undo them.
  if (!NotifyHook(d, dlg, CDN_FILEOK)) return;
  EndDialog(dlg, TRUE);
}

INT_PTR CALLBACK FileDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  FileDialog* d = Of(dlg);
  // Messages sent during creation arrive before Run has stored the pointer.
  if (!d) return FALSE;
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) Ok(dlg, *d);
      else if (LOWORD(wp) == IDCANCEL) EndDialog(dlg, FALSE);
      return TRUE;
    case CDM_GETSPEC: return Answer(dlg, CopyOut(FromPath(ToPath(TextOf(GetDlgItem(dlg, kFileNameEdit))).filename()), wp, lp));
    case CDM_GETFILEPATH: return Answer(dlg, CopyOut(FromPath(Chosen(dlg, *d)), wp, lp));
    case CDM_GETFOLDERPATH: return Answer(dlg, CopyOut(FromPath(Folder(*d)), wp, lp));
    case CDM_SETCONTROLTEXT:
      SetDlgItemTextW(dlg, int(wp), reinterpret_cast<LPCWSTR>(lp));
      return Answer(dlg, 0);
    case CDM_HIDECONTROL:
      ShowWindow(GetDlgItem(dlg, int(wp)), SW_HIDE);
      return Answer(dlg, 0);
    default: return FALSE;
  }
}

INT_PTR CALLBACK EmptyHookDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// The hook procedure as the hook dialog's procedure.
INT_PTR CALLBACK HookTrampoline(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until Run sets the property, so messages from the window's creation do not reach the
  // hook.
  auto hook = reinterpret_cast<LPOFNHOOKPROC>(GetPropW(h, L"kvFileDialogHook"));
  return hook ? INT_PTR(hook(h, msg, wp, lp)) : FALSE;
}

BOOL Run(LPOPENFILENAMEW ofn, bool save) {
  g_lastError = 0;
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
  FileDialog d{ofn, save, nullptr};
  const wchar_t* title = ofn->lpstrTitle ? ofn->lpstrTitle : save ? L"Save As" : L"Open";
  HWND dlg = kv::win::CreateFromTemplate(nullptr, nullptr, ofn->hwndOwner, FileDlgProc);
  SetWindowTextW(dlg, title);
  // Must precede the hook's first messages, since the hook may query the dialog from them.
  SetWindowLongPtrW(dlg, DWLP_USER, LONG_PTR(&d));
  SetWindowPos(dlg, nullptr, 0, 0, 560, 380, SWP_NOZORDER);
  kv::CreateHostWindow(L"Static", L"File name:", dlg, -1);
  // The name field starts with the caller's text, so lpstrFile must hold a terminated string on
  // entry, if only an empty one.
  kv::CreateHostWindow(L"Edit", ofn->lpstrFile, dlg, kFileNameEdit);
  kv::CreateHostWindow(L"Button", save ? L"Save" : L"Open", dlg, IDOK);
  kv::CreateHostWindow(L"Button", L"Cancel", dlg, IDCANCEL);
  if (ofn->Flags & OFN_ENABLEHOOK) {
    HINSTANCE inst = (ofn->Flags & OFN_ENABLETEMPLATE) ? ofn->hInstance : nullptr;
    LPCWSTR templ = (ofn->Flags & OFN_ENABLETEMPLATE) ? ofn->lpTemplateName : nullptr;
    d.hook = kv::win::CreateFromTemplate(inst, templ, dlg, ofn->lpfnHook ? HookTrampoline : EmptyHookDialog);
    SetPropW(d.hook, L"kvFileDialogHook", reinterpret_cast<HANDLE>(ofn->lpfnHook));
    SendMessageW(d.hook, WM_INITDIALOG, 0, LPARAM(ofn));
    SendMessageW(d.hook, WM_SIZE, SIZE_RESTORED, MAKELPARAM(560, 380));
    NotifyHook(d, dlg, CDN_INITDONE);
  }
  INT_PTR r = kv::RunModal(dlg, 0);
  // Turns the -1 of a dialog that would not close into FALSE.
  return r == TRUE ? TRUE : FALSE;
}

}  // namespace

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return Run(ofn, false); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return Run(ofn, true); }
DWORD CommDlgExtendedError() { return g_lastError; }
