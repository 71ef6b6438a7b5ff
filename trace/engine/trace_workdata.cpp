#include "trace/engine/trace_workdata.h"

namespace trace {

TraceWorkData::TraceWorkData() : gridMesh(std::make_shared<Mesh>()) {}

void TraceWorkData::ResetSourceData() {
  frameVerts.ClearAll();
  interiorFaces.ClearAll();
  exteriorFaces.ClearAll();
  sourceInfo.reset();
  pixelRows.clear();
  pixelColors.clear();
}

void TraceWorkData::ResetStageMeshes() {
  // A later stage may still share the grid mesh: the grid starts afresh.
  gridMesh = std::make_shared<Mesh>();
  gridEdges_.reset();
  relaxMesh.reset();
  fractureMesh.reset();
  optimizeMesh.reset();
  extendMesh.reset();
  shellMesh.reset();
}

const AdjEdgeList* TraceWorkData::GridEdges() {
  if (!sourceUsable) return nullptr;
  if (!gridEdges_) gridEdges_ = std::make_unique<AdjEdgeList>(*gridMesh);
  return gridEdges_.get();
}

}  // namespace trace
