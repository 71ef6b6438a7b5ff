#pragma once
// Controllers: animated values with keys. A controller with no keys holds
// one constant value; with keys it interpolates between them (linear for
// positions, scales and floats, spherical for rotations) and holds the end
// values outside the key range. SetValue at a time with the animate switch
// on sets (or adds) a key there; with it off it moves the whole track by
// the change (or sets the constant value when there are no keys).
//
// The Matrix3 (PRS) controller owns position, rotation and scale
// sub-controllers as references 0, 1 and 2 and composes
// scale * rotation * translation.
#include <vector>

#include "host/core/reference.h"
#include "host/geom/matrix3.h"
#include "host/geom/quat.h"
#include "host/util/tab.h"

enum GetSetMethod { CTRL_ABSOLUTE, CTRL_RELATIVE };

// Scale with its axis orientation.
struct ScaleValue {
  Point3 s{1, 1, 1};
  Quat q;
  ScaleValue() = default;
  ScaleValue(const Point3& s_) : s(s_) {}
  ScaleValue(const Point3& s_, const Quat& q_) : s(s_), q(q_) {}
};

// A transform change handed to a Matrix3 controller.
enum SetXFormCommand { XFORM_MOVE, XFORM_ROTATE, XFORM_SCALE, XFORM_SET };
class SetXFormPacket {
 public:
  SetXFormCommand command = XFORM_SET;
  Matrix3 tmParent;
  Matrix3 tmAxis;
  Point3 p;        // move vector / scale factors
  Quat q;          // rotation
  AngAxis aa;
  BOOL localOrigin = FALSE;
  // Set the whole transform (in world space, with the parent's transform).
  SetXFormPacket(const Matrix3& mat, const Matrix3& par = Matrix3()) : command(XFORM_SET), tmParent(par), tmAxis(mat) {}
  // Move by v, expressed in the axis system.
  SetXFormPacket(const Point3& v, const Matrix3& par, const Matrix3& a)
      : command(XFORM_MOVE), tmParent(par), tmAxis(a), p(v) {}
  SetXFormPacket(const Quat& qq, BOOL l, const Matrix3& par, const Matrix3& a)
      : command(XFORM_ROTATE), tmParent(par), tmAxis(a), q(qq), aa(qq), localOrigin(l) {}
  SetXFormPacket(const AngAxis& aaa, BOOL l, const Matrix3& par, const Matrix3& a)
      : command(XFORM_ROTATE), tmParent(par), tmAxis(a), q(aaa), aa(aaa), localOrigin(l) {}
  SetXFormPacket(const Point3& s, BOOL l, const Matrix3& par, const Matrix3& a)
      : command(XFORM_SCALE), tmParent(par), tmAxis(a), p(s), localOrigin(l) {}
};

// One key of a controller; value types by controller kind.
struct ControlKey {
  TimeValue time = 0;
  float f = 0;      // float
  Point3 p;         // position / point3 / scale factors
  Quat q;           // rotation (absolute)
  DWORD flags = 0;  // selection and tangent flags, kept for editors
};

class Control : public ReferenceTarget {
 public:
  // What the controller animates.
  enum class Kind { Float, Point3, Position, Rotation, Scale, Matrix3 };
  Control() = default;

  virtual Kind ControlKind() const = 0;
  // Reads the value at t, narrowing valid. CTRL_RELATIVE applies the
  // value to the incoming one (Matrix3: *val = value * *val, position:
  // pre-translate, rotation: pre-rotate, scale: pre-scale); CTRL_ABSOLUTE
  // writes it.
  virtual void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod method = CTRL_ABSOLUTE) = 0;
  // Sets the value at t. For a Matrix3 controller val is a SetXFormPacket.
  // CTRL_RELATIVE adds the value to the current one.
  virtual void SetValue(TimeValue t, void* val, int commit = 1, GetSetMethod method = CTRL_ABSOLUTE) = 0;

  // Sub-controllers of a PRS controller (null otherwise).
  virtual Control* GetPositionController() { return nullptr; }
  virtual Control* GetRotationController() { return nullptr; }
  virtual Control* GetScaleController() { return nullptr; }
  virtual BOOL SetPositionController(Control*) { return FALSE; }
  virtual BOOL SetRotationController(Control*) { return FALSE; }
  virtual BOOL SetScaleController(Control*) { return FALSE; }

  // Keys (IKeyControl-like access for key editors and reduction).
  virtual int NumKeys() { return 0; }
  virtual TimeValue GetKeyTime(int) { return 0; }
  virtual int GetKeyIndex(TimeValue) { return -1; }
  virtual void DeleteKeyByIndex(int) {}
  virtual void DeleteKeyAtTime(TimeValue) {}
  virtual BOOL IsKeyAtTime(TimeValue t, DWORD /*flags*/) { return GetKeyIndex(t) >= 0; }
  // Times of the keys inside range, ascending.
  virtual void GetKeyTimes(Tab<TimeValue>& times, Interval range, DWORD flags = 0);
  virtual BOOL IsAnimated() { return NumKeys() > 0; }
  virtual BOOL IsLeaf() { return TRUE; }
  // Copies the animation of from (same kind) into this controller.
  virtual void Copy(Control* from);
};

