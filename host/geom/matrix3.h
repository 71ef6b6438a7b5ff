#pragma once
// The host's 4x3 affine transform in the row-vector convention: a point p is
// transformed as p * M = p.x*row0 + p.y*row1 + p.z*row2 + row3, and A * B
// applies A first, then B. "Pre" operations apply before the matrix, the
// plain ones after it.
#include "host/geom/point.h"

struct Quat;
struct AngAxis;

class Matrix3 {
 public:
  Matrix3() { IdentityMatrix(); }
  explicit Matrix3(bool init) { if (init) IdentityMatrix(); else Zero(); }
  Matrix3(const Point3& r0, const Point3& r1, const Point3& r2, const Point3& r3) {
    m[0] = r0; m[1] = r1; m[2] = r2; m[3] = r3;
  }

  Matrix3& IdentityMatrix();
  Matrix3& Zero();
  bool IsIdentity(float eps = 1e-6f) const;
  bool Equals(const Matrix3& b, float eps = 1e-6f) const;
  bool operator==(const Matrix3& b) const;

  Point3& operator[](int i) { return m[i]; }
  const Point3& operator[](int i) const { return m[i]; }
  const Point3& GetRow(int i) const { return m[i]; }
  void SetRow(int i, const Point3& p) { m[i] = p; }
  Point3 GetColumn3(int i) const { return {m[0][i], m[1][i], m[2][i]}; }
  const Point3& GetTrans() const { return m[3]; }
  void SetTrans(const Point3& p) { m[3] = p; }
  void SetTrans(int i, float v) { m[3][i] = v; }

  // Post-multiplying forms: this = this * T.
  Matrix3& Translate(const Point3& p);
  Matrix3& RotateX(float angle);
  Matrix3& RotateY(float angle);
  Matrix3& RotateZ(float angle);
  Matrix3& Rotate(const Quat& q);
  // Scales the axes; with trans the translation row is scaled too.
  Matrix3& Scale(const Point3& s, bool trans = false);
  // Pre-multiplying forms: this = T * this.
  Matrix3& PreTranslate(const Point3& p);
  Matrix3& PreRotateX(float angle);
  Matrix3& PreRotateY(float angle);
  Matrix3& PreRotateZ(float angle);
  Matrix3& PreRotate(const Quat& q);
  Matrix3& PreScale(const Point3& s, bool trans = false);
  // Replace the matrix with a pure transform.
  Matrix3& SetTranslate(const Point3& p);
  Matrix3& SetRotateX(float angle);
  Matrix3& SetRotateY(float angle);
  Matrix3& SetRotateZ(float angle);
  Matrix3& SetRotate(const Quat& q);
  Matrix3& SetAngleAxis(const Point3& axis, float angle);
  Matrix3& SetScale(const Point3& s);

  Matrix3& NoTrans() { m[3] = Point3(); return *this; }
  // Clears rotation (and with it the axes' scale): the axes become the unit
  // axes, the translation stays.
  Matrix3& NoRot();
  // Normalises the axes, keeping rotation and translation.
  Matrix3& NoScale();
  // Gram-Schmidt on the three axes, keeping their lengths.
  Matrix3& Orthogonalize();
  Matrix3& Invert();

  float Determinant() const;
  // True when the matrix mirrors (negative determinant).
  bool Parity() const { return Determinant() < 0; }

  Matrix3 operator*(const Matrix3& b) const;
  Matrix3& operator*=(const Matrix3& b) { return *this = *this * b; }
  Matrix3 operator+(const Matrix3& b) const;
  Matrix3 operator-(const Matrix3& b) const;
  Matrix3 operator*(float s) const;

  Point3 PointTransform(const Point3& p) const {
    return m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
  }
  Point3 VectorTransform(const Point3& p) const { return m[0] * p.x + m[1] * p.y + m[2] * p.z; }

 private:
  Point3 m[4];
};

inline Point3 operator*(const Point3& p, const Matrix3& M) { return M.PointTransform(p); }
inline Point3 operator*(const Matrix3& M, const Point3& p) { return M.PointTransform(p); }
inline Point3 VectorTransform(const Matrix3& M, const Point3& p) { return M.VectorTransform(p); }
inline Point3 VectorTransform(const Point3& p, const Matrix3& M) { return M.VectorTransform(p); }

// Inverse of an affine matrix; a singular matrix yields the identity.
Matrix3 Inverse(const Matrix3& M);
Matrix3 TransMatrix(const Point3& p);
Matrix3 RotateXMatrix(float angle);
Matrix3 RotateYMatrix(float angle);
Matrix3 RotateZMatrix(float angle);
Matrix3 ScaleMatrix(const Point3& s);
bool IsFinite(const Matrix3& M);
