/*
 * Answers a map's queries from one point and one time fixed at construction, and from constants
 * for the rest, so each sample point needs its own object. The view direction is the only state
 * that can change afterwards, through SetView, and the reflection and refraction vectors do not
 * follow it.
 */
#pragma once
// The shading context through which the texture-map clustering samples a
// map at one point: every frame is the same, the point is its own map
// coordinate, and the object box is the unit cube.
#include <cmath>

#include "host/bmm/shadecontext.h"

class TetSC : public ShadeContext {
 public:
  TetSC(const Point3& uvw, TimeValue t) : uvw_(uvw), time_(t) {}

  BOOL InMtlEditor() override { return TRUE; }
  int ProjType() override { return 1; }
  LightDesc* Light(int) override { return nullptr; }
  TimeValue CurTime() override { return time_; }
  int FaceNumber() override { return 0; }
  Point3 Normal() override { return normal_; }
  Point3 GNormal() override { return normal_; }
  Point3 V() override { return view_; }
  void SetView(Point3 v) override { view_ = v; }
  Point3 ReflectVector() override { return Point3(0, 0, 1); }
  Point3 RefractVector(float) override { return Point3(0, 0, 1); }
  Point3 CamPos() override { return Point3(0, 0, 0); }
  Point3 P() override { return uvw_; }
  Point3 DP() override { return Point3(kDelta, kDelta, kDelta); }
  Point3 PObj() override { return uvw_; }
  Point3 DPObj() override { return Point3(kDelta, kDelta, kDelta); }
  Box3 ObjectBox() override { return Box3(Point3(0, 0, 0), Point3(1, 1, 1)); }
  // Maps the unit cube to -1 .. 1 on each axis: 0.25 becomes -0.5.
  Point3 PObjRelBox() override { return uvw_ * 2.0f - Point3(1, 1, 1); }
  Point3 DPObjRelBox() override { return Point3(0, 0, 0); }
  void ScreenUV(Point2& uv, Point2& duv) override {
    uv = Point2(uvw_.x, uvw_.y);
    duv = Point2(kDelta, kDelta);
  }
  IPoint2 ScreenCoord() override { return IPoint2{Truncate(uvw_.x), Truncate(uvw_.y)}; }
  Point3 UVW(int) override { return uvw_; }
  Point3 DUVW(int) override { return Point3(kDelta, kDelta, 0); }
  void DPdUVW(Point3 dP[3], int) override { dP[0] = dP[1] = dP[2] = Point3(0, 0, 0); }
  // Writes nothing, so the caller's colours keep the values they had.
  void GetBGColor(Color&, Color&, BOOL) override {}
  Point3 PointTo(const Point3& p, RefFrame) override { return p; }
  Point3 PointFrom(const Point3& p, RefFrame) override { return p; }
  Point3 VectorTo(const Point3& p, RefFrame) override { return p; }
  Point3 VectorFrom(const Point3& p, RefFrame) override { return p; }

 private:
  static constexpr float kDelta = 0.001f;
  // Toward zero, saturated at the int range (0 for NaN).
  static int Truncate(float f) {
    // 2147483520 is the largest float below 2^31, and converting a float of 2^31 or more to int is
    // undefined. The comparison is negated so that NaN, which fails every ordering test, also
    // lands here instead of reaching the cast.
    if (!(std::fabs(f) < 2147483520.0f)) return std::isnan(f) ? 0 : (f > 0 ? 2147483647 : -2147483647 - 1);
    return int(f);
  }
  Point3 uvw_;
  TimeValue time_;
  Point3 normal_{0, 0, 1};
  Point3 view_{0, 0, -1};
};
