// The trace object's side of the pipeline: parameter changes and animated
// parameters mark stages dirty, the mesh build runs the pipeline with the
// parameters at the build's time, and the source stage loads the image.
#include <string>

#include "host/bmm/pbbitmap.h"
#include "host/bmm/texmap.h"
#include "host/core/interface.h"
#include "trace/engine/trace_grid.h"
#include "trace/engine/trace_param_ids.h"
#include "trace/object/kv_trace.h"

namespace trace {

namespace {

// A loaded bitmap read row by row, at the size its description gives.
class BitmapRows : public TracePixelSource {
 public:
  // Width and height come from the description, not the bitmap, so ReadRow asks for that many
  // pixels. The bitmap is borrowed and must stay alive until the last row is read.
  BitmapRows(Bitmap* bm, const BitmapInfo& info) : bm_(bm), w_(info.Width()), h_(info.Height()) {}
  int Width() const override { return w_; }
  int Height() const override { return h_; }
  bool ReadRow(int y, BMM_Color_64* row) override {
    return bm_->Storage() && bm_->Storage()->GetLinearPixels(0, y, w_, row) != 0;
  }

 private:
  Bitmap* bm_;
  int w_, h_;
};

void Report(const std::wstring& text) { GetCOREInterface()->DisplayTempPrompt(text.c_str(), 5000); }

}  // namespace

// Fills the settings with the values at t. Each GetValue narrows the interval it is given to the
// parameter's validity, so a caller that passes one must initialise it, normally to FOREVER;
// without one a local interval takes the narrowing. An object without a parameter block gets the
// struct's defaults.
TraceSettings kvTrace_obj::ReadSettings(TimeValue t, Interval* valid) {
  TraceSettings s;
  Interval ignored = FOREVER;
  Interval& iv = valid ? *valid : ignored;
  IParamBlock2* pb = pblock2;
  if (!pb) return s;
  auto i = [&](ParamID id, int& v) { pb->GetValue(id, t, v, iv); };
  auto f = [&](ParamID id, float& v) { pb->GetValue(id, t, v, iv); };
  i(kAutoUpdate, s.autoUpdate);
  i(kEnabled, s.enabled);
  i(kMode, s.mode);
  f(kWidth, s.width);
  f(kLength, s.length);
  i(kBitmapAutoReload, s.bitmapAutoReload);
  i(kTexmapWidth, s.texmapWidth);
  i(kTexmapHeight, s.texmapHeight);
  f(kTexmapSize, s.texmapSize);
  pb->GetValue(kColor, t, s.color, iv);
  i(kUseColorThresholdH, s.useColorThresholdH);
  i(kUseColorThresholdS, s.useColorThresholdS);
  f(kColorThresholdH, s.colorThresholdH);
  f(kColorThresholdS, s.colorThresholdS);
  f(kColorThresholdV, s.colorThresholdV);
  i(kRelax, s.relax);
  i(kRelaxIterations, s.relaxIterations);
  i(kRemoveInterior, s.removeInterior);
  i(kFractureInterior, s.fractureInterior);
  i(kOptimizeInterior, s.optimizeInterior);
  i(kFractureCount, s.fractureCount);
  i(kFractureCountVar, s.fractureCountVar);
  i(kRemoveExterior, s.removeExterior);
  i(kOptimizeExterior, s.optimizeExterior);
  i(kSeed, s.seed);
  f(kOptimizeBias, s.optimizeBias);
  i(kOptimizeAutoEdge, s.optimizeAutoEdge);
  i(kOptimizeRemoveCollinear, s.optimizeRemoveCollinear);
  i(kExtend, s.extend);
  i(kExtendMode, s.extendMode);
  f(kExtendTop, s.extendTop);
  f(kExtendRight, s.extendRight);
  f(kExtendBottom, s.extendBottom);
  f(kExtendLeft, s.extendLeft);
  i(kShellInterior, s.shellInterior);
  i(kShellExterior, s.shellExterior);
  f(kShellInteriorAmount, s.shellInteriorAmount);
  f(kShellInteriorVar, s.shellInteriorVar);
  f(kShellExteriorAmount, s.shellExteriorAmount);
  f(kShellExteriorVar, s.shellExteriorVar);
  i(kShellLock, s.shellLock);
  f(kShellMapSize, s.shellMapSize);
  f(kOffsetExterior, s.offsetExterior);
  f(kOffsetExteriorVar, s.offsetExteriorVar);
  f(kOffsetInterior, s.offsetInterior);
  f(kOffsetInteriorVar, s.offsetInteriorVar);
  i(kSelectExteriorFront, s.selectExteriorFront);
  i(kSelectExteriorSide, s.selectExteriorSide);
  i(kSelectExteriorBack, s.selectExteriorBack);
  i(kSelectInteriorFront, s.selectInteriorFront);
  i(kSelectInteriorSide, s.selectInteriorSide);
  i(kSelectInteriorBack, s.selectInteriorBack);
  return s;
}

// Works from the stored values, not from OptionsInForce: ComputeEffectiveState applies the removal
// switches and the lock itself.
void kvTrace_obj::UpdateEffectiveState(TimeValue t) { pipeline_.effective = ComputeEffectiveState(ReadSettings(t)); }

RefResult kvTrace_obj::NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget, PartID& partID,
                                        RefMessage message, BOOL propagate) {
  const RefResult r = SimpleObject2::NotifyRefChanged(changeInt, hTarget, partID, message, propagate);
  if (message != REFMSG_CHANGE || !pblock2 || hTarget != pblock2) return r;
  const TimeValue t = GetCOREInterface()->GetTime();
  // Read before the SetValue calls below, whose nested notifications would change it.
  const ParamID id = pblock2->LastNotifyParamID();
  switch (id) {
    case kEnabled: case kExtend: case kFractureInterior: case kMode: case kRelax: case kRemoveExterior:
    case kRemoveInterior: case kShellExterior: case kShellInterior: case kShellLock: case kUseColorThresholdH:
    case kUseColorThresholdS:
    // The exterior selection's label also follows whether a side is extended.
    case kExtendTop: case kExtendLeft: case kExtendBottom: case kExtendRight:
      UpdateControlEnables(false);
      break;
    default: break;
  }
  // While locked, the interior shell takes the exterior's amount and
  // variation (each set notifies again, for the interior ids).
  if (pblock2->GetInt(kShellLock, t) != 0) {
    // Turning the lock on copies both values. The nested notices carry the interior ids, which
    // match neither test, so the copying ends after one level.
    if (id == kShellExteriorAmount || id == kShellLock)
      pblock2->SetValue(kShellInteriorAmount, t, pblock2->GetFloat(kShellExteriorAmount, t));
    if (id == kShellExteriorVar || id == kShellLock)
      pblock2->SetValue(kShellInteriorVar, t, pblock2->GetFloat(kShellExteriorVar, t));
  }
  const int mode = pblock2->GetInt(kMode, t);
  // An image counts as new here when it belongs to the current mode and is set; clearing it, or
  // changing the other mode's image, takes the ordinary path below.
  const bool newImage = (mode == 0 && id == kBitmap && pblock2->GetBitmap(kBitmap, t)) ||
                        (mode == 1 && id == kTextureMap && pblock2->GetTexmap(kTextureMap, t));
  if (newImage) {
    pipeline_.dirty = kAllStages;
    // Storing the mode unchanged sends another notice, for kMode: that one refreshes the controls
    // and the effective state, which this branch leaves alone.
    pblock2->SetValue(kMode, t, mode);
    GetCOREInterface()->RedrawViews(t);
  } else {
    UpdateEffectiveState(t);
    // The mask is chosen against the state after the change, hence the order. The result includes
    // the old bits, so earlier marks wait for a build.
    pipeline_.dirty = DirtyMaskForParam(id, pipeline_.dirty, ReadSettings(t), pipeline_.effective, pipeline_.prev);
  }
  return r;
}

