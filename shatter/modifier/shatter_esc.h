#pragma once
// The Esc check of long operations: an Esc press counts only while the
// foreground window belongs to this process.
#include <atomic>
#include <cstdint>

#include "host/win/wintypes.h"

namespace shatter {

// The process id the lattice, fragment and clustering stages compare with.
extern std::atomic<uint32_t> EscCheckProcessId;

// Forgets an earlier press and stores this process's id in the word.
void InitEscCheck(std::atomic<uint32_t>* processId);
// True when Esc was pressed (or is down) and the foreground window is ours.
bool IsEscPressedInOwnWindow(std::atomic<uint32_t>* processId);

}  // namespace shatter
