#pragma once
// Parameter blocks of the older kind, still found in scenes saved before a
// plug-in declared its parameters with a ParamBlockDesc2: a fixed list of
// parameters addressed by index, each with a type (float, int, bool, colour
// or point), an animatable flag and the id the plug-in's newer block knows
// it by, together with a version number. Scene files save and load them
// like any object; a plug-in converts one into its newer block after
// loading (ParamBlock2PLCB, host/paramblk2/plcb.h).
//
// Reference i is the controller of parameter i (null while constant); only
// animatable parameters take one: a float controller for float, int and
// bool parameters, a point controller for colours and points.
#include <vector>

#include "host/core/control.h"
#include "host/core/reference.h"
#include "host/geom/color.h"
#include "host/paramblk2/paramtype.h"

constexpr SClass_ID PARAMETER_BLOCK_CLASS_ID = 0x8;

// One parameter of an older block's layout.
struct ParamBlockDescID {
  int type;          // TYPE_FLOAT, TYPE_INT, TYPE_BOOL, TYPE_RGBA or TYPE_POINT3
  UINT* user;        // unused
  BOOL animatable;
  DWORD id;          // the parameter's id in the newer block
};

class IParamBlock : public ReferenceTarget {
 public:
  // A block of the given layout with every value zero.
  IParamBlock(const ParamBlockDescID* desc, int count, DWORD version);
  IParamBlock() = default;  // for scene loading
  ~IParamBlock() override;

  Class_ID ClassID() override { return Class_ID(PARAMETER_BLOCK_CLASS_ID, 0); }
  SClass_ID SuperClassID() override { return PARAMETER_BLOCK_CLASS_ID; }
  void GetClassName(MSTR& s) override { s = L"ParamBlock"; }

  DWORD GetVersion() const { return version_; }
  int NumParams() const { return int(params_.size()); }
  // The layout entry of parameter i (type, animatable, id).
  const ParamBlockDescID& Desc(int i) const { return params_[size_t(i)].desc; }
  int GetParameterType(int i) const { return Valid(i) ? params_[size_t(i)].desc.type : -1; }

  // Values by index; FALSE for an index outside the block or a value of
  // another kind. A set goes to the controller when there is one.
  BOOL SetValue(int i, TimeValue t, float v);
  BOOL SetValue(int i, TimeValue t, int v);
  BOOL SetValue(int i, TimeValue t, const Point3& v);
  BOOL SetValue(int i, TimeValue t, const Color& v) { return SetValue(i, t, Point3(v.r, v.g, v.b)); }
  // Reads narrow valid to the controller's validity (FOREVER when constant).
  BOOL GetValue(int i, TimeValue t, float& v, Interval& valid);
  BOOL GetValue(int i, TimeValue t, int& v, Interval& valid);
  BOOL GetValue(int i, TimeValue t, Point3& v, Interval& valid);
  BOOL GetValue(int i, TimeValue t, Color& v, Interval& valid);
  Control* GetController(int i) { return Valid(i) ? params_[size_t(i)].ctrl : nullptr; }
  // Animates parameter i with c (its value so far is not carried over).
  BOOL SetController(int i, Control* c);

  int NumRefs() override { return NumParams(); }
  RefTargetHandle GetReference(int i) override { return GetController(i); }
  // Slot i takes a controller of the kind parameter i animates with, or
  // nothing (a constant value).
  bool AcceptsReference(int which, RefTargetHandle t) override;
  int NumSubs() override { return NumParams(); }
  Animatable* SubAnim(int i) override { return GetController(i); }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override {
    return REF_SUCCEED;
  }
  ReferenceTarget* Clone(RemapDir& remap) override;
  // The layout and the constant values; controllers are references.
  IOResult Save(ISave* isave) override;
  // Refuses a damaged layout (unknown type, count beyond the data) whole.
  IOResult Load(ILoad* iload) override;

  // The controller kind parameter i takes, 0 when it takes none.
  SClass_ID ControllerKind(int i) const;

 protected:
  void SetReference(int i, RefTargetHandle t) override;

 private:
  struct Param {
    ParamBlockDescID desc{};
    float f = 0;
    int i = 0;
    Point3 p;
    Control* ctrl = nullptr;
  };
  bool Valid(int i) const { return i >= 0 && i < NumParams(); }
  DWORD version_ = 0;
  std::vector<Param> params_;
};

IParamBlock* CreateParameterBlock(const ParamBlockDescID* desc, int count, DWORD version);
