/*
 * Stores a shape as a list of splines it owns, and wraps it in a scene object that can be drawn,
 * measured, cloned, saved and undone. Callers change knots through the spline pointers, so
 * selections and control points follow only after UpdateSels and InvalidateGeomCache. Polylines
 * and boxes are worked out from the splines at each request. An undoable edit calls HoldShape
 * first, which stores a copy of the whole shape.
 */
#include "host/core/splshape.h"

#include "host/core/classdesc.h"
#include "host/core/hold.h"
#include "host/core/inode.h"

namespace {
enum : USHORT { CH_SHAPE_STEPS = 0x4101, CH_SPLINE = 0x4102 };

class SplineShapeDesc : public ClassDesc {
 public:
  int IsPublic() override { return 1; }
  // The pointer becomes an Animatable before it turns into void*, so the receiver must cast it
  // back to Animatable* and no other type.
  void* Create(BOOL) override { return static_cast<Animatable*>(new SplineShape()); }
  const MCHAR* ClassName() override { return L"Editable Spline"; }
  const MCHAR* InternalName() override { return L"SplineShape"; }
  SClass_ID SuperClassID() override { return SHAPE_CLASS_ID; }
  Class_ID ClassID() override { return splineShapeClassID; }
  const MCHAR* Category() override { return L"Shapes"; }
};
// Swaps the shape with the state it had before an edit.
class ShapeRestore : public RestoreObj {
 public:
  // The copy is taken here, so the record has to be built before the edit. The pin lasts as long
  // as the record does.
  explicit ShapeRestore(SplineShape* s) : s_(s), other_(s->shape) { s_->Pin(); }
  ~ShapeRestore() override { s_->Unpin(); }
  void Restore(int) override { Swap(); }
  void Redo() override { Swap(); }
  MSTR Description() override { return MSTR(L"Shape edit"); }

 private:
  // One swap serves both directions: after an undo other_ holds the edited shape, and the redo
  // puts it back.
  void Swap() {
    std::swap(s_->shape, other_);
    s_->NotifyDependents(FOREVER, PART_GEOM | PART_TOPO, REFMSG_CHANGE);
  }
  SplineShape* s_;
  BezierShape other_;
};
}  // namespace

void SplineShape::HoldShape() {
  if (theHold.Holding()) theHold.Put(new ShapeRestore(this));
}

BezierShape::BezierShape(const BezierShape& o) { *this = o; }

BezierShape& BezierShape::operator=(const BezierShape& o) {
  // Without this test a self-assignment would clear the very splines it is about to copy.
  if (this == &o) return *this;
  steps = o.steps;
  vertSel = o.vertSel;
  segSel = o.segSel;
  polySel = o.polySel;
  splines_.clear();
  // Each spline is duplicated, so the two shapes share no knots and can be edited apart.
  for (const auto& s : o.splines_) splines_.push_back(std::make_unique<Spline3D>(*s));
  return *this;
}

Spline3D* BezierShape::NewSpline(int itype, int dtype, int ptype) {
  // The heap allocation keeps the returned pointer valid while the list grows; it dies when its
  // spline is removed. The selections are not resized here.
  splines_.push_back(std::make_unique<Spline3D>(itype, dtype, ptype));
  return splines_.back().get();
}

void BezierShape::DeleteSpline(int i) {
  if (i < 0 || i >= SplineCount()) return;
  splines_.erase(splines_.begin() + i);
  UpdateSels();
}

void BezierShape::NewShape() {
  splines_.clear();
  UpdateSels();
}

void BezierShape::UpdateSels() {
  const size_t n = splines_.size();
  vertSel.resize(n);
  segSel.resize(n);
  for (size_t i = 0; i < n; ++i) {
    vertSel[i].SetSize(splines_[i]->KnotCount(), true);
    segSel[i].SetSize(splines_[i]->Segments(), true);
  }
  polySel.SetSize(int(n), true);
}

void BezierShape::InvalidateGeomCache() {
  for (auto& s : splines_) s->ComputeBezPoints();
}

