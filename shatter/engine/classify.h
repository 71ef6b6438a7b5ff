#pragma once
// Inside / outside / crossing tests of lattice points, tetrahedron edges and
// tetrahedra against the input mesh. Safe to call from many threads at once:
// each point and edge is classified once per pass under its own spin lock,
// and every ray query is made under RayQueryMutex. Lock order: edge, point,
// ray query.
#include <tbb/spin_mutex.h>

#include "shatter/engine/surface_query.h"
#include "shatter/engine/tetrahedron.h"

extern tbb::spin_mutex RayQueryMutex;

// The step the ray walks advance past each hit. A tolerance of 0 (or below)
// would restart a walk exactly on the face it just hit and miscount it, so
// the step never falls below a small fraction of the mesh's size.
float RayWalkStep(const Box3& meshBox, float tolerance);

// 1 inside, -1 outside, 0 crossing the surface.
int ClassifyTetrahedron(Tetrahedron& t, const SurfaceQuery& mesh, float tolerance);
// The edge's new side.
int ClassifyEdge(TetEdge& e, const SurfaceQuery& mesh, float tolerance);
bool ClassifyLatticePoint(LatticeVertex& p, const SurfaceQuery& mesh, float tolerance);
