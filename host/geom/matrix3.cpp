/*
 * Builds, combines and inverts affine transforms held as three axis rows and a translation row.
 * Composition rests on the product, which sends the rows of the left matrix through the right one;
 * the rotation methods build an elementary matrix and multiply it in on the proper side.
 * Translation and scaling after the matrix take a shortcut on the rows instead. Results are built
 * in a separate matrix and then assigned, so a matrix can safely be multiplied by itself.
 */
#include "host/geom/matrix3.h"

#include <cmath>

#include "host/geom/quat.h"

Matrix3& Matrix3::IdentityMatrix() {
  m[0] = {1.f, 0.f, 0.f};
  m[1] = {0.f, 1.f, 0.f};
  m[2] = {0.f, 0.f, 1.f};
  m[3] = {};
  return *this;
}

Matrix3& Matrix3::Zero() {
  for (auto& r : m) r = {};
  return *this;
}

bool Matrix3::Equals(const Matrix3& b, float eps) const {
  for (int i = 0; i < 4; ++i)
    if (!m[i].Equals(b.m[i], eps)) return false;
  return true;
}

bool Matrix3::IsIdentity(float eps) const { return Equals(Matrix3(), eps); }

// Exact comparison, unlike Equals: rounding differences count, and a NaN makes a matrix unequal
// even to itself.
bool Matrix3::operator==(const Matrix3& b) const {
  for (int i = 0; i < 4; ++i)
    if (!(m[i] == b.m[i])) return false;
  return true;
}

Matrix3 Matrix3::operator*(const Matrix3& b) const {
  Matrix3 r(false);
  // The axis rows are directions, so b's translation must not be added to them; the translation
  // row is a position and takes the full transform.
  for (int i = 0; i < 3; ++i) r.m[i] = b.VectorTransform(m[i]);
  r.m[3] = b.PointTransform(m[3]);
  return r;
}

Matrix3 Matrix3::operator+(const Matrix3& b) const {
  Matrix3 r(false);
  for (int i = 0; i < 4; ++i) r.m[i] = m[i] + b.m[i];
  return r;
}

Matrix3 Matrix3::operator-(const Matrix3& b) const {
  Matrix3 r(false);
  for (int i = 0; i < 4; ++i) r.m[i] = m[i] - b.m[i];
  return r;
}

Matrix3 Matrix3::operator*(float s) const {
  Matrix3 r(false);
  for (int i = 0; i < 4; ++i) r.m[i] = m[i] * s;
  return r;
}

Matrix3 TransMatrix(const Point3& p) {
  Matrix3 r;
  r.SetTrans(p);
  return r;
}

// A positive angle turns +Y towards +Z: at 90 degrees row 1 becomes (0, 1, 0) -> (0, 0, 1). The Y
// and Z versions turn +Z towards +X and +X towards +Y.
Matrix3 RotateXMatrix(float a) {
  float c = std::cos(a), s = std::sin(a);
  return {{1.f, 0.f, 0.f}, {0.f, c, s}, {0.f, -s, c}, {}};
}

Matrix3 RotateYMatrix(float a) {
  float c = std::cos(a), s = std::sin(a);
  return {{c, 0.f, -s}, {0.f, 1.f, 0.f}, {s, 0.f, c}, {}};
}

Matrix3 RotateZMatrix(float a) {
  float c = std::cos(a), s = std::sin(a);
  return {{c, s, 0.f}, {-s, c, 0.f}, {0.f, 0.f, 1.f}, {}};
}

Matrix3 ScaleMatrix(const Point3& s) {
  return {{s.x, 0.f, 0.f}, {0.f, s.y, 0.f}, {0.f, 0.f, s.z}, {}};
}

Matrix3& Matrix3::Translate(const Point3& p) { m[3] += p; return *this; }
Matrix3& Matrix3::RotateX(float a) { return *this *= RotateXMatrix(a); }
Matrix3& Matrix3::RotateY(float a) { return *this *= RotateYMatrix(a); }
Matrix3& Matrix3::RotateZ(float a) { return *this *= RotateZMatrix(a); }
Matrix3& Matrix3::Rotate(const Quat& q) {
  Matrix3 r;
  // MakeMatrix leaves the translation row alone by default, so r keeps the zero row from its
  // constructor and the product adds no shift.
  q.MakeMatrix(r);
  return *this *= r;
}
Matrix3& Matrix3::Scale(const Point3& s, bool trans) {
  // Multiplying each row by s component by component equals a product with ScaleMatrix(s) on the
  // right. A translation of (1, 2, 3) scaled by 2 becomes (2, 4, 6) with trans, and stays put
  // without it.
  for (int i = 0; i < 3; ++i) m[i] *= s;
  if (trans) m[3] *= s;
  return *this;
}

