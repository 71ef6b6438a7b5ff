#pragma once
// The host's noise functions. Deterministic (a fixed permutation table, the
// same in every process), continuous (gradient noise with a quintic blend,
// so value and first two derivatives are continuous) and safe to call from
// many threads at once. Not-finite input gives 0.
#include "host/geom/point.h"

// Gradient noise in about -1 .. 1; 0 at every integer lattice point.
float noise3(const Point3& p);
// Fractal sum of noise3 (fractional Brownian motion): octave i samples the
// point scaled by lacunarity^i with weight lacunarity^(-H i); a fractional
// octave count adds that fraction of one more octave. One octave is noise3.
float fBm1(const Point3& point, float H, float lacunarity, float octaves);
// The noise permutation: 0 .. 255 for any x (x is taken modulo 256).
int Perm(int x);
