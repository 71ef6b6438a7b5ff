/*
 * Checks what addrigidbody makes of a node: the collision shape and its volume, the mass, the
 * registry list the node joins, and that a refused call leaves nothing behind. The tests put nodes
 * into the host's scene, call the functions by name as a script would, and read the outcome from
 * the physics world and the node registry behind them. World and registry live on from test to
 * test, so each fixture has to empty them again. Units are decimetres while a test runs, which
 * lets volumes be compared with plain products of edge lengths.
 */
#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <gtest/gtest.h>

#include "host/core/interface.h"
#include "host/mesh/triobject.h"
#include "host/script/listener.h"
#include "kvbp_scene.h"
#include "physics/plugin/extension_state.h"
#include "tests/fixtures/switch_shape.h"

namespace kvbp::test {
namespace {

// One decimetre per system unit, so that volumes read in scene units cubed.
class DecimetreUnits {
 public:
  // The host's unit setting is global, so the old pair is read before it is overwritten and kept
  // for the destructor.
  DecimetreUnits() {
    GetCOREInterface()->GetMasterUnitInfo(&type_, &scale_);
    GetCOREInterface()->SetMasterUnitInfo(UNITS_CENTIMETERS, 10.0f);
  }
  ~DecimetreUnits() { GetCOREInterface()->SetMasterUnitInfo(type_, scale_); }

