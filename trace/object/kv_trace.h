#pragma once
// The trace object: a procedural geometry object that turns a bitmap or a
// texture map into a mesh through the staged pipeline of trace/engine. A
// parameter change marks the stages that depend on it; the mesh build runs
// the marked stages when automatic update is on, or when the image is
// reloaded (Reload / Update, or a change of the image file on disk while
// automatic reloading is on).
#include <array>
#include <cstdint>
#include <utility>

#include "host/bmm/bitmap.h"
#include "host/core/mouse.h"
#include "host/core/simpobj.h"
#include "trace/engine/trace_escape.h"
#include "trace/engine/trace_pipeline.h"
#include "trace/engine/trace_workdata.h"

class PBBitmap;
class Texmap;

namespace trace {

class kvTrace_obj : public SimpleObject2, public BitmapNotify {
 public:
  explicit kvTrace_obj(BOOL loading = FALSE);
  ~kvTrace_obj() override;

  // Animatable / reference target.
  void DeleteThis() override { delete this; }
  void GetClassName(MSTR& s) override;
  Class_ID ClassID() override;
  SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
  void BeginEditParams(IObjParam* ip, ULONG flags, Animatable* prev) override;
  void EndEditParams(IObjParam* ip, ULONG flags, Animatable* next) override;
  IParamBlock2* GetParamBlock(int) override { return pblock2; }
  IParamBlock2* GetParamBlockByID(BlockID id) override;
  IOResult Load(ILoad* iload) override;
  RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID, RefMessage message,
                             BOOL propagate) override;
  ReferenceTarget* Clone(RemapDir& remap) override;

  // Object.
  CreateMouseCallBack* GetCreateMouseCallBack() override;
  const MCHAR* GetObjectName() override;
  void InitNodeName(MSTR& s) override;
  Interval ObjectValidity(TimeValue t) override;

  // SimpleObject2.
  void BuildMesh(TimeValue t) override;
  void InvalidateUI() override;

  // The bitmap's file changed on disk: reloads and rebuilds.
  int Changed(unsigned long flags) override;

  // Reloads the image and rebuilds everything (Reload / Update).
  void ReloadSource();

  // The rollouts' commands (held SHIFT read at the moment of the command):
  // shows the current image in a frame-buffer window (with SHIFT in
  // bitmap mode: Explorer on its file);
  void ShowCurrent();
  // sets the width (or the length) from the image's aspect ratio and the
  // other side, as one undo step;
  void SetSizeFromAspect(bool width);
  // makes a spline shape node from the interior's outlines, corner knots
  // or with SHIFT smooth ones, as one undo step.
  void CreateShapeFromInterior();
  // Enables the open rollouts' controls from the switches (and gives
  // Create Shape its tooltip when asked).
  void UpdateControlEnables(bool tooltips);
  // The rollout window of map id while the rollouts are open, else null.
  HWND RolloutWindow(int map) const {
    return map >= 0 && map < int(rolloutWindows_.size()) ? rolloutWindows_[size_t(map)] : nullptr;
  }
  // Recomputes the effective state from the parameters at t.
  void UpdateEffectiveState(TimeValue t);

  // The pipeline's state and working data, for tests and tools.
  const TracePipeline& Pipeline() const { return pipeline_; }
  // The stages run since the last call.
  uint32_t TakeStagesRun() { return std::exchange(pipeline_.ran, 0); }
  const TraceWorkData& WorkData() const { return workData_; }
  bool RebuildRequested() const { return rebuildRequested_; }

 private:
  friend class kvTrace_objCreateCallBack;
  TraceSettings ReadSettings(TimeValue t, Interval* valid = nullptr);
  SourceLoad LoadSource(TraceWorkData& work, TraceEscapeState& esc, TimeValue t, const TraceSettings& s);
  SourceLoad LoadBitmapSource(PBBitmap* bitmap, bool notify, TraceWorkData& work, TraceEscapeState& esc);
  SourceLoad LoadTexmapSource(Texmap* map, TraceWorkData& work, TraceEscapeState& esc, TimeValue t,
                              const TraceSettings& s);
  // Stops receiving change notices from the bitmap registered last.
  void ForgetNotifyBitmap();

  TraceWorkData workData_;
  TraceEscapeState escapeState_;
  std::array<HWND, 8> rolloutWindows_{};
  TracePipeline pipeline_;
  bool rebuildRequested_ = false;
  // The bitmap that holds this object as its notify target, with its serial
  // (so a later bitmap at the same address is told apart).
  Bitmap* notifyBitmap_ = nullptr;
  uint64_t notifyBitmapSerial_ = 0;
  // The texture map Show Current rendered last (its window shows it).
  Bitmap* shownMap_ = nullptr;
  uint64_t shownMapSerial_ = 0;
  void ForgetShownMap();
};

// Interactive creation: the first click places the object, the drag to the
// second point sets width and length, the object sitting at the middle.
class kvTrace_objCreateCallBack : public CreateMouseCallBack {
 public:
  int proc(ViewExp* vpt, int msg, int point, int flags, IPoint2 m, Matrix3& mat) override;
  // One mouse message with the mouse position already snapped to p.
  int Step(int msg, int point, const Point3& p, Matrix3& mat);
  kvTrace_obj* ob = nullptr;
  Point3 p0, p1;
};

}  // namespace trace
