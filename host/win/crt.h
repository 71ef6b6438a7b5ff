#pragma once
// The platform run-time library's calls that plug-ins use in place of the
// C library's own. crt_rand draws 0 .. CRT_RAND_MAX (32767) from a small
// linear congruential generator whose state is per thread (a thread that
// never seeded starts as if seeded with 1), so a seed gives the same
// sequence on every thread and in every run.
#include <cstdint>

constexpr int CRT_RAND_MAX = 0x7fff;

void crt_srand(unsigned int seed);
int crt_rand();

// Calendar time in whole seconds since 1970 (also stored in *t when given),
// plus the host's clock offset.
int64_t _time64(int64_t* t);

namespace kv {
// Moves the host's calendar clock by seconds (tests: a long operation that
// passes the one-second mark without waiting for it). Safe from any thread.
void AdvanceClock(int64_t seconds);
void ResetClock();
}  // namespace kv