 private:
  int type_ = 0;
  float scale_ = 1;
};

// Member order matters: units_ is built first and destroyed last, so the scene is set up and torn
// down while the decimetre setting holds. world_ and reg_ refer to objects that outlive the test;
// counts can start from zero because the destructor of the previous scene_ removed its bodies.
class BodyCreation : public ::testing::Test {
 protected:
  DecimetreUnits units_;
  KvbpScene scene_;
  BulletWorld& world_ = GetWorld();
  NodeRegistry& reg_ = GetRegistry();
};

// DYNAMIC is refused although Dynamic and dynamic both work in the next test, so matching does not
// simply ignore case. The row wobbly/blob has two bad names but prints one line, about the body
// type: that name is checked first and ends the call.
TEST_F(BodyCreation, UnknownTypeNamesPrintOneLineAndCreateNothing) {
  INode* box = scene_.AddNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {0, 0, 0});
  struct Case {
    const wchar_t *rb, *sh;
    const char* line;
  } cases[] = {
      {L"DYNAMIC", L"Box", "Unknown type: \"DYNAMIC\", see available types\n"},
      {L"STATIC", L"box", "Unknown type: \"STATIC\", see available types\n"},
      {L"Dynamic", L"Cube", "Unknown type: \"Cube\", see available types\n"},
      {L"wobbly", L"blob", "Unknown type: \"wobbly\", see available types\n"},
      {L"", L"Box", "Unknown type: \"\", see available types\n"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each row keeps the text of earlier rows out of the comparison.
    kv::ListenerCapture capture;
    scene_.Call(L"addrigidbody", {NodeArg(box), Str(c.rb), Str(c.sh)});
    EXPECT_EQ(capture.Text(), c.line);
    EXPECT_FALSE(world_.HasBody(box->GetHandle()));
    EXPECT_EQ(reg_.SimulatedNodes.Count() + reg_.KinematicNodes.Count(), 0);
    EXPECT_TRUE(reg_.ObjectOffsetMap.empty());
  }
}

TEST_F(BodyCreation, ShapeTableForBoxAndSphereNodes) {
  // Radius 0.5 cubed is 0.125, which gives about 0.5233; radius 2 cubed is 8, which gives about
  // 33.493. The factor is slightly below 4/3 pi, and the sphere rows need exactly this one: kBall,
  // about 33.510, would miss their tolerance of 1e-4.
  const float kSphereOfUnitBox = 0.125f * 4.186666791439056f;
  const float kSphereOfRadius2 = 8 * 4.186666791439056f;
  // The sphere node's mesh encloses a little less than the true ball of radius 2.
  const float kBall = 4.0f / 3 * 3.14159265f * 8;
  // The two volume bounds are equal where the result is exact and differ for hulls of the sphere
  // mesh, which may lose up to 5 percent. massive is false for Static and Kinematic, and also for
  // Dynamic with Original, because a triangle mesh has volume 0 and so mass 0. The box around a
  // sphere of radius 2 has edges of 4, hence 64.
  struct Case {
    const wchar_t *rb, *sh;
    bool sphereNode;
    int shapeClass;
    float volumeLo, volumeHi;
    bool massive;
  } cases[] = {
      {L"Dynamic", L"Sphere", false, SPHERE_SHAPE_PROXYTYPE, kSphereOfUnitBox, kSphereOfUnitBox, true},
      {L"dynamic", L"Box", false, BOX_SHAPE_PROXYTYPE, 1, 1, true},
      {L"Static", L"Box", false, BOX_SHAPE_PROXYTYPE, 1, 1, false},
      {L"Sleeping", L"convex", false, CONVEX_HULL_SHAPE_PROXYTYPE, 1, 1, true},
      {L"Kinematic", L"Concave", false, CONVEX_HULL_SHAPE_PROXYTYPE, 1, 1, false},
      {L"Dynamic", L"Original", false, TRIANGLE_MESH_SHAPE_PROXYTYPE, 0, 0, false},
      {L"Dynamic", L"Sphere", true, SPHERE_SHAPE_PROXYTYPE, kSphereOfRadius2, kSphereOfRadius2, true},
      {L"Static", L"Sphere", true, SPHERE_SHAPE_PROXYTYPE, kSphereOfRadius2, kSphereOfRadius2, false},
      {L"Dynamic", L"Box", true, BOX_SHAPE_PROXYTYPE, 64, 64, true},
      {L"Dynamic", L"Convex", true, CONVEX_HULL_SHAPE_PROXYTYPE, 0.95f * kBall, kBall, true},
      {L"Dynamic", L"Concave", true, CONVEX_HULL_SHAPE_PROXYTYPE, 0.95f * kBall, kBall, true},
      {L"Static", L"Original", true, TRIANGLE_MESH_SHAPE_PROXYTYPE, 0, 0, false},
  };
  for (const Case& c : cases) {
    const std::string what = kv::ToUTF8(c.rb) + " " + kv::ToUTF8(c.sh) + (c.sphereNode ? " sphere" : " box");
    Mesh mesh = c.sphereNode ? SphereMesh(2) : BoxMesh({0, 0, 0}, {1, 1, 1});
    // The nodes all share one position. Nothing is simulated in this test, so overlapping bodies
    // cannot push each other.
    INode* node = scene_.AddNode(mesh, {5, 0, 0});
    scene_.Call(L"addrigidbody", {NodeArg(node), Str(c.rb), Str(c.sh)});
    const BodyRecord* r = world_.Find(node->GetHandle());
    ASSERT_NE(r, nullptr) << what;
    EXPECT_EQ(r->shape->getShapeType(), c.shapeClass) << what;
    const float v = scene_.Call(L"getvolume", {NodeArg(node)}).f;
    // The tolerance is relative, so rows with bounds of 0 demand a volume of exactly 0.
    EXPECT_GE(v, c.volumeLo * (1 - 1e-4f)) << what;
    EXPECT_LE(v, c.volumeHi * (1 + 1e-4f)) << what;
    const float mass = scene_.Call(L"getmass", {NodeArg(node)}).f;
    // Density is 1 in each row, so a body with mass weighs as much as its volume, for example 64
    // for the box around the sphere. The term 1 + v keeps the tolerance above zero when v is 0.
    EXPECT_NEAR(mass, c.massive ? v : 0.0f, 1e-4f * (1 + v)) << what;
    EXPECT_EQ(scene_.Call(L"getdensity", {NodeArg(node)}).f, 1.0f) << what;
  }
}

// A unit box given as Concave comes out as a single hull in the table above; a mesh with a notch
// has to become a compound of more than one child.
TEST_F(BodyCreation, ConcaveLShapeGivesSeveralParts) {
  INode* node = scene_.AddNode(LMesh(), {0, 0, 0});
  scene_.Call(L"addrigidbody", {NodeArg(node), Str(L"Dynamic"), Str(L"Concave")});
  const BodyRecord* r = world_.Find(node->GetHandle());
  ASSERT_NE(r, nullptr);
  // Fatal because the static_cast below is valid only for a compound shape.
  ASSERT_EQ(r->shape->getShapeType(), COMPOUND_SHAPE_PROXYTYPE);
  EXPECT_GT(static_cast<const btCompoundShape*>(r->shape.get())->getNumChildShapes(), 1);
}

// The second call asks for another type and another shape, so a replacement would show in each
// check: a kinematic body, a sphere, and a node moved to the other list.
TEST_F(BodyCreation, SecondAddKeepsTheFirstBody) {
  INode* node = scene_.AddNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {0, 0, 0});
  scene_.Call(L"addrigidbody", {NodeArg(node), Str(L"Static"), Str(L"Box")});
  scene_.Call(L"addrigidbody", {NodeArg(node), Str(L"Kinematic"), Str(L"Sphere")});
  const BodyRecord* r = world_.Find(node->GetHandle());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->type, kBodyStatic);
  EXPECT_EQ(r->shape->getShapeType(), BOX_SHAPE_PROXYTYPE);
  EXPECT_EQ(reg_.SimulatedNodes.Count(), 1);
  EXPECT_EQ(reg_.KinematicNodes.Count(), 0);
}

