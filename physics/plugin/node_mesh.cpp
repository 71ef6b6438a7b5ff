#include "physics/plugin/node_mesh.h"

#include "host/core/shapeobj.h"
#include "host/mesh/triobject.h"

namespace kvbp {
namespace {

bool Usable(const Mesh* mesh) { return mesh && mesh->getNumVerts() > 0 && mesh->getNumFaces() > 0; }

bool TakeRenderMesh(Object* obj, INode* node, TimeValue t, NodeMeshHolder* holder) {
  auto* geom = static_cast<GeomObject*>(obj);
  NullView view;
  BOOL needDelete = FALSE;
  Mesh* mesh = geom->GetRenderMesh(t, node, view, needDelete);
  if (Usable(mesh)) holder->mesh = std::make_unique<Mesh>(*mesh);
  if (needDelete) delete mesh;
  return holder->mesh != nullptr;
}

bool TakeConvertedMesh(Object* obj, TimeValue t, NodeMeshHolder* holder) {
  if (!obj->CanConvertToType(triObjectClassID)) return false;
  auto* tri = static_cast<TriObject*>(obj->ConvertToType(t, triObjectClassID));
  if (!tri) return false;
  if (Usable(&tri->GetMesh())) holder->mesh = std::make_unique<Mesh>(tri->GetMesh());
  if (tri != obj) tri->MaybeAutoDelete();
  return holder->mesh != nullptr;
}

}  // namespace

NullView::NullView() {
  worldToView.IdentityMatrix();
  screenW = 640.0f;
  screenH = 480.0f;
}

bool GetNodeRenderMesh(INode* node, NodeMeshHolder* holder, TimeValue t, bool useRenderMesh) {
  holder->node = node;
  holder->mesh.reset();
  if (!node) return false;
  Object* obj = node->EvalWorldState(t, TRUE).obj;
  if (!obj) return false;
  const SClass_ID sc = obj->SuperClassID();
  if (sc == GEOMOBJECT_CLASS_ID) {
    if (useRenderMesh)
      TakeRenderMesh(obj, node, t, holder);
    else
      TakeConvertedMesh(obj, t, holder);
  } else if (sc == SHAPE_CLASS_ID) {
    auto* shape = static_cast<ShapeObject*>(obj);
    if (shape->GetUseViewport()) {
      if (!shape->GetDispRenderMesh()) return false;
      TakeConvertedMesh(obj, t, holder);
    } else if (shape->GetRenderable()) {
      TakeRenderMesh(obj, node, t, holder);
    } else {
      TakeConvertedMesh(obj, t, holder);
    }
  } else {
    return false;
  }
  if (!holder->mesh) return false;
  holder->mesh->DeleteIsoMapVerts();
  holder->mesh->DeleteIsoVerts();
  holder->mesh->InvalidateGeomCache();
  holder->mesh->InvalidateTopologyCache();
  return true;
}

}  // namespace kvbp
