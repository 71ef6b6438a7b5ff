#pragma once
// Shape objects (splines and other curves) as the host sees them: geometry
// of the shape super class that may be rendered as a mesh. Whether that mesh
// comes from the viewport or the render settings, and whether it is drawn
// at all, are switches of the shape. The stand-in's defaults: the render
// settings are used (GetUseViewport false), the viewport does not display
// the render mesh, and the shape is not renderable, as a new spline starts.
#include "host/core/object.h"
#include "host/core/polyshape.h"

class ShapeObject : public GeomObject {
 public:
  SClass_ID SuperClassID() override { return SHAPE_CLASS_ID; }
  int IsShapeObject() override { return TRUE; }
  // True when the shape's mesh follows its viewport settings.
  virtual BOOL GetUseViewport() { return FALSE; }
  // True when the viewport shows the shape as its render mesh.
  virtual BOOL GetDispRenderMesh() { return FALSE; }
  // True when the shape is rendered (as a mesh).
  virtual BOOL GetRenderable() { return FALSE; }
  // The shape at t as polylines, curves sampled with steps points between
  // knots (the shape's own count when steps is negative). Empty unless the
  // shape says otherwise.
  virtual void MakePolyShape(TimeValue, PolyShape& shape, int /*steps*/ = -1, BOOL /*optimize*/ = FALSE) {
    shape.NewShape();
  }
  virtual int NumberOfCurves(TimeValue) { return 0; }
};
