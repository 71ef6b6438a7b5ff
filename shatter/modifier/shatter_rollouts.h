#pragma once
// The rollouts' own dialog procedures (the parameter maps bind the
// controls): button styles and images, the Lattice rollout's fragment-type
// toolbar and lock ratios, the press and release codes of the go buttons,
// control enabling, the explode suffix field, and the spinner-drag
// protocol: a held spinner sets lastParamId to -1, so the stage
// invalidation waits (unless the stage is interactive); its release sets
// lastParamId to the spinner's parameter and lets the block report the
// final value once. Every procedure does nothing while the modifier is not
// being edited.
#include "host/paramblk2/paramblock2.h"

namespace shatter {

class KestrovShatter;

// The private codes of RefreshRolloutButton, in a WM_COMMAND's lParam.
inline constexpr LPARAM kPressCode = 1624;
inline constexpr LPARAM kReleaseCode = 1623;

// Highlight colours of the check and push buttons and of the toolbar tools.
inline constexpr COLORREF kButtonHighlight = 0x0060FF;
inline constexpr COLORREF kToolHighlight = 0x2D2D2D;

class ModDlgProc : public ParamMap2UserDlgProc {
 public:
  explicit ModDlgProc(KestrovShatter* mod) : mod_(mod) {}
  ~ModDlgProc() override;
  void DeleteThis() override { delete this; }

 protected:
  // The spinner-drag protocol; `notifyOnRelease` says whether the release
  // reports the final value (the stage did not follow the drag).
  void SpinnerDown();
  void SpinnerUp(int spinnerId, bool notifyOnRelease);
  bool Editing() const;
  // The rollout's image lists, made on first use and freed with the
  // procedure (when its rollout closes).
  HIMAGELIST ButtonImages();
  HIMAGELIST ToolbarImages();
  KestrovShatter* mod_;

 private:
  HIMAGELIST buttonImages_ = nullptr, toolbarImages_ = nullptr;
};

class ModDlgProcMain : public ModDlgProc {
 public:
  using ModDlgProc::ModDlgProc;
  INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class ModDlgProcDamage : public ModDlgProc {
 public:
  using ModDlgProc::ModDlgProc;
  INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class ModDlgProcClusters : public ModDlgProc {
 public:
  using ModDlgProc::ModDlgProc;
  INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  HWND Window() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
};

class ModDlgProcMesh : public ModDlgProc {
 public:
  using ModDlgProc::ModDlgProc;
  INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class ModDlgProcExplode : public ModDlgProc {
 public:
  using ModDlgProc::ModDlgProc;
  INT_PTR DlgProc(TimeValue t, IParamMap2* map, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
};

// Enables the Mesh rollout's Relax and Tessellate labels by mesh_glue.
void EnableGlueControls(HWND rollout, bool glue);

}  // namespace shatter
