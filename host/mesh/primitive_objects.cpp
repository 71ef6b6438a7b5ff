/*
 * Defines five parametric primitives from one table: each entry names a class, its id and its
 * parameters. A descriptor per kind turns its entry into a parameter block description, and a new
 * object creates its block from that. A parameter's position in the table is also its ParamID and
 * its slot in the local value arrays, so table order ties all the code together. Segment counts
 * pass through a clamping accessor and a face budget validator when set; BuildMesh tests the
 * budget again before it hands the values to the mesh builders.
 */
#include "host/mesh/primitive_objects.h"

#include <algorithm>
#include <array>

#include "host/core/classdirectory.h"
#include "host/core/light_objects.h"
#include "host/core/point_helper.h"
#include "host/mesh/primitives.h"
#include "host/paramblk2/classdesc2.h"
#include "host/script/runtime_error.h"

namespace {

// The default is a float even for counts, which the descriptor casts to int. Lengths leave low and
// high at 0 and have no range.
struct ParamSpec {
  const MCHAR* name;
  bool isInt;
  float def;
  int low = 0, high = 0;  // segment counts: the host's range
};

// FaceCount and BuildMesh use literal indexes into params, so inserting or reordering a parameter
// means changing both.
struct KindSpec {
  const MCHAR* className;
  ULONG classIdA;
  std::vector<ParamSpec> params;
};

// Entries stand in the order of the PrimitiveKind enumerators, because the enumerator's value is
// the index.
const KindSpec& Spec(PrimitiveKind k) {
  static const std::array<KindSpec, 5> specs = {{
      {L"Box", 0x6b760301,
       {{L"length", false, 25}, {L"width", false, 25}, {L"height", false, 25},
        {L"lengthsegs", true, 1, 1, 200}, {L"widthsegs", true, 1, 1, 200}, {L"heightsegs", true, 1, 1, 200}}},
      {L"Sphere", 0x6b760302, {{L"radius", false, 25}, {L"segs", true, 32, 4, 200}}},
      {L"Cylinder", 0x6b760303,
       {{L"radius", false, 15}, {L"height", false, 25}, {L"heightsegs", true, 5, 1, 200},
        {L"capsegs", true, 1, 1, 100}, {L"sides", true, 18, 3, 200}}},
      {L"Torus", 0x6b760304,
       {{L"radius1", false, 25}, {L"radius2", false, 10}, {L"segs", true, 24, 3, 200}, {L"sides", true, 12, 3, 200}}},
      {L"Plane", 0x6b760305,
       {{L"length", false, 25}, {L"width", false, 25}, {L"lengthsegs", true, 4, 1, 1000},
        {L"widthsegs", true, 4, 1, 1000}}},
  }};
  return specs[size_t(k)];
}

// Meant for counts only: a length's 0..0 range would turn any value into 0.
int Clamped(const ParamSpec& p, int v) { return std::clamp(v, p.low, p.high); }

// Faces the builder makes for these (clamped) segment counts, counted
// before coincident vertices are welded: what building allocates.
long long FaceCount(PrimitiveKind k, const int* n) {
  using L = long long;
  // One factor is widened first so the products are computed in 64 bits. Within the table's ranges
  // only Plane can pass the budget: 2 * 1000 * 1000 is 2000000, while Box peaks at 4 * 3 * 200 *
  // 200 = 480000.
  switch (k) {
    case PrimitiveKind::Box: return 4 * (L(n[3]) * n[4] + L(n[3]) * n[5] + L(n[4]) * n[5]);
    // The ring count repeats the rule in BuildSphereMesh: 5 segments give max(2, 5 / 2) = 2 rings
    // and 2 * 2 * 5 = 20 faces.
    case PrimitiveKind::Sphere: return 2 * L(std::max(2, n[1] / 2)) * n[1];
    // The two caps give 4 * capsegs * sides and the wall 2 * heightsegs * sides; the defaults make
    // 72 + 180 = 252.
    case PrimitiveKind::Cylinder: return 4 * L(n[3]) * n[4] + 2 * L(n[2]) * n[4];
    case PrimitiveKind::Torus: return 2 * L(n[2]) * n[3];
    case PrimitiveKind::Plane: return 2 * L(n[2]) * n[3];
  }
  return 0;
}

std::wstring BudgetError(PrimitiveKind k, long long faces) {
  return std::wstring(Spec(k).className) + L": these segments make " + std::to_wstring(faces) +
         L" faces, more than a primitive may have (" + std::to_wstring(kMaxPrimitiveFaces) + L")";
}

// Segment counts read and stored within the host's range, for every
// reader (scripts, the mesh, a loaded scene's values).
class SegmentRange : public PBAccessor {
 public:
  explicit SegmentRange(PrimitiveKind k) : kind_(k) {}
  void Get(PB2Value& v, ReferenceMaker*, ParamID id, int, TimeValue, Interval&) override { Clamp(v, id); }
  void Set(PB2Value& v, ReferenceMaker*, ParamID id, int, TimeValue) override { Clamp(v, id); }