// Answers how long the object stays valid around t and, as a side effect, marks stages: a keyed
// parameter changes with time without any notice, so this query is where its stages become dirty.
// It also refreshes the effective state. The conditions below skip parameters of options not in
// effect, so keys on those neither shorten the interval nor cause a build.
Interval kvTrace_obj::ObjectValidity(TimeValue t) {
  Interval valid = FOREVER;
  if (!pblock2) return valid;
  uint32_t dirty = pipeline_.dirty;
  UpdateEffectiveState(t);
  TracePreviousState& prev = pipeline_.prev;
  const TraceEffectiveState& e = pipeline_.effective;
  // The first query takes the present state as the earlier one, so a newly made or loaded object
  // does not look changed.
  if (!prev.seeded) {
    prev.sidesMask = uint32_t(e.sidesMask);
    prev.shellMask = uint32_t(e.shellMask);
    prev.selectionMask = uint32_t(e.selectionMask);
    prev.seeded = true;
  }
  const TraceSettings s = ReadSettings(t);
  // Each parameter that matters now narrows the validity; an animated one
  // also marks the stages it feeds.
  auto check = [&](ParamID id) {
    Interval iv = FOREVER;
    switch (base_type(pblock2->GetParameterType(id))) {
      case TYPE_RGBA: { Color c; pblock2->GetValue(id, t, c, iv); break; }
      case TYPE_BITMAP: { PBBitmap* b = nullptr; pblock2->GetValue(id, t, b, iv); break; }
      case TYPE_TEXMAP: {
        Texmap* m = nullptr;
        pblock2->GetValue(id, t, m, iv);
        // A constant reference can still name an animated map, so the map's own validity counts
        // too.
        if (m) iv &= m->Validity(t);
        break;
      }
      case TYPE_FLOAT: case TYPE_WORLD: { float v; pblock2->GetValue(id, t, v, iv); break; }
      default: { int v; pblock2->GetValue(id, t, v, iv); break; }
    }
    valid &= iv;
    // For a keyed width, iv is shorter than FOREVER and 0x7 is added: output and selection run
    // again, the stages before them do not. A constant parameter marks nothing here; its changes
    // arrive through NotifyRefChanged.
    if (!(iv == FOREVER)) dirty = DirtyMaskForParam(id, dirty, s, e, prev);
  };
  for (ParamID id : {kLength, kWidth, kAutoUpdate, kMode}) check(id);
  // The other mode's image is left out, so an animated map does not force builds while a bitmap is
  // traced.
  if (s.mode == 0) {
    check(kBitmap);
    if (pblock2->GetBitmap(kBitmap, t)) check(kBitmapAutoReload);
  } else {
    check(kTextureMap);
    if (pblock2->GetTexmap(kTextureMap, t))
      for (ParamID id : {kTexmapWidth, kTexmapHeight, kTexmapSize}) check(id);
  }
  check(kColor);
  check(kUseColorThresholdH);
  if (s.useColorThresholdH) check(kColorThresholdH);
  check(kUseColorThresholdS);
  if (s.useColorThresholdS) check(kColorThresholdS);
  check(kColorThresholdV);
  check(kRemoveInterior);
  check(kRelax);
  if (s.relax) check(kRelaxIterations);
  if (e.interiorKept) {
    check(kFractureInterior);
    if (s.fractureInterior) for (ParamID id : {kFractureCount, kFractureCountVar}) check(id);
  }
  if (e.shellKeptMask & 1) {
    check(kShellInterior);
    if (s.shellInterior) for (ParamID id : {kShellInteriorAmount, kShellInteriorVar}) check(id);
  }
  if (e.keptMask & 1) check(kOptimizeInterior);
  check(kRemoveExterior);
  // Tests shellKeptMask, which an extended side keeps set after the exterior is removed;
  // optimizing below goes by keptMask, since it needs the exterior itself.
  if (e.shellKeptMask & 2) {
    check(kShellExterior);
    if (s.shellExterior) for (ParamID id : {kShellExteriorAmount, kShellExteriorVar}) check(id);
  }
  if (e.keptMask & 2) check(kOptimizeExterior);
  if (e.optimizeMask != 0) for (ParamID id : {kOptimizeBias, kOptimizeAutoEdge, kOptimizeRemoveCollinear}) check(id);
  check(kExtend);
  if (s.extend) for (ParamID id : {kExtendMode, kExtendTop, kExtendRight, kExtendBottom, kExtendLeft}) check(id);
  if (e.shellMask != 0) for (ParamID id : {kShellLock, kShellMapSize}) check(id);
  if (e.fractureActive || e.offsetMask != 0) check(kSeed);
  check(kEnabled);
  if (e.shellMask & 1) for (ParamID id : {kOffsetInterior, kOffsetInteriorVar}) check(id);
  if (e.shellMask & 2) for (ParamID id : {kOffsetExterior, kOffsetExteriorVar}) check(id);
  if (e.selectionKeptMask & 1)
    for (ParamID id : {kSelectInteriorFront, kSelectInteriorSide, kSelectInteriorBack}) check(id);
  if (e.selectionKeptMask & 2)
    for (ParamID id : {kSelectExteriorFront, kSelectExteriorSide, kSelectExteriorBack}) check(id);
  pipeline_.dirty = dirty;
  return valid;
}

