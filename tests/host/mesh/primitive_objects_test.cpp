#include "host/mesh/primitive_objects.h"

#include <gtest/gtest.h>

#include <functional>

#include "host/mesh/triobject.h"

#include "host/core/classdirectory.h"
#include "host/core/inode.h"
#include "host/core/interface.h"
#include "host/mesh/primitives.h"
#include "host/script/runtime_error.h"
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

// Segment counts keep to the host's ranges for every reader, and the mesh
// is built at the clamped counts.
TEST_F(PrimitiveObjects, SegmentCountsAreClampedToTheHostsRanges) {
  struct Case {
    const MCHAR* name;
    ParamID id;
    int set, read;
    std::function<void(Mesh&)> expect;
  };
  const Case cases[] = {
      {L"Box", 3, 10000, 200, [](Mesh& m) { BuildBoxMesh(m, 25, 25, 25, 200, 1, 1); }},
      {L"Sphere", 1, 1, 4, [](Mesh& m) { BuildSphereMesh(m, 25, 4); }},
      {L"Cylinder", 3, 500, 100, [](Mesh& m) { BuildCylinderMesh(m, 15, 25, 5, 100, 18); }},
      {L"Torus", 3, -7, 3, [](Mesh& m) { BuildTorusMesh(m, 25, 10, 24, 3); }},
      {L"Plane", 2, 5000, 1000, [](Mesh& m) { BuildPlaneMesh(m, 25, 25, 1000, 4); }},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(kv::ToUTF8(c.name));
    PrimitiveObject* obj = Make(c.name);
    ASSERT_TRUE(obj->pblock2->SetValue(c.id, 0, c.set));
    EXPECT_EQ(obj->pblock2->GetInt(c.id), c.read);
    Mesh expect;
    c.expect(expect);
    EXPECT_EQ(Evaluated(int(i)).getNumFaces(), expect.getNumFaces());
  }
}

// A count that would take the mesh past the face budget is refused with the
// reason; one that gets there past the check (an animation key) leaves the
// object empty instead of building the mesh.
TEST_F(PrimitiveObjects, AMeshOverTheFaceBudgetIsRefused) {
  PrimitiveObject* plane = Make(L"Plane");
  IParamBlock2* pb = plane->pblock2;
  ASSERT_TRUE(pb->SetValue(2, 0, 1000));
  kv::ClearRuntimeError();
  EXPECT_FALSE(pb->SetValue(3, 0, 1000));
  EXPECT_EQ(kv::TakeRuntimeError(),
            MSTR(L"Plane: these segments make 2000000 faces, more than a primitive may have (1000000)"));
  EXPECT_EQ(pb->GetInt(3), 4);
  EXPECT_TRUE(pb->SetValue(3, 0, 500));  // just at the budget
  EXPECT_TRUE(plane->WithinFaceBudget(0));

  // A key set on the controller itself passes no check.
  AnimateOn();
  ASSERT_TRUE(pb->SetValue(3, 160, 5));
  float many = 900;
  ASSERT_NE(pb->GetController(3), nullptr);
  pb->GetController(3)->SetValue(320, &many);
  AnimateOff();
  std::wstring why;
  EXPECT_FALSE(plane->WithinFaceBudget(320, &why));
  EXPECT_NE(why.find(L"1800000 faces"), std::wstring::npos);
  EXPECT_EQ(Evaluated(0, 320).getNumFaces(), 0);
  EXPECT_EQ(Evaluated(0, 160).getNumFaces(), 10000);
}

}  // namespace