// A leaf controller with a sorted key table.
class KeyedControl : public Control {
 public:
  explicit KeyedControl(Kind k);
  Kind ControlKind() const override { return kind_; }
  Class_ID ClassID() override;
  SClass_ID SuperClassID() override;
  void GetClassName(MSTR& s) override { s = L"Keyed Controller"; }
  void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod method = CTRL_ABSOLUTE) override;
  void SetValue(TimeValue t, void* val, int commit = 1, GetSetMethod method = CTRL_ABSOLUTE) override;
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override { return REF_SUCCEED; }
  ReferenceTarget* Clone(RemapDir& remap) override;
  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;

  int NumKeys() override { return int(keys_.size()); }
  TimeValue GetKeyTime(int i) override;
  int GetKeyIndex(TimeValue t) override;
  void DeleteKeyByIndex(int i) override;
  void DeleteKeyAtTime(TimeValue t) override;
  void Copy(Control* from) override;

  // The key table and constant value, for editors and tests. Changes made
  // through these are not held for undo; SetKeys is.
  const std::vector<ControlKey>& Keys() const { return keys_; }
  void SetKeys(std::vector<ControlKey> keys);
  // Adds or replaces the key at k.time.
  void SetKey(const ControlKey& k);
  const ControlKey& ConstantValue() const { return value_; }

 private:
  friend struct KeyedControlAccess;
  ControlKey Evaluate(TimeValue t, Interval& valid) const;
  // Puts the undo record of the state before this hold, once per hold.
  void HoldState();
  void Changed();
  Kind kind_;
  ControlKey value_;  // used while there are no keys
  std::vector<ControlKey> keys_;
};

// Position, rotation and scale controllers as references 0, 1, 2.
class PRSControl : public Control {
 public:
  PRSControl();
  Kind ControlKind() const override { return Kind::Matrix3; }
  Class_ID ClassID() override;
  SClass_ID SuperClassID() override { return CTRL_MATRIX3_CLASS_ID; }
  void GetClassName(MSTR& s) override { s = L"Position/Rotation/Scale"; }
  void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod method = CTRL_ABSOLUTE) override;
  void SetValue(TimeValue t, void* val, int commit = 1, GetSetMethod method = CTRL_ABSOLUTE) override;
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override;
  ReferenceTarget* Clone(RemapDir& remap) override;
  BOOL IsLeaf() override { return FALSE; }
  BOOL IsAnimated() override;
  void GetKeyTimes(Tab<TimeValue>& times, Interval range, DWORD flags = 0) override;

  int NumRefs() override { return 3; }
  RefTargetHandle GetReference(int i) override { return i >= 0 && i < 3 ? refs_[i] : nullptr; }
  // A position, a rotation and a scale controller.
  bool AcceptsReference(int which, RefTargetHandle t) override;
  int NumSubs() override { return 3; }
  Animatable* SubAnim(int i) override { return GetReference(i); }
  MSTR SubAnimName(int i) override;
  int SubNumToRefNum(int i) override { return i >= 0 && i < 3 ? i : -1; }

  Control* GetPositionController() override { return refs_[0]; }
  Control* GetRotationController() override { return refs_[1]; }
  Control* GetScaleController() override { return refs_[2]; }
  BOOL SetPositionController(Control* c) override;
  BOOL SetRotationController(Control* c) override;
  BOOL SetScaleController(Control* c) override;

 protected:
  void SetReference(int i, RefTargetHandle t) override;

 private:
  Control* refs_[3] = {nullptr, nullptr, nullptr};
};

Control* NewDefaultFloatController();
Control* NewDefaultPoint3Controller();
Control* NewDefaultPositionController();
Control* NewDefaultRotationController();
Control* NewDefaultScaleController();
Control* NewDefaultMatrix3Controller();

// The animate switch (Auto Key).
BOOL Animating();
void AnimateOn();
void AnimateOff();
// Suspend/Resume nest; while suspended Animating() is FALSE.
void SuspendAnimate();
void ResumeAnimate();
