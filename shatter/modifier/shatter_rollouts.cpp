/*
 * Answers the window messages of the five rollouts while the modifier is open for editing.
 * WM_INITDIALOG styles the buttons and sets the enabled states from the current parameters; later
 * messages follow spinner drags, button codes and edit fields. The classes share the modifier
 * pointer, the image lists and the two drag steps of ModDlgProc, and differ in which parameters
 * decide whether a release notifies. Messages other than WM_INITDIALOG return FALSE, even when
 * they were acted on.
 */
#include "shatter/modifier/shatter_rollouts.h"

#include <string>

#include "host/core/hold.h"
#include "host/win/controls.h"
#include "host/win/custcont.h"
#include "host/win/imagelist.h"
#include "shatter/modifier/kestrov_shatter.h"
#include "shatter/modifier/shatter_controls.h"
#include "shatter/modifier/shatter_strings.h"

namespace shatter {

namespace {

// Values are read and written by these ids, so they must agree with the parameter table.
constexpr ParamID kFragmentUpdate = 1002, kLockSpin = 1012, kGlue = 1059, kPreShatter = 1155, kDamageGo = 1076,
                  kUpdateDamage = 1077, kNoiseType = 1101, kClustersUpdate = 1023, kFragmentType = 1188,
                  kSuffix = 1123;
constexpr int kFirstTypeTip = 60, kSecondTypeTip = 61;

// The 22 x 22 button images and the 44 x 44 toolbar images of the module.
HIMAGELIST LoadImages(int size, int bitmap, int mask) {
  HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR24 | ILC_MASK, 4, 0);
  HBITMAP image = LoadBitmap(ModuleInstance(), MAKEINTRESOURCE(bitmap));
  HBITMAP maskImage = LoadBitmap(ModuleInstance(), MAKEINTRESOURCE(mask));
  // ImageList_Add copies the pixels, so both bitmaps can be deleted right after it.
  if (list && image) ImageList_Add(list, image, maskImage);
  if (image) DeleteObject(image);
  if (maskImage) DeleteObject(maskImage);
  return list;
}

// A custom button's style: its type and highlight colour, and optionally
// images of a list (out, in, disabled out, disabled in) at a drawn size.
struct ButtonStyle {
  CustButType type;
  HIMAGELIST images = nullptr;
  // The indices stay at -1 for a button without images; StyleButton reads them only when a list is
  // given.
  int out = -1, in = -1, outDisabled = -1, inDisabled = -1, size = 0;
};
// Each GetICustButton needs its ReleaseICustButton, so nothing may return between the two. If the
// image list failed to load, the button still gets its type and highlight.
void StyleButton(HWND dlg, int id, const ButtonStyle& s) {
  ICustButton* b = GetICustButton(GetDlgItem(dlg, id));
  if (!b) return;  // a missing control is skipped
  if (s.images) b->SetImage(s.images, s.out, s.in, s.outDisabled, s.inDisabled, s.size, s.size);
  b->SetType(s.type);
  b->SetHighlightColor(kButtonHighlight);
  ReleaseICustButton(b);
}

void SetButtonCheck(HWND dlg, int id, bool checked) {
  if (ICustButton* b = GetICustButton(GetDlgItem(dlg, id))) {
    b->SetCheck(checked);
    ReleaseICustButton(b);
  }
}

void EnableControl(HWND dlg, int id, bool on) {
  if (HWND c = GetDlgItem(dlg, id)) EnableWindow(c, on);
}

// An ordinary WM_COMMAND from a control carries its window handle in lParam, so these two values
// tell the private messages from real clicks.
bool IsGoPrivateCode(WPARAM wParam, LPARAM lParam, int id) {
  return LOWORD(wParam) == id && (lParam == kPressCode || lParam == kReleaseCode);
}

bool IsCountEdit(int id) {
  return (id >= IDC_COUNT_X_EDIT && id <= IDC_COUNT_Z_EDIT) || (id >= IDC_DENSITY_X_EDIT && id <= IDC_DENSITY_Z_EDIT);
}
bool IsCountSpinner(int id) {
  return (id >= IDC_COUNT_X && id <= IDC_COUNT_Z) || (id >= IDC_DENSITY_X && id <= IDC_DENSITY_Z);
}
// The parameter of a count or density edit field: its spinner's.
int CountOfEdit(int edit) { return edit + 3; }

// The fragment-type tools: each shows its type, the one in use checked and
// disabled so that it cannot be clicked off.
void ShowFragmentType(HWND dlg, int type) {
  ICustToolbar* bar = GetICustToolbar(GetDlgItem(dlg, IDC_TYPE_TOOLBAR));
  if (!bar) return;
  for (int tool : {IDC_TYPE_FIRST, IDC_TYPE_SECOND}) {
    if (ICustButton* b = bar->GetICustButton(tool)) {
      // With type 0 the first tool gives true == true and is current, while the second gives false
      // == true and is not. Any other type makes the second tool current.
      const bool current = (tool == IDC_TYPE_FIRST) == (type == 0);
      b->SetCheck(current);
      b->Enable(!current);
      ReleaseICustButton(b);
    }
  }
  ReleaseICustToolbar(bar);
}

void SetUpToolbar(HWND dlg, HIMAGELIST images) {
  ICustToolbar* bar = GetICustToolbar(GetDlgItem(dlg, IDC_TYPE_TOOLBAR));
  if (!bar) return;
  bar->SetImage(images);
  // The four indices are out, in, disabled out and disabled in. The disabled pair repeats the
  // enabled one, so the current tool, checked and disabled, shows its normal pressed image: 0 for
  // the first tool, 2 for the second.
  bar->AddTool(ToolButtonItem(CTB_CHECKBUTTON, 1, 0, 1, 0, 44, 44, 44, 44, IDC_TYPE_FIRST));
  bar->AddTool(ToolButtonItem(CTB_CHECKBUTTON, 3, 2, 3, 2, 44, 44, 44, 44, IDC_TYPE_SECOND));
  for (auto [tool, tip] : {std::pair{IDC_TYPE_FIRST, kFirstTypeTip}, std::pair{IDC_TYPE_SECOND, kSecondTypeTip}})
    if (ICustButton* b = bar->GetICustButton(tool)) {
      b->SetTooltip(TRUE, GetString(UINT(tip)));
      b->SetHighlightColor(kToolHighlight);
      ReleaseICustButton(b);
    }
  ReleaseICustToolbar(bar);
}

}  // namespace

