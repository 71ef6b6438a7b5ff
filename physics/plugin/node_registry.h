#pragma once
// The nodes registered as bodies, beside the world: the kinematic and the
// simulated list (every registered node is in exactly one, in insertion
// order), the object-offset transform of each handle taken at creation,
// and the handle each listed node had, so that a listed node can be checked
// against the scene without touching it after it was deleted.
#include <map>
#include <unordered_map>
#include <vector>

#include "host/core/inode.h"
#include "host/geom/matrix3.h"
#include "host/util/tab.h"

namespace kvbp {

struct NodeRegistry {
  Tab<INode*> KinematicNodes;
  Tab<INode*> SimulatedNodes;
  std::map<ULONG, Matrix3> ObjectOffsetMap;
  std::unordered_map<const INode*, ULONG> listedHandles;

  // Appends to a list unless it holds the node already.
  void List(Tab<INode*>& list, INode* node);
  // Removes the node from both lists and forgets its handle and offset.
  void Forget(INode* node, ULONG handle);
  // Forgets every node listed with the handle, and the handle's offset.
  void ForgetHandle(ULONG handle);
  std::vector<INode*> NodesWithHandle(ULONG handle) const;
  void Clear();
  // The handle a listed node had; false for a node in neither list.
  bool HandleOf(const INode* node, ULONG& handle) const;
};

// The scene's nodes at one moment, to check listed nodes against: a listed
// node is live when the scene still holds it under the handle it was listed
// with. A node deleted since is never touched.
class LiveNodes {
 public:
  explicit LiveNodes(const NodeRegistry& registry);
  // The listed node when live, null otherwise.
  INode* Check(INode* listed) const;

 private:
  const NodeRegistry& registry_;
  std::unordered_map<const INode*, ULONG> scene_;
};

bool ListHolds(const Tab<INode*>& list, const INode* node);
void ListRemove(Tab<INode*>& list, const INode* node);

}  // namespace kvbp