// The offset is measured along the matrix's own axes: with axes of length 2, p = (1, 0, 0) moves
// the translation by 2 along row 0's direction.
Matrix3& Matrix3::PreTranslate(const Point3& p) { m[3] += VectorTransform(p); return *this; }
Matrix3& Matrix3::PreRotateX(float a) { return *this = RotateXMatrix(a) * *this; }
Matrix3& Matrix3::PreRotateY(float a) { return *this = RotateYMatrix(a) * *this; }
Matrix3& Matrix3::PreRotateZ(float a) { return *this = RotateZMatrix(a) * *this; }
Matrix3& Matrix3::PreRotate(const Quat& q) {
  Matrix3 r;
  q.MakeMatrix(r);
  return *this = r * *this;
}
Matrix3& Matrix3::PreScale(const Point3& s, bool trans) {
  Point3 t = m[3];
  *this = ScaleMatrix(s) * *this;
  if (!trans) m[3] = t;
  return *this;
}

Matrix3& Matrix3::SetTranslate(const Point3& p) { IdentityMatrix(); m[3] = p; return *this; }
Matrix3& Matrix3::SetRotateX(float a) { return *this = RotateXMatrix(a); }
Matrix3& Matrix3::SetRotateY(float a) { return *this = RotateYMatrix(a); }
Matrix3& Matrix3::SetRotateZ(float a) { return *this = RotateZMatrix(a); }
Matrix3& Matrix3::SetRotate(const Quat& q) {
  q.MakeMatrix(*this);
  // The old translation survives MakeMatrix and has to be cleared here to leave a pure rotation.
  m[3] = {};
  return *this;
}
Matrix3& Matrix3::SetAngleAxis(const Point3& axis, float angle) { return SetRotate(Quat(AngAxis(axis, angle))); }
Matrix3& Matrix3::SetScale(const Point3& s) { return *this = ScaleMatrix(s); }

Matrix3& Matrix3::NoRot() {
  Point3 t = m[3];
  IdentityMatrix();
  m[3] = t;
  return *this;
}

Matrix3& Matrix3::NoScale() {
  // A zero axis stays zero, and angles between axes are not corrected, so shear and mirroring
  // remain.
  for (int i = 0; i < 3; ++i) m[i] = m[i].Normalize();
  return *this;
}

Matrix3& Matrix3::Orthogonalize() {
  // Lengths are taken before the rows change, since they are put back at the end. Row 0 keeps its
  // direction, row 1 loses its part along row 0, and row 2 is rebuilt from the cross product.
  float l0 = m[0].Length(), l1 = m[1].Length(), l2 = m[2].Length();
  Point3 x = m[0].Normalize();
  Point3 y = (m[1] - x * (m[1] % x)).Normalize();
  Point3 z = x ^ y;
  if (m[2] % z < 0) z = -z;  // keep the handedness the matrix had
  m[0] = x * l0;
  m[1] = y * l1;
  m[2] = z * l2;
  return *this;
}

float Matrix3::Determinant() const { return m[0] % (m[1] ^ m[2]); }

Matrix3& Matrix3::Invert() { return *this = Inverse(*this); }

Matrix3 Inverse(const Matrix3& M) {
  // Adjugate of the 3x3 part, in double for accuracy; the translation row
  // follows as -t * A^-1.
  double a[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = M[i][j];
  double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  double c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  double c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
  // The test is for exactly zero, so a nearly singular matrix is still inverted and can give very
  // large values.
  if (det == 0 || !std::isfinite(det)) return Matrix3();
  double inv[3][3] = {
      {c00, a[0][2] * a[2][1] - a[0][1] * a[2][2], a[0][1] * a[1][2] - a[0][2] * a[1][1]},
      {c01, a[0][0] * a[2][2] - a[0][2] * a[2][0], a[0][2] * a[1][0] - a[0][0] * a[1][2]},
      {c02, a[0][1] * a[2][0] - a[0][0] * a[2][1], a[0][0] * a[1][1] - a[0][1] * a[1][0]}};
  Matrix3 r(false);
  for (int i = 0; i < 3; ++i)
    r[i] = Point3(inv[i][0] / det, inv[i][1] / det, inv[i][2] / det);
  const Point3& t = M.GetTrans();
  // inv is still undivided here, hence the division by det. For a scale of 2 with translation (4,
  // 0, 0), det is 8 and inv[0][0] is 4, so tx = -(4 * 4) / 8 = -2.
  double tx = -(t.x * inv[0][0] + t.y * inv[1][0] + t.z * inv[2][0]) / det;
  double ty = -(t.x * inv[0][1] + t.y * inv[1][1] + t.z * inv[2][1]) / det;
  double tz = -(t.x * inv[0][2] + t.y * inv[1][2] + t.z * inv[2][2]) / det;
  r.SetTrans(Point3(tx, ty, tz));
  return r;
}

bool IsFinite(const Matrix3& M) {
  for (int i = 0; i < 4; ++i)
    if (!IsFinite(M[i])) return false;
  return true;
}
