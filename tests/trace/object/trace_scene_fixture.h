#pragma once
// A scene with one trace object on a node, the module's strings bound, and
// image files written for the test under a scratch directory of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/bmm/pbbitmap.h"
#include "host/core/classdirectory.h"
#include "host/core/coreclasses.h"
#include "host/core/hold.h"
#include "host/core/inode.h"
#include "host/core/interface.h"
#include "host/gfx/picture.h"
#include "host/win/keys.h"
#include "trace/engine/trace_param_ids.h"
#include "trace/object/kv_trace.h"
#include "trace/object/trace_classdesc.h"
#include "trace/object/trace_strings.h"

namespace kvtest {

// Writes a w x h PNG whose pixel (x, y) is colour(x, y) (8 bits per channel).
template <typename ColourAt>
bool WriteTestPng(const std::string& path, int w, int h, ColourAt colour) {
  Picture p;
  p.width = w;
  p.height = h;
  p.rgb.resize(size_t(w) * size_t(h) * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const COLORREF c = colour(x, y);
      uint8_t* px = &p.rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
      px[0] = uint8_t(GetRValue(c));
      px[1] = uint8_t(GetGValue(c));
      px[2] = uint8_t(GetBValue(c));
    }
  return WritePng(path, p);
}

// The 16 x 8 test image: white with a dark disc of radius 3 around the
// point (7, 4) (a pixel is dark when its centre lies inside).
inline bool InDisc(int x, int y) {
  const double dx = x + 0.5 - 7.0, dy = y + 0.5 - 4.0;
  return dx * dx + dy * dy <= 9.0;
}
inline COLORREF DiscColour(int x, int y) { return InDisc(x, y) ? RGB(12, 12, 24) : RGB(255, 255, 255); }

struct TraceScene : ::testing::Test {
  Interface* ip = GetCOREInterface();
  HINSTANCE module = kv::CreateModuleHandle(trace::TraceResources());
  std::filesystem::path scratch;
  trace::kvTrace_obj* obj = nullptr;
  INode* node = nullptr;

  TraceScene() {
    trace::SetModuleInstance(module);
    RegisterCoreClasses();
    if (!ClassDirectory::Instance().Find(GEOMOBJECT_CLASS_ID, trace::GetTraceDesc()->ClassID()))
      ClassDirectory::Instance().Add(trace::GetTraceDesc());
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    scratch = std::filesystem::temp_directory_path() /
              ("kvtrace_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::create_directories(scratch);
    kv::ResetKeys();
    obj = new trace::kvTrace_obj();
    node = ip->CreateObjectNode(obj);
    theHold.Reset();
  }
  ~TraceScene() override {
    kv::ResetKeys();
    theHold.Reset();
    ip->ResetScene();
    ip->SetTime(0, FALSE);
    ip->SetMasterUnitInfo(UNITS_INCHES, 1.f);
    ip->ClearPromptHistory();
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    trace::SetModuleInstance(nullptr);
    kv::DestroyModuleHandle(module);
  }

  std::string File(const std::string& name) const { return (scratch / name).string(); }
  IParamBlock2* pb() { return obj->pblock2; }
  void Set(int id, int v) { pb()->SetValue(ParamID(id), ip->GetTime(), v); }
  void Set(int id, float v) { pb()->SetValue(ParamID(id), ip->GetTime(), v); }
  void SetBitmap(const std::string& path) {
    PBBitmap b{BitmapInfo(kv::FromUTF8(path).c_str())};
    pb()->SetValue(trace::kBitmap, 0, &b);
  }
  // The pixel grid as classified reaches the output: no relaxing or
  // optimising (the interior is still detached, with vertices of its own).
  void GridOnly() {
    Set(trace::kRelax, 0);
    Set(trace::kOptimizeInterior, 0);
    Set(trace::kOptimizeExterior, 0);
  }
  // Writes the disc image and traces it at width x length; the stages run.
  uint32_t TraceDisc(float width = 32, float length = 16) {
    EXPECT_TRUE(WriteTestPng(File("disc.png"), 16, 8, DiscColour));
    Set(trace::kWidth, width);
    Set(trace::kLength, length);
    SetBitmap(File("disc.png"));
    return Eval();
  }
  // Evaluates the node as the host does; the stages the build ran.
  uint32_t Eval(TimeValue t = 0) {
    obj->TakeStagesRun();
    node->EvalWorldState(t);
    return obj->TakeStagesRun();
  }
  const Mesh& Out() { return obj->mesh; }
};

}  // namespace kvtest
