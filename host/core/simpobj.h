#pragma once
// Procedural objects that build a triangle mesh from their parameters.
// SimpleObject2 owns the mesh and its validity (ivalid): UpdateMesh(t)
// rebuilds it through BuildMesh(t) only when ivalid does not contain t. A
// change of a referenced parameter block empties ivalid. For the stack the
// object converts to a TriObject holding a copy of the mesh, valid over
// ivalid. Eval asks the object's validity at t before it updates the mesh,
// as the host's pipeline does, so an object that marks its own work from
// its animated parameters there builds with those marks.
//
// Reference 0 is the parameter block; in an older scene it holds an older
// kind of block until the object's post-load conversion replaces it, and
// pblock2 is null meanwhile.
#include "host/core/object.h"
#include "host/mesh/mesh.h"
#include "host/paramblk2/paramblock2.h"

class SimpleObject2 : public GeomObject {
 public:
  Mesh mesh;
  Interval ivalid = NEVER;
  IParamBlock2* pblock2 = nullptr;  // reference 0
  BOOL suspendSnap = FALSE;

  SimpleObject2();
  // Builds mesh for time t and sets ivalid.
  virtual void BuildMesh(TimeValue t) = 0;
  virtual BOOL OKtoDisplay(TimeValue) { return TRUE; }
  virtual void InvalidateUI() {}
  void UpdateMesh(TimeValue t);

  ObjectState Eval(TimeValue t) override;
  Interval ObjectValidity(TimeValue t) override;
  BOOL IsSubClassOf(Class_ID c) override;
  int CanConvertToType(Class_ID obtype) override;
  Object* ConvertToType(TimeValue t, Class_ID obtype) override;
  void GetCollapseTypes(Tab<Class_ID>& clist, Tab<MSTR*>& nlist) override;
  BOOL HasUVW() { return TRUE; }
  void SetGenUVW(BOOL) {}
  int IntersectRay(TimeValue, struct Ray&, float&, Point3&) { return 0; }
  const MCHAR* GetObjectName() override { return L"Object"; }

  int NumPoints() override { return mesh.getNumVerts(); }
  Point3 GetPoint(int i) override { return mesh.getVert(i); }
  void GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm = nullptr, BOOL useSel = FALSE) override;
  void GetLocalBoundBox(TimeValue t, INode*, ViewExp*, Box3& box) override;
  void GetWorldBoundBox(TimeValue t, INode* node, ViewExp*, Box3& box) override;
  Mesh* GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete) override;

  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int i) override { return i == 0 ? ref0_ : nullptr; }
  // The parameter block, which the object cannot do without (or, while a
  // scene loads, an older block its conversion waits for).
  bool AcceptsReference(int which, RefTargetHandle t) override;
  int NumSubs() override { return 1; }
  Animatable* SubAnim(int i) override { return i == 0 ? pblock2 : nullptr; }
  int NumParamBlocks() override { return 1; }
  IParamBlock2* GetParamBlock(int i) override { return i == 0 ? pblock2 : nullptr; }
  IParamBlock2* GetParamBlockByID(BlockID id) override { return pblock2 && pblock2->ID() == id ? pblock2 : nullptr; }
  // A parameter change empties the mesh validity and passes the change on.
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID, RefMessage message,
                             BOOL propagate) override;
  void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) override;
  void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) override;

 protected:
  void SetReference(int i, RefTargetHandle t) override {
    if (i != 0) return;
    ref0_ = t;
    pblock2 = dynamic_cast<IParamBlock2*>(t);
  }

 private:
  RefTargetHandle ref0_ = nullptr;
};
