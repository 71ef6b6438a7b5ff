#pragma once
// Splitting every lattice cell into tetrahedra (fragment stage, rebuild step).
#include <cstdint>
#include <functional>

struct LatticeData;
class ClusterLevel;

// Clears the old tetrahedra (and the cluster tree's hold on them), then builds
// cells x TetrahedraPerCell tetrahedra in cell order, one seed drawn per
// tetrahedron from a host Random seeded with fragmentSeed. cancelled() is asked
// after every cell; when it answers true the tetrahedra are cleared again and
// false is returned. A cell whose corner list is too short or names a missing
// point is a corrupt lattice: everything is cleared and false returned.
bool BuildLatticeTetrahedra(LatticeData& lattice, ClusterLevel& root, int32_t fragmentSeed,
                            const std::function<bool()>& cancelled);
