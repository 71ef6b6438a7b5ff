#pragma once
// Small polygon meshes for the crack tests: boxes of quads (fragments that
// touch where their boxes meet), coincident triangles, and a runner that
// makes the face cache the way the modifier does.
#include <vector>

#include "cracks/engine/crack_mesh.h"
#include "tests/host/mnmath/mn_fixtures.h"

namespace crackstest {

using mntest::FromPolys;
using mntest::IsClosed;

// Appends an axis-aligned box of six outward quads with vertices of its own.
void AddBox(MNMesh& m, const Point3& lo, const Point3& hi);
// A row of n unit boxes along x from the origin, each a fragment of its own.
MNMesh BoxRow(int n);
// Selects every usable face.
void SelectAll(MNMesh& m);

// Connected pieces (faces joined through shared edges).
int Elements(const MNMesh& m);

// The face cache as the modifier makes it, then the work on m.
cracks::CrackOutcome Crack(MNMesh& m, const cracks::CrackSettings& s, const Matrix3& gizmo = Matrix3());

// Faces of m carrying the selection flag.
int SelectedFaces(const MNMesh& m);

}  // namespace crackstest
