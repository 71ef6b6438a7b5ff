#pragma once
// Host time: ticks, 4800 per second. The frame rate belongs to the scene; a
// new scene runs at 30 frames per second (160 ticks per frame).
#include "host/geom/interval.h"

constexpr int TIME_TICKSPERSEC = 4800;

int GetFrameRate();
// Rates that do not divide 4800 give a truncated tick count per frame, as on
// the host. A rate of 0 or less sets 30; one above 4800 sets 4800, so a
// frame is never less than a tick.
void SetFrameRate(int fps);
int GetTicksPerFrame();
