#include "physics/plugin/body_creation.h"

#include "host/core/interface.h"
#include "physics/engine/type_names.h"
#include "physics/plugin/extension_state.h"
#include "physics/plugin/kvbp_functions.h"
#include "physics/plugin/listener_print.h"
#include "physics/plugin/node_mesh.h"

namespace kvbp {
namespace {

void FillMesh(const Mesh& mesh, BodySource& src) {
  const int nv = mesh.getNumVerts(), nf = mesh.getNumFaces();
  src.vertices.resize(size_t(3 * nv));
  for (int i = 0; i < nv; ++i)
    for (int k = 0; k < 3; ++k) src.vertices[size_t(3 * i + k)] = mesh.getVert(i)[k];
  src.indices.resize(size_t(3 * nf));
  for (int f = 0; f < nf; ++f)
    for (int k = 0; k < 3; ++k) src.indices[size_t(3 * f + k)] = int(mesh.faces[size_t(f)].v[k]);
}

// A body under this node's handle that is not its own was made by a node that
// left the scene unnoticed (or, were handles ever shared, by a node that is
// still there: then this node cannot register). Such a body goes before this
// node registers, so a new node is never taken for an old one; so does a body
// an earlier node at this node's address was listed with.
bool DropStaleBodies(INode* node) {
  BulletWorld& world = GetWorld();
  NodeRegistry& reg = GetRegistry();
  const ULONG h = node->GetHandle();
  if (world.HasBody(h)) {
    const LiveNodes live(reg);
    for (INode* owner : reg.NodesWithHandle(h))
      if (owner != node && live.Check(owner)) return false;
  }
  if (ULONG listed = 0; reg.HandleOf(node, listed)) {
    world.RemoveBody(listed);
    reg.Forget(node, listed);
  }
  world.RemoveBody(h);
  reg.ForgetHandle(h);
  return true;
}

}  // namespace

void AddRigidBody(INode* node, WStr rbType, WStr shType) {
  const auto bodyType = ParseBodyType(rbType.data());
  if (!bodyType) {
    PrintMessageToListener(WStr(RejectedTypeLine(rbType.data())));
    return;
  }
  const auto kind = ParseShapeKind(shType.data());
  if (!kind) {
    PrintMessageToListener(WStr(RejectedTypeLine(shType.data())));
    return;
  }
  CreateRigidBody(node, *bodyType, *kind);
}

bool CreateRigidBody(INode* node, int32_t bodyType, ShapeKind kind) {
  if (!node) return false;
  Interface* ip = GetCOREInterface();
  const float m = float(ip->GetMasterScale(UNITS_INCHES));
  const TimeValue now = ip->GetTime();
  NodeMeshHolder holder;
  if (!GetNodeRenderMesh(node, &holder, now, true)) return false;
  BulletWorld& world = GetWorld();
  const ULONG h = node->GetHandle();
  if (OwnBodyHandle(node)) return false;  // registered once
  if (!DropStaleBodies(node)) return false;

  const Matrix3 objectTM = node->GetObjectTM(now);
  const Matrix3 nodeTM = node->GetNodeTM(now);
  if (!IsFinite(objectTM) || !IsFinite(nodeTM)) return false;

  NodeRegistry& reg = GetRegistry();
  Tab<INode*>& list = bodyType == kBodyKinematic ? reg.KinematicNodes : reg.SimulatedNodes;
  const bool wasListed = ListHolds(list, node);
  reg.List(list, node);
  reg.ObjectOffsetMap[h] = nodeTM * Inverse(objectTM);

  BodySource src;
  src.handle = h;
  src.bodyType = bodyType;
  src.creationTM = RowsOf(node->GetObjectTM(now));
  const Box3 box = holder.mesh->getBoundingBox();
  src.min = ToBt(box.pmin);
  src.max = ToBt(box.pmax);
  src.masterScale = m;
  FillMesh(*holder.mesh, src);
  if (BuildBody(world, kind, src)) return true;
  // Nothing was built: leave the lists and the offset map as they were.
  if (!wasListed) reg.Forget(node, h);
  return false;
}

}  // namespace kvbp
