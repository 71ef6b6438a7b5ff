#pragma once
// Base of the per-method settings a cluster level keeps. The method classes
// derive from it; a level of a method without settings keeps none.
#include <cstdint>
#include <memory>

#include "host/geom/matrix3.h"
#include "host/geom/point.h"

class ClusterParams {
 public:
  virtual ~ClusterParams() = default;
  virtual void CopyFrom(const ClusterParams& other) = 0;
  // count 0, bias -2, seed -1, useDamage false, gizmoTM identity; centre kept.
  virtual void Reset();
  // A full copy, own fields included.
  virtual std::unique_ptr<ClusterParams> Clone() const = 0;

  int32_t count = 0;
  float bias = -2.0f;
  int32_t seed = -1;
  Point3 centre;
  Matrix3 gizmoTM;
  bool useDamage = false;

 protected:
  void CopyBase(const ClusterParams& o);
};

// The default settings of a method; null for the methods that keep none
// (1, 2, 129) and, until the clustering methods' settings classes exist, for all.
std::unique_ptr<ClusterParams> CreateClusterParams(int32_t method);