ModDlgProc::~ModDlgProc() {
  if (buttonImages_) ImageList_Destroy(buttonImages_);
  if (toolbarImages_) ImageList_Destroy(toolbarImages_);
}

// A failed load leaves the member null, so the next call tries again.
HIMAGELIST ModDlgProc::ButtonImages() {
  if (!buttonImages_) buttonImages_ = LoadImages(22, IDB_BUTTONS, IDB_BUTTONS_MASK);
  return buttonImages_;
}

HIMAGELIST ModDlgProc::ToolbarImages() {
  if (!toolbarImages_) toolbarImages_ = LoadImages(44, IDB_TOOLBAR, IDB_TOOLBAR_MASK);
  return toolbarImages_;
}

// The other methods use mod_ and its ip without testing them, so each DlgProc has to ask this
// first.
bool ModDlgProc::Editing() const { return mod_ && mod_->ip; }

void ModDlgProc::SpinnerDown() { mod_->lastParamId = -1; }

// lastParamId is set before the notification, so whatever reacts to it sees the released spinner's
// id and not the -1 of the drag. The id must fit in a short.
void ModDlgProc::SpinnerUp(int spinnerId, bool notifyOnRelease) {
  mod_->lastParamId = short(spinnerId);
  if (notifyOnRelease) mod_->NotifySpinnerRelease();
}