// SimulatedNodes takes static and sleeping bodies as well as dynamic ones; the kinematic node
// alone goes into KinematicNodes.
TEST_F(BodyCreation, EachNodeIsInOneList) {
  const wchar_t* types[] = {L"Static", L"Dynamic", L"Kinematic", L"Sleeping"};
  std::vector<INode*> nodes;
  for (const wchar_t* t : types) {
    nodes.push_back(scene_.AddNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {0, 0, 0}));
    scene_.Call(L"addrigidbody", {NodeArg(nodes.back()), Str(t), Str(L"Box")});
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    // Index 2 is Kinematic and index 3 is Sleeping; the checks after the loop depend on that order
    // too.
    const bool kinematic = i == 2;
    EXPECT_EQ(ListHolds(reg_.KinematicNodes, nodes[i]), kinematic) << i;
    EXPECT_EQ(ListHolds(reg_.SimulatedNodes, nodes[i]), !kinematic) << i;
  }
  // A sleeping body floats with zero gravity and keeps the world's for later.
  EXPECT_EQ(world_.Find(nodes[3]->GetHandle())->body->getGravity(), btVector3(0, 0, 0));
  EXPECT_EQ(scene_.Call(L"getnodegravity", {NodeArg(nodes[3])}).p, Point3(0, 0, -98));
  // A kinematic body is moved from outside the solver, so Bullet must not put it to sleep while it
  // stands still.
  EXPECT_EQ(world_.Find(nodes[2]->GetHandle())->body->getActivationState(), DISABLE_DEACTIVATION);
}

// The host multiplies row vectors, so the object transform is the pivot offset times the node
// transform. The map stores node times inverse object, and that value times the object transform
// gives the node back. A write-back without this factor would displace the node by its pivot
// offset, here (-1, 0.5, 0) and 0.7 radians about z.
TEST_F(BodyCreation, PivotOffsetIsKeptThroughTheWriteBack) {
  INode* node = scene_.AddNode(BoxMesh({0, 0, 0}, {2, 1, 1}), {3, 4, 5});
  node->SetObjOffsetPos(Point3(-1, 0.5f, 0));
  Quat q(AngAxis(Point3(0, 0, 1), 0.7f));
  node->SetObjOffsetRot(q);
  const Matrix3 before = node->GetNodeTM(0);
  scene_.Call(L"addrigidbody", {NodeArg(node), Str(L"Static"), Str(L"Box")});
  const Matrix3& offset = reg_.ObjectOffsetMap.at(node->GetHandle());
  EXPECT_TRUE(offset.Equals(node->GetNodeTM(0) * Inverse(node->GetObjectTM(0)), 1e-5f));
  // A static body does not move, so a change in the node after this step could come only from the
  // offset arithmetic.
  scene_.Call(L"simulate", {FPValue(TYPE_FLOAT, 1.0f / 30), FPValue(TYPE_INT, 0), FPValue(TYPE_INT, 1)});
  EXPECT_TRUE(node->GetNodeTM(0).Equals(before, 1e-5f));
}

