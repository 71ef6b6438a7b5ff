#pragma once
// One level of the cluster tree: the clusters one grouping method made below
// its parent level. Levels live in place (the root in the stage data, every
// other level in its parent's child map) and are never copied, so the parent
// links of children and the owner links of clusters stay valid.
#include <cstdint>
#include <list>
#include <map>
#include <memory>

#include "shatter/damage/cluster.h"
#include "shatter/damage/cluster_params.h"

// Method bits of the levels.
inline constexpr int32_t CLUSTER_METHOD_FRAGMENT = 1;
inline constexpr int32_t CLUSTER_METHOD_DAMAGE = 2;
inline constexpr int32_t CLUSTER_METHOD_TEXMAP = 4;
inline constexpr int32_t CLUSTER_METHOD_RADIAL = 8;
inline constexpr int32_t CLUSTER_METHOD_HALF = 16;
inline constexpr int32_t CLUSTER_METHOD_PCLOUD = 32;
inline constexpr int32_t CLUSTER_METHOD_DEBRIS = 64;
inline constexpr int32_t CLUSTER_METHOD_CRUMBS = 128;
inline constexpr int32_t CLUSTER_METHOD_UNSET = 129;

class ClusterLevel {
 public:
  // The unset root.
  ClusterLevel() : ClusterLevel(CLUSTER_METHOD_UNSET, 0, nullptr) {}
  ClusterLevel(int32_t method, uint32_t level, ClusterLevel* parent);
  ClusterLevel(const ClusterLevel&) = delete;
  ClusterLevel& operator=(const ClusterLevel&) = delete;
  // Destroys the clusters, then the children.
  ~ClusterLevel();

  // Walks down along the method bits of mask; with create, makes at most one
  // missing level and stops there. Never null.
  ClusterLevel* FindLevel(uint32_t mask, bool create);
  // A new, empty child under the method's key (replacing any child there).
  ClusterLevel* CreateChild(int32_t method);
  Cluster* AddCluster(Cluster* source);
  // Destroys one cluster of this level.
  void RemoveCluster(Cluster* c);

  void Clear() { ClearChildren(); ClearClusters(); }
  void ClearChildren() { children.clear(); }
  void ClearClusters() { clusters.clear(); }
  // Empties every member list of this level and below, touching no tetrahedron.
  void ClearTetras();

  void ResetParams();
  void SetParams(const ClusterParams& p);
  ClusterParams* GetParams() const { return params.get(); }
  ClusterLevel* GetParent() const { return parent; }
  std::list<Cluster>& GetClusters() { return clusters; }
  const std::list<Cluster>& GetClusters() const { return clusters; }
  int32_t NumClusters() const { return int32_t(clusters.size()); }
  bool HasMethod(uint32_t bits) const { return (level & bits) != 0; }
  ClusterLevel* GetChild(int32_t method) const;
  const std::map<int32_t, ClusterLevel>& GetChildren() const { return children; }

  int32_t GetMethod() const { return method; }
  uint32_t GetLevel() const { return level; }
  // The fragment stage turns the root into the level of its one cluster.
  void SetMethod(int32_t m) { method = m; }
  void SetLevel(uint32_t l) { level = l; }

 private:
  int32_t method;
  uint32_t level;
  std::unique_ptr<ClusterParams> params;
  ClusterLevel* parent;
  std::map<int32_t, ClusterLevel> children;
  // Declared after children so clusters go first: a level's clusters are
  // destroyed before its child levels.
  std::list<Cluster> clusters;
};
