#pragma once
// The interpreter's view of the host scene (GetCOREInterface): $Name node
// lookup; node properties .name .pos .rotation .scale .transform
// .wirecolor .modifiers .baseObject; parameters of objects and modifiers by
// their internal names (on a node, those of its base object), read and
// written at the interpreter's time through the parameter block (so
// accessors and validators apply); functions and properties of an
// object's published mixin interfaces; creation by class name with
// parameter keywords and, for scene objects, a node with the keywords
// name:, pos:, rotation:, scale:, wirecolor:; and the host functions
// addModifier, getNodeByName, delete, select, redrawViews.
// The statements that start on one source line are one undo step,
// cancelled as a whole when any of them fails.
#include <memory>

#include "host/kvhost/script_interp.h"

namespace kvhost::script {

std::unique_ptr<SceneBinding> MakeSceneBinding();

}  // namespace kvhost::script