// Forces a full build even with automatic update off. The request flag and the dirty word must be
// set and the validity emptied before UpdateMesh, or BuildMesh would return early or not be
// called. Dependents are told once the mesh is new, and the flag falls last, so a build the redraw
// asks for still counts as requested.
void kvTrace_obj::ReloadSource() {
  rebuildRequested_ = true;
  const TimeValue t = GetCOREInterface()->GetTime();
  ivalid.SetEmpty();
  pipeline_.dirty = kAllStages;
  pipeline_.prev.sidesMask = pipeline_.prev.shellMask = pipeline_.prev.selectionMask = 0;
  UpdateMesh(t);
  NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  GetCOREInterface()->RedrawViews(t);
  rebuildRequested_ = false;
}

void kvTrace_obj::BuildMesh(TimeValue t) {
  // Valid for this instant alone, so another time asks again; with nothing dirty that request
  // returns below and keeps the mesh.
  ivalid.SetInstant(t);
  escapeState_.Begin();
  if (!pblock2) return;
  const bool autoUpdate = pblock2->GetInt(kAutoUpdate, t) != 0;
  // The marks survive the early return: changes made with automatic update off pile up until a
  // reload, or until it is switched on.
  if (pipeline_.dirty == 0 || (!autoUpdate && !rebuildRequested_)) return;
  const TraceSettings s = ReadSettings(t);
  RunTracePipeline(pipeline_, s, workData_, mesh, escapeState_,
                   [&](TraceWorkData& work, TraceEscapeState& esc) { return LoadSource(work, esc, t, s); });
}

