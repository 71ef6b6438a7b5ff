#pragma once
#include "host/geom/point.h"

struct Ray {
  Point3 p;    // origin
  Point3 dir;  // direction (not necessarily unit)
};
