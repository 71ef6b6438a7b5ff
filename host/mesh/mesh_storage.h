#pragma once
// A Mesh in the host's chunked scene storage: geometry, selections and
// their level, display and mesh flags, map channels, vertex data channels
// and specified normals. Face data channels belong to the plug-ins that
// made them and are not stored.
#include "host/mesh/mesh.h"
#include "host/util/storage.h"

IOResult SaveMesh(ISave& isave, const Mesh& m);
// Reads the chunks of one saved mesh at the current level. On IO_ERROR
// (damaged, truncated or inconsistent data) m is left unchanged.
IOResult LoadMesh(ILoad& iload, Mesh& m);
