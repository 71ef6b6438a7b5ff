#pragma once
// Convex decomposition of a triangle mesh by HACD, with the world's
// decomposition settings.
#include <span>

#include "physics/engine/shape_geometry.h"
#include "physics/engine/world_settings.h"

namespace kvbp {

// The convex parts HACD finds, in cluster order; parts without points are
// dropped. An empty or malformed mesh gives no parts.
HullList DecomposeConvexHACD(std::span<const float> points, std::span<const int> indices,
                             const WorldSettings& settings);

}  // namespace kvbp
