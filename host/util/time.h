#pragma once
// Host time: ticks, 4800 per second. The frame rate belongs to the scene; a
// new scene runs at 30 frames per second (160 ticks per frame).
#include "host/geom/interval.h"

constexpr int TIME_TICKSPERSEC = 4800;

int GetFrameRate();
// Rates that do not divide 4800 give a truncated tick count per frame, as on the host.
void SetFrameRate(int fps);
int GetTicksPerFrame();
