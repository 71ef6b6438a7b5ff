#pragma once
// The host's lights as scene objects (super class LIGHT_CLASS_ID): an omni
// light, Class_ID(0x1011, 0), and a free spot light (the stand-in's own id),
// creatable by name (scripts: Omnilight pos:[0,0,50] farAttenEnd:80). Each
// keeps its animatable attenuation ranges in a parameter block: nearAttenStart
// nearAttenEnd farAttenStart farAttenEnd, and hotspot falloff for the spot.
// Lights are not geometry: they convert to nothing and draw nothing.
#include "host/core/object.h"
#include "host/paramblk2/paramblock2.h"

extern const Class_ID kOmniLightClassID;  // (0x1011, 0)
extern const Class_ID kFreeSpotClassID;

// Which attenuation range GenLight::GetAtten reads.
constexpr int ATTEN1_START = 0;  // near start
constexpr int ATTEN1_END = 1;    // near end
constexpr int ATTEN_START = 2;   // far start
constexpr int ATTEN_END = 3;     // far end

class LightObject : public Object {
 public:
  SClass_ID SuperClassID() override { return LIGHT_CLASS_ID; }
  ObjectState Eval(TimeValue) override { return ObjectState(this); }
  int CanConvertToType(Class_ID) override { return 0; }
  Object* ConvertToType(TimeValue, Class_ID) override { return nullptr; }
};

class GenLight : public LightObject {
 public:
  enum class Kind { Omni, FreeSpot };
  explicit GenLight(Kind kind);
  Kind LightKind() const { return kind_; }
  Class_ID ClassID() override;
  void GetClassName(MSTR& s) override;
  void InitNodeName(MSTR& s) override { GetClassName(s); }
  const MCHAR* GetObjectName() override;

  // The attenuation distance `which` at t, narrowing valid.
  float GetAtten(TimeValue t, int which, Interval& valid);
  float GetAtten(TimeValue t, int which) { Interval v = FOREVER; return GetAtten(t, which, v); }
  void SetAtten(TimeValue t, int which, float distance);

  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int i) override { return i == 0 ? pblock_ : nullptr; }
  int NumSubs() override { return 1; }
  Animatable* SubAnim(int i) override { return i == 0 ? pblock_ : nullptr; }
  int NumParamBlocks() override { return 1; }
  IParamBlock2* GetParamBlock(int i) override { return i == 0 ? pblock_ : nullptr; }
  IParamBlock2* GetParamBlockByID(BlockID id) override { return pblock_ && pblock_->ID() == id ? pblock_ : nullptr; }
  ReferenceTarget* Clone(RemapDir& remap) override;

 protected:
  void SetReference(int i, RefTargetHandle t) override {
    if (i == 0) pblock_ = static_cast<IParamBlock2*>(t);
  }

 private:
  Kind kind_;
  IParamBlock2* pblock_ = nullptr;
};

// Adds the light classes to the class directory (once).
void RegisterLightClasses();
