#pragma once
// The settings a cluster level was built with, one class per grouping
// method. The clustering stage builds a temporary object from the current
// settings and compares it with the level's: equal keeps the level, a
// difference rebuilds or adjusts it. Defaults (and reset objects) lie outside
// every range the parameter block allows, so they never equal real settings.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "host/geom/box3.h"
#include "host/geom/matrix3.h"
#include "host/geom/point.h"

class Cluster;
class Texmap;
struct Tetrahedron;

class ClusterParams {
 public:
  virtual ~ClusterParams() = default;
  // Copies what the class keeps of another object of the same class.
  virtual void CopyFrom(const ClusterParams& other) = 0;
  // count 0, bias -2, seed -1, useDamage false, gizmoTM identity; centre kept.
  virtual void Reset();
  // A full copy, own fields included.
  virtual std::unique_ptr<ClusterParams> Clone() const = 0;
  // True when every field the class compares is equal (floats exactly,
  // matrices by the host's equality); objects of other classes differ.
  virtual bool Equals(const ClusterParams& other) const = 0;

  int32_t count = 0;
  float bias = -2.0f;
  int32_t seed = -1;
  Point3 centre;
  Matrix3 gizmoTM;
  bool useDamage = false;

 protected:
  ClusterParams() = default;
  ClusterParams(const ClusterParams&) = default;
  ClusterParams& operator=(const ClusterParams&) = default;
  void CopyBase(const ClusterParams& o);
};

// Clustering by texture map (method 4).
class ByTxtMapParams : public ClusterParams {
 public:
  void CopyFrom(const ClusterParams& other) override;
  // Only the map and the threshold: the next comparison differs.
  void Reset() override;
  std::unique_ptr<ClusterParams> Clone() const override { return std::make_unique<ByTxtMapParams>(*this); }
  bool Equals(const ClusterParams& other) const override;

  Texmap* texmap = nullptr;  // compared by identity, never owned
  float threshold = -1.0f;
  bool tile = false;
  bool blackAsDebris = false;
  Matrix3 mapTM;
  int32_t blackCount = 0;  // black samples kept as debris (0 with blackAsDebris off)
};

// Radial clustering (method 8).
class ByRadialParams : public ClusterParams {
 public:
  void CopyFrom(const ClusterParams& other) override;
  std::unique_ptr<ClusterParams> Clone() const override { return std::make_unique<ByRadialParams>(*this); }
  bool Equals(const ClusterParams& other) const override;

  float noiseStrength = -1.0f;
  float noiseScale = -1.0f;
  int32_t chaos = -1;
  Matrix3 centerTM;
};

// Clustering by half (method 16).
class ByHalfParams : public ClusterParams {
 public:
  ByHalfParams() = default;
  // Stores the settings and counts the random and the largest-first splits
  // of `count` steps.
  ByHalfParams(int32_t count, float bias, int32_t seed, bool useDamage, const Point3& centre, int32_t chaos,
               int32_t variation, float noiseStrength, float noiseScale, const Matrix3& gizmoTM);
  void CopyFrom(const ClusterParams& other) override;
  std::unique_ptr<ClusterParams> Clone() const override { return std::make_unique<ByHalfParams>(*this); }
  bool Equals(const ClusterParams& other) const override;
  // The same comparison without `count`.
  bool EqualsBesidesCount(const ClusterParams& other) const;

  int32_t chaos = -1;
  int32_t variation = -1;  // percent
  float noiseStrength = -1.0f;
  float noiseScale = -1.0f;
  int32_t variationSplits = 0;
  int32_t biasedSplits = 0;
};

// A random point of the point-cloud method: in the Clusters gizmo's space
// (-0.5 .. 0.5 per axis) and in object space.
struct PCloudPoint {
  Point3 local;
  Point3 object;
  bool operator==(const PCloudPoint&) const = default;
};

// Point-cloud clustering (method 32).
class ByPCloudParams : public ClusterParams {
 public:
  ByPCloudParams() = default;
  ByPCloudParams(int32_t count, float bias, int32_t seed, bool useDamage, const Point3& centre,
                 const Matrix3& gizmoTM);
  // The base fields and inverseGizmoTM; never the box or the points.
  void CopyFrom(const ClusterParams& other) override;
  std::unique_ptr<ClusterParams> Clone() const override { return std::make_unique<ByPCloudParams>(*this); }
  bool Equals(const ClusterParams& other) const override;

  Matrix3 inverseGizmoTM;
  Box3 box{Point3(-0.5f, -0.5f, -0.5f), Point3(0.5f, 0.5f, 0.5f)};
  std::vector<PCloudPoint> points;
};

// Debris layers (method 64) and their running state.
class ByDebrisParams : public ClusterParams {
 public:
  using Layer = std::vector<Tetrahedron*>;
  ByDebrisParams() = default;
  ByDebrisParams(int32_t layers, int32_t amount) : layers(layers), amount(amount) {}
  void CopyFrom(const ClusterParams& other) override;
  std::unique_ptr<ClusterParams> Clone() const override { return std::make_unique<ByDebrisParams>(*this); }
  bool Equals(const ClusterParams& other) const override;

  int32_t layers = 0;  // clusters_single_layers_count + 1
  int32_t amount = 0;  // percent of the last layer
  int32_t made = 0;    // debris tetrahedra peeled so far
  // Per cluster of the level: its peeled layers, each in peeling order.
  std::unordered_map<const Cluster*, std::vector<Layer>> layerLists;
};

// Crumbs (method 128).
class ByCrumbParams : public ClusterParams {
 public:
  ByCrumbParams() = default;
  ByCrumbParams(int32_t seed, int32_t minSize, int32_t maxSize);
  void CopyFrom(const ClusterParams& other) override;
  std::unique_ptr<ClusterParams> Clone() const override { return std::make_unique<ByCrumbParams>(*this); }
  bool Equals(const ClusterParams& other) const override;

  int32_t minSize = -1;
  int32_t maxSize = -1;
  int32_t made = 0;  // debris clusters the last crumb pass treated
};

// The default settings of a method; null for the methods that keep none
// (1, 2 and the unset root).
std::unique_ptr<ClusterParams> CreateClusterParams(int32_t method);
