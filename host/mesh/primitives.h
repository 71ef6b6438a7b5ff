#pragma once
// Meshes of the host's primitive objects, built in object space with the
// pivot at the centre of the base (Box, Cylinder) or the centre (Sphere,
// Torus, Plane); outward-facing, smoothing groups and material ids as the
// host's primitives give them, map channel 1 with real-world-free 0..1 UVs.
#include "host/mesh/mesh.h"

void BuildBoxMesh(Mesh& m, float length, float width, float height, int lsegs = 1, int wsegs = 1,
                  int hsegs = 1);
void BuildSphereMesh(Mesh& m, float radius, int segs = 32);
void BuildCylinderMesh(Mesh& m, float radius, float height, int hsegs = 1, int capsegs = 1, int sides = 18);
void BuildTorusMesh(Mesh& m, float radius1, float radius2, int segs = 24, int sides = 12);
void BuildPlaneMesh(Mesh& m, float length, float width, int lsegs = 4, int wsegs = 4);
