#pragma once
// The rollouts' own dialog procedures (the parameter maps bind the
// controls): the Lattice rollout answers the press and release codes of
// the Fragment button by setting the button's checked state, which the
// map then carries into fragment_go.
#include "host/paramblk2/paramblock2.h"

namespace shatter {

class KestrovShatter;

// The private codes of RefreshRolloutButton, in a WM_COMMAND's lParam.
inline constexpr LPARAM kPressCode = 1624;
inline constexpr LPARAM kReleaseCode = 1623;

class ModDlgProcMain : public ParamMap2UserDlgProc {
 public:
  explicit ModDlgProcMain(KestrovShatter* mod) : mod_(mod) {}
  INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void DeleteThis() override { delete this; }

 private:
  KestrovShatter* mod_;
};

}  // namespace shatter
