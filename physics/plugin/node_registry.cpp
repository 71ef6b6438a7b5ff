/*
 * Records which nodes have bodies and the handle each was listed with, and tells whether such a
 * node is still in the scene. LiveNodes takes a snapshot of the scene and compares pointer and
 * recorded handle with it, so a listed pointer is never dereferenced.
 */
#include "physics/plugin/node_registry.h"

#include <algorithm>

#include "host/core/interface.h"

namespace kvbp {

bool ListHolds(const Tab<INode*>& list, const INode* node) {
  return std::find(list.begin(), list.end(), node) != list.end();
}

void ListRemove(Tab<INode*>& list, const INode* node) {
  auto& v = list.vec();
  v.erase(std::remove(v.begin(), v.end(), node), v.end());
}

void NodeRegistry::List(Tab<INode*>& list, INode* node) {
  if (!ListHolds(list, node)) list.Append(node);
  // Renewed even when the node was already in the list.
  listedHandles[node] = node->GetHandle();
}

void NodeRegistry::Forget(INode* node, ULONG handle) {
  ListRemove(SimulatedNodes, node);
  ListRemove(KinematicNodes, node);
  ObjectOffsetMap.erase(handle);
  listedHandles.erase(node);
}

std::vector<INode*> NodeRegistry::NodesWithHandle(ULONG handle) const {
  std::vector<INode*> out;
  for (const auto& [node, h] : listedHandles)
    if (h == handle) out.push_back(const_cast<INode*>(node));
  return out;
}

void NodeRegistry::ForgetHandle(ULONG handle) {
  // NodesWithHandle returns a separate vector, so Forget can erase from listedHandles during the
  // loop.
  for (INode* node : NodesWithHandle(handle)) Forget(node, handle);
  ObjectOffsetMap.erase(handle);
}

void NodeRegistry::Clear() {
  KinematicNodes.ZeroCount();
  SimulatedNodes.ZeroCount();
  ObjectOffsetMap.clear();
  listedHandles.clear();
}

bool NodeRegistry::HandleOf(const INode* node, ULONG& handle) const {
  auto it = listedHandles.find(node);
  if (it == listedHandles.end()) return false;
  handle = it->second;
  return true;
}

LiveNodes::LiveNodes(const NodeRegistry& registry) : registry_(registry) {
  for (INode* n : GetCOREInterface()->AllNodes())
    if (!n->IsNodeDeleted()) scene_.emplace(n, n->GetHandle());
}

INode* LiveNodes::Check(INode* listed) const {
  ULONG listedHandle = 0;
  if (!registry_.HandleOf(listed, listedHandle)) return nullptr;
  auto it = scene_.find(listed);
  // Guards against a reused address: a node listed under 12 but found with 40 counts as gone.
  return it != scene_.end() && it->second == listedHandle ? listed : nullptr;
}

}  // namespace kvbp