INT_PTR ModDlgProcMain::DlgProc(TimeValue t, IParamMap2*, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!Editing()) return FALSE;
  const int id = LOWORD(wParam);
  switch (msg) {
    case WM_INITDIALOG: {
      StyleButton(hWnd, IDC_FRAGMENT, {CBT_CHECK});
      StyleButton(hWnd, IDC_RESET, {CBT_PUSH});
      // Image 2 shows the lock released and 3 pressed, both drawn at 18 from the list of 22 pixel
      // images.
      StyleButton(hWnd, IDC_LOCK, {CBT_CHECK, ButtonImages(), 2, 3, 2, 3, 18});
      if constexpr (kHasFragmentTypes) {
        // The tools must exist before ShowFragmentType looks them up by id.
        SetUpToolbar(hWnd, ToolbarImages());
        ShowFragmentType(hWnd, mod_->PeekIntParam(kFragmentType, t));
      }
      mod_->UpdateLatticeControls(t);
      return TRUE;
    }
    case WM_COMMAND:
      if (IsGoPrivateCode(wParam, lParam, IDC_FRAGMENT)) {
        SetButtonCheck(hWnd, IDC_FRAGMENT, lParam == kPressCode);
      } else if (kHasFragmentTypes && (id == IDC_TYPE_FIRST || id == IDC_TYPE_SECOND)) {
        // A click on the unchecked tool switches the type; the user's change
        // is one undo step.
        const bool own = !theHold.Holding();
        // Begin and Accept run only when no hold is open; inside an open one the change joins that
        // undo step.
        if (own) theHold.Begin();
        mod_->pblock->SetValue(kFragmentType, t, id == IDC_TYPE_FIRST ? 0 : 1);
        if (own) theHold.Accept(L"Parameter Change");
        ShowFragmentType(hWnd, id == IDC_TYPE_FIRST ? 0 : 1);
      } else if (IsCountEdit(id) && mod_->PeekIntParam(kLockSpin, t)) {
        // The notification code is not tested, so any message from the field records the ratios
        // while the lock is on.
        mod_->RecordLockRatios(t, CountOfEdit(id));
      }
      return FALSE;
    case CC_SPINNER_BUTTONDOWN:
      // The ratios are taken before the drag changes a count.
      if (IsCountSpinner(id) && mod_->PeekIntParam(kLockSpin, t)) mod_->RecordLockRatios(t, id);
      SpinnerDown();
      return FALSE;
    case CC_SPINNER_BUTTONUP:
      // They are taken again before SpinnerUp, which may notify at once.
      if (IsCountSpinner(id) && mod_->PeekIntParam(kLockSpin, t)) mod_->RecordLockRatios(t, id);
      // With fragment update at 0 the stage did not follow the drag, so the release has to report
      // the value.
      SpinnerUp(id, mod_->PeekIntParam(kFragmentUpdate, t) == 0);
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR ModDlgProcDamage::DlgProc(TimeValue t, IParamMap2*, HWND hWnd, UINT msg, WPARAM wParam, LPARAM) {
  if (!Editing()) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      StyleButton(hWnd, IDC_DAMAGE, {CBT_CHECK});
      // Out and in share image 0, so only the highlight and the frame can show the checked state;
      // image 1 is for the disabled button.
      StyleButton(hWnd, IDC_DAMAGE_UPDATE, {CBT_CHECK, ButtonImages(), 0, 0, 1, 1, 22});
      StyleButton(hWnd, IDC_SNAPSHOT, {CBT_PUSH});
      mod_->EnableNoiseControls(mod_->PeekIntParam(kNoiseType, t));
      return TRUE;
    case CC_SPINNER_BUTTONDOWN:
      SpinnerDown();
      return FALSE;
    case CC_SPINNER_BUTTONUP:
      // An interactive stage followed the drag, but it glues only now.
      SpinnerUp(LOWORD(wParam), !(mod_->PeekIntParam(kUpdateDamage, t) && !mod_->PeekIntParam(kGlue, t)));
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR ModDlgProcClusters::DlgProc(TimeValue t, IParamMap2*, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!Editing()) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      // Window() hands out this handle from here on; the WM_DESTROY case sets it back to null.
      hwnd_ = hWnd;
      StyleButton(hWnd, IDC_CLUSTERS, {CBT_CHECK});
      StyleButton(hWnd, IDC_CLUSTERS_UPDATE, {CBT_CHECK, ButtonImages(), 0, 0, 1, 1, 22});
      EnableControl(hWnd, IDC_USE_DAMAGE_LABEL, mod_->PeekIntParam(kDamageGo, t) != 0);
      return TRUE;
    case WM_DESTROY:
      hwnd_ = nullptr;
      return FALSE;
    case WM_COMMAND:
      // Only the release code is handled here; a press code for this button changes nothing.
      if (LOWORD(wParam) == IDC_CLUSTERS && lParam == kReleaseCode) SetButtonCheck(hWnd, IDC_CLUSTERS, false);
      return FALSE;
    case CC_SPINNER_BUTTONDOWN:
      SpinnerDown();
      return FALSE;
    case CC_SPINNER_BUTTONUP:
      // Update 1 with glue 0 gives !(true && true), so no notification. Update 1 with glue 1, or
      // update 0 with either, does notify.
      SpinnerUp(LOWORD(wParam), !(mod_->PeekIntParam(kClustersUpdate, t) && !mod_->PeekIntParam(kGlue, t)));
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR ModDlgProcMesh::DlgProc(TimeValue t, IParamMap2*, HWND hWnd, UINT msg, WPARAM wParam, LPARAM) {
  if (!Editing()) return FALSE;
  switch (msg) {
    case WM_INITDIALOG:
      EnableGlueControls(hWnd, mod_->PeekIntParam(kGlue, t) != 0);
      mod_->EnablePreShatterControls(mod_->PeekIntParam(kPreShatter, t) != 0);
      return TRUE;
    case WM_COMMAND:
      // The state comes from the parameter, not from the check box.
      if (LOWORD(wParam) == IDC_GLUE) EnableGlueControls(hWnd, mod_->PeekIntParam(kGlue, t) != 0);
      return FALSE;
    case CC_SPINNER_BUTTONDOWN:
      SpinnerDown();
      return FALSE;
    case CC_SPINNER_BUTTONUP:
      // Mesh spinners depend on the fragment update switch, as those of the Lattice rollout do.
      SpinnerUp(LOWORD(wParam), mod_->PeekIntParam(kFragmentUpdate, t) == 0);
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR ModDlgProcExplode::DlgProc(TimeValue, IParamMap2*, HWND hWnd, UINT msg, WPARAM wParam, LPARAM) {
  if (!Editing()) return FALSE;
  switch (msg) {
    case WM_INITDIALOG: {
      // A missing block or a null string shows as an empty field.
      const MCHAR* suffix = mod_->pblock ? mod_->pblock->GetStr(kSuffix, 0) : nullptr;
      SetWindowTextW(GetDlgItem(hWnd, IDC_SUFFIX), suffix ? suffix : L"");
      StyleButton(hWnd, IDC_EXPLODE, {CBT_PUSH});
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // Both ids pass, but a plain button click has notification code 0 and falls to the default
      // case.
      if (id != IDC_EXPLODE && id != IDC_SUFFIX) return FALSE;
      switch (HIWORD(wParam)) {
        case EN_SETFOCUS: mod_->ip->DisableAccelerators(); break;   // typing is not a shortcut
        // This must undo the EN_SETFOCUS step, or the host's shortcuts would stay off after the
        // field is left.
        case EN_KILLFOCUS: mod_->ip->EnableAccelerators(); break;
        case EN_CHANGE:
          if (ICustEdit* e = GetICustEdit(GetDlgItem(hWnd, IDC_SUFFIX)); e && mod_->pblock) {
            MSTR text;
            e->GetText(text);
            ReleaseICustEdit(e);
            // Each keystroke stores the whole text, and with notifications on each would also
            // announce a change of the block. They must be switched on again straight after, since
            // the setting covers the whole block.
            mod_->pblock->EnableNotifications(FALSE);
            mod_->pblock->SetValue(kSuffix, 0, text.data());
            mod_->pblock->EnableNotifications(TRUE);
          }
          break;
        default: break;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

void EnableGlueControls(HWND rollout, bool glue) {
  // A null window is accepted and ignored, so a caller may pass the handle of a rollout that is
  // not open.
  if (!rollout) return;
  EnableControl(rollout, IDC_RELAX_LABEL, glue);
  EnableControl(rollout, IDC_TESSELLATE_LABEL, glue);
}

}  // namespace shatter
