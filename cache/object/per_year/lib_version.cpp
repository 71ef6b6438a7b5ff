// The host SDK version constant of the build's host year.
#include "host/core/plugin.h"

KV_PLUGIN_EXPORT ULONG LibVersion() { return VERSION_3DSMAX; }
