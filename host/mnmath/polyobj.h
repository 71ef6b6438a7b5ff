#pragma once
// The host's polygon-mesh object (polyObjectClassID): an MNMesh carried up
// the modifier stack. A triangle-mesh object (or any object that becomes
// one) converts to it by SetFromTri and MakePolyMesh, so triangles joined by
// hidden edges become polygons; it converts back to a TriObject through
// OutToTri. Conversions carry the channel validities; the pipeline copy
// copies the mesh. Scene files keep its mesh as triangles with hidden
// diagonals (polygons come back merged as on conversion). Its face data
// manager is its mesh's.
#include "host/core/object.h"
#include "host/mnmath/mnmesh.h"

class TriObject;

class PolyObject : public GeomObject {
 public:
  MNMesh mm;

  PolyObject() = default;
  MNMesh& GetMesh() { return mm; }

  Class_ID ClassID() override { return polyObjectClassID; }
  void GetClassName(MSTR& s) override { s = L"Editable Poly"; }
  void InitNodeName(MSTR& s) override { s = L"Poly"; }
  const MCHAR* GetObjectName() override { return L"Editable Poly"; }
  ObjectState Eval(TimeValue) override { return ObjectState(this); }
  BaseInterface* GetInterface(Interface_ID id) override;

  int CanConvertToType(Class_ID t) override;
  Object* ConvertToType(TimeValue t, Class_ID obtype) override;
  BOOL IsSubClassOf(Class_ID c) override { return c == polyObjectClassID || c == mapObjectClassID ? TRUE : FALSE; }

  ReferenceTarget* Clone(RemapDir& remap) override;
  Object* MakeShallowCopy(ChannelMask channels) override;
  void ShallowCopy(Object* fromOb, ChannelMask channels) override;
  // A new triangle mesh of the polygons; the caller deletes it.
  Mesh* GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete) override;

  void GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm = nullptr, BOOL useSel = FALSE) override;
  void GetLocalBoundBox(TimeValue t, INode* inode, ViewExp* vpt, Box3& box) override;
  void GetWorldBoundBox(TimeValue t, INode* inode, ViewExp* vpt, Box3& box) override;
  int NumPoints() override { return mm.VNum(); }
  Point3 GetPoint(int i) override { return i >= 0 && i < mm.VNum() ? mm.P(i) : Point3(); }
  void SetPoint(int i, const Point3& p) override;

  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;
};

// A new, empty polygon-mesh object.
PolyObject* CreateEditablePolyObject();
// A new polygon-mesh object of a triangle mesh (hidden edges merged away),
// with the validities of tri's channels.
PolyObject* PolyObjectFromTri(TriObject* tri);
