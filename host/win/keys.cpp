/*
 * Keeps two atomic flags for each key code from 0 to 255: presses and releases write them, and
 * GetAsyncKeyState reads the first and consumes the second. Other codes are ignored, or read as 0.
 */
#include "host/win/keys.h"

#include <array>
#include <atomic>

namespace {
struct KeyState {
  std::atomic<bool> down{false};
  std::atomic<bool> pressedSinceRead{false};
};
std::array<KeyState, 256>& Keys() {
  static std::array<KeyState, 256> keys;
  return keys;
}
bool Valid(int vk) { return vk >= 0 && vk < 256; }
}  // namespace

SHORT GetAsyncKeyState(int vk) {
  if (!Valid(vk)) return 0;
  KeyState& k = Keys()[size_t(vk)];
  int r = k.down.load() ? 0x8000 : 0;
  // exchange reads and clears in one step, so of two threads polling a key only one gets the
  // press.
  if (k.pressedSinceRead.exchange(false)) r |= 1;
  return SHORT(uint16_t(r));
}

namespace kv {
void PressKey(int vk) {
  if (!Valid(vk)) return;
  KeyState& k = Keys()[size_t(vk)];
  k.down.store(true);
  k.pressedSinceRead.store(true);
}
void ReleaseKey(int vk) {
  if (Valid(vk)) Keys()[size_t(vk)].down.store(false);
}
void TapKey(int vk) {
  PressKey(vk);
  ReleaseKey(vk);
}
void ResetKeys() {
  for (KeyState& k : Keys()) {
    k.down.store(false);
    k.pressedSinceRead.store(false);
  }
}
}  // namespace kv
