#pragma once
// What the cache object draws besides its mesh: the icon (an emblem standing
// across the icon plane, the lettering "KVC" and two squares in that plane;
// 104 vertices and 114 faces, spanning x -0.5 .. 0.5 and y -1.03 .. 0.5 at
// size 1) and the gizmo's three circles.
#include <vector>

#include "host/mesh/mesh.h"

namespace kvcache {

// The icon at `size` (every vertex of the unit shape times size); a negative
// size gives an empty mesh.
void BuildIconMesh(float size, Mesh& out);

// The gizmo: three closed circles of `radius`, 16 segments each, in the XY,
// YZ and ZX planes, starting at (r, 0, 0), (0, r, 0) and (0, 0, r); each
// circle's 17 points end where it starts.
std::vector<std::vector<Point3>> CacheGizmoCircles(float radius);

}  // namespace kvcache
