#pragma once
// Key reduction: a key of a controller goes when the curve without it stays
// within a threshold of the curve before any removal at every sample time of
// an interval (start, start + step, ... before the end, and the end). Keys are tried from
// the last to the first on a clone (nothing recorded for undo); the
// controller then takes the clone's animation, held for undo. Values are
// compared by their distance (floats, points, positions, scale factors) or
// by the angle between them (rotations, radians); a deviation equal to the
// threshold stays within it, and a negative threshold acts as its size.
#include "host/core/control.h"

namespace kvcache {

// Reduces c's keys in iv. A controller without keys there, one that holds no
// keys, or one of a value type outside the table is left as it is. A step
// below one tick counts as one tick; an interval ending before it starts
// holds no key.
void ReduceControllerKeys(Control* c, Interval iv, float threshold, int step);

// One per value type, as ReduceControllerKeys picks them by super class.
void ReduceFloatKeys(Control* c, Interval iv, float threshold, int step);
void ReducePoint2Keys(Control* c, Interval iv, float threshold, int step);
void ReducePoint3Keys(Control* c, Interval iv, float threshold, int step);
void ReducePoint4Keys(Control* c, Interval iv, float threshold, int step);
void ReduceRotationKeys(Control* c, Interval iv, float threshold, int step);
void ReduceScaleKeys(Control* c, Interval iv, float threshold, int step);

}  // namespace kvcache
