#pragma once
// Controllers: animated values with keys. A controller with no keys holds
// one constant value; with keys it interpolates between them and holds the
// end values outside the key range. SetValue at a time with the animate
// switch on sets (or adds) a key there; with it off it moves the whole
// track by the change (or sets the constant value when there are no keys).
//
// Keyed controllers come in three interpolations:
// - linear (the host's default controllers): straight lines between keys,
//   the great arc for rotations;
// - TCB (TCB Float/Position/Rotation/Scale): a Kochanek-Bartels spline
//   through the keys with each key's tension, continuity and bias (ease is
//   kept but not applied), spaced by the key times; a spline's end keys
//   take the chord as tangent, so two keys give a straight line. Rotations
//   follow a spherical cubic (squad) through the keys, with tension only;
// - Bezier (Bezier Float and the others of that family): auto tangents as
//   TCB with 0, 0, 0, except where a key's tangent type (keys.h) is linear
//   or step: a step holds the earlier key's value until the next key.
// Every form passes exactly through its keys. Key editing through
// IKeyControl (keys.h) is for TCB and Bezier controllers.
//
// The Matrix3 (PRS) controller owns position, rotation and scale
// sub-controllers as references 0, 1 and 2 and composes
// scale * rotation * translation.
#include <memory>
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
  Quat q;           // rotation (absolute); a scale's axis
  DWORD flags = 0;  // selection and tangent flags (keys.h)
  // TCB keys: tension, continuity, bias (-1 to 1) and ease (0 to 50).
  float tens = 0, cont = 0, bias = 0, easeIn = 0, easeOut = 0;
  // Bezier float keys: the tangent values editors show.
  float inTan = 0, outTan = 0;
};

// Time flags of track copies: the interval's ends are part of it.
constexpr DWORD TIME_INCLEFT = 1 << 10;
constexpr DWORD TIME_INCRIGHT = 1 << 11;

// The keys a controller copied from an interval of its track
// (Control::CopyTrack), to paste into a controller of its class.
class TrackClipObject {
 public:
  explicit TrackClipObject(Interval iv) : clip(iv) {}
  virtual ~TrackClipObject() = default;
  void DeleteThis() { delete this; }
  Interval clip;
};

class IKeyControl;
IKeyControl* GetKeyControlInterface(Control* c);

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

  // Keys (key editors and reduction). IsKeyable: the controller holds keys.
  virtual BOOL IsKeyable() { return FALSE; }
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
  // The keys inside iv (with flags TIME_INCLEFT/TIME_INCRIGHT its ends
  // count; without, only the times strictly inside), or null for a
  // controller without keys there.
  virtual TrackClipObject* CopyTrack(Interval, DWORD) { return nullptr; }
  // Replaces the keys inside iv (ends as for CopyTrack) by the clip's keys,
  // moved so the clip's start falls on iv's start. A clip of another class
  // changes nothing.
  virtual void PasteTrack(TrackClipObject*, Interval, DWORD) {}
};

// How a keyed controller moves between its keys.
enum class KeyInterp { Linear, TCB, Bezier };

// A leaf controller with a sorted key table.
class KeyedControl : public Control {
 public:
  explicit KeyedControl(Kind k, KeyInterp interp = KeyInterp::Linear);
  ~KeyedControl() override;
  KeyedControl(const KeyedControl&) = delete;
  KeyedControl& operator=(const KeyedControl&) = delete;
  Kind ControlKind() const override { return kind_; }
  KeyInterp Interpolation() const { return interp_; }
  Class_ID ClassID() override;
  SClass_ID SuperClassID() override;
  void GetClassName(MSTR& s) override;
  void GetValue(TimeValue t, void* val, Interval& valid, GetSetMethod method = CTRL_ABSOLUTE) override;
  void SetValue(TimeValue t, void* val, int commit = 1, GetSetMethod method = CTRL_ABSOLUTE) override;
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override { return REF_SUCCEED; }
  ReferenceTarget* Clone(RemapDir& remap) override;
  IOResult Save(ISave* isave) override;
  IOResult Load(ILoad* iload) override;

  BOOL IsKeyable() override { return TRUE; }
  int NumKeys() override { return int(keys_.size()); }
  TimeValue GetKeyTime(int i) override;
  int GetKeyIndex(TimeValue t) override;
  void DeleteKeyByIndex(int i) override;
  void DeleteKeyAtTime(TimeValue t) override;
  // Copies keys and constant value of a controller of the same class.
  void Copy(Control* from) override;
  TrackClipObject* CopyTrack(Interval iv, DWORD flags) override;
  void PasteTrack(TrackClipObject* clip, Interval iv, DWORD flags) override;

  // The key table and constant value, for editors and tests. Changes made
  // through these are not held for undo; SetKeys is.
  const std::vector<ControlKey>& Keys() const { return keys_; }
  void SetKeys(std::vector<ControlKey> keys);
  // Adds or replaces the key at k.time.
  void SetKey(const ControlKey& k);
  const ControlKey& ConstantValue() const { return value_; }
  // Key editing (keys.h): resizes the table with keys at time 0, and sorts
  // it by time (stable); both held for undo.
  void SetNumKeys(int n);
  void SortKeys();
  // Replaces key i (no sorting), held for undo.
  void SetKeyAt(int i, const ControlKey& k);

 private:
  friend struct KeyedControlAccess;
  ControlKey Evaluate(TimeValue t, Interval& valid) const;
  // The value between keys i and i + 1 at u in (0, 1).
  ControlKey Between(size_t i, float u) const;
  // Puts the undo record of the state before this hold, once per hold.
  void HoldState();
  void Changed();
  Kind kind_;
  KeyInterp interp_;
  ControlKey value_;  // used while there are no keys
  std::vector<ControlKey> keys_;
  class KeyedKeyControl* keyControl_ = nullptr;  // owned, made on first use
  friend IKeyControl* GetKeyControlInterface(Control* c);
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
// A new PRS controller with default position, rotation and scale controllers.
Control* CreatePRSControl();

// The animate switch (Auto Key).
BOOL Animating();
void AnimateOn();
void AnimateOff();
// Suspend/Resume nest; while suspended Animating() is FALSE.
void SuspendAnimate();
void ResumeAnimate();
