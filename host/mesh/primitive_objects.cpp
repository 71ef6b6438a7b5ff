#include "host/mesh/primitive_objects.h"

#include <array>

#include "host/core/classdirectory.h"
#include "host/core/light_objects.h"
#include "host/mesh/primitives.h"
#include "host/paramblk2/classdesc2.h"

namespace {

struct ParamSpec {
  const MCHAR* name;
  bool isInt;
  float def;
  float low;  // segment counts: at least this
};

struct KindSpec {
  const MCHAR* className;
  ULONG classIdA;
  std::vector<ParamSpec> params;
};

const KindSpec& Spec(PrimitiveKind k) {
  static const std::array<KindSpec, 5> specs = {{
      {L"Box", 0x6b760301,
       {{L"length", false, 25, 0}, {L"width", false, 25, 0}, {L"height", false, 25, 0},
        {L"lengthsegs", true, 1, 1}, {L"widthsegs", true, 1, 1}, {L"heightsegs", true, 1, 1}}},
      {L"Sphere", 0x6b760302, {{L"radius", false, 25, 0}, {L"segs", true, 32, 4}}},
      {L"Cylinder", 0x6b760303,
       {{L"radius", false, 15, 0}, {L"height", false, 25, 0}, {L"heightsegs", true, 5, 1},
        {L"capsegs", true, 1, 1}, {L"sides", true, 18, 3}}},
      {L"Torus", 0x6b760304,
       {{L"radius1", false, 25, 0}, {L"radius2", false, 10, 0}, {L"segs", true, 24, 3}, {L"sides", true, 12, 3}}},
      {L"Plane", 0x6b760305,
       {{L"length", false, 25, 0}, {L"width", false, 25, 0}, {L"lengthsegs", true, 4, 1},
        {L"widthsegs", true, 4, 1}}},
  }};
  return specs[size_t(k)];
}

class PrimitiveDesc : public ClassDesc2 {
 public:
  explicit PrimitiveDesc(PrimitiveKind k) : kind_(k), block_(0, Spec(k).className, this, 0) {
    const KindSpec& s = Spec(k);
    for (size_t i = 0; i < s.params.size(); ++i) {
      const ParamSpec& p = s.params[i];
      ParamDef d;
      d.ID = ParamID(i);
      d.int_name = p.name;
      d.type = p.isInt ? TYPE_INT : TYPE_WORLD;
      d.flags = P_ANIMATABLE;
      d.hasDefault = true;
      if (p.isInt) {
        d.def.i = int(p.def);
        d.hasRange = true;
        d.range_low.i = int(p.low);
        d.range_high.i = 200;
      } else {
        d.def.f = p.def;
      }
      block_.AddParam(d);
    }
  }
  int IsPublic() override { return 1; }
  void* Create(BOOL) override { return new PrimitiveObject(kind_); }
  const MCHAR* ClassName() override { return Spec(kind_).className; }
  SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
  Class_ID ClassID() override { return Class_ID(Spec(kind_).classIdA, 0); }
  const MCHAR* Category() override { return L"Standard Primitives"; }
  ParamBlockDesc2* Block() { return &block_; }

 private:
  PrimitiveKind kind_;
  ParamBlockDesc2 block_;
};

PrimitiveDesc& Desc(PrimitiveKind k) {
  static PrimitiveDesc descs[] = {PrimitiveDesc(PrimitiveKind::Box), PrimitiveDesc(PrimitiveKind::Sphere),
                                  PrimitiveDesc(PrimitiveKind::Cylinder), PrimitiveDesc(PrimitiveKind::Torus),
                                  PrimitiveDesc(PrimitiveKind::Plane)};
  return descs[size_t(k)];
}

}  // namespace

PrimitiveObject::PrimitiveObject(PrimitiveKind kind) : kind_(kind) {
  ReplaceReference(0, CreateParameterBlock2(Desc(kind).Block(), this));
}

Class_ID PrimitiveObject::ClassID() { return Desc(kind_).ClassID(); }
void PrimitiveObject::GetClassName(MSTR& s) { s = Spec(kind_).className; }
const MCHAR* PrimitiveObject::GetObjectName() { return Spec(kind_).className; }

void PrimitiveObject::BuildMesh(TimeValue t) {
  ivalid = FOREVER;
  float f[6] = {};
  int n[6] = {};
  const KindSpec& s = Spec(kind_);
  for (size_t i = 0; i < s.params.size(); ++i) {
    if (s.params[i].isInt) pblock2->GetValue(ParamID(i), t, n[i], ivalid);
    else pblock2->GetValue(ParamID(i), t, f[i], ivalid);
  }
  switch (kind_) {
    case PrimitiveKind::Box: BuildBoxMesh(mesh, f[0], f[1], f[2], n[3], n[4], n[5]); break;
    case PrimitiveKind::Sphere: BuildSphereMesh(mesh, f[0], n[1]); break;
    case PrimitiveKind::Cylinder: BuildCylinderMesh(mesh, f[0], f[1], n[2], n[3], n[4]); break;
    case PrimitiveKind::Torus: BuildTorusMesh(mesh, f[0], f[1], n[2], n[3]); break;
    case PrimitiveKind::Plane: BuildPlaneMesh(mesh, f[0], f[1], n[2], n[3]); break;
  }
}

ReferenceTarget* PrimitiveObject::Clone(RemapDir& remap) {
  auto* copy = new PrimitiveObject(kind_);
  copy->ReplaceReference(0, remap.CloneRef(pblock2));
  BaseClone(this, copy, remap);
  return copy;
}

ClassDesc* GetPrimitiveDesc(PrimitiveKind kind) { return &Desc(kind); }

void RegisterPrimitiveClasses() {
  ClassDirectory& dir = ClassDirectory::Instance();
  for (PrimitiveKind k : {PrimitiveKind::Box, PrimitiveKind::Sphere, PrimitiveKind::Cylinder, PrimitiveKind::Torus,
                          PrimitiveKind::Plane})
    if (!dir.Find(GEOMOBJECT_CLASS_ID, Desc(k).ClassID())) dir.Add(&Desc(k));
  RegisterLightClasses();
}
