#pragma once
// A scene with one node whose base object stands in for a triangle object (a
// point list carrying the triangle object's class id) and a shatter modifier
// on its stack.
#include <gtest/gtest.h>

#include "host/core/hold.h"
#include "host/core/inode.h"
#include "host/win/keys.h"
#include "host/win/process.h"
#include "shatter/modifier/kestrov_shatter.h"
#include "shatter/modifier/shatter_strings.h"

namespace kvtest {

class BoxPoints : public GeomObject {
 public:
  std::vector<Point3> pts;
  Class_ID ClassID() override { return triObjectClassID; }
  void GetClassName(MSTR& s) override { s = L"BoxPoints"; }
  void InitNodeName(MSTR& s) override { s = L"Box"; }
  ObjectState Eval(TimeValue) override { return ObjectState(this); }
  int NumPoints() override { return int(pts.size()); }
  Point3 GetPoint(int i) override { return pts[size_t(i)]; }
  void SetPoint(int i, const Point3& p) override { pts[size_t(i)] = p; }
  ReferenceTarget* Clone(RemapDir& remap) override {
    auto* c = new BoxPoints();
    c->pts = pts;
    BaseClone(this, c, remap);
    return c;
  }
  void SetBox(const Point3& lo, const Point3& hi) { pts = {lo, hi}; }
};

struct ShatterScene : ::testing::Test {
  Interface* ip = GetCOREInterface();
  HINSTANCE module = kv::CreateModuleHandle(shatter::ShatterStringTable());
  BoxPoints* base = new BoxPoints();
  IDerivedObject* dobj = CreateDerivedObject(base);
  shatter::KestrovShatter* mod = new shatter::KestrovShatter();
  INode* node = nullptr;

  ShatterScene() {
    shatter::SetModuleInstance(module);
    base->SetBox(Point3(0, 0, 0), Point3(100, 50, 20));
    node = ip->CreateObjectNode(dobj);
    dobj->AddModifier(mod);
    theHold.Reset();
    kv::ResetKeys();
  }
  ~ShatterScene() override {
    kv::ResetKeys();
    theHold.Reset();
    ip->ResetScene();
    shatter::SetModuleInstance(nullptr);
    kv::DestroyModuleHandle(module);
  }
  void Evaluate(TimeValue t = 0) {
    dobj->InvalidateFrom(0);
    node->EvalWorldState(t);
  }
  shatter::ShatterModData* Data() { return shatter::ShatterDataOf(dobj->GetModContext(0)); }
  int Int(int id) { return mod->PeekIntParam(ParamID(id), 0); }
  void Set(int id, int v) { mod->pblock->SetValue(ParamID(id), 0, v); }
  Matrix3 GizmoAt(int ref) {
    Matrix3 m;
    Interval v = FOREVER;
    mod->Gizmo(ref)->GetValue(0, &m, v, CTRL_RELATIVE);
    return m;
  }
};

}  // namespace kvtest
