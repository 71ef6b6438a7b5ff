#pragma once
// What the writer records of one node: its name, one snapshot mesh, the
// scene node it came from (whose material the writer combines; none for a
// record made without a scene), the material-id offset from material
// combining, and a sampler that gives the node's transform (object transform
// after world-space modifiers) and its visibility value at a time. The
// node-sampling adapter of the cache object fills these from scene nodes;
// tests fill them directly.
#include <functional>
#include <string>

#include "cache/engine/cache_mesh.h"
#include "host/geom/interval.h"
#include "host/geom/matrix3.h"

class INode;

namespace KestrovTools {

struct NodeSample {
  Matrix3 tm;
  float visibility = 1.f;  // > 0 visible
};

using NodeSampler = std::function<NodeSample(TimeValue)>;

struct NodeSnapshot {
  std::wstring name;
  CacheMesh mesh;
  INode* node = nullptr;
  int materialOffset = 0;
  NodeSampler sample;
};

}  // namespace KestrovTools
