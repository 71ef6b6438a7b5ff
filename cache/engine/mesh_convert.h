#pragma once
// Between the host's Mesh and the cache's plain mesh record: the snapshot the
// writer stores and the meshes the reader builds.
#include "cache/engine/cache_mesh.h"
#include "host/mesh/mesh.h"

namespace KestrovTools {

// Vertices, faces (material id, smoothing, edge visibility, selection), the
// map channels 0..99 the mesh supports, and specified normals per corner.
CacheMesh FromHostMesh(const Mesh& mesh);
// The record as a host mesh; corners of faces with normals get their own
// explicit, specified normals.
void ToHostMesh(const CacheMesh& in, Mesh& out);

}  // namespace KestrovTools