 private:
  // The id indexes the table directly. The descriptor attaches this accessor to counts alone, so
  // the range is a real one: 500 for a sphere's segs becomes 200.
  void Clamp(PB2Value& v, ParamID id) {
    v.i = Clamped(Spec(kind_).params[size_t(id)], v.i);
    v.f = float(v.i);
  }
  PrimitiveKind kind_;
};

// Refuses a segment count that would take the mesh past the face budget,
// with the reason as the script's error.
class FaceBudget : public PBValidator {
 public:
  explicit FaceBudget(PrimitiveKind k) : kind_(k) {}
  BOOL Validate(PB2Value& v, ReferenceMaker* owner, ParamID id, int) override {
    auto* prim = dynamic_cast<PrimitiveObject*>(owner);
    // With no primitive or no block yet there are no other counts to combine with, so the value
    // passes.
    if (!prim || !prim->pblock2) return TRUE;
    int n[6] = {};
    // The other counts are taken at time 0, so a combination reached only at another time is left
    // to BuildMesh.
    prim->SegmentCounts(0, n);
    // The candidate is clamped first, to judge the count that would be stored. For a Plane with
    // lengthsegs 1000, widthsegs 500 makes exactly 1000000 faces and passes; 501 makes 1002000 and
    // is refused.
    n[id] = Clamped(Spec(kind_).params[size_t(id)], v.i);
    const long long faces = FaceCount(kind_, n);
    if (faces <= kMaxPrimitiveFaces) return TRUE;
    RaiseRuntimeError(BudgetError(kind_, faces).c_str());
    return FALSE;
  }

 private:
  PrimitiveKind kind_;
};

class PrimitiveDesc : public ClassDesc2 {
 public:
  // The block description receives this descriptor's address, and its parameters point at range_
  // and budget_, so a descriptor must stay where it was constructed.
  explicit PrimitiveDesc(PrimitiveKind k)
      : kind_(k), block_(0, Spec(k).className, this, 0), range_(k), budget_(k) {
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
        d.range_low.i = p.low;
        d.range_high.i = p.high;
        d.accessor = &range_;
        d.validator = &budget_;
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
  SegmentRange range_;
  FaceBudget budget_;
};

PrimitiveDesc& Desc(PrimitiveKind k) {
  // Each element is constructed in place from its initializer, which keeps the addresses taken in
  // the constructor valid. The order must match the enum, as in Spec.
  static PrimitiveDesc descs[] = {PrimitiveDesc(PrimitiveKind::Box), PrimitiveDesc(PrimitiveKind::Sphere),
                                  PrimitiveDesc(PrimitiveKind::Cylinder), PrimitiveDesc(PrimitiveKind::Torus),
                                  PrimitiveDesc(PrimitiveKind::Plane)};
  return descs[size_t(k)];
}

}  // namespace

PrimitiveObject::PrimitiveObject(PrimitiveKind kind) : kind_(kind) {
  // Reference 0 is the parameter block; Clone replaces the same slot.
  ReplaceReference(0, CreateParameterBlock2(Desc(kind).Block(), this));
}

Class_ID PrimitiveObject::ClassID() { return Desc(kind_).ClassID(); }
void PrimitiveObject::GetClassName(MSTR& s) { s = Spec(kind_).className; }
const MCHAR* PrimitiveObject::GetObjectName() { return Spec(kind_).className; }

// The array needs a slot for every parameter of the kind, six for Box. The caller's interval is
// narrowed, not overwritten.
void PrimitiveObject::SegmentCounts(TimeValue t, int* n, Interval* valid) {
  Interval iv = FOREVER;
  const KindSpec& s = Spec(kind_);
  for (size_t i = 0; i < s.params.size(); ++i)
    if (s.params[i].isInt) pblock2->GetValue(ParamID(i), t, n[i], iv);
  if (valid) *valid &= iv;
}

bool PrimitiveObject::WithinFaceBudget(TimeValue t, std::wstring* why) {
  int n[6] = {};
  SegmentCounts(t, n);
  const long long faces = FaceCount(kind_, n);
  if (faces <= kMaxPrimitiveFaces) return true;
  if (why) *why = BudgetError(kind_, faces);
  return false;
}

void PrimitiveObject::BuildMesh(TimeValue t) {
  // Starts unlimited and is passed to every read below, so the mesh's validity comes from the
  // parameters it was built from.
  ivalid = FOREVER;
  float f[6] = {};
  int n[6] = {};
  const KindSpec& s = Spec(kind_);
  for (size_t i = 0; i < s.params.size(); ++i) {
    if (s.params[i].isInt) pblock2->GetValue(ParamID(i), t, n[i], ivalid);
    else pblock2->GetValue(ParamID(i), t, f[i], ivalid);
  }
  // Whatever set the counts (an animation key, a loaded scene), a mesh over
  // the budget is not built: the object is empty instead.
  if (FaceCount(kind_, n) > kMaxPrimitiveFaces) {
    // ivalid already covers the reads above, so the empty mesh is tied to the same interval as a
    // built one.
    mesh = Mesh();
    return;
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
  // The constructor makes a default block, which the next line replaces with the clone of this
  // object's block.
  auto* copy = new PrimitiveObject(kind_);
  copy->ReplaceReference(0, remap.CloneRef(pblock2));
  BaseClone(this, copy, remap);
  return copy;
}

ClassDesc* GetPrimitiveDesc(PrimitiveKind kind) { return &Desc(kind); }

// The Find test keeps a repeated call from adding the five primitives twice; the light and helper
// calls at the end run every time.
void RegisterPrimitiveClasses() {
  ClassDirectory& dir = ClassDirectory::Instance();
  for (PrimitiveKind k : {PrimitiveKind::Box, PrimitiveKind::Sphere, PrimitiveKind::Cylinder, PrimitiveKind::Torus,
                          PrimitiveKind::Plane})
    if (!dir.Find(GEOMOBJECT_CLASS_ID, Desc(k).ClassID())) dir.Add(&Desc(k));
  RegisterLightClasses();
  RegisterHelperClasses();
}
