#pragma once
// Modal dialogs in a headless host. DialogBoxParam makes the dialog from
// its template (as CreateDialogParam does), sends WM_INITDIALOG and runs
// it until EndDialog: nobody is there to click, so the answer of each
// modal dialog (and of each file dialog, filedlg.h) comes from a queue that
// a script or test fills beforehand, one answer per dialog in the order the
// dialogs open. An answer is a list of user actions (type into a control,
// press a button, check a box, pick list or combo items, double-click an
// item, resize the dialog as by dragging its frame), applied in order, with posted messages dispatched after each;
// when the dialog is still open after them, or when no answer is queued,
// the host presses Cancel (IDCANCEL, as Esc does). A dialog that refuses
// even that is ended by the host, and DialogBoxParam returns -1.
// Every modal dialog is recorded with its template, title and result.
#include <map>
#include <string>
#include <vector>

#include "host/win/msgbox.h"  // IDOK, IDCANCEL
#include "host/win/resources.h"
#include "host/win/window.h"

INT_PTR DialogBoxParamW(HINSTANCE inst, LPCWSTR templ, HWND parent, DLGPROC proc, LPARAM init);
#define DialogBoxParam DialogBoxParamW
// The same from a template in memory (the host's own dialogs).
INT_PTR DialogBoxIndirectParamW(HINSTANCE inst, const KvDialogTemplate* templ, HWND parent, DLGPROC proc,
                                LPARAM init);
#define DialogBoxIndirectParam DialogBoxIndirectParamW
BOOL EndDialog(HWND dlg, INT_PTR result);
// The host's helper: places the window at the centre of parent (of the
// screen without one).
BOOL CenterWindow(HWND child, HWND parent);

namespace kv {
struct DialogAction {
  enum Kind { Type, Press, Check, Select, DoubleClick, Resize } kind = Press;
  int control = 0;            // control id, looked for in the dialog and inside its child dialogs (not Resize)
  std::wstring text;          // Type
  bool checked = true;        // Check
  std::vector<int> items;     // Select (0-based; several for a multiple-selection list), DoubleClick (one)
  std::vector<std::wstring> names;  // Select or DoubleClick by the items' texts instead
  int width = 0, height = 0;  // Resize: the size asked for (the dialog may hold to a minimum)
};
using DialogAnswer = std::vector<DialogAction>;

void QueueDialogAnswer(DialogAnswer answer);
// Answers that press OK / Cancel, and one that types a file name into a
// file dialog's name field and presses OK.
DialogAnswer PressAnswer(int control);
DialogAnswer FileNameAnswer(const std::wstring& path);
int QueuedDialogAnswers();

struct DialogRecord {
  int templateId = 0;  // 0 for a file dialog
  std::wstring title;
  INT_PTR result = 0;
  bool answered = false;  // an answer was queued for it
  std::wstring error;     // the first action of the answer that could not be done
  RECT rect{};            // the dialog's window rectangle (screen) as it closed
  std::map<int, RECT> controls;  // its direct controls' rectangles by id (dialog client space) then
};
std::vector<DialogRecord> DialogRecords();
void ClearDialogs();  // records and queued answers
// Called with every modal dialog as it closes (the host program prints them).
using DialogObserver = void (*)(const DialogRecord&);
void SetDialogObserver(DialogObserver fn);

// Runs a modal dialog made by the caller until it ends (the host's modal
// loop, shared by DialogBoxParam and the file dialogs). Returns the
// EndDialog result, or -1 when the host had to end it.
INT_PTR RunModal(HWND dlg, int templateId);
// True once EndDialog was called for the dialog.
bool DialogEnded(HWND dlg);
}  // namespace kv
