/*
 * Defines an omni light and a free spot from one parameter table: a descriptor for each kind
 * describes the class to the directory and owns the layout of its parameter block. A new light has
 * its block created from that layout and holds it as reference 0, and the attenuation calls read
 * and write through it. Name and class id are answered by the same descriptor.
 */
#include "host/core/light_objects.h"

#include "host/core/classdirectory.h"
#include "host/paramblk2/classdesc2.h"

const Class_ID kOmniLightClassID(0x1011, 0);
const Class_ID kFreeSpotClassID(0x6b760311, 0);

namespace {

struct LightParam {
  const MCHAR* name;
  float def;
};
// Parameter id = index; the first four are the attenuation ranges by `which`.
constexpr LightParam kParams[] = {{L"nearAttenStart", 0}, {L"nearAttenEnd", 40},  {L"farAttenStart", 80},
                                  {L"farAttenEnd", 200},  {L"hotspot", 43},      {L"falloff", 45}};

class LightDesc : public ClassDesc2 {
 public:
  // Name() reads kind_ while block_ is being built, so kind_ must stay declared before block_.
  explicit LightDesc(GenLight::Kind k) : kind_(k), block_(0, Name(), this, 0) {
    // An omni light takes table rows 0 to 3, the spot all six, so hotspot and falloff get ids 4
    // and 5 on the spot alone.
    const int count = k == GenLight::Kind::Omni ? 4 : 6;
    for (int i = 0; i < count; ++i) {
      ParamDef d;
      d.ID = ParamID(i);
      d.int_name = kParams[i].name;
      d.type = TYPE_WORLD;
      d.flags = P_ANIMATABLE;
      d.hasDefault = true;
      d.def.f = kParams[i].def;
      d.hasRange = true;
      d.range_low.f = 0;
      d.range_high.f = 1e6f;
      block_.AddParam(d);
    }
  }
  int IsPublic() override { return 1; }
  void* Create(BOOL) override { return new GenLight(kind_); }
  const MCHAR* ClassName() override { return Name(); }
  SClass_ID SuperClassID() override { return LIGHT_CLASS_ID; }
  Class_ID ClassID() override { return kind_ == GenLight::Kind::Omni ? kOmniLightClassID : kFreeSpotClassID; }
  const MCHAR* Category() override { return L"Standard"; }
  ParamBlockDesc2* Block() { return &block_; }

 private:
  const MCHAR* Name() const { return kind_ == GenLight::Kind::Omni ? L"Omnilight" : L"freeSpot"; }
  GenLight::Kind kind_;
  ParamBlockDesc2 block_;
};

LightDesc& Desc(GenLight::Kind k) {
  // Built at the first call and kept until the program ends, since the class directory is handed
  // their addresses.
  static LightDesc omni(GenLight::Kind::Omni), spot(GenLight::Kind::FreeSpot);
  return k == GenLight::Kind::Omni ? omni : spot;
}

}  // namespace

GenLight::GenLight(Kind kind) : kind_(kind) { ReplaceReference(0, CreateParameterBlock2(Desc(kind).Block(), this)); }

Class_ID GenLight::ClassID() { return Desc(kind_).ClassID(); }
void GenLight::GetClassName(MSTR& s) { s = Desc(kind_).ClassName(); }
const MCHAR* GenLight::GetObjectName() { return Desc(kind_).ClassName(); }

float GenLight::GetAtten(TimeValue t, int which, Interval& valid) {
  float v = 0;
  // Ids 4 and 5 are refused here even for a spot; a refused call gives 0 and leaves valid as it
  // was.
  if (pblock_ && which >= ATTEN1_START && which <= ATTEN_END) pblock_->GetValue(ParamID(which), t, v, valid);
  return v;
}

void GenLight::SetAtten(TimeValue t, int which, float distance) {
  if (pblock_ && which >= ATTEN1_START && which <= ATTEN_END) pblock_->SetValue(ParamID(which), t, distance);
}

ReferenceTarget* GenLight::Clone(RemapDir& remap) {
  auto* copy = new GenLight(kind_);
  // Replaces the default block the constructor made.
  copy->ReplaceReference(0, remap.CloneRef(pblock_));
  BaseClone(this, copy, remap);
  return copy;
}

void RegisterLightClasses() {
  ClassDirectory& dir = ClassDirectory::Instance();
  for (GenLight::Kind k : {GenLight::Kind::Omni, GenLight::Kind::FreeSpot})
    if (!dir.Find(LIGHT_CLASS_ID, Desc(k).ClassID())) dir.Add(&Desc(k));
}
