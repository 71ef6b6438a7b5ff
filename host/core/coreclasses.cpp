/*
 * Builds class descriptors for host scene classes and hands them to the class directory, which can
 * then create objects by superclass and class ID. RegisterCoreClasses passes a creation lambda to
 * Desc, which wraps it in a CoreClassDesc, stores that in Owned and returns the raw pointer for
 * the directory. The spline shape differs, as its descriptor comes ready made from
 * GetSplineShapeDesc. Owned keeps descriptors alone; the objects they create are not tracked here.
 */
#include "host/core/coreclasses.h"

#include <memory>
#include <vector>

#include "host/core/classdirectory.h"
#include "host/core/control.h"
#include "host/core/inode.h"
#include "host/core/iparamb.h"
#include "host/core/keys.h"
#include "host/core/modifier.h"
#include "host/core/mtl.h"
#include "host/core/splshape.h"
#include "host/mesh/triobject.h"
#include "host/mnmath/polyobj.h"

namespace {

// Make is the type of the creation callable, which is stored by value, so each lambda gives its
// own descriptor type behind the common ClassDesc interface. The name is kept as a pointer and not
// copied, so the string must live as long as the descriptor, as the literals passed below do.
template <typename Make>
class CoreClassDesc : public ClassDesc {
 public:
  CoreClassDesc(const MCHAR* name, SClass_ID super, Class_ID id, Make make)
      : name_(name), super_(super), id_(id), make_(make) {}
  int IsPublic() override { return 0; }
  void* Create(BOOL) override { return make_(); }
  const MCHAR* ClassName() override { return name_; }
  SClass_ID SuperClassID() override { return super_; }
  Class_ID ClassID() override { return id_; }
  const MCHAR* Category() override { return L"Host"; }
  const MCHAR* InternalName() override { return name_; }

 private:
  const MCHAR* name_;
  SClass_ID super_;
  Class_ID id_;
  Make make_;
};

// Descriptors live as long as the process, like a plug-in's statics.
std::vector<std::unique_ptr<ClassDesc>>& Owned() {
  // Growth of the vector moves the unique_ptrs but not the descriptors they point to, so pointers
  // given to the directory earlier stay valid.
  static std::vector<std::unique_ptr<ClassDesc>> all;
  return all;
}

template <typename Make>
ClassDesc* Desc(const MCHAR* name, SClass_ID super, Class_ID id, Make make) {
  Owned().push_back(std::make_unique<CoreClassDesc<Make>>(name, super, id, make));
  return Owned().back().get();
}

ReferenceTarget* Keyed(Control::Kind k, KeyInterp interp) { return new KeyedControl(k, interp); }

}  // namespace

void RegisterCoreClasses() {
  static bool done = false;
  if (done) return;
  // Set before the first Add, so a nested call during registration would return at once too.
  done = true;
  ClassDirectory& dir = ClassDirectory::Instance();
  dir.Add(Desc(L"Node", BASENODE_CLASS_ID, Class_ID(BASENODE_CLASS_ID, 0), [] { return (void*)new INode(); }));
  dir.Add(Desc(L"Derived Object", GEN_DERIVOB_CLASS_ID, derivObjClassID, [] { return (void*)new IDerivedObject(); }));
  dir.Add(Desc(L"Editable Mesh", GEOMOBJECT_CLASS_ID, triObjectClassID, [] { return (void*)new TriObject(); }));
  dir.Add(Desc(L"Editable Poly", GEOMOBJECT_CLASS_ID, polyObjectClassID, [] { return (void*)new PolyObject(); }));
  dir.Add(GetSplineShapeDesc());
  dir.Add(Desc(L"Standard", MATERIAL_CLASS_ID, stdMtlClassID, [] { return (void*)NewDefaultStdMat(); }));
  dir.Add(Desc(L"Multi/Sub-Object", MATERIAL_CLASS_ID, multiMtlClassID, [] { return (void*)NewDefaultMultiMtl(); }));
  dir.Add(Desc(L"ParamBlock", PARAMETER_BLOCK_CLASS_ID, Class_ID(PARAMETER_BLOCK_CLASS_ID, 0),
               [] { return (void*)new IParamBlock(); }));
  dir.Add(Desc(L"Position/Rotation/Scale", CTRL_MATRIX3_CLASS_ID, Class_ID(0x4b560106, 0), [] { return (void*)new PRSControl(); }));
  struct K { const MCHAR* name; SClass_ID super; Class_ID id; Control::Kind kind; KeyInterp interp; };
  using Kd = Control::Kind;
  // Rows can share a superclass ID and differ in class ID: Float Keys, TCB Float and Bezier Float
  // are all CTRL_FLOAT_CLASS_ID, and the class ID tells their interpolations apart.
  static const K kinds[] = {
      {L"Float Keys", CTRL_FLOAT_CLASS_ID, Class_ID(0x4b560101, 0), Kd::Float, KeyInterp::Linear},
      {L"Point3 Keys", CTRL_POINT3_CLASS_ID, Class_ID(0x4b560102, 0), Kd::Point3, KeyInterp::Linear},
      {L"Position Keys", CTRL_POSITION_CLASS_ID, Class_ID(0x4b560103, 0), Kd::Position, KeyInterp::Linear},
      {L"Rotation Keys", CTRL_ROTATION_CLASS_ID, Class_ID(0x4b560104, 0), Kd::Rotation, KeyInterp::Linear},
      {L"Scale Keys", CTRL_SCALE_CLASS_ID, Class_ID(0x4b560105, 0), Kd::Scale, KeyInterp::Linear},
      {L"TCB Float", CTRL_FLOAT_CLASS_ID, TCBINTERP_FLOAT_CLASS_ID, Kd::Float, KeyInterp::TCB},
      {L"TCB Point3", CTRL_POINT3_CLASS_ID, TCBINTERP_POINT3_CLASS_ID, Kd::Point3, KeyInterp::TCB},
      {L"TCB Position", CTRL_POSITION_CLASS_ID, TCBINTERP_POSITION_CLASS_ID, Kd::Position, KeyInterp::TCB},
      {L"TCB Rotation", CTRL_ROTATION_CLASS_ID, TCBINTERP_ROTATION_CLASS_ID, Kd::Rotation, KeyInterp::TCB},
      {L"TCB Scale", CTRL_SCALE_CLASS_ID, TCBINTERP_SCALE_CLASS_ID, Kd::Scale, KeyInterp::TCB},
      {L"Bezier Float", CTRL_FLOAT_CLASS_ID, HYBRIDINTERP_FLOAT_CLASS_ID, Kd::Float, KeyInterp::Bezier},
  };
  for (const K& k : kinds) {
    // Copied out of the row so the lambda captures plain values. The lambda has one type for the
    // whole loop, so all rows share one CoreClassDesc instantiation.
    const Control::Kind kind = k.kind;
    const KeyInterp interp = k.interp;
    dir.Add(Desc(k.name, k.super, k.id, [kind, interp] { return (void*)Keyed(kind, interp); }));
  }
}
