// The extension's globals, defined in one place so that they are built in
// this order at load (world, node lists and offsets, the interface, which
// registers itself with the host, then the watch on the scene's
// notifications) and destroyed in reverse at unload.
#include "physics/plugin/extension_state.h"

#include "physics/plugin/kvbp_interface.h"
#include "physics/plugin/scene_watch.h"

namespace kvbp {
namespace {

BulletWorld theWorld;
NodeRegistry theRegistry;
KVBulletStaticInterface theInterface;
SceneWatch theWatch;

}  // namespace

BulletWorld& GetWorld() { return theWorld; }
NodeRegistry& GetRegistry() { return theRegistry; }

}  // namespace kvbp
