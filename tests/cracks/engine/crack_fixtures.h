#pragma once
// Small polygon meshes for the crack tests: boxes of quads (fragments that
// touch where their boxes meet), coincident triangles, and a runner that
// makes the face cache the way the modifier does.
#include <vector>

#include "cracks/engine/crack_mesh.h"

namespace crackstest {

// Builds faces from vertex lists (positions shared by index only).
MNMesh FromPolys(const std::vector<Point3>& pts, const std::vector<std::vector<int>>& polys);
// Appends an axis-aligned box of six outward quads with vertices of its own.
void AddBox(MNMesh& m, const Point3& lo, const Point3& hi);
// A row of n unit boxes along x from the origin, each a fragment of its own.
MNMesh BoxRow(int n);
// Selects every usable face.
void SelectAll(MNMesh& m);

// Every edge has exactly two faces.
bool IsClosed(const MNMesh& m);
// Connected pieces (faces joined through shared edges).
int Elements(const MNMesh& m);

// The face cache as the modifier makes it, then the work on m.
cracks::CrackOutcome Crack(MNMesh& m, const cracks::CrackSettings& s, const Matrix3& gizmo = Matrix3());

// Faces of m carrying the selection flag.
int SelectedFaces(const MNMesh& m);

}  // namespace crackstest
