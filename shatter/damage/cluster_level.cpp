/*
 * Builds and walks the tree of levels, each child held in its parent's map under its method bit.
 * CreateChild gives a child the parent's path bits plus its own, and FindLevel follows a mask down
 * that path from low bits to high. Clusters sit in a list, so a pointer from AddCluster holds
 * until that cluster is erased.
 */
#include "shatter/damage/cluster_level.h"

ClusterLevel::ClusterLevel(int32_t method_, uint32_t level_, ClusterLevel* parent_)
    : method(method_), level(level_), params(CreateClusterParams(method_)), parent(parent_) {}

ClusterLevel::~ClusterLevel() {
  clusters.clear();
  children.clear();
}

ClusterLevel* ClusterLevel::FindLevel(uint32_t mask, bool create) {
  ClusterLevel* at = this;
  for (;;) {
    // From method 1 with mask 25, bits 2 and 4 are skipped and 8 is next. An unset level starts at
    // 258 and returns itself.
    int64_t next = int64_t(at->method) * 2;
    while (next < CLUSTER_METHOD_UNSET && (mask & uint32_t(next)) == 0) next *= 2;
    if (next >= CLUSTER_METHOD_UNSET) return at;
    if (ClusterLevel* child = at->GetChild(int32_t(next))) {
      at = child;
      continue;
    }
    return create ? at->CreateChild(int32_t(next)) : at;
  }
}

ClusterLevel* ClusterLevel::CreateChild(int32_t m) {
  // try_emplace would keep an existing child, so it goes first.
  children.erase(m);
  auto [it, inserted] = children.try_emplace(m, m, level | uint32_t(m), this);
  return &it->second;
}

ClusterLevel* ClusterLevel::GetChild(int32_t m) const {
  auto it = children.find(m);
  return it == children.end() ? nullptr : const_cast<ClusterLevel*>(&it->second);
}

Cluster* ClusterLevel::AddCluster(Cluster* source) { return &clusters.emplace_back(this, source); }

void ClusterLevel::RemoveCluster(Cluster* c) {
  clusters.remove_if([c](const Cluster& x) { return &x == c; });
}

void ClusterLevel::ClearTetras() {
  for (auto& [bit, child] : children) child.ClearTetras();
  for (Cluster& c : clusters) c.ClearTetras();
}

void ClusterLevel::ResetParams() {
  if (params) params->Reset();
}

void ClusterLevel::SetParams(const ClusterParams& p) {
  if (params) params->CopyFrom(p);
}
