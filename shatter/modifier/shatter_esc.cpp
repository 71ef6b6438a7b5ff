/*
 * Polls Esc through GetAsyncKeyState, whose pressed-since-last-call bit InitEscCheck clears with a
 * discarded call, then compares the foreground window's process with the stored id.
 */
#include "shatter/modifier/shatter_esc.h"

#include "host/win/keys.h"
#include "host/win/process.h"

namespace shatter {

std::atomic<uint32_t> EscCheckProcessId{0};

void InitEscCheck(std::atomic<uint32_t>* processId) {
  (void)GetAsyncKeyState(VK_ESCAPE);
  if (processId) processId->store(GetCurrentProcessId());
}

bool IsEscPressedInOwnWindow(std::atomic<uint32_t>* processId) {
  if (GetAsyncKeyState(VK_ESCAPE) == 0) return false;
  HWND front = GetForegroundWindow();
  if (!front || !processId) return false;
  DWORD owner = 0;
  GetWindowThreadProcessId(front, &owner);
  return owner == processId->load();
}

}  // namespace shatter
