// The select-by-name dialog.
#include <vector>

#include "host/core/inode.h"
#include "host/core/interface.h"
#include "host/win/controls.h"
#include "host/win/dialog.h"
#include "host/win/process.h"

namespace {

// State shared by DoHitByNameDialog and ByNameProc for one run of the dialog. List box item i
// stands for listed[i]; chosen is filled only on OK, in list order.
struct ByName {
  HitByNameDlgCallback* cb = nullptr;
  std::vector<INode*> listed;
  std::vector<INode*> chosen;
};

INT_PTR CALLBACK ByNameProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* d = reinterpret_cast<ByName*>(GetWindowLongPtrW(h, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      d = reinterpret_cast<ByName*>(lp);
      // Kept with the window because lp carries the ByName pointer in this message only.
      SetWindowLongPtrW(h, DWLP_USER, lp);
      if (d->cb) {
        SetWindowTextW(h, d->cb->dialogTitle());
        SetDlgItemTextW(h, IDOK, d->cb->buttonText());
      }
      HWND list = GetDlgItem(h, kHitByNameList);
      bool single = d->cb && d->cb->singleSelect();
      for (size_t i = 0; i < d->listed.size(); ++i) {
        INode* n = d->listed[i];
        SendMessageW(list, LB_ADDSTRING, 0, LPARAM(n->GetName()));
        bool on = d->cb && d->cb->doCustomHilite() ? d->cb->doHilite(n) != 0 : n->Selected() != 0;
        // The messages take the index in different places: LB_SETCURSEL in wParam, LB_SETSEL in
        // lParam with the new state in wParam. In a single-selection list a later match replaces
        // an earlier one, so the last stays highlighted.
        if (on) SendMessageW(list, single ? LB_SETCURSEL : LB_SETSEL, single ? WPARAM(i) : TRUE, single ? 0 : LPARAM(i));
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        HWND list = GetDlgItem(h, kHitByNameList);
        // LB_GETSEL returns a positive value for a selected item, 0 for an unselected one and
        // LB_ERR (-1) on failure.
        for (size_t i = 0; i < d->listed.size(); ++i)
          if (SendMessageW(list, LB_GETSEL, WPARAM(i), 0) > 0) d->chosen.push_back(d->listed[i]);
        EndDialog(h, IDOK);
      } else if (LOWORD(wp) == IDCANCEL) {
        EndDialog(h, IDCANCEL);
      }
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

BOOL Interface::DoHitByNameDialog(HitByNameDlgCallback* hbn) {
  ByName d;
  d.cb = hbn;
  for (INode* n : AllNodes()) {
    // Without a callback, hidden and frozen nodes are left out. The filter is not asked about
    // nodes dropped here.
    if (!(hbn && hbn->showHiddenAndFrozen()) && (n->IsHidden() || n->IsFrozen())) continue;
    if (hbn && hbn->useFilter() && !hbn->filter(n)) continue;
    d.listed.push_back(n);
  }
  bool single = hbn && hbn->singleSelect();
  // Adding LBS_SORT to either list would reorder its items and break the match with listed.
  static const KvDialogControl multi[] = {
      {kHitByNameList, L"ListBox", L"", 4, 4, 160, 200, LBS_NOTIFY | LBS_EXTENDEDSEL},
      {IDOK, L"Button", L"Select", 4, 208, 60, 14, BS_DEFPUSHBUTTON},
      {IDCANCEL, L"Button", L"Cancel", 70, 208, 60, 14},
  };
  static const KvDialogControl one[] = {
      {kHitByNameList, L"ListBox", L"", 4, 4, 160, 200, LBS_NOTIFY},
      {IDOK, L"Button", L"Select", 4, 208, 60, 14, BS_DEFPUSHBUTTON},
      {IDCANCEL, L"Button", L"Cancel", 70, 208, 60, 14},
  };
  const KvDialogTemplate templ{0, L"Select From Scene", 168, 226, single ? one : multi, 3};
  if (DialogBoxIndirectParamW(nullptr, &templ, kv::HostMainWindow(), ByNameProc, LPARAM(&d)) != IDOK) return FALSE;
  INodeTab tab;
  for (INode* n : d.chosen) tab.Append(n);
  if (hbn && hbn->useProc()) {
    hbn->proc(tab);
  } else {
    // OK with nothing chosen also comes here and clears the selection, while Cancel has returned
    // earlier.
    ClearNodeSelection(FALSE);
    SelectNodeTab(tab, TRUE);
  }
  return TRUE;
}
