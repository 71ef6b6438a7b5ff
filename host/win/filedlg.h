#pragma once
// The open and save file dialogs, answered like every modal dialog of the
// headless host (dialog.h): the answer types a name into the name field
// (control 1152) and presses OK (IDOK), or presses Cancel; no answer means
// Cancel. The dialog window holds the name field, OK and Cancel; with
// OFN_ENABLEHOOK the hook procedure runs on a child dialog (the template
// lpTemplateName of hInstance with OFN_ENABLETEMPLATE, else an empty one)
// and hears WM_INITDIALOG (lParam: the OPENFILENAMEW), WM_SIZE, and
// WM_NOTIFY with CDN_INITDONE and, when OK is pressed, CDN_FILEOK (a hook
// that sets DWLP_MSGRESULT non-zero keeps the dialog open); its controls
// can be pressed by the answer too. The hook may send the dialog (its
// parent) CDM_GETSPEC, CDM_GETFILEPATH, CDM_GETFOLDERPATH and
// CDM_SETCONTROLTEXT, or post it an IDOK command.
// On OK: a relative name is taken in lpstrInitialDir (or the working
// directory), lpstrDefExt is appended to a name without extension, and
// OFN_PATHMUSTEXIST (the folder must exist), OFN_FILEMUSTEXIST (the file
// must exist) and OFN_OVERWRITEPROMPT (a message box "<name> already
// exists.\nDo you want to replace it?", Yes/No, "Confirm Save As") are
// honoured by keeping the dialog open. The chosen path goes into lpstrFile
// when it fits nMaxFile (else the dialog fails with FNERR_BUFFERTOOSMALL
// from CommDlgExtendedError); nFileOffset, nFileExtension and
// lpstrFileTitle are filled. The result is TRUE for OK, FALSE otherwise.
#include "host/win/window.h"

using LPOFNHOOKPROC = UINT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
  DWORD lStructSize = sizeof(OPENFILENAMEW);
  HWND hwndOwner = nullptr;
  HINSTANCE hInstance = nullptr;
  LPCWSTR lpstrFilter = nullptr;  // pairs of description and pattern, ended by an empty one
  LPWSTR lpstrCustomFilter = nullptr;
  DWORD nMaxCustFilter = 0;
  DWORD nFilterIndex = 0;
  LPWSTR lpstrFile = nullptr;
  DWORD nMaxFile = 0;
  LPWSTR lpstrFileTitle = nullptr;
  DWORD nMaxFileTitle = 0;
  LPCWSTR lpstrInitialDir = nullptr;
  LPCWSTR lpstrTitle = nullptr;
  DWORD Flags = 0;
  WORD nFileOffset = 0;
  WORD nFileExtension = 0;
  LPCWSTR lpstrDefExt = nullptr;
  LPARAM lCustData = 0;
  LPOFNHOOKPROC lpfnHook = nullptr;
  LPCWSTR lpTemplateName = nullptr;
  void* pvReserved = nullptr;
  DWORD dwReserved = 0;
  DWORD FlagsEx = 0;
};
using LPOPENFILENAMEW = OPENFILENAMEW*;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;

struct NMHDR {
  HWND hwndFrom = nullptr;
  UINT_PTR idFrom = 0;
  UINT code = 0;
};
struct OFNOTIFYW {
  NMHDR hdr;
  LPOPENFILENAMEW lpOFN = nullptr;
  LPWSTR pszFile = nullptr;
};
constexpr UINT CDN_FIRST = 0U - 601U;
constexpr UINT CDN_INITDONE = CDN_FIRST - 0;
constexpr UINT CDN_SELCHANGE = CDN_FIRST - 1;
constexpr UINT CDN_FOLDERCHANGE = CDN_FIRST - 2;
constexpr UINT CDN_FILEOK = CDN_FIRST - 5;

constexpr UINT CDM_FIRST = WM_USER + 100;
constexpr UINT CDM_GETSPEC = CDM_FIRST + 0;
constexpr UINT CDM_GETFILEPATH = CDM_FIRST + 1;
constexpr UINT CDM_GETFOLDERPATH = CDM_FIRST + 2;
constexpr UINT CDM_SETCONTROLTEXT = CDM_FIRST + 4;
constexpr UINT CDM_HIDECONTROL = CDM_FIRST + 5;

// Controls of the dialog window.
constexpr int kFileNameEdit = 1152;  // edt1
constexpr int kFileTypeCombo = 1136;  // cmb1

constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
constexpr int MAX_PATH = 260;

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);
#define GetOpenFileName GetOpenFileNameW
#define GetSaveFileName GetSaveFileNameW
DWORD CommDlgExtendedError();
