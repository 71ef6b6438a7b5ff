/*
 * Checks the scripted world, body and list functions by calling them by name and comparing their
 * answers with the world and registry behind them. Each test starts from its own KvbpScene, but
 * GetWorld and GetRegistry reach the state from anywhere, so settings changed by one call are seen
 * by the next. Valid input should arrive in the world, while refused input such as NaN or an
 * undefined node should leave the earlier state as it was. The conversion test depends on the
 * order of its calls, because each one starts from the body type the last one left.
 */
#include <gtest/gtest.h>

#include <limits>

#include "host/script/listener.h"
#include "kvbp_scene.h"
#include "physics/plugin/extension_state.h"

namespace kvbp::test {
namespace {

// NaN compares unequal even to itself, so the tests check that the old value survived instead of
// looking for NaN.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(KvbpWorldFunctions, FreshWorldAnswers) {
  KvbpScene scene;
  EXPECT_EQ(scene.Call(L"getgravity").p, Point3(0, 0, -98));
  EXPECT_EQ(scene.Call(L"getsolveriterations").f, 1.0f);
  EXPECT_EQ(scene.Call(L"getcontactfilter").f, 0.0f);
  // The type is checked before the value, because a count returned as a float would leave the int
  // field meaningless.
  FPValue count = scene.Call(L"getcontactscount");
  EXPECT_EQ(count.type, TYPE_INT);
  EXPECT_EQ(count.i, 0);
}

TEST(KvbpWorldFunctions, ScaleFactorAndRefusedSettings) {
  KvbpScene scene;
  scene.Call(L"setscalefactor", {FPValue(TYPE_FLOAT, 2.0f)});
  // Scripts keep seeing unscaled gravity; only Bullet's copy is multiplied: -98 * 2 = -196.
  EXPECT_EQ(scene.Call(L"getgravity").p, Point3(0, 0, -98));
  EXPECT_EQ(GetWorld().Dynamics().getGravity(), btVector3(0, 0, -196));
  // Zero and NaN are both refused, so the factor stays at the 2 set before.
  scene.Call(L"setscalefactor", {FPValue(TYPE_FLOAT, 0.0f)});
  scene.Call(L"setscalefactor", {FPValue(TYPE_FLOAT, kNaN)});
  EXPECT_EQ(GetWorld().ScaleFactor(), 2.0f);
  scene.Call(L"setscalefactor", {FPValue(TYPE_FLOAT, 1.0f)});
  scene.Call(L"setsolveriterations", {FPValue(TYPE_FLOAT, -1.0f)});
  scene.Call(L"setgravity", {FPValue(TYPE_POINT3, Point3(kNaN, 0, 0))});
  EXPECT_EQ(scene.Call(L"getsolveriterations").f, 1.0f);
  EXPECT_EQ(scene.Call(L"getgravity").p, Point3(0, 0, -98));
  scene.Call(L"setHACDnclusters", {FPValue(TYPE_INT, 0)});
  scene.Call(L"setHACDaddFacespoints", {FPValue::Bool(false)});
  // A request for 0 clusters leaves the setting at 1.
  EXPECT_EQ(GetWorld().Settings().hacdClusters, 1);
  EXPECT_FALSE(GetWorld().Settings().hacdAddFacesPoints);
  scene.Call(L"setHACDaddFacespoints", {FPValue::Bool(true)});
}

// Every function with a node argument, called with undefined.
TEST(KvbpWorldFunctions, UndefinedNodesDoNothingAndAnswerZero) {
  KvbpScene scene;
  // One real body gives a stray write something to hit: the checks at the end would show a changed
  // mass or an extra body.
  INode* box = scene.AddNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {0, 0, 0});
  scene.Call(L"addrigidbody", {NodeArg(box), Str(L"Dynamic"), Str(L"Box")});
  // A default-built value stands for the script's undefined.
  const FPValue undef;
  const FPValue f(TYPE_FLOAT, 3.0f), p(TYPE_POINT3, Point3(1, 2, 3));
  // Capturing begins after the valid addrigidbody, so the text covers only calls without a node,
  // which must also print nothing.
  kv::ListenerCapture capture;
  scene.Call(L"addrigidbody", {undef, Str(L"Dynamic"), Str(L"Box")});
  for (const wchar_t* fn : {L"setlinearvelocity", L"setangularvelocity", L"setnodegravity"})
    scene.Call(fn, {undef, p});
  for (const wchar_t* fn : {L"setmass", L"setrestitution", L"setfriction", L"sethitfraction",
                            L"setrollingfriction", L"setdensity"})
    scene.Call(fn, {undef, f});
  for (const wchar_t* fn : {L"setasdynamic", L"setaskinematic", L"setasstatic", L"setsleep", L"removerigidbody"})
    scene.Call(fn, {undef});
  for (const wchar_t* fn : {L"getmass", L"getrestitution", L"getfriction", L"gethitfraction",
                            L"getrollingfriction", L"getdensity", L"getvolume"})
    EXPECT_EQ(scene.Call(fn, {undef}).f, 0.0f) << kv::ToUTF8(fn);
  for (const wchar_t* fn : {L"getlinearvelocity", L"getangularvelocity", L"getglobalposition", L"getnodegravity"})
    EXPECT_EQ(scene.Call(fn, {undef}).p, Point3()) << kv::ToUTF8(fn);
  // Missing arguments read as undefined too.
  scene.Call(L"getmass");
  scene.Call(L"simulate");
  EXPECT_EQ(capture.Text(), "");
  EXPECT_EQ(GetWorld().Bodies().size(), 1u);
  EXPECT_EQ(GetRegistry().SimulatedNodes.Count(), 1);
  // Mass still equals volume, that is density 1, so neither the mass nor the density of 3 sent to
  // undefined reached the box.
  EXPECT_NEAR(scene.Call(L"getmass", {NodeArg(box)}).f, GetWorld().GetVolume(box->GetHandle()), 1e-6f);
}

