#pragma once
// The settings scripts change on the physics world, with their initial values.
#include <cstdint>

namespace kvbp {

struct WorldSettings {
  int32_t maxSubSteps = 100;
  float scaleFactor = 1.0f;  // scene units to physics units
  float hacdCompacityWeight = 0.01f;
  float hacdVolumeWeight = 0.0f;
  int32_t hacdClusters = 1;
  int32_t hacdVerticesPerCH = 100;
  float hacdConcavity = 1.0f;
  bool hacdAddExtraDistPoints = true;
  bool hacdAddNeighboursDistPoints = true;
  bool hacdAddFacesPoints = true;
  float margin = -0.04f;          // collision margin before scaling
  float timeStepDivisor = 1.0f;   // a step's fixed sub-step is its length over this
  float contactFilter = 0.0f;     // smallest applied impulse the contact queries report
};

}  // namespace kvbp
