#include "host/mesh/primitive_objects.h"

#include <gtest/gtest.h>

#include <functional>

#include "host/mesh/triobject.h"

#include "host/core/classdirectory.h"
#include "host/core/inode.h"
#include "host/core/interface.h"
#include "host/mesh/primitives.h"
#include "mesh_fixtures.h"

namespace {

struct PrimitiveObjects : ::testing::Test {
  Interface* ip = GetCOREInterface();
  std::vector<INode*> nodes;
  PrimitiveObjects() { RegisterPrimitiveClasses(); }
  ~PrimitiveObjects() override {
    for (INode* n : nodes) ip->DeleteNode(n, FALSE);
  }
  PrimitiveObject* Make(const MCHAR* name) {
    ClassDesc* cd = ClassDirectory::Instance().FindByName(name);
    EXPECT_NE(cd, nullptr) << kv::ToUTF8(name);
    if (!cd) return nullptr;
    auto* obj = static_cast<PrimitiveObject*>(cd->Create(FALSE));
    nodes.push_back(ip->CreateObjectNode(obj));
    return obj;
  }
  Mesh Evaluated(int i, TimeValue t = 0) {
    Object* o = nodes[size_t(i)]->EvalWorldState(t).obj;
    auto* tri = static_cast<TriObject*>(o->ConvertToType(t, triObjectClassID));
    Mesh m = tri->GetMesh();
    if (tri != o) tri->MaybeAutoDelete();
    return m;
  }
};

TEST_F(PrimitiveObjects, EveryClassIsCreatableByNameAndBuildsItsMesh) {
  struct Case { const MCHAR* name; std::function<void(Mesh&)> expect; };
  const Case cases[] = {
      {L"Box", [](Mesh& m) { BuildBoxMesh(m, 25, 25, 25, 1, 1, 1); }},
      {L"sphere", [](Mesh& m) { BuildSphereMesh(m, 25, 32); }},
      {L"Cylinder", [](Mesh& m) { BuildCylinderMesh(m, 15, 25, 5, 1, 18); }},
      {L"Torus", [](Mesh& m) { BuildTorusMesh(m, 25, 10, 24, 12); }},
      {L"Plane", [](Mesh& m) { BuildPlaneMesh(m, 25, 25, 4, 4); }},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_NE(Make(cases[i].name), nullptr);
    Mesh expect;
    cases[i].expect(expect);
    Mesh got = Evaluated(int(i));
    EXPECT_EQ(got.verts, expect.verts) << kv::ToUTF8(cases[i].name);
    EXPECT_EQ(got.faces, expect.faces) << kv::ToUTF8(cases[i].name);
  }
}

TEST_F(PrimitiveObjects, ParameterChangesRebuildTheMesh) {
  PrimitiveObject* box = Make(L"Box");
  ASSERT_NE(box, nullptr);
  box->pblock2->SetValue(0, 0, 10.f);   // length
  box->pblock2->SetValue(4, 0, 3);      // widthsegs
  Mesh m = Evaluated(0);
  EXPECT_FLOAT_EQ(m.getBoundingBox().pmax.y, 5.f);
  Mesh expect;
  BuildBoxMesh(expect, 10, 25, 25, 1, 3, 1);
  EXPECT_EQ(m.getNumFaces(), expect.getNumFaces());
  EXPECT_TRUE(IsClosedManifold(m));
}

TEST_F(PrimitiveObjects, ClassesAreRegisteredOnce) {
  const size_t before = ClassDirectory::Instance().All().size();
  RegisterPrimitiveClasses();
  EXPECT_EQ(ClassDirectory::Instance().All().size(), before);
  EXPECT_EQ(GetPrimitiveDesc(PrimitiveKind::Torus)->SuperClassID(), GEOMOBJECT_CLASS_ID);
}

}  // namespace
