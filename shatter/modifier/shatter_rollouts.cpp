#include "shatter/modifier/shatter_rollouts.h"

#include "host/win/custcont.h"
#include "shatter/modifier/kestrov_shatter.h"

namespace shatter {

namespace {
constexpr int kFragmentButtonId = 1001;
}  // namespace

INT_PTR ModDlgProcMain::DlgProc(TimeValue, IParamMap2*, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!mod_->ip) return FALSE;  // nothing while the modifier is not being edited
  if (msg == WM_COMMAND && LOWORD(wParam) == kFragmentButtonId && (lParam == kPressCode || lParam == kReleaseCode)) {
    if (ICustButton* b = GetICustButton(GetDlgItem(hWnd, kFragmentButtonId))) {
      b->SetCheck(lParam == kPressCode);
      ReleaseICustButton(b);
    }
  }
  return FALSE;
}

}  // namespace shatter
