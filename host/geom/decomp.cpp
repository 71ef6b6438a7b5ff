#include "host/geom/decomp.h"

#include <cmath>
#include <utility>

namespace {

using M3 = double[3][3];

void Transpose(const M3 a, M3 out) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[j][i] = a[i][j];
}

void Mul(const M3 a, const M3 b, M3 out) {
  M3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = r[i][j];
}

double Det(const M3 a) {
  return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
         a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// Orthogonal polar factor by Newton iteration Q <- (Q + Q^-T) / 2.
void PolarRotation(const M3 a, M3 q) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) q[i][j] = a[i][j];
  for (int it = 0; it < 100; ++it) {
    double d = Det(q);
    if (std::fabs(d) < 1e-300) break;
    // Inverse transpose = cofactor matrix / det.
    M3 cof = {{q[1][1] * q[2][2] - q[1][2] * q[2][1], q[1][2] * q[2][0] - q[1][0] * q[2][2],
               q[1][0] * q[2][1] - q[1][1] * q[2][0]},
              {q[0][2] * q[2][1] - q[0][1] * q[2][2], q[0][0] * q[2][2] - q[0][2] * q[2][0],
               q[0][1] * q[2][0] - q[0][0] * q[2][1]},
              {q[0][1] * q[1][2] - q[0][2] * q[1][1], q[0][2] * q[1][0] - q[0][0] * q[1][2],
               q[0][0] * q[1][1] - q[0][1] * q[1][0]}};
    double change = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double n = 0.5 * (q[i][j] + cof[i][j] / d);
        change += std::fabs(n - q[i][j]);
        q[i][j] = n;
      }
    if (change < 1e-14) break;
  }
}

// Eigen-decomposition of a symmetric matrix by Jacobi rotations: s = V D V^T.
void Jacobi(M3 s, M3 v, double d[3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) v[i][j] = i == j;
  for (int sweep = 0; sweep < 50; ++sweep) {
    double off = std::fabs(s[0][1]) + std::fabs(s[0][2]) + std::fabs(s[1][2]);
    if (off < 1e-15) break;
    for (int p = 0; p < 2; ++p)
      for (int q = p + 1; q < 3; ++q) {
        if (std::fabs(s[p][q]) < 1e-300) continue;
        double theta = (s[q][q] - s[p][p]) / (2 * s[p][q]);
        double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        double c = 1 / std::sqrt(t * t + 1), sn = t * c;
        for (int k = 0; k < 3; ++k) {
          double skp = s[k][p], skq = s[k][q];
          s[k][p] = c * skp - sn * skq;
          s[k][q] = sn * skp + c * skq;
        }
        for (int k = 0; k < 3; ++k) {
          double spk = s[p][k], sqk = s[q][k];
          s[p][k] = c * spk - sn * sqk;
          s[q][k] = sn * spk + c * sqk;
        }
        for (int k = 0; k < 3; ++k) {
          double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - sn * vkq;
          v[k][q] = sn * vkp + c * vkq;
        }
      }
  }
  for (int i = 0; i < 3; ++i) d[i] = s[i][i];
}

Matrix3 FromRows(const M3 a) {
  return {Point3(a[0][0], a[0][1], a[0][2]), Point3(a[1][0], a[1][1], a[1][2]), Point3(a[2][0], a[2][1], a[2][2]), {}};
}

// True when the axes are orthonormal and right-handed: a pure rotation, the
// common case of node transforms, which needs no polar iteration.
bool IsRotation(const Matrix3& M) {
  constexpr float eps = 1e-6f;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(M[i].LengthSquared() - 1) > eps) return false;
    if (std::fabs(M[i] % M[(i + 1) % 3]) > eps) return false;
  }
  return M.Determinant() > 0;
}

}  // namespace

void decomp_affine(const Matrix3& M, AffineParts* ap) {
  ap->t = M.GetTrans();
  if (IsRotation(M)) {
    ap->q = Quat(M);
    ap->u = Quat();
    ap->k = Point3(1, 1, 1);
    ap->f = 1;
    return;
  }
  M3 a;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = M[i][j];
  double det = Det(a);
  ap->f = det < 0 ? -1.f : 1.f;
  if (det < 0)
    for (auto& row : a)
      for (double& v : row) v = -v;
  // Row-vector form: A = S * Q with S symmetric (stretch) and Q a rotation.
  M3 q;
  PolarRotation(a, q);
  M3 qt, s;
  Transpose(q, qt);
  Mul(a, qt, s);  // S = A * Q^T
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) s[i][j] = s[j][i] = 0.5 * (s[i][j] + s[j][i]);
  M3 v;
  double d[3];
  Jacobi(s, v, d);
  // S = V D V^T = U^T-row form: rows of the stretch rotation are V's columns.
  M3 vt;
  Transpose(v, vt);
  if (Det(vt) < 0)
    for (int j = 0; j < 3; ++j) vt[2][j] = -vt[2][j];
  ap->q = Quat(FromRows(q));
  ap->u = Quat(FromRows(vt));
  ap->k = Point3(d[0], d[1], d[2]);
}

Matrix3 compose_affine(const AffineParts& ap) {
  // S = U^-1 * K * U in row form (U's rows are the stretch axes).
  Matrix3 u = ap.u.ToMatrix();
  Matrix3 ut = Inverse(u);
  Matrix3 m = ut * ScaleMatrix(ap.k) * u;
  if (ap.f < 0) m = m * ScaleMatrix(Point3(-1.f, -1.f, -1.f));
  m = m * ap.q.ToMatrix();
  m.SetTrans(ap.t);
  return m;
}
