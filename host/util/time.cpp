/*
 * Holds the process-wide frame rate atomically, kept within 1 to 4800 so that GetTicksPerFrame
 * cannot divide by zero.
 */
#include "host/util/time.h"

#include <atomic>

namespace {
std::atomic<int> g_frameRate{30};
}

int GetFrameRate() { return g_frameRate.load(); }
void SetFrameRate(int fps) { g_frameRate.store(fps <= 0 ? 30 : fps > TIME_TICKSPERSEC ? TIME_TICKSPERSEC : fps); }
int GetTicksPerFrame() { return TIME_TICKSPERSEC / GetFrameRate(); }
