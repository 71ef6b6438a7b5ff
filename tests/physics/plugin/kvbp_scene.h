#pragma once
// A small scene for the extension's tests: mesh nodes in the host's scene
// and calls of kvbp functions by name, as a script makes them.
#include <initializer_list>
#include <string>
#include <vector>

#include "host/core/inode.h"
#include "host/core/object.h"
#include "host/mesh/mesh.h"
#include "host/script/fpinterface.h"

namespace kvbp::test {

// An axis-aligned box mesh from lo to hi.
Mesh BoxMesh(Point3 lo, Point3 hi);
// A closed L-shaped prism (not convex), 3 x 3 x 1 units.
Mesh LMesh();
Mesh SphereMesh(float radius);

// A geometry object that renders a fixed mesh.
class MeshObject : public GeomObject {
 public:
  explicit MeshObject(const Mesh& m);
  Class_ID ClassID() override { return Class_ID(0x6b760001, 0x70687973); }
  void GetClassName(MSTR& s) override { s = L"MeshObject"; }
  Mesh* GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete) override;
  Mesh mesh;
};
// A node of a MeshObject at a position, outside any KvbpScene.
INode* MakeMeshNode(const Mesh& mesh, const Point3& at, const wchar_t* name);

FPValue NodeArg(INode* node);
FPValue Str(const wchar_t* s);

class KvbpScene {
 public:
  KvbpScene();
  // Removes every body and deletes the nodes made here.
  ~KvbpScene();
  INode* AddNode(const Mesh& mesh, const Point3& at, const wchar_t* name = L"Node");
  // Calls a kvbp function by name; fails the test when it is unknown or
  // does not answer FPS_OK.
  FPValue Call(const wchar_t* name, std::vector<FPValue> args = {});
  FPInterfaceDesc* Interface() const { return kvbp_; }

 private:
  FPInterfaceDesc* kvbp_;
  std::vector<INode*> nodes_;
};

}  // namespace kvbp::test
