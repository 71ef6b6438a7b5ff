// libFuzzer target: any bytes as a cache file must give a loaded reader or an
// error code, never a crash, a huge allocation or a read out of bounds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cache/engine/cache_reader.h"
#include "host/util/strings.h"

using namespace KestrovTools;

namespace {

// The process id in the name keeps fuzzers running side by side from overwriting each other's
// file. The path is built once and reused for every input.
const std::wstring& ScratchPath() {
  static const std::wstring path = kv::FromUTF8("/tmp/kvcache-fuzz-" + std::to_string(::getpid()) + ".kvc");
  return path;
}

void Exercise(kvCacheReader& r) {
  if (!r.IsLoaded()) return;
  PlaybackState state;
  state.ResetElements(r.GetNumElements());
  state.interpolate = true;
  state.ortBefore = kOrtLoop;
  state.ortAfter = kOrtPingPong;
  // One time before the start, one at it, one a little later and one very far on, so that both the
  // loop and the ping-pong wrap are reached.
  for (float t : {-500.f, 0.f, 250.f, 1e7f}) {
    state.SetAllCacheTimes(t);
    if (!r.SampleElements(state)) return;
    std::vector<Matrix3> tms;
    r.GetElementTMs(tms, state);
    // The step comes from the fuzzed file and may be zero, so at least 1 is used as the divisor.
    std::vector<float> times(size_t(r.GetNumElements()), t / float(std::max(1, r.GetStep())));
    std::vector<float> out;
    for (int type : {kLoadStream, kLoadPerSample, kLoadPreload}) r.ReadDeformation(times, type, out);
  }
  // Includes -1 and both counts themselves, which are one past the last valid index.
  for (int sample : {-1, 0, r.GetNumSamplesInFile(), r.GetNumSamples(), r.GetNumSamples() - 1}) {
    std::vector<Matrix3> tms;
    r.GetSampleTMs(tms, sample);
  }
  r.PreloadAllSamples();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(kv::ToUTF8(ScratchPath()).c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  // The same bytes are read with the file kept open and with it closed between reads, using a new
  // reader each time.
  for (bool keepOpen : {true, false}) {
    kvCacheReader r(ScratchPath());
    r.SetKeepOpen(keepOpen);
    Exercise(r);
  }
  return 0;
}
