/*
 * Evaluates a node and picks, by object class and settings, between its render mesh and a
 * conversion to a triangle object. Both routes copy the mesh before releasing what they were
 * given, so the result does not depend on the object's lifetime.
 */
#include "host/mesh/node_mesh.h"

#include "host/core/shapeobj.h"
#include "host/mesh/triobject.h"

namespace {

bool Usable(const Mesh* mesh) { return mesh && mesh->getNumVerts() > 0 && mesh->getNumFaces() > 0; }

bool TakeRenderMesh(Object* obj, INode* node, TimeValue t, Mesh& out) {
  NullView view;
  BOOL needDelete = FALSE;
  Mesh* mesh = static_cast<GeomObject*>(obj)->GetRenderMesh(t, node, view, needDelete);
  const bool usable = Usable(mesh);
  // Must precede the delete below, as the mesh may be a temporary handed over to this function.
  if (usable) out = *mesh;
  if (needDelete) delete mesh;
  return usable;
}

bool TakeConvertedMesh(Object* obj, TimeValue t, Mesh& out) {
  if (!obj->CanConvertToType(triObjectClassID)) return false;
  auto* tri = static_cast<TriObject*>(obj->ConvertToType(t, triObjectClassID));
  if (!tri) return false;
  const bool usable = Usable(&tri->GetMesh());
  if (usable) out = tri->GetMesh();
  // A conversion may return the object itself, which still belongs to the node and must not be
  // disposed of.
  if (tri != obj) tri->MaybeAutoDelete();
  return usable;
}

bool TakeMesh(INode* node, TimeValue t, bool useRenderMesh, Mesh& out) {
  Object* obj = node->EvalWorldState(t, TRUE).obj;
  if (!obj) return false;
  const SClass_ID sc = obj->SuperClassID();
  if (sc == GEOMOBJECT_CLASS_ID)
    return useRenderMesh ? TakeRenderMesh(obj, node, t, out) : TakeConvertedMesh(obj, t, out);
  if (sc != SHAPE_CLASS_ID) return false;
  auto* shape = static_cast<ShapeObject*>(obj);
  if (shape->GetUseViewport()) return shape->GetDispRenderMesh() && TakeConvertedMesh(obj, t, out);
  return shape->GetRenderable() ? TakeRenderMesh(obj, node, t, out) : TakeConvertedMesh(obj, t, out);
}

}  // namespace

NullView::NullView() {
  worldToView.IdentityMatrix();
  screenW = 640.0f;
  screenH = 480.0f;
}

bool GetNodeMeshCopy(INode* node, TimeValue t, bool useRenderMesh, Mesh& out) {
  if (!node) return false;
  // Working on a local copy leaves out untouched when no usable mesh is found.
  Mesh copy;
  if (!TakeMesh(node, t, useRenderMesh, copy)) return false;
  copy.DeleteIsoMapVerts();
  copy.DeleteIsoVerts();
  copy.InvalidateGeomCache();
  copy.InvalidateTopologyCache();
  out = std::move(copy);
  return true;
}
