#pragma once
// The host's triangle-mesh object: what modifier stacks pass along when a
// modifier asks for triObjectClassID, and the object a plug-in creates to
// put a mesh in the scene. Its face data manager is its mesh's
// (GetInterface(FACEDATAMGR_INTERFACE)); its pipeline copy (MakeShallowCopy)
// copies the mesh and the channel validities.
#include "host/core/object.h"
#include "host/mesh/mesh.h"

class TriObject : public GeomObject {
 public:
  Mesh mesh;

  TriObject() = default;
  Mesh& GetMesh() { return mesh; }

  Class_ID ClassID() override { return triObjectClassID; }
  void GetClassName(MSTR& s) override { s = L"Editable Mesh"; }
  void InitNodeName(MSTR& s) override { s = L"Mesh"; }
  const MCHAR* GetObjectName() override { return L"Editable Mesh"; }
  ObjectState Eval(TimeValue) override { return ObjectState(this); }
  BaseInterface* GetInterface(Interface_ID id) override;

  // A TriObject is every mesh type but the polygon mesh, which it becomes
  // as a new PolyObject (triangles joined by hidden edges merged).
  int CanConvertToType(Class_ID t) override;
  Object* ConvertToType(TimeValue t, Class_ID obtype) override;
  BOOL IsSubClassOf(Class_ID c) override { return c == triObjectClassID || c == mapObjectClassID ? TRUE : FALSE; }

  ReferenceTarget* Clone(RemapDir& remap) override;
  Object* MakeShallowCopy(ChannelMask channels) override;
  void ShallowCopy(Object* fromOb, ChannelMask channels) override;
  // The object's own mesh; the caller must not delete it.
  Mesh* GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete) override;

  void GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm = nullptr, BOOL useSel = FALSE) override;
  void GetLocalBoundBox(TimeValue t, INode* inode, ViewExp* vpt, Box3& box) override;
  void GetWorldBoundBox(TimeValue t, INode* inode, ViewExp* vpt, Box3& box) override;
  int NumPoints() override { return mesh.getNumVerts(); }
  Point3 GetPoint(int i) override { return i >= 0 && i < mesh.getNumVerts() ? mesh.verts[size_t(i)] : Point3(); }
  void SetPoint(int i, const Point3& p) override;

  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;
};

// A new, empty TriObject (owned by the reference system once referenced).
TriObject* CreateNewTriObject();
