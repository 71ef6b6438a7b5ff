#pragma once
// The user procedures of the trace object's rollouts: Parameters (the two
// aspect buttons and their tooltips), Bitmap / TextureMap (Show Current),
// Interior (Create Shape), Advanced Parameters (Reload / Update) and
// Extension / Shell (nothing of its own). A command is known by the
// control id in the low word of wParam.
namespace trace {

class kvTrace_obj;

// Creates the five procedures for obj and gives them to the open maps,
// which own them from then on.
void InstallRolloutProcs(kvTrace_obj* obj);

}  // namespace trace
