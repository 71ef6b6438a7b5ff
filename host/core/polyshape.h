#pragma once
// A shape as polylines: what viewports draw and files export of a shape.
#include <vector>

#include "host/geom/point.h"

struct PolyLine {
  std::vector<Point3> pts;
  bool closed = false;  // the last point joins the first
};

class PolyShape {
 public:
  std::vector<PolyLine> lines;
  int numLines() const { return int(lines.size()); }
  void NewShape() { lines.clear(); }
};
