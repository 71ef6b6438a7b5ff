// Bodies follow the scene: a node that leaves takes its body, a reset or a
// loaded scene takes every body, and a new node is never taken for an old
// one that left without notice.
#include <gtest/gtest.h>

#include <cmath>

#include "host/core/hold.h"
#include "host/core/interface.h"
#include "host/kvhost/scene_file.h"
#include "host/mesh/primitive_objects.h"
#include "kvbp_scene.h"
#include "physics/plugin/extension_state.h"

namespace kvbp::test {
namespace {

std::vector<FPValue> Step() {
  return {FPValue(TYPE_FLOAT, 1.0f / 30), FPValue(TYPE_INT, 0), FPValue(TYPE_INT, 1)};
}

class SceneWatchTest : public ::testing::Test {
 protected:
  void AddBody(INode* n, const wchar_t* type) { scene_.Call(L"addrigidbody", {NodeArg(n), Str(type), Str(L"Box")}); }
  float Volume(INode* n) { return scene_.Call(L"getvolume", {NodeArg(n)}).f; }
  bool Listed(INode* n) const {
    return ListHolds(reg_.SimulatedNodes, n) || ListHolds(reg_.KinematicNodes, n) || reg_.listedHandles.count(n);
  }
  // Nodes the test deletes are not the scene fixture's to delete again.
  INode* Slab() { return MakeMeshNode(BoxMesh({-5, -5, -1}, {5, 5, 0}), {0, 0, 0}, L"Slab"); }

