/*
 * Checks when an object that builds its own mesh rebuilds it, and what the modifier stack
 * receives. The fixture puts a Tri under a RaiseTri in one node, and Vert() evaluates that node,
 * which sets off building and modifying as needed. Both classes keep counters, so a test can tell
 * a cached result from a fresh one.
 */
#include <gtest/gtest.h>

#include "host/core/simpobj.h"
#include "host/mesh/triobject.h"
#include "test_objects.h"

using namespace kvtest;

namespace {

ParamBlockDesc2 quadBlock(0, L"quad", nullptr, 0);

// A one-triangle object of a given size, valid for `period` ticks at a time.
class Tri : public SimpleObject2 {
 public:
  int builds = 0;
  TimeValue period = 0;
  Tri() {
    // The descriptor is shared by all Tri objects, so only the first one adds the parameter. It
    // must be there before the block is created from it.
    if (quadBlock.Count() == 0) {
      ParamDef size;
      size.ID = 0;
      size.int_name = L"size";
      size.type = TYPE_FLOAT;
      size.def.f = 1;
      size.hasDefault = true;
      quadBlock.AddParam(size);
    }
    ReplaceReference(0, CreateParameterBlock2(&quadBlock, this));
  }
  Class_ID ClassID() override { return Class_ID(0x6b760102, 1); }
  void BuildMesh(TimeValue t) override {
    ++builds;
    float s = pblock2->GetFloat(0, t);
    mesh.setNumVerts(3);
    mesh.setNumFaces(1);
    mesh.setVert(0, 0, 0, 0);
    mesh.setVert(1, s, 0, 0);
    mesh.setVert(2, 0, s, 0);
    // With a period of 100, time 150 gives 100 to 199, so another time in that range needs no
    // rebuild.
    ivalid = period > 0 ? Interval((t / period) * period, (t / period) * period + period - 1) : FOREVER;
  }
};

// Raises every vertex; asks for a triangle mesh.
class RaiseTri : public OffsetModifier {
 public:
  bool sawTri = false;
  Class_ID InputType() override { return triObjectClassID; }
  void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) override {
    // Noted before the base class moves the points, to show that the stack converted its object as
    // InputType asks.
    sawTri = os->obj->IsSubClassOf(triObjectClassID);
    OffsetModifier::ModifyObject(t, mc, os, node);
  }
};

struct SimpleObjectTest : ::testing::Test {
  SceneGuard guard;
  Interface* ip = GetCOREInterface();
  // Members are initialised in the order they are declared, so tri must stay above dobj, which
  // wraps it.
  Tri* tri = new Tri();
  IDerivedObject* dobj = CreateDerivedObject(tri);
  RaiseTri* mod = new RaiseTri();
  INode* node;
  SimpleObjectTest() {
    dobj->AddModifier(mod);
    node = ip->CreateObjectNode(dobj);
  }
  Point3 Vert(TimeValue t, int i) { return node->EvalWorldState(t).obj->GetPoint(i); }
};

TEST_F(SimpleObjectTest, TheStackGetsATriangleMeshCopy) {
  // Size 1 puts vertex 1 at (1, 0, 0), and the modifier lifts its copy to z = 1.
  EXPECT_EQ(Vert(0, 1), Point3(1, 0, 1));
  EXPECT_TRUE(mod->sawTri);
  EXPECT_EQ(tri->mesh.getVert(1), Point3(1, 0, 0));  // the object's own mesh is untouched
}

TEST_F(SimpleObjectTest, TheMeshIsRebuiltOnlyWhenItsValidityLapsesOrAParameterChanges) {
  tri->period = 100;
  Vert(10, 0);
  Vert(20, 0);
  EXPECT_EQ(tri->builds, 1);
  EXPECT_EQ(mod->evals, 1);
  Vert(150, 0);
  EXPECT_EQ(tri->builds, 2);
  EXPECT_EQ(mod->evals, 2);
  // Time 150 is still inside the valid range, so only the parameter change can cause the third
  // build.
  tri->pblock2->SetValue(0, 150, 4.f);
  EXPECT_EQ(Vert(150, 1), Point3(4, 0, 1));
  EXPECT_EQ(tri->builds, 3);
  EXPECT_EQ(mod->evals, 3);
}

TEST_F(SimpleObjectTest, ATriObjectCopyIsIndependent) {
  TriObject* t = CreateNewTriObject();
  t->mesh.setNumVerts(1);
  t->mesh.setVert(0, 1, 2, 3);
  Object* c = t->MakeShallowCopy(ALL_CHANNELS);
  c->SetPoint(0, Point3(0, 0, 0));
  EXPECT_EQ(t->mesh.getVert(0), Point3(1, 2, 3));
  // Neither object has a dependent whose going would free it, so both are deleted by hand.
  c->DeleteThis();
  t->DeleteThis();
}

}  // namespace
