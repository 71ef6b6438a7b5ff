#pragma once
// The bomb's creation by mouse (one callback for every bomb: the host
// creates one object at a time).
#include "host/core/mouse.h"

namespace bomb {

class kvBomb_obj;

class PointHelpObjCreateCallBack : public CreateMouseCallBack {
 public:
  // Point 0 (the press) places the bomb and gives its node the point-object
  // wire colour; point 1 (the drag, then the release, which ends creation)
  // moves it with an unlimited range, else sets range to the distance
  // dragged once that has passed 5 units, from then on at every move.
  int proc(ViewExp* vpt, int msg, int point, int flags, IPoint2 m, Matrix3& mat) override;
  void SetObj(kvBomb_obj* obj);
  // Forgets obj if it is the bomb being created (it is being deleted).
  void Forget(kvBomb_obj* obj);

 private:
  void ColourTheNode();

  kvBomb_obj* ob_ = nullptr;
  Point3 first_, last_;
  float distance_ = 0.f;
  bool dragged_ = false;
};

PointHelpObjCreateCallBack& CreationCallback();

}  // namespace bomb
