#pragma once
// The asynchronous key state. The host (or a test) presses and releases
// keys; GetAsyncKeyState reports bit 0x8000 while the key is down and bit
// 0x0001 when it was pressed since the previous GetAsyncKeyState call for
// that key (reading clears it), as on the platform. Safe from any thread.
#include "host/win/window.h"

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_ESCAPE = 0x1B;

SHORT GetAsyncKeyState(int vk);

namespace kv {
void PressKey(int vk);
void ReleaseKey(int vk);
// Press and release: the key reads as "pressed since the last call" once.
void TapKey(int vk);
// Everything up, nothing pending.
void ResetKeys();
}  // namespace kv