TEST_F(BodyCreation, IsolatedVerticesDoNotChangeTheBody) {
  Mesh plain = BoxMesh({0, 0, 0}, {1, 2, 3});
  Mesh withIsolated = plain;
  // The second argument keeps the eight existing vertices while the array grows. Vertices 8 and 9
  // belong to no face; if counted, they would stretch the bounding box to x -50..50, y 0..50 and z
  // 0..50, a volume of 250000 in place of 6.
  withIsolated.setNumVerts(10, true);
  withIsolated.setVert(8, 50, 50, 50);
  withIsolated.setVert(9, -50, 0, 0);
  for (const wchar_t* shape : {L"Box", L"Convex", L"Sphere"}) {
    INode* a = scene_.AddNode(plain, {0, 0, 0});
    INode* b = scene_.AddNode(withIsolated, {0, 0, 0});
    scene_.Call(L"addrigidbody", {NodeArg(a), Str(L"Dynamic"), Str(shape)});
    scene_.Call(L"addrigidbody", {NodeArg(b), Str(L"Dynamic"), Str(shape)});
    EXPECT_NEAR(world_.GetVolume(a->GetHandle()), world_.GetVolume(b->GetHandle()), 1e-5) << kv::ToUTF8(shape);
    EXPECT_NEAR((world_.GetCenterOffset(a->GetHandle()) - world_.GetCenterOffset(b->GetHandle())).length(), 0, 1e-5)
        << kv::ToUTF8(shape);
  }
}

// A node without a body still gets a volume, but the question must leave the bodies, both node
// lists, the offset map and the contacts as they were.
TEST_F(BodyCreation, VolumeOfAnUnregisteredNodeLeavesNothingBehind) {
  INode* ground = scene_.AddNode(BoxMesh({-5, -5, -1}, {5, 5, 0}), {0, 0, 0});
  INode* box = scene_.AddNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {0, 0, 0.2f});
  scene_.Call(L"addrigidbody", {NodeArg(ground), Str(L"Static"), Str(L"Box")});
  scene_.Call(L"addrigidbody", {NodeArg(box), Str(L"Dynamic"), Str(L"Box")});
  // Twenty steps of 1/30 second, about 0.67 s, bring the box down 0.2 units onto the ground, whose
  // top is at z = 0. With no contact, the later comparison of counts would prove nothing.
  for (int i = 0; i < 20; ++i)
    scene_.Call(L"simulate", {FPValue(TYPE_FLOAT, 1.0f / 30), FPValue(TYPE_INT, 0), FPValue(TYPE_INT, 1)});
  const int contacts = scene_.Call(L"getcontactscount").i;
  ASSERT_GT(contacts, 0);
  INode* loose = scene_.AddNode(LMesh(), {20, 0, 0});
  // The L covers 3 x 1 plus 1 x 2 = 5 square units at height 1. Its convex hull would have 7, so a
  // tolerance of 0.5 still tells a shape that follows the notch from one that fills it.
  EXPECT_NEAR(scene_.Call(L"getvolume", {NodeArg(loose)}).f, 5.0f, 0.5f);
  EXPECT_FALSE(world_.HasBody(loose->GetHandle()));
  EXPECT_EQ(world_.Bodies().size(), 2u);
  EXPECT_EQ(reg_.SimulatedNodes.Count(), 2);
  EXPECT_EQ(reg_.KinematicNodes.Count(), 0);
  EXPECT_EQ(reg_.ObjectOffsetMap.size(), 2u);
  EXPECT_EQ(scene_.Call(L"getcontactscount").i, contacts);
}

