#pragma once
// Keys of TCB and Bezier controllers, edited by index through IKeyControl:
// GetKeyControlInterface(c) answers for those controllers (null for others).
// Key i is read and written as the key type of its controller (a TCB
// position controller takes ITCBPoint3Key, a Bezier float IBezFloatKey, ...);
// a key of another type is refused (GetKey/SetKey do nothing).
// - SetNumKeys(n) grows the table with keys at time 0 or drops its last
//   keys; SetKey writes by index and AppendKey adds at the end, neither
//   sorting; SortKeys orders the table by time, and of keys at one time
//   keeps the one latest in the table. Every change is held for undo.
// - A TCB rotation key holds the rotation from the key before it (the
//   identity before the first) as an angle and axis: the controller keeps
//   each key's orientation, SetKey(i) sets key i to the orientation of key
//   i - 1 (at the call) followed by the key's rotation, and GetKey(i) gives
//   that rotation back. Later keys keep their orientation.
// - A scale key's value is its factors with the axis of the stretch.
// - Bezier tangent types are two 3-bit fields of the key flags: the in
//   tangent at bit 7, the out tangent at bit 10 (BEZKEY_SMOOTH, BEZKEY_LINEAR,
//   BEZKEY_STEP); step tangents on both sides are 0x900.
#include "host/core/control.h"

// Class ids of the keyed controllers a plug-in creates by CreateInstance.
inline const Class_ID TCBINTERP_FLOAT_CLASS_ID(0x442311, 0);
inline const Class_ID TCBINTERP_POSITION_CLASS_ID(0x442312, 0);
inline const Class_ID TCBINTERP_ROTATION_CLASS_ID(0x442313, 0);
inline const Class_ID TCBINTERP_POINT3_CLASS_ID(0x442314, 0);
inline const Class_ID TCBINTERP_SCALE_CLASS_ID(0x442315, 0);
inline const Class_ID HYBRIDINTERP_FLOAT_CLASS_ID(0x2007, 0);  // Bezier Float

constexpr DWORD BEZKEY_ITYPESHIFT = 7;
constexpr DWORD BEZKEY_OTYPESHIFT = 10;
constexpr DWORD BEZKEY_TYPEMASK = 7;
constexpr DWORD BEZKEY_SMOOTH = 0;
constexpr DWORD BEZKEY_LINEAR = 1;
constexpr DWORD BEZKEY_STEP = 2;
inline DWORD GetInTanType(DWORD flags) { return (flags >> BEZKEY_ITYPESHIFT) & BEZKEY_TYPEMASK; }
inline DWORD GetOutTanType(DWORD flags) { return (flags >> BEZKEY_OTYPESHIFT) & BEZKEY_TYPEMASK; }
inline void SetInTanType(DWORD& flags, DWORD type) {
  flags = (flags & ~(BEZKEY_TYPEMASK << BEZKEY_ITYPESHIFT)) | (type << BEZKEY_ITYPESHIFT);
}
inline void SetOutTanType(DWORD& flags, DWORD type) {
  flags = (flags & ~(BEZKEY_TYPEMASK << BEZKEY_OTYPESHIFT)) | (type << BEZKEY_OTYPESHIFT);
}

class IKey {
 public:
  virtual ~IKey() = default;
  TimeValue time = 0;
  DWORD flags = 0;
};

class ITCBKey : public IKey {
 public:
  float tens = 0, cont = 0, bias = 0, easeIn = 0, easeOut = 0;
};
class ITCBFloatKey : public ITCBKey {
 public:
  float val = 0;
};
class ITCBPoint3Key : public ITCBKey {
 public:
  Point3 val;
};
class ITCBRotKey : public ITCBKey {
 public:
  AngAxis val;
};
class ITCBScaleKey : public ITCBKey {
 public:
  ScaleValue val;
};

// A Bezier float key: the tangent values are kept for editors; the tangent
// types in the flags decide the curve.
class IBezFloatKey : public IKey {
 public:
  float intan = 0, outtan = 0, val = 0;
};

class IKeyControl {
 public:
  virtual ~IKeyControl() = default;
  virtual int GetNumKeys() = 0;
  virtual void SetNumKeys(int n) = 0;
  virtual void GetKey(int i, IKey* key) = 0;
  virtual void SetKey(int i, IKey* key) = 0;
  // Adds the key at the end of the table; its index.
  virtual int AppendKey(IKey* key) = 0;
  virtual void SortKeys() = 0;
};

// The key interface of a TCB or Bezier controller, null for any other.
// It lives as long as the controller.
IKeyControl* GetKeyControlInterface(Control* c);
