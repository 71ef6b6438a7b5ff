#pragma once
// A node's triangle mesh as a plug-in takes it for its own use (a collision
// shape, a cache snapshot): evaluated at a time, copied, and cleaned of what
// no face uses.
#include "host/core/inode.h"
#include "host/core/object.h"
#include "host/mesh/mesh.h"

// The view an object is asked for its render mesh with: identity
// world-to-view, a 640 x 480 screen, points projected as their x and y.
class NullView : public View {
 public:
  NullView();
  Point2 ViewToScreen(Point3 p) override { return Point2(p.x, p.y); }
};

// Evaluates the node at t (hidden nodes too) and copies its mesh into out:
// geometry gives its render mesh when useRenderMesh is set (no fallback),
// otherwise the object converted to a triangle mesh. A shape that follows its
// viewport settings is converted when it displays its render mesh and gives
// nothing otherwise; one that follows its render settings gives its render
// mesh when renderable, else it is converted. Isolated vertices and map
// vertices are removed from the copy and its caches invalidated. False, and
// out untouched, for anything that is not geometry or a shape, or whose mesh
// has no vertex or no face.
bool GetNodeMeshCopy(INode* node, TimeValue t, bool useRenderMesh, Mesh& out);
