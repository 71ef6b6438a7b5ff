#pragma once
// The host's triangle-mesh object: what modifier stacks pass along when a
// modifier asks for triObjectClassID, and the object a plug-in creates to
// put a mesh in the scene. Its pipeline copy (MakeShallowCopy) copies the
// mesh and the channel validities.
#include "host/core/object.h"
#include "host/mesh/mesh.h"

class TriObject : public GeomObject {
 public:
  Mesh mesh;

  TriObject() = default;
  Class_ID ClassID() override { return triObjectClassID; }
  void GetClassName(MSTR& s) override { s = L"Editable Mesh"; }
  void InitNodeName(MSTR& s) override { s = L"Mesh"; }
  const MCHAR* GetObjectName() override { return L"Editable Mesh"; }
  Mesh& GetMesh() { return mesh; }

  ObjectState Eval(TimeValue) override { return ObjectState(this); }
  BOOL IsSubClassOf(Class_ID c) override { return c == triObjectClassID || c == mapObjectClassID ? TRUE : FALSE; }
  int CanConvertToType(Class_ID c) override { return c == triObjectClassID ? 1 : 0; }
  Object* ConvertToType(TimeValue, Class_ID c) override { return c == triObjectClassID ? this : nullptr; }
  Object* MakeShallowCopy(ChannelMask channels) override;

  int NumPoints() override { return mesh.getNumVerts(); }
  Point3 GetPoint(int i) override { return mesh.getVert(i); }
  void SetPoint(int i, const Point3& p) override { mesh.setVert(i, p); }
  void GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm = nullptr, BOOL useSel = FALSE) override;
  void GetLocalBoundBox(TimeValue, INode*, ViewExp*, Box3& box) override { box = mesh.getBoundingBox(); }
  void GetWorldBoundBox(TimeValue t, INode* node, ViewExp*, Box3& box) override;
  // The object's own mesh; the caller must not delete it.
  Mesh* GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete) override;

  ReferenceTarget* Clone(RemapDir& remap) override;
  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;
};

TriObject* CreateNewTriObject();
