#pragma once
// Fetching a node's triangle mesh for a collision shape.
#include <memory>

#include "host/core/inode.h"
#include "host/core/object.h"
#include "host/mesh/mesh.h"

namespace kvbp {

// A node and an owned copy of its mesh (null when it has none).
struct NodeMeshHolder {
  INode* node = nullptr;
  std::unique_ptr<Mesh> mesh;
};

// The view an object is asked for its render mesh with: identity
// world-to-view, a 640 x 480 screen, points projected as their x and y.
class NullView : public View {
 public:
  NullView();
  ~NullView() override = default;
  Point2 ViewToScreen(Point3 p) override { return Point2(p.x, p.y); }
};

// Evaluates the node at t and copies its mesh into the holder: the render
// mesh of geometry when useRenderMesh is set, otherwise the object converted
// to a triangle mesh. A shape that follows its viewport settings is converted
// when it displays its render mesh and refused otherwise; one that follows
// its render settings gives its render mesh when renderable, else converts. Isolated vertices and map vertices
// are removed from the copy. False, and no mesh, for anything that is not
// geometry or a shape, or whose mesh has no vertex or no face.
bool GetNodeRenderMesh(INode* node, NodeMeshHolder* holder, TimeValue t, bool useRenderMesh);

}  // namespace kvbp
