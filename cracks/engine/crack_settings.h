#pragma once
// The parameters one evaluation of the cracks modifier works with, and the
// limits derived from them.
#include <cstdint>
#include <numbers>

namespace cracks {

struct CrackSettings {
  float radius = 0.f;
  float probability = 100.f;  // percent
  float threshold = 0.01f;
  bool useThreshold = true;
  bool opposite = true;
  int32_t seed = 0;
  bool weld = false;
  bool hideEdges = false;
  float weldThreshold = 0.001f;
  float filterAngle = float(std::numbers::pi / 2);  // radians
  bool useFaceArea = false;
  float faceArea = 0.001f;
};

// The derived limits. Distances, the percentage and the angle are first
// brought into their parameters' ranges (a NaN to the range's low end): a
// negative threshold would otherwise square into a positive one, and a NaN
// would reach the k-d tree and the weld.
struct CrackLimits {
  float radius = 0.f;
  float probabilityLimit = 0.f;  // L = 1 - probability / 100
  float t2 = 0.f;                // T = threshold squared
  float angleLimit = 0.f;        // A = 1 - cos(filterAngle)
  float areaLimit = 0.f;         // twice faceArea: compared with twice a face's area
  float weldThreshold = 0.f;
  // The centre gizmo protects faces only with a radius and an angle.
  bool Protects() const { return angleLimit >= 0.0001f && radius >= 0.0001f; }
};

// The largest value of the distance parameters.
inline constexpr float kMaxDistance = 999999.f;

CrackLimits DeriveLimits(const CrackSettings& s);

// A distance parameter in its range 0 .. kMaxDistance (NaN gives 0); the
// centre gizmo is drawn with its radius brought in so.
float ClampDistance(float d);

}  // namespace cracks