TEST(KvbpWorldFunctions, ConversionsMoveNodesBetweenLists) {
  KvbpScene scene;
  INode* first = scene.AddNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {0, 0, 0});
  INode* second = scene.AddNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {3, 0, 0});
  INode* original = scene.AddNode(BoxMesh({0, 0, 0}, {1, 1, 1}), {6, 0, 0});
  scene.Call(L"addrigidbody", {NodeArg(first), Str(L"Dynamic"), Str(L"Box")});
  scene.Call(L"addrigidbody", {NodeArg(second), Str(L"Kinematic"), Str(L"Box")});
  scene.Call(L"addrigidbody", {NodeArg(original), Str(L"Kinematic"), Str(L"Original")});
  NodeRegistry& reg = GetRegistry();
  BulletWorld& w = GetWorld();

  scene.Call(L"setasstatic", {NodeArg(first)});  // the first node of the simulated list
  EXPECT_EQ(w.Find(first->GetHandle())->type, kBodyStatic);
  // A static body stays in the simulated list; only kinematic ones are kept in the other.
  EXPECT_TRUE(ListHolds(reg.SimulatedNodes, first));

  scene.Call(L"setasdynamic", {NodeArg(first)});  // not kinematic: nothing
  EXPECT_EQ(w.Find(first->GetHandle())->type, kBodyStatic);

  // From kinematic the conversion does apply: type and list change together, and the body gets a
  // mass above zero.
  scene.Call(L"setasdynamic", {NodeArg(second)});
  EXPECT_EQ(w.Find(second->GetHandle())->type, kBodyDynamic);
  EXPECT_TRUE(ListHolds(reg.SimulatedNodes, second));
  EXPECT_FALSE(ListHolds(reg.KinematicNodes, second));
  EXPECT_GT(scene.Call(L"getmass", {NodeArg(second)}).f, 0.0f);

  // The node was static until now, so setaskinematic, unlike setasdynamic, accepts a body from the
  // simulated list.
  scene.Call(L"setaskinematic", {NodeArg(first)});
  EXPECT_EQ(w.Find(first->GetHandle())->type, kBodyKinematic);
  EXPECT_TRUE(ListHolds(reg.KinematicNodes, first));
  EXPECT_FALSE(ListHolds(reg.SimulatedNodes, first));

  // An original body keeps its type; its node still moves between the lists.
  scene.Call(L"setasdynamic", {NodeArg(original)});
  EXPECT_EQ(w.Find(original->GetHandle())->type, kBodyOriginal);

  scene.Call(L"setsleep", {NodeArg(second)});
  EXPECT_EQ(w.Find(second->GetHandle())->type, kBodySleeping);
  // A body put to sleep still reports the world's gravity as its own.
  EXPECT_EQ(scene.Call(L"getnodegravity", {NodeArg(second)}).p, Point3(0, 0, -98));
}

TEST(KvbpWorldFunctions, DensityAndMassThroughTheInterface) {
  KvbpScene scene;
  // Three cubic units at 0.254 cubed each give a volume of about 0.0492, so density 2 makes the
  // mass about 0.0983.
  INode* node = scene.AddNode(BoxMesh({0, 0, 0}, {1, 1, 3}), {0, 0, 0});
  scene.Call(L"addrigidbody", {NodeArg(node), Str(L"Dynamic"), Str(L"Box")});
  const float v = scene.Call(L"getvolume", {NodeArg(node)}).f;
  scene.Call(L"setdensity", {NodeArg(node), FPValue(TYPE_FLOAT, 2.0f)});
  EXPECT_NEAR(scene.Call(L"getmass", {NodeArg(node)}).f, 2 * v, 1e-6f);
  // A refused mass must not disturb the density, from which mass was last derived.
  scene.Call(L"setmass", {NodeArg(node), FPValue(TYPE_FLOAT, kNaN)});
  EXPECT_EQ(scene.Call(L"getdensity", {NodeArg(node)}).f, 2.0f);
}

}  // namespace
}  // namespace kvbp::test
