/*
 * Serves plug-ins pseudo-random draws and an adjustable calendar clock.
 */
#include "host/win/crt.h"

#include <atomic>
#include <ctime>

namespace {
thread_local uint32_t t_state = 1;
std::atomic<int64_t> g_clockOffset{0};
}  // namespace

void crt_srand(unsigned int seed) { t_state = seed; }

int crt_rand() {
  // Unsigned arithmetic wraps modulo 2^32, as the generator needs. From state 1 the first draw is
  // 2745024 >> 16 = 41.
  t_state = t_state * 214013u + 2531011u;
  return int((t_state >> 16) & 0x7fff);
}

int64_t _time64(int64_t* t) {
  auto now = int64_t(std::time(nullptr)) + g_clockOffset.load();
  if (t) *t = now;
  return now;
}

namespace kv {
void AdvanceClock(int64_t seconds) { g_clockOffset += seconds; }
void ResetClock() { g_clockOffset = 0; }
}  // namespace kv
