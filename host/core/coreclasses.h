#pragma once
// Class descriptors of the host's own scene classes (nodes, derived
// objects, controllers, triangle- and polygon-mesh objects, the standard and multi
// materials, the editable spline, older parameter blocks), so scene files
// and scripts create them through the class directory like plug-in
// classes. Not public (never listed for creation by users) but for the
// editable spline, which scripts create as SplineShape.
#include "host/core/classdesc.h"

// Adds the host classes to the class directory (once; later calls do nothing).
void RegisterCoreClasses();