SourceLoad kvTrace_obj::LoadSource(TraceWorkData& work, TraceEscapeState& esc, TimeValue t, const TraceSettings& s) {
  if (s.mode != 0) {
    Texmap* map = pblock2->GetTexmap(kTextureMap, t);
    return map ? LoadTexmapSource(map, work, esc, t, s) : SourceLoad::Failed;
  }
  PBBitmap* bitmap = pblock2->GetBitmap(kBitmap, t);
  return bitmap ? LoadBitmapSource(bitmap, s.bitmapAutoReload == 1, work, esc) : SourceLoad::Failed;
}

SourceLoad kvTrace_obj::LoadTexmapSource(Texmap* map, TraceWorkData& work, TraceEscapeState& esc, TimeValue t,
                                          const TraceSettings& s) {
  // Sizes beyond the spinners' range (a script sets what it likes) are
  // refused before a bitmap of that size is made.
  const int64_t w = s.texmapWidth, h = s.texmapHeight;
  // Width and height are 64-bit here, so the product cannot wrap: 70000 x 70000 is 4.9 billion,
  // past the 32-bit range. The test also has to precede the casts to WORD, which would cut a side
  // above 65535.
  if (w < 1 || h < 1 || w > kMaxBitmapSide || h > kMaxBitmapSide || w * h > kMaxTracePixels) {
    Report(L"KV Trace: cannot render the texture map at " + std::to_wstring(w) + L" x " + std::to_wstring(h) +
           L" pixels (at most " + std::to_wstring(kMaxTracePixels) + L" pixels)");
    return SourceLoad::Failed;
  }
  work.sourceInfo = std::make_unique<BitmapInfo>();
  work.sourceInfo->SetWidth(WORD(w));
  work.sourceInfo->SetHeight(WORD(h));
  work.sourceInfo->SetType(BMM_TRUE_32);
  Bitmap* bm = TheManager->Create(work.sourceInfo.get());
  if (!bm) {
    work.sourceInfo.reset();
    Report(L"KV Trace: " + TheManager->GetLastError());
    return SourceLoad::Failed;
  }
  GetCOREInterface()->RenderTexmap(map, bm, s.texmapSize * 2.f, FALSE, FALSE, 0.f, t, false);
  BitmapRows rows(bm, *work.sourceInfo);
  const GridResult r = BuildPixelGrid(work, &rows, esc);
  if (r != GridResult::Built) work.sourceInfo.reset();
  // Released on each outcome, but after BuildPixelGrid, which reads its rows through it.
  bm->DeleteThis();
  return r == GridResult::Built ? SourceLoad::Loaded : r == GridResult::Aborted ? SourceLoad::Aborted : SourceLoad::Failed;
}

