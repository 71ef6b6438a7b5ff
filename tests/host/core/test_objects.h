#pragma once
// Small scene classes for host tests: a target holding a value, a maker
// with a few references, and a point-cloud object a modifier can change.
#include <string>
#include <vector>

#include "host/core/classdesc.h"
#include "host/core/interface.h"
#include "host/core/modifier.h"

namespace kvtest {

class ValueTarget : public ReferenceTarget {
 public:
  explicit ValueTarget(int v = 0) : value(v) {}
  int value;
  RefResult answer = REF_SUCCEED;
  std::vector<RefMessage> received;
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage m, BOOL) override {
    received.push_back(m);
    return answer;
  }
  ReferenceTarget* Clone(RemapDir& remap) override {
    auto* c = new ValueTarget(value);
    BaseClone(this, c, remap);
    return c;
  }
};

// A target that is also a maker of one reference (a chain link).
class LinkTarget : public ValueTarget {
 public:
  ReferenceTarget* ref = nullptr;
  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int i) override { return i == 0 ? ref : nullptr; }
  ReferenceTarget* Clone(RemapDir& remap) override {
    auto* c = new LinkTarget();
    c->value = value;
    c->ReplaceReference(0, remap.CloneRef(ref));
    BaseClone(this, c, remap);
    return c;
  }

 protected:
  void SetReference(int i, RefTargetHandle t) override { if (i == 0) ref = t; }
};

class Maker : public ReferenceMaker {
 public:
  ReferenceTarget* refs[3] = {nullptr, nullptr, nullptr};
  std::vector<RefMessage> received;
  int NumRefs() override { return 3; }
  RefTargetHandle GetReference(int i) override { return i >= 0 && i < 3 ? refs[i] : nullptr; }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage m, BOOL) override {
    received.push_back(m);
    return REF_SUCCEED;
  }

 protected:
  void SetReference(int i, RefTargetHandle t) override { if (i >= 0 && i < 3) refs[i] = t; }
};

// A geometry object that is a list of points.
class PointsObject : public GeomObject {
 public:
  std::vector<Point3> pts;
  Class_ID ClassID() override { return Class_ID(0x6b760100, 1); }
  void GetClassName(MSTR& s) override { s = L"Points"; }
  void InitNodeName(MSTR& s) override { s = L"Points"; }
  int NumPoints() override { return int(pts.size()); }
  Point3 GetPoint(int i) override { return pts[size_t(i)]; }
  void SetPoint(int i, const Point3& p) override { pts[size_t(i)] = p; }
  IOResult Save(ISave* s) override {
    s->BeginChunk(0x100);
    s->WriteValue(uint32_t(pts.size()));
    s->Write(pts.data(), ULONG(pts.size() * sizeof(Point3)));
    s->EndChunk();
    return IO_OK;
  }
  IOResult Load(ILoad* l) override {
    if (l->OpenChunk() != IO_OK) return IO_ERROR;
    uint32_t n = 0;
    if (l->ReadValue(n) != IO_OK || uint64_t(n) * sizeof(Point3) > l->Remaining()) return IO_ERROR;
    pts.resize(n);
    if (n && l->Read(pts.data(), ULONG(n * sizeof(Point3))) != IO_OK) return IO_ERROR;
    return l->CloseChunk();
  }
  ReferenceTarget* Clone(RemapDir& remap) override {
    auto* c = new PointsObject();
    c->pts = pts;
    BaseClone(this, c, remap);
    return c;
  }
};

// Moves every point by offset; its effect holds for `period` ticks at a time.
class OffsetModifier : public Modifier {
 public:
  Point3 offset{0, 0, 1};
  TimeValue period = 0;  // 0: valid forever
  RefResult answer = REF_SUCCEED;
  int evals = 0;
  Class_ID ClassID() override { return Class_ID(0x6b760101, 1); }
  void GetClassName(MSTR& s) override { s = L"Offset"; }
  ChannelMask ChannelsUsed() override { return GEOM_CHANNEL; }
  ChannelMask ChannelsChanged() override { return GEOM_CHANNEL; }
  Interval LocalValidity(TimeValue t) override {
    if (period <= 0) return FOREVER;
    TimeValue s = (t >= 0 ? t / period : (t - period + 1) / period) * period;
    return Interval(s, s + period - 1);
  }
  void ModifyObject(TimeValue t, ModContext&, ObjectState* os, INode*) override {
    ++evals;
    for (int i = 0; i < os->obj->NumPoints(); ++i) os->obj->SetPoint(i, os->obj->GetPoint(i) + offset);
    os->obj->UpdateValidity(GEOM_CHAN_NUM, LocalValidity(t));
  }
  // A parameter change, told to the stack.
  void Change(Point3 o) {
    offset = o;
    NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
  }
  // A parameter object the modifier listens to.
  ReferenceTarget* param = nullptr;
  int NumRefs() override { return 1; }
  RefTargetHandle GetReference(int i) override { return i == 0 ? param : nullptr; }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override { return answer; }
  IOResult Save(ISave* s) override {
    s->Write(&offset, sizeof(Point3));
    return s->WriteValue(period);
  }
  IOResult Load(ILoad* l) override {
    return l->Read(&offset, sizeof(Point3)) == IO_OK && l->ReadValue(period) == IO_OK ? IO_OK : IO_ERROR;
  }
  ReferenceTarget* Clone(RemapDir& remap) override {
    auto* c = new OffsetModifier();
    c->offset = offset;
    c->period = period;
    BaseClone(this, c, remap);
    return c;
  }

 protected:
  void SetReference(int i, RefTargetHandle t) override { if (i == 0) param = t; }
};

// Descriptors of the test classes, for tests that go through the class directory.
template <typename T>
class TestDesc : public ClassDesc {
 public:
  TestDesc(SClass_ID super, const MCHAR* name) : super_(super), name_(name) {}
  int IsPublic() override { return 1; }
  void* Create(BOOL) override { return new T(); }
  const MCHAR* ClassName() override { return name_; }
  SClass_ID SuperClassID() override { return super_; }
  Class_ID ClassID() override { return T().ClassID(); }
  const MCHAR* Category() override { return L"Tests"; }

 private:
  SClass_ID super_;
  const MCHAR* name_;
};

// Every test leaves the scene and the undo history empty.
struct SceneGuard {
  long live = (GetCOREInterface(), Animatable::LiveCount());  // the scene root exists first
  ~SceneGuard() { GetCOREInterface()->ResetScene(); AnimateOff(); }
};

}  // namespace kvtest
