#pragma once
// The listener's user-interface calls: acting on the host's windows as a
// user would, and reading them back (kvhost --help lists them):
// - the command panel: max modify mode / max create mode, modPanel
//   (setCurrentObject, getCurrentObject), subobjectLevel;
// - rollouts, named by title or 1-based number, and their controls by id:
//   uiRollouts, uiRolloutOpen, uiOpenRollout, uiPress, uiRightClick, uiCheck,
//   uiType, uiSetValue, uiSpinnerDrag, uiSelect, uiDoubleClick, uiPick, and
//   uiValue, uiText, uiEnabled, uiVisible, uiChecked; writeRollouts;
// - pick modes: pickNode; modal and file dialogs: answerDialog,
//   answerFileDialog.
// A call that acts on a control is the user's own action: what the script
// line did before it is kept as an undo step of its own, the action makes
// its own steps (a control change is one), and the rest of the line is
// held again from there.
#include <string>

#include "host/kvhost/script_interp.h"

namespace kvhost::script {
void AddUIBuiltins(Interpreter& in);
// subobjectLevel and modPanel for the scene binding.
bool GetUIGlobal(const std::wstring& name, FPValue& out);
bool SetUIGlobal(const std::wstring& name, const FPValue& v);
}  // namespace kvhost::script

namespace kvhost {
// The open rollouts as text: the object edited, then each rollout's title
// and state, then each of its controls in dialog order with id, kind,
// caption, value and states. Empty when nothing is being edited.
std::wstring DescribeRollouts();
bool WriteRollouts(const std::string& path, std::string& error);
}  // namespace kvhost
