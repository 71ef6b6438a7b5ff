#include "physics/plugin/scene_watch.h"

#include "host/core/interface.h"
#include "physics/plugin/kvbp_functions.h"

namespace kvbp {
namespace {

void NodeLeaves(void*, NotifyInfo* info) {
  // Only the node's own body goes: a node that never became one, or whose
  // handle another node's body holds, changes nothing.
  if (auto* node = static_cast<INode*>(info->callParam); OwnBodyHandle(node)) RemoveRigidBody(node);
}

void SceneGoes(void*, NotifyInfo*) { RemoveAll(); }

constexpr int kSceneGoes[] = {NOTIFY_SYSTEM_PRE_RESET, NOTIFY_FILE_PRE_OPEN};

}  // namespace

SceneWatch::SceneWatch() {
  RegisterNotification(NodeLeaves, this, NOTIFY_SCENE_PRE_DELETED_NODE);
  for (int code : kSceneGoes) RegisterNotification(SceneGoes, this, code);
}

SceneWatch::~SceneWatch() {
  UnRegisterNotification(NodeLeaves, this, NOTIFY_SCENE_PRE_DELETED_NODE);
  for (int code : kSceneGoes) UnRegisterNotification(SceneGoes, this, code);
}

}  // namespace kvbp
