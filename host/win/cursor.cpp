/*
 * Hands out pointers into a fixed table of system cursors and keeps the current one in an atomic
 * shared by all threads.
 */
#include "host/win/cursor.h"

#include <array>
#include <atomic>

struct HCURSOR__ {
  int id;
};

namespace {
constexpr std::array<int, 5> kIds{32512, 32513, 32514, 32515, 32650};
// Same order as kIds, since LoadCursorW uses the index found there to pick the entry here.
std::array<HCURSOR__, 5> g_cursors{{{32512}, {32513}, {32514}, {32515}, {32650}}};
std::atomic<HCURSOR> g_current{&g_cursors[0]};
}  // namespace

HCURSOR LoadCursorW(HINSTANCE inst, LPCWSTR name) {
  auto id = int(reinterpret_cast<uintptr_t>(name));
  if (!inst)
    for (size_t k = 0; k < kIds.size(); ++k)
      if (kIds[k] == id) return &g_cursors[k];
  return &g_cursors[0];
}

HCURSOR SetCursor(HCURSOR c) { return g_current.exchange(c); }
HCURSOR GetCursor() { return g_current.load(); }

namespace kv {
int CursorId(HCURSOR c) { return c ? c->id : 0; }
}  // namespace kv
