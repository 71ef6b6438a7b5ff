/*
 * Counts live Animatables: each one's Counter member raises the atomic total and lowers it.
 */
#include "host/core/animatable.h"

#include <atomic>

namespace {
std::atomic<long> g_live{0};
}

Animatable::Counter::Counter() { ++g_live; }
Animatable::Counter::~Counter() { --g_live; }
Animatable::~Animatable() = default;
long Animatable::LiveCount() { return g_live.load(); }
