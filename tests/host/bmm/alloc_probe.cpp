/*
 * Routes the global new and delete through malloc and free so that, while an AllocProbe lives, the
 * largest size asked of new is kept in process-wide atomics, which serve one probe at a time.
 */
#include "tests/host/bmm/alloc_probe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_probing{false};
std::atomic<size_t> g_largest{0};

void* Allocate(size_t n) {
  if (g_probing.load(std::memory_order_relaxed)) {
    size_t seen = g_largest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once another thread has stored a size at
    // least as large.
    while (n > seen && !g_largest.compare_exchange_weak(seen, n)) {}
  }
  // malloc(0) may return null, which would pass for a failure.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace kvtest {
AllocProbe::AllocProbe() {
  g_largest = 0;
  g_probing = true;
}
AllocProbe::~AllocProbe() { g_probing = false; }
size_t AllocProbe::Largest() const { return g_largest.load(); }
}  // namespace kvtest
