#pragma once
// Scene objects and the state that flows up a modifier stack. An object
// keeps a validity interval per channel; the pipeline output is valid over
// the intersection of its channels' intervals.
#include "host/core/reference.h"
#include "host/geom/box3.h"
#include "host/geom/quat.h"
#include "host/util/tab.h"

class INode;
class Object;
class CreateMouseCallBack;
class Mesh;
class View;
class ViewExp;
class GraphicsWindow;
struct IPoint2;

// Class ids of host classes.
extern const Class_ID triObjectClassID;      // TriObject
extern const Class_ID defObjectClassID;      // any object (a modifier's generic input)
extern const Class_ID mapObjectClassID;      // mappable objects
extern const Class_ID genericShapeClassID;
extern const Class_ID splineShapeClassID;
extern const Class_ID polyObjectClassID;
extern const Class_ID derivObjClassID;
extern const Class_ID dummyClassID;

// The object at the top of a pipeline stage, with the transform the stage
// adds (space warps; identity here).
class ObjectState {
 public:
  Object* obj = nullptr;
  Matrix3 tm;
  Interval tmValid = FOREVER;
  Interval mtlValid = FOREVER;
  ObjectState() = default;
  explicit ObjectState(Object* o) : obj(o) {}
  Interval Validity(TimeValue t) const;
  const Matrix3* GetTM() const { return &tm; }
  void SetTM(const Matrix3* m, Interval v) { tm = m ? *m : Matrix3(); tmValid = v; }
};

class ISubObjType;
class HitRecord;
class XFormModes;
class SubObjAxisCallback;
class ModContext;

// What objects and modifiers share: sub-object levels and their transforms.
class BaseObject : public ReferenceTarget {
 public:
  // Level types (level i + 1 is type i); an index of -1 asks for the type of
  // the stack's selection.
  virtual int NumSubObjTypes() { return 0; }
  virtual ISubObjType* GetSubObjType(int) { return nullptr; }
  virtual void ActivateSubobjSel(int /*level*/, XFormModes& /*modes*/) {}
  virtual void Move(TimeValue, Matrix3& /*partm*/, Matrix3& /*tmAxis*/, Point3& /*val*/, BOOL /*localOrigin*/ = FALSE) {}
  virtual void Rotate(TimeValue, Matrix3& /*partm*/, Matrix3& /*tmAxis*/, Quat& /*val*/, BOOL /*localOrigin*/ = FALSE) {}
  virtual void Scale(TimeValue, Matrix3& /*partm*/, Matrix3& /*tmAxis*/, Point3& /*val*/, BOOL /*localOrigin*/ = FALSE) {}
  virtual void TransformStart(TimeValue) {}
  virtual void TransformFinish(TimeValue) {}
  virtual void TransformCancel(TimeValue) {}
  virtual void GetSubObjectCenters(SubObjAxisCallback*, TimeValue, INode*, ModContext*) {}
  virtual void GetSubObjectTMs(SubObjAxisCallback*, TimeValue, INode*, ModContext*) {}
  // Selects (or deselects) the sub-objects of the hit list: the first hit,
  // or all of them with all; invert flips them instead.
  virtual void SelectSubComponent(HitRecord* /*hits*/, BOOL /*selected*/, BOOL /*all*/, BOOL /*invert*/ = FALSE) {}
  virtual int SubObjectIndex(HitRecord*) { return 0; }
  // Hit test of the sub-objects at the current level (the modifier
  // context is null for an object): log each hit on vpt; the result is
  // whether anything was hit.
  virtual int HitTest(TimeValue, INode*, int /*type*/, int /*crossing*/, int /*flags*/, IPoint2*, ViewExp*,
                      ModContext*) {
    return 0;
  }
  // Mapping coordinates the object or modifier makes itself: whether it has
  // them, and the request to make them (for every channel, or one).
  virtual BOOL HasUVW() { return FALSE; }
  virtual void SetGenUVW(BOOL) {}
  virtual void SetGenUVW(int /*mapChannel*/, BOOL) {}
  virtual void ClearSelection(int) {}
  virtual void SelectAll(int) {}
  virtual void InvertSelection(int) {}
  virtual CreateMouseCallBack* GetCreateMouseCallBack() { return nullptr; }
};

class Object : public BaseObject {
 public:
  Object();

