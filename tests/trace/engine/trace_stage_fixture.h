#pragma once
// The whole pipeline over a small mask image ('#' interior), for the tests
// of the stages after the grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/win/keys.h"
#include "trace/engine/trace_pipeline.h"
#include "trace_test_images.h"

namespace kvtest {

struct MaskPipeline : ::testing::Test {
  trace::TracePipeline p;
  trace::TraceWorkData work;
  trace::TraceEscapeState esc;
  Mesh out;
  trace::TraceSettings s;
  BufferImage image{1, 1};

  MaskPipeline() {
    kv::ResetKeys();
    s.width = 10;
    s.length = 10;
  }
  ~MaskPipeline() override { kv::ResetKeys(); }

  void Image(const std::vector<std::string>& rows) { image = MaskImage(rows); }
  // Runs the dirty stages (every stage on the first run).
  bool Run() {
    p.ran = 0;
    p.effective = trace::ComputeEffectiveState(s);
    esc.Begin();
    return trace::RunTracePipeline(p, s, work, out, esc, [&](trace::TraceWorkData& w, trace::TraceEscapeState& e) {
      return trace::BuildPixelGrid(w, &image, e) == trace::GridResult::Built ? trace::SourceLoad::Loaded
                                                                              : trace::SourceLoad::Failed;
    });
  }
  // A change of parameter id, as the object marks it.
  void Changed(int id) {
    const trace::TraceEffectiveState e = trace::ComputeEffectiveState(s);
    p.dirty = trace::DirtyMaskForParam(id, p.dirty, s, e, p.prev);
  }
  int FacesOf(MtlID id) const {
    int n = 0;
    for (const Face& f : out.faces) n += f.getMatID() == id;
    return n;
  }
};

}  // namespace kvtest