Box3 BezierShape::GetBoundingBox(const Matrix3* tm) const {
  Box3 box;
  for (const auto& s : splines_) {
    // Works on a copy, so the box reflects the current knots even if the stored control points lag
    // behind. Handles count too, so the box encloses the curve but may be larger than it.
    Spline3D copy(*s);
    copy.ComputeBezPoints();
    for (const Point3& p : copy.BezPoints()) box += tm ? p * *tm : p;
  }
  return box;
}

void BezierShape::MakePolyShape(PolyShape& shape, int st) const {
  shape.NewShape();
  for (const auto& s : splines_) {
    PolyLine line;
    // Any negative st means the shape's own steps; 0 is a real value and adds no points inside the
    // segments.
    s->MakePolyLine(line, st < 0 ? steps : st);
    if (!line.pts.empty()) shape.lines.push_back(std::move(line));
  }
}

IOResult BezierShape::Save(ISave* s) const {
  s->BeginChunk(CH_SHAPE_STEPS);
  s->WriteValue(int32_t(steps));
  s->EndChunk();
  for (const auto& sp : splines_) {
    s->BeginChunk(CH_SPLINE);
    if (sp->Save(s) != IO_OK) return IO_ERROR;
    s->EndChunk();
  }
  return IO_OK;
}

IOResult BezierShape::Load(ILoad* l) {
  splines_.clear();
  IOResult r;
  while ((r = l->OpenChunk()) == IO_OK) {
    if (l->CurChunkID() == CH_SHAPE_STEPS) {
      int32_t st = 6;
      if (l->ReadValue(st) != IO_OK) return IO_ERROR;
      // Keeps steps within 0..100: a stored 250 loads as 100, a stored -3 as 0.
      steps = st < 0 ? 0 : st > 100 ? 100 : st;
    } else if (l->CurChunkID() == CH_SPLINE) {
      auto sp = std::make_unique<Spline3D>();
      if (sp->Load(l) != IO_OK) return IO_ERROR;
      sp->ComputeBezPoints();
      splines_.push_back(std::move(sp));
    }
    // Chunks with other ids are closed unread, which skips them.
    if (l->CloseChunk() != IO_OK) return IO_ERROR;
  }
  UpdateSels();
  // IO_END is the normal way out of the loop; any other result is a failed read.
  return r == IO_END ? IO_OK : IO_ERROR;
}

void SplineShape::MakePolyShape(TimeValue, PolyShape& out, int steps, BOOL) { shape.MakePolyShape(out, steps); }

void SplineShape::GetDeformBBox(TimeValue, Box3& box, Matrix3* tm, BOOL) { box = shape.GetBoundingBox(tm); }

void SplineShape::GetLocalBoundBox(TimeValue, INode*, ViewExp*, Box3& box) { box = shape.GetBoundingBox(); }

void SplineShape::GetWorldBoundBox(TimeValue t, INode* inode, ViewExp*, Box3& box) {
  if (!inode) {
    box = shape.GetBoundingBox();
    return;
  }
  Matrix3 tm = inode->GetObjectTM(t);
  box = shape.GetBoundingBox(&tm);
}

ReferenceTarget* SplineShape::Clone(RemapDir& remap) {
  auto* copy = new SplineShape();
  copy->shape = shape;
  BaseClone(this, copy, remap);
  return copy;
}

Object* SplineShape::MakeShallowCopy(ChannelMask) {
  auto* copy = new SplineShape();
  // The channel mask is not consulted: the whole shape is copied, whichever channels are asked
  // for.
  copy->shape = shape;
  for (int c = 0; c < NUM_OBJ_CHANS; ++c) copy->SetChannelValidity(c, ChannelValidity(0, c));
  return copy;
}

IOResult SplineShape::Save(ISave* isave) { return shape.Save(isave); }

IOResult SplineShape::Load(ILoad* iload) { return shape.Load(iload); }

ClassDesc* GetSplineShapeDesc() {
  // Built on the first call and shared by later ones; the caller must not delete it.
  static SplineShapeDesc desc;
  return &desc;
}