  KvbpScene scene_;
  Interface* ip_ = GetCOREInterface();
  BulletWorld& world_ = GetWorld();
  NodeRegistry& reg_ = GetRegistry();
};

TEST_F(SceneWatchTest, ABodyGoesWithItsNodeWhicheverWayTheNodeLeaves) {
  struct Case {
    const char* what;
    void (*leave)(Interface* ip, INode* slab);
  } cases[] = {
      {"deleted", [](Interface* ip, INode* slab) { ip->DeleteNode(slab, FALSE); }},
      {"deleted under a hold",
       [](Interface* ip, INode* slab) {
         theHold.Begin();
         ip->DeleteNode(slab, FALSE);
         theHold.Accept(L"Delete");
       }},
      {"its creation undone", [](Interface*, INode*) { theHold.Undo(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    INode* box = scene_.AddNode(BoxMesh({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1}), {0, 0, 2}, L"Falling");
    theHold.Begin();
    INode* slab = Slab();
    theHold.Accept(L"Create");
    AddBody(slab, L"Static");
    AddBody(box, L"Dynamic");
    const ULONG slabHandle = slab->GetHandle();
    c.leave(ip_, slab);
    EXPECT_FALSE(world_.HasBody(slabHandle));
    EXPECT_FALSE(Listed(slab));
    EXPECT_EQ(reg_.ObjectOffsetMap.count(slabHandle), 0u);
    EXPECT_EQ(world_.Dynamics().getNumCollisionObjects(), 1);
    // Nothing holds the box up any more.
    for (int i = 0; i < 30; ++i) scene_.Call(L"simulate", Step());
    EXPECT_LT(box->GetNodeTM(0).GetTrans().z, -2.0f);
    scene_.Call(L"removeall");
    theHold.Reset();
  }
}

TEST_F(SceneWatchTest, AResetOrALoadedSceneTakesEveryBody) {
  RegisterPrimitiveClasses();
  ip_->ResetScene();
  // A scene file with one sphere, saved before any body exists.
  ip_->CreateObjectNode(static_cast<Object*>(GetPrimitiveDesc(PrimitiveKind::Sphere)->Create(FALSE)), L"Ball");
  std::vector<uint8_t> saved;
  std::string err;
  ASSERT_TRUE(kvhost::SaveSceneBytes(saved, err)) << err;

  struct Case {
    const char* what;
    bool (*replace)(const std::vector<uint8_t>& saved);
  } cases[] = {
      {"reset", [](const std::vector<uint8_t>&) {
         GetCOREInterface()->ResetScene();
         return true;
       }},
      {"loaded scene", [](const std::vector<uint8_t>& bytes) {
         std::string e;
         return kvhost::LoadSceneBytes(bytes, e);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ip_->ResetScene();
    // Bodies of nodes made after the reset, as a scene built from scratch has them.
    INode* big = MakeMeshNode(BoxMesh({0, 0, 0}, {40, 40, 40}), {0, 0, 0}, L"Big");
    INode* kinematic = MakeMeshNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {0, 0, 0}, L"Kinematic");
    AddBody(big, L"Dynamic");
    AddBody(kinematic, L"Kinematic");
    ASSERT_EQ(world_.Bodies().size(), 2u);
    ASSERT_TRUE(c.replace(saved));
    EXPECT_TRUE(world_.Bodies().empty());
    EXPECT_EQ(reg_.SimulatedNodes.Count() + reg_.KinematicNodes.Count(), 0);
    EXPECT_TRUE(reg_.ObjectOffsetMap.empty());
    EXPECT_TRUE(reg_.listedHandles.empty());
    INode* ball = ip_->GetINodeByName(L"Ball");
    if (!ball) continue;  // the reset leaves no node
    // The loaded sphere answers its own volume (radius 25 units, in cubic decimetres).
    const float sphere = 4.0f / 3.0f * 3.14159265f * std::pow(25 * 0.254f, 3.0f);
    EXPECT_NEAR(Volume(ball), sphere, 0.02f * sphere);
    AddBody(ball, L"Dynamic");
    ASSERT_EQ(world_.Bodies().size(), 1u);
    scene_.Call(L"simulate", Step());
    EXPECT_LT(ball->GetNodeTM(0).GetTrans().z, 0.0f);
  }
  ip_->ResetScene();
}

TEST_F(SceneWatchTest, ANewNodeIsNeverTakenForOneThatLeftUnnoticed) {
  INode* old = MakeMeshNode(BoxMesh({0, 0, 0}, {10, 10, 10}), {0, 0, 0}, L"Old");
  AddBody(old, L"Dynamic");
  const ULONG handle = old->GetHandle();
  // The node leaves the scene without telling anyone (it stays allocated, so
  // no new node takes its address): its body stays behind, and a new node
  // comes with the same handle, as a host that reused handles would give it.
  ip_->GetRootNode()->UnlinkChild(old);
  ASSERT_TRUE(world_.HasBody(handle));
  INode* fresh = MakeMeshNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {0, 0, 0}, L"Fresh");
  fresh->SetHandle(handle);
  const float own = 0.254f * 0.254f * 0.254f;  // one cubic unit
  EXPECT_EQ(scene_.Call(L"getmass", {NodeArg(fresh)}).f, 0.0f);
  EXPECT_NEAR(Volume(fresh), own, 1e-3f * own);
  scene_.Call(L"setlinearvelocity", {NodeArg(fresh), FPValue(TYPE_POINT3, Point3(0, 0, 1000))});
  AddBody(fresh, L"Dynamic");
  ASSERT_EQ(world_.Bodies().size(), 1u);
  EXPECT_NEAR(scene_.Call(L"getmass", {NodeArg(fresh)}).f, own, 1e-3f * own);
  EXPECT_EQ(scene_.Call(L"getlinearvelocity", {NodeArg(fresh)}).p, Point3(0, 0, 0));
  scene_.Call(L"simulate", Step());
  EXPECT_LT(fresh->GetNodeTM(0).GetTrans().z, 0.0f);
  EXPECT_EQ(old->GetNodeTM(0).GetTrans(), Point3(0, 0, 0));  // never written
  ip_->GetRootNode()->LinkChild(old);
  ip_->ResetScene();
}

}  // namespace
}  // namespace kvbp::test
