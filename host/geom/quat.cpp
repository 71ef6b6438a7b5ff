/*
 * Converts rotations between quaternion, axis-angle and matrix form, and interpolates between
 * them. Conversions work on normalised copies, so callers may pass quaternions that have drifted
 * from unit length. A quaternion and its negative stand for the same rotation, which is why
 * several functions fix or ignore the sign. Slerp is the base of Squad, while QLog and QExp move
 * to and from the half-angle vector.
 */
#include "host/geom/quat.h"

#include <algorithm>
#include <cmath>

AngAxis::AngAxis(const Quat& q0) {
  Quat q = q0;
  q.Normalize();
  // Picking the sign with w >= 0 keeps the angle between 0 and pi, the shorter way round.
  if (q.w < 0) q = -q;
  float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  // Without a vector part there is no axis to divide out, so an arbitrary unit axis goes with
  // angle 0.
  if (s < 1e-9f) {
    axis = {0.f, 0.f, 1.f};
    angle = 0;
  } else {
    axis = Point3(q.x / s, q.y / s, q.z / s);
    angle = 2.f * std::atan2(s, q.w);
  }
}

AngAxis::AngAxis(const Matrix3& m) : AngAxis(Quat(m)) {}

Quat::Quat(const AngAxis& aa) {
  Point3 ax = aa.axis.Normalize();
  // A quaternion holds half the angle: a turn of pi about Z gives (0, 0, 1, 0).
  float h = aa.angle * 0.5f, s = std::sin(h);
  x = ax.x * s;
  y = ax.y * s;
  z = ax.z * s;
  w = std::cos(h);
}

Quat::Quat(const Matrix3& m0) {
  Matrix3 m = m0;
  m.NoScale();
  // Row-vector matrix M = R^T; read R's elements as R[i][j] = M[j][i].
  auto R = [&](int i, int j) { return double(m[j][i]); };
  double tr = R(0, 0) + R(1, 1) + R(2, 2);
  double qx, qy, qz, qw;
  // Each branch solves for a component that is known to be large, so that s, four times that
  // component, is a good divisor. A half turn about X has diagonal (1, -1, -1) and trace -1; the
  // second branch gets s = 4 and qx = 1.
  if (tr > 0) {
    double s = std::sqrt(tr + 1.0) * 2;
    qw = 0.25 * s;
    qx = (R(2, 1) - R(1, 2)) / s;
    qy = (R(0, 2) - R(2, 0)) / s;
    qz = (R(1, 0) - R(0, 1)) / s;
  } else if (R(0, 0) > R(1, 1) && R(0, 0) > R(2, 2)) {
    double s = std::sqrt(1.0 + R(0, 0) - R(1, 1) - R(2, 2)) * 2;
    qw = (R(2, 1) - R(1, 2)) / s;
    qx = 0.25 * s;
    qy = (R(0, 1) + R(1, 0)) / s;
    qz = (R(0, 2) + R(2, 0)) / s;
  } else if (R(1, 1) > R(2, 2)) {
    double s = std::sqrt(1.0 + R(1, 1) - R(0, 0) - R(2, 2)) * 2;
    qw = (R(0, 2) - R(2, 0)) / s;
    qx = (R(0, 1) + R(1, 0)) / s;
    qy = 0.25 * s;
    qz = (R(1, 2) + R(2, 1)) / s;
  } else {
    double s = std::sqrt(1.0 + R(2, 2) - R(0, 0) - R(1, 1)) * 2;
    qw = (R(1, 0) - R(0, 1)) / s;
    qx = (R(0, 2) + R(2, 0)) / s;
    qy = (R(1, 2) + R(2, 1)) / s;
    qz = 0.25 * s;
  }
  x = float(qx);
  y = float(qy);
  z = float(qz);
  w = float(qw);
  Normalize();
}

bool Quat::IsIdentity(float eps) const {
  // Accepts w near -1 too, since that is also no rotation. Equals, in contrast, tells q and -q
  // apart.
  return std::fabs(x) <= eps && std::fabs(y) <= eps && std::fabs(z) <= eps && std::fabs(std::fabs(w) - 1) <= eps;
}

bool Quat::Equals(const Quat& b, float eps) const {
  return std::fabs(x - b.x) <= eps && std::fabs(y - b.y) <= eps && std::fabs(z - b.z) <= eps &&
         std::fabs(w - b.w) <= eps;
}

Quat& Quat::Normalize() {
  float l = std::sqrt(x * x + y * y + z * z + w * w);
  if (l > 0) {
    x /= l; y /= l; z /= l; w /= l;
  } else {
    Identity();
  }
  return *this;
}

Quat Quat::Inverse() const {
  float n = x * x + y * y + z * z + w * w;
  if (n <= 0) return Quat();
  // Dividing by the squared length makes this right for non-unit input: (0, 0, 0, 2) gives (0, 0,
  // 0, 0.5).
  return {-x / n, -y / n, -z / n, w / n};
}

Quat Quat::operator*(const Quat& b) const {
  // Hamilton product b ⊗ a: rotate by a, then by b.
  const Quat& a = *this;
  return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y,
          b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
          b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w,
          b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

void Quat::MakeMatrix(Matrix3& m, bool trans) const {
  Quat q = *this;
  q.Normalize();
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  // Rows are the images of the unit axes (the columns of the column-vector form).
  m.SetRow(0, Point3(1 - 2 * (yy + zz), 2 * (xy + wz), 2 * (xz - wy)));
  m.SetRow(1, Point3(2 * (xy - wz), 1 - 2 * (xx + zz), 2 * (yz + wx)));
  m.SetRow(2, Point3(2 * (xz + wy), 2 * (yz - wx), 1 - 2 * (xx + yy)));
  // For a quarter turn about Z, zz and wz are 0.5, so row 0 is (0, 1, 0), as in RotateZMatrix.
  if (trans) m.SetTrans(Point3());
}

Point3 Quat::Rotate(const Point3& p) const { return ToMatrix().VectorTransform(p); }

float QDot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Quat Slerp(const Quat& a, const Quat& b0, float t) {
  Quat b = b0;
  float d = QDot(a, b);
  if (d < 0) { b = -b; d = -d; }
  // Near-equal rotations make sin(th) almost zero, so a normalised linear blend replaces the
  // division.
  if (d > 0.9995f) {
    Quat r = a * (1 - t) + b * t;
    return r.Normalize();
  }
  float th = std::acos(std::clamp(d, -1.f, 1.f));
  float s = std::sin(th);
  // From no turn to 90 degrees about Z, th is 45 degrees; at t = 0.5 both weights are about 0.541,
  // giving a 45 degree turn. Inputs must be unit length.
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return a * wa + b * wb;
}

Quat QLog(const Quat& q0) {
  Quat q = q0;
  q.Normalize();
  const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  if (s < 1e-9f) return {0, 0, 0, 0};
  const float half = std::atan2(s, q.w);
  return {q.x / s * half, q.y / s * half, q.z / s * half, 0};
}

Quat QExp(const Quat& q) {
  const float half = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  // Avoids 0 / 0 for a zero logarithm and returns the identity.
  if (half < 1e-9f) return {};
  const float s = std::sin(half) / half;
  return {q.x * s, q.y * s, q.z * s, std::cos(half)};
}

Quat Squad(const Quat& p, const Quat& a, const Quat& b, const Quat& q, float t) {
  // The outer weight is 0 at both ends and peaks at 0.5 in the middle, so a and b bend the path
  // without moving its ends.
  return Slerp(Slerp(p, q, t), Slerp(a, b, t), 2.f * t * (1.f - t));
}
