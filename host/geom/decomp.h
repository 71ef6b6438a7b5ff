#pragma once
// Affine decomposition of a transform: M = K * U * F * Q * T, with K the
// stretch along the axes of U, F = sign (+1 or -1, -1 for a mirror), Q the
// rotation and T the translation (row-vector order: stretch first).
#include "host/geom/matrix3.h"
#include "host/geom/quat.h"

struct AffineParts {
  Point3 t;       // translation
  Quat q;         // essential rotation
  Quat u;         // stretch rotation
  Point3 k;       // stretch factors
  float f = 1;    // sign of the determinant
};

void decomp_affine(const Matrix3& M, AffineParts* ap);
// Rebuilds the matrix from its parts.
Matrix3 compose_affine(const AffineParts& ap);