  // Evaluates the object at t: builds what it shows and returns itself.
  virtual ObjectState Eval(TimeValue t) = 0;
  // Validity of the object's result around t.
  virtual Interval ObjectValidity(TimeValue t);
  virtual void InitNodeName(MSTR& s) { GetClassName(s); }
  virtual const MCHAR* GetObjectName() { return L"Object"; }

  virtual int IsRenderable() { return 0; }
  virtual int IsShapeObject() { return FALSE; }
  virtual BOOL IsWorldSpaceObject() { return FALSE; }
  virtual BOOL IsParticleSystem() { return FALSE; }
  // True when this object is of class cid or converts to it trivially.
  virtual BOOL IsSubClassOf(Class_ID cid) { return cid == ClassID() ? TRUE : FALSE; }

  virtual int CanConvertToType(Class_ID obtype) { return obtype == ClassID() ? 1 : 0; }
  // A new object of type obtype (or this object when it already is one).
  // The caller deletes a returned object that is not this one.
  virtual Object* ConvertToType(TimeValue, Class_ID obtype) { return obtype == ClassID() ? this : nullptr; }
  virtual Class_ID PreferredCollapseType() { return ClassID(); }
  virtual void GetCollapseTypes(Tab<Class_ID>& clist, Tab<MSTR*>& nlist);

  // Channel validity; channels are the *_CHAN_NUM numbers.
  virtual Interval ChannelValidity(TimeValue t, int nchan);
  virtual void SetChannelValidity(int nchan, Interval v);
  // Narrows a channel's validity (modifiers call it on their output).
  virtual void UpdateValidity(int nchan, Interval v);
  virtual void InvalidateChannels(ChannelMask channels);
  // The validity of every channel together.
  Interval ValidityOfChannels(TimeValue t);

  // A copy of this object for the next pipeline stage; the default is a
  // full Clone. The copy is owned by the pipeline.
  virtual Object* MakeShallowCopy(ChannelMask channels);
  virtual void ShallowCopy(Object* /*fromOb*/, ChannelMask /*channels*/) {}
  virtual void FreeChannels(ChannelMask) {}
  virtual void NewAndCopyChannels(ChannelMask) {}
  virtual BOOL IsObjectLocked() { return locked_ ? TRUE : FALSE; }
  virtual void LockObject() { locked_ = true; }
  virtual void UnlockObject() { locked_ = false; }

  virtual void GetDeformBBox(TimeValue t, Box3& box, Matrix3* tm = nullptr, BOOL useSel = FALSE);
  virtual void GetLocalBoundBox(TimeValue, INode*, ViewExp*, Box3& box) { box.Init(); }
  virtual void GetWorldBoundBox(TimeValue, INode*, ViewExp*, Box3& box) { box.Init(); }
  virtual int Display(TimeValue, INode*, ViewExp*, int /*flags*/) { return 0; }
  using BaseObject::HitTest;
  virtual int HitTest(TimeValue, INode*, int /*type*/, int /*crossing*/, int /*flags*/, IPoint2*, ViewExp*) { return 0; }
  virtual int NumPoints() { return 0; }
  virtual Point3 GetPoint(int) { return Point3(); }
  virtual void SetPoint(int, const Point3&) {}

  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override { return REF_SUCCEED; }

 private:
  Interval chanValid_[NUM_OBJ_CHANS];
  bool locked_ = false;
};

class GeomObject : public Object {
 public:
  SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
  int IsRenderable() override { return 1; }
  ObjectState Eval(TimeValue) override { return ObjectState(this); }
  // The mesh to render; needDelete tells the caller to delete it.
  virtual Mesh* GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete);
};

class HelperObject : public Object {
 public:
  SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
  ObjectState Eval(TimeValue) override { return ObjectState(this); }
  int CanConvertToType(Class_ID) override { return 0; }
  Object* ConvertToType(TimeValue, Class_ID) override { return nullptr; }
};

// A render view: world-to-view transform and screen size.
class View {
 public:
  Matrix3 worldToView;
  Matrix3 affineTM;
  int projType = 0;
  float fov = 0.785398f;
  float pixelSize = 1.f;
  float screenW = 640.f, screenH = 480.f;
  int flags = 0;
  virtual ~View() = default;
  virtual Point2 ViewToScreen(Point3 p) = 0;
  virtual BOOL CheckForRenderAbort() { return FALSE; }
  virtual int Execute(int /*cmd*/, void* /*arg1*/ = nullptr, void* /*arg2*/ = nullptr, void* /*arg3*/ = nullptr) { return 0; }
  virtual void* GetInterface(ULONG) { return nullptr; }
};