// Three nodes that cannot become bodies: a mesh without vertices, a transform holding a NaN, and a
// null pointer. The refusal is quiet: the functions still answer FPS_OK, or Call would fail the
// test.
TEST_F(BodyCreation, NodesWithoutUsableGeometryCreateNothing) {
  Mesh empty;
  INode* none = scene_.AddNode(empty, {0, 0, 0});
  INode* nanNode = scene_.AddNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {0, 0, 0});
  Matrix3 bad;
  bad.SetTrans(Point3(std::nanf(""), 0, 0));
  nanNode->SetNodeTM(0, bad);
  // The cast gives the three elements one type, without which the loop could not deduce its
  // initializer list.
  for (INode* n : {none, nanNode, static_cast<INode*>(nullptr)}) {
    scene_.Call(L"addrigidbody", {NodeArg(n), Str(L"Dynamic"), Str(L"Convex")});
    EXPECT_EQ(scene_.Call(L"getvolume", {NodeArg(n)}).f, 0.0f);
  }
  EXPECT_TRUE(world_.Bodies().empty());
  EXPECT_EQ(reg_.SimulatedNodes.Count(), 0);
  EXPECT_TRUE(reg_.ObjectOffsetMap.empty());
}

}  // namespace
}  // namespace kvbp::test

namespace kvbp::test {
namespace {

// This node does not come from AddNode, so scene_ will not delete it; the test removes the body
// and then the node itself. The volume is 1 x 2 x 3 = 6, and the centre offset is half of each
// edge.
TEST_F(BodyCreation, HostTriangleObjectsGiveTheirMesh) {
  TriObject* tri = CreateNewTriObject();
  tri->GetMesh() = BoxMesh({0, 0, 0}, {1, 2, 3});
  INode* node = GetCOREInterface()->CreateObjectNode(tri, L"Tri");
  scene_.Call(L"addrigidbody", {NodeArg(node), Str(L"Dynamic"), Str(L"Convex")});
  EXPECT_NEAR(scene_.Call(L"getvolume", {NodeArg(node)}).f, 6.0f, 1e-4f);
  EXPECT_NEAR((world_.GetCenterOffset(node->GetHandle()) - btVector3(0.5f, 1, 1.5f)).length(), 0, 1e-5);
  scene_.Call(L"removerigidbody", {NodeArg(node)});
  GetCOREInterface()->DeleteNode(node, FALSE);
}

// A shape whose render mesh is a unit box and whose triangle-mesh
// conversion is a 2 x 2 x 2 box, so the volume tells which one was taken.
kvtest::SwitchShape* TestShape(bool useViewport, bool dispRenderMesh, bool renderable) {
  return new kvtest::SwitchShape(useViewport, dispRenderMesh, renderable, BoxMesh({0, 0, 0}, {1, 1, 1}),
                                 BoxMesh({0, 0, 0}, {2, 2, 2}));
}

TEST_F(BodyCreation, ShapeSourceFollowsItsSwitches) {
  struct Case {
    bool useViewport, dispRenderMesh, renderable;
    float volume;  // 0: refused
  } cases[] = {
      {true, true, false, 8},    // viewport settings, render mesh displayed: converted
      {true, false, true, 0},    // viewport settings, render mesh not displayed: refused
      {false, false, true, 1},   // render settings, renderable: render mesh
      {false, false, false, 8},  // render settings, not renderable: converted
  };
  for (const Case& c : cases) {
    INode* node = GetCOREInterface()->CreateObjectNode(TestShape(c.useViewport, c.dispRenderMesh, c.renderable),
                                                       L"Shape");
    scene_.Call(L"addrigidbody", {NodeArg(node), Str(L"Dynamic"), Str(L"Box")});
    EXPECT_EQ(world_.HasBody(node->GetHandle()), c.volume > 0);
    // A refused node has no body and must read as volume 0 from the world, so one expectation
    // serves all rows.
    EXPECT_NEAR(world_.GetVolume(node->GetHandle()), c.volume, 1e-4f)
        << c.useViewport << c.dispRenderMesh << c.renderable;
    // This runs for the refused row too, so removerigidbody has to accept a node without a body.
    scene_.Call(L"removerigidbody", {NodeArg(node)});
    GetCOREInterface()->DeleteNode(node, FALSE);
  }
}

}  // namespace
}  // namespace kvbp::test
