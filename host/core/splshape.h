#pragma once
// Bezier shapes and the host's editable spline object. A BezierShape owns
// its splines (NewSpline appends one); UpdateSels sizes the knot, segment
// and spline selections to the splines; its polylines sample curves with
// `steps` points between knots (6, as a new shape has). SplineShape
// (splineShapeClassID, super class SHAPE_CLASS_ID, created by
// Interface::CreateInstance or by scripts as SplineShape()) holds one
// BezierShape, draws and exports as polylines, and saves its splines with
// the scene. It converts to no mesh (a shape node shows as lines only).
#include <memory>
#include <vector>

#include "host/core/shapeobj.h"
#include "host/core/spline3d.h"
#include "host/util/bitarray.h"

class ClassDesc;

class BezierShape {
 public:
  int steps = 6;
  // Per spline: selected knots and segments; one bit per spline.
  std::vector<BitArray> vertSel, segSel;
  BitArray polySel;

  BezierShape() = default;
  BezierShape(const BezierShape& o);
  BezierShape& operator=(const BezierShape& o);

  Spline3D* NewSpline(int itype = KTYPE_CORNER, int dtype = KTYPE_BEZIER, int ptype = PARM_UNIFORM);
  int SplineCount() const { return int(splines_.size()); }
  Spline3D* GetSpline(int i) { return i >= 0 && i < SplineCount() ? splines_[size_t(i)].get() : nullptr; }
  const Spline3D* GetSpline(int i) const { return i >= 0 && i < SplineCount() ? splines_[size_t(i)].get() : nullptr; }
  void DeleteSpline(int i);
  // Removes every spline.
  void NewShape();
  void UpdateSels();
  // Control points follow the knots (ComputeBezPoints on every spline).
  void InvalidateGeomCache();
  // The box of every knot and handle (tm applied when given).
  Box3 GetBoundingBox(const Matrix3* tm = nullptr) const;
  void MakePolyShape(PolyShape& shape, int steps = -1) const;

  IOResult Save(ISave* s) const;
  IOResult Load(ILoad* l);

 private:
  std::vector<std::unique_ptr<Spline3D>> splines_;
};

class SplineShape : public ShapeObject {
 public:
  BezierShape shape;

  Class_ID ClassID() override { return splineShapeClassID; }
  void GetClassName(MSTR& s) override { s = L"Editable Spline"; }
  void InitNodeName(MSTR& s) override { s = L"Shape"; }
  const MCHAR* GetObjectName() override { return L"Editable Spline"; }
  ObjectState Eval(TimeValue) override { return ObjectState(this); }
  int IsRenderable() override { return 0; }
  int CanConvertToType(Class_ID t) override { return t == splineShapeClassID || t == genericShapeClassID ? 1 : 0; }
  Object* ConvertToType(TimeValue, Class_ID t) override { return CanConvertToType(t) ? this : nullptr; }
  BOOL IsSubClassOf(Class_ID c) override { return c == splineShapeClassID ? TRUE : FALSE; }

  // Puts a restore record of the shape as it is now when the hold is on, so
  // the edit about to follow undoes and redoes; changes notify dependents.
  void HoldShape();

  void MakePolyShape(TimeValue t, PolyShape& out, int steps = -1, BOOL optimize = FALSE) override;
  int NumberOfCurves(TimeValue) override { return shape.SplineCount(); }
  void GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm = nullptr, BOOL useSel = FALSE) override;
  void GetLocalBoundBox(TimeValue t, INode* inode, ViewExp* vpt, Box3& box) override;
  void GetWorldBoundBox(TimeValue t, INode* inode, ViewExp* vpt, Box3& box) override;

  ReferenceTarget* Clone(RemapDir& remap) override;
  Object* MakeShallowCopy(ChannelMask channels) override;
  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;
};

// The class descriptor (public: scripts create it as SplineShape).
ClassDesc* GetSplineShapeDesc();
