// The extension's globals, defined in one place so that they are built in
// this order at load (world, node lists and offsets, then the interface,
// which registers itself with the host) and destroyed in reverse at unload.
#include "physics/plugin/extension_state.h"

#include "physics/plugin/kvbp_interface.h"

namespace kvbp {
namespace {

BulletWorld theWorld;
NodeRegistry theRegistry;
KVBulletStaticInterface theInterface;

}  // namespace

BulletWorld& GetWorld() { return theWorld; }
NodeRegistry& GetRegistry() { return theRegistry; }

}  // namespace kvbp
