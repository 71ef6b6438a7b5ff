#include "cache/engine/node_sampling.h"

#include "cache/engine/mesh_convert.h"
#include "host/core/inode.h"
#include "host/core/object.h"
#include "host/mesh/mesh.h"

namespace KestrovTools {
namespace {

// A neutral render view (identity transforms, no perspective), standing in for
// the host's NullView until the host provides one.
class NeutralView : public View {
 public:
  Point2 ViewToScreen(Point3 p) override { return Point2(p.x, p.y); }
};

}  // namespace

bool SnapshotNode(INode* node, TimeValue t, NodeSnapshot& out) {
  if (!node) return false;
  const ObjectState& os = node->EvalWorldState(t, TRUE);
  if (!os.obj || os.obj->SuperClassID() != GEOMOBJECT_CLASS_ID) return false;
  NeutralView view;
  BOOL needDelete = FALSE;
  Mesh* rendered = static_cast<GeomObject*>(os.obj)->GetRenderMesh(t, node, view, needDelete);
  if (!rendered) return false;
  Mesh copy;
  const bool usable = rendered->getNumVerts() > 0 && rendered->getNumFaces() > 0;
  if (usable) copy = *rendered;
  if (needDelete) delete rendered;
  if (!usable) return false;
  copy.DeleteIsoMapVerts();
  copy.DeleteIsoVerts();
  copy.InvalidateGeomCache();
  copy.InvalidateTopologyCache();
  out.name = node->GetName();
  out.mesh = FromHostMesh(copy);
  out.node = node;
  out.materialOffset = 0;
  out.sample = [node](TimeValue at) {
    NodeSample s;
    s.tm = node->GetObjTMAfterWSM(at);
    s.visibility = node->GetInheritVisibility() ? node->GetLocalVisibility(at) : node->GetVisibility(at);
    return s;
  };
  return true;
}

}  // namespace KestrovTools