SourceLoad kvTrace_obj::LoadBitmapSource(PBBitmap* bitmap, bool notify, TraceWorkData& work, TraceEscapeState& esc) {
  // Loading frees the bitmap loaded before, which may hold this object as
  // its notify target.
  ForgetNotifyBitmap();
  bitmap->Load();
  if (!bitmap->bm) {
    Report(L"KV Trace: " + TheManager->GetLastError());
    return SourceLoad::Failed;
  }
  // Registered before the pixels are read, so after a failed or aborted grid a change of the file
  // still brings a new try. The serial is stored with the pointer for the life test in
  // ForgetNotifyBitmap.
  if (notify) {
    bitmap->bm->SetNotify(this);
    notifyBitmap_ = bitmap->bm;
    notifyBitmapSerial_ = bitmap->bm->Serial();
  }
  work.sourceInfo = std::make_unique<BitmapInfo>(bitmap->bi);
  BitmapRows rows(bitmap->bm, *work.sourceInfo);
  switch (BuildPixelGrid(work, &rows, esc)) {
    case GridResult::Built: return SourceLoad::Loaded;
    case GridResult::Aborted: return SourceLoad::Aborted;
    case GridResult::Failed: break;
  }
  const std::wstring name = bitmap->bi.Name();
  // Failed gives no reason, so the pixel count tells an oversized image from an unreadable one; it
  // is taken in 64 bits, as two sides can multiply past the int range.
  if (int64_t(rows.Width()) * rows.Height() > kMaxTracePixels)
    Report(L"KV Trace: \"" + name + L"\" is too large to trace (" + std::to_wstring(rows.Width()) + L" x " +
           std::to_wstring(rows.Height()) + L" pixels; at most " + std::to_wstring(kMaxTracePixels) + L")");
  else
    Report(L"KV Trace: cannot read the pixels of \"" + name + L"\"");
  return SourceLoad::Failed;
}

}  // namespace trace
