#pragma once
// What the host program does with parameter maps beyond the plug-ins'
// calls: the map of a rollout window, and assigning a map or material to a
// map button as the host's browser would (one undo step).
#include <string>

#include "host/paramblk2/paramblock2.h"

namespace kv {
IParamMap2* ParamMapOfRollout(HWND rollout);
bool AssignToMapButton(HWND rollout, int ctrlId, ReferenceTarget* target, std::wstring* error = nullptr);
}  // namespace kv
