#pragma once
// Rotations. This stand-in uses right-handed rotations throughout: AngAxis
// (axis, angle) with a positive angle turns counter-clockwise looking down
// the axis, and Quat::MakeMatrix gives the row-vector matrix of the same
// rotation. Products compose like matrices: MakeMatrix(a * b) ==
// MakeMatrix(a) * MakeMatrix(b), i.e. a first, then b.
#include "host/geom/matrix3.h"
#include "host/geom/point.h"

struct AngAxis {
  Point3 axis{0.f, 0.f, 1.f};
  float angle = 0;
  AngAxis() = default;
  AngAxis(const Point3& ax, float a) : axis(ax), angle(a) {}
  AngAxis(float x, float y, float z, float a) : axis(x, y, z), angle(a) {}
  explicit AngAxis(const Quat& q);
  explicit AngAxis(const Matrix3& m);
  AngAxis& Set(const Point3& ax, float a) { axis = ax; angle = a; return *this; }
};

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  Quat() = default;
  Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  explicit Quat(const AngAxis& aa);
  // The rotation of a matrix's axes (scale is removed first).
  explicit Quat(const Matrix3& m);

  Quat& Identity() { x = y = z = 0; w = 1; return *this; }
  bool IsIdentity(float eps = 1e-6f) const;
  Quat& Normalize();
  Quat Conjugate() const { return {-x, -y, -z, w}; }
  Quat Inverse() const;
  Quat operator-() const { return {-x, -y, -z, -w}; }
  Quat operator*(const Quat& b) const;
  Quat& operator*=(const Quat& b) { return *this = *this * b; }
  Quat operator+(const Quat& b) const { return {x + b.x, y + b.y, z + b.z, w + b.w}; }
  Quat operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  bool operator==(const Quat& b) const { return x == b.x && y == b.y && z == b.z && w == b.w; }
  bool Equals(const Quat& b, float eps = 1e-6f) const;
  float& operator[](int i) { return (&x)[i]; }
  float operator[](int i) const { return (&x)[i]; }
  // Writes the rotation into m's axes; with trans false the translation row
  // is left as it was, with trans true it is cleared.
  void MakeMatrix(Matrix3& m, bool trans = false) const;
  Matrix3 ToMatrix() const { Matrix3 r; MakeMatrix(r, true); return r; }
  // Rotates a vector.
  Point3 Rotate(const Point3& p) const;
};

float QDot(const Quat& a, const Quat& b);
// Shortest-path spherical interpolation from a (t = 0) to b (t = 1).
Quat Slerp(const Quat& a, const Quat& b, float t);

// The logarithm of a unit quaternion (axis times half the angle, w = 0) and
// its inverse; QExp(QLog(q)) == q up to the sign.
Quat QLog(const Quat& q);
Quat QExp(const Quat& q);
// Spherical cubic interpolation from p (t = 0) to q (t = 1) with the inner
// quaternions a and b: Slerp(Slerp(p, q, t), Slerp(a, b, t), 2t(1 - t)).
Quat Squad(const Quat& p, const Quat& a, const Quat& b, const Quat& q, float t);
