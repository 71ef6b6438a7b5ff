/*
 * Walks the scene's nodes, evaluates each at time t and gathers copies of the results in world
 * space: triangle meshes in one collector, polylines in the other. OBJ export runs both collectors
 * with hidden nodes included, filters by selection and hands names and geometry to the writer.
 * Import goes the other way and reads the whole file before it makes the first node.
 */
#include "host/kvhost/scene_mesh.h"

#include "host/core/inode.h"
#include "host/core/shapeobj.h"
#include "host/mesh/triobject.h"
#include "host/util/strings.h"

namespace {

// The node's evaluated mesh in object space, or false.
bool EvaluatedMesh(INode* node, TimeValue t, Mesh& out) {
  const ObjectState& os = node->EvalWorldState(t);
  Object* obj = os.obj;
  if (!obj || !obj->CanConvertToType(triObjectClassID)) return false;
  auto* tri = static_cast<TriObject*>(obj->ConvertToType(t, triObjectClassID));
  if (!tri) return false;
  out = tri->GetMesh();
  // The conversion may hand back obj itself, which still belongs to the node's evaluated state.
  // Only a separate result is released, and only after its mesh has been copied out.
  if (tri != obj) tri->MaybeAutoDelete();
  return true;
}

}  // namespace

std::vector<SceneMesh> CollectSceneMeshes(Interface& ip, TimeValue t, bool includeHidden) {
  std::vector<SceneMesh> out;
  for (INode* node : ip.AllNodes()) {
    if (!includeHidden && node->IsHidden()) continue;
    SceneMesh sm;
    if (!EvaluatedMesh(node, t, sm.mesh)) continue;
    Matrix3 tm = node->GetObjectTM(t);
    for (Point3& p : sm.mesh.verts) p = p * tm;
    // A mirroring transform turns faces inside out: turn them back.
    if (tm.Parity())
      for (int f = 0; f < sm.mesh.getNumFaces(); ++f) sm.mesh.FlipNormal(f);
    // The vertices were moved in place, so anything cached from their object-space positions is
    // stale.
    sm.mesh.InvalidateGeomCache();
    sm.node = node;
    sm.name = kv::ToUTF8(node->GetName());
    out.push_back(std::move(sm));
  }
  return out;
}

std::vector<SceneShape> CollectSceneShapes(Interface& ip, TimeValue t, bool includeHidden) {
  std::vector<SceneShape> out;
  for (INode* node : ip.AllNodes()) {
    if (!includeHidden && node->IsHidden()) continue;
    Object* obj = node->EvalWorldState(t).obj;
    // The static_cast below relies on this test. It looks at the evaluated object, so a shape that
    // its modifiers turned into a mesh is skipped here.
    if (!obj || obj->SuperClassID() != SHAPE_CLASS_ID) continue;
    SceneShape ss;
    static_cast<ShapeObject*>(obj)->MakePolyShape(t, ss.shape);
    if (ss.shape.lines.empty()) continue;
    const Matrix3 tm = node->GetObjectTM(t);
    for (PolyLine& l : ss.shape.lines)
      for (Point3& p : l.pts) p = p * tm;
    ss.node = node;
    ss.name = kv::ToUTF8(node->GetName());
    out.push_back(std::move(ss));
  }
  return out;
}

bool ExportSceneObj(Interface& ip, const std::string& path, TimeValue t, std::string* error, bool selectedOnly) {
  std::vector<NamedMesh> meshes;
  for (SceneMesh& sm : CollectSceneMeshes(ip, t, true))
    if (!selectedOnly || sm.node->Selected()) meshes.push_back({sm.name, std::move(sm.mesh)});
  std::vector<NamedLines> shapes;
  for (SceneShape& ss : CollectSceneShapes(ip, t, true))
    if (!selectedOnly || ss.node->Selected()) shapes.push_back({ss.name, std::move(ss.shape.lines)});
  return WriteObj(path, meshes, error, shapes);
}

bool ImportSceneObj(Interface& ip, const std::string& path, std::vector<INode*>* made, std::string* error) {
  std::vector<NamedMesh> meshes;
  if (!ReadObj(path, meshes, error)) return false;
  for (NamedMesh& nm : meshes) {
    TriObject* obj = CreateNewTriObject();
    obj->GetMesh() = std::move(nm.mesh);
    MSTR name = MSTR::FromUTF8(nm.name.empty() ? "Object" : nm.name);
    // Each node is created before the next group is looked up, so groups of the same file are kept
    // apart too: of two groups "Box" in an empty scene, the first keeps its name and the second
    // finds it taken.
    if (ip.GetINodeByName(name.data())) ip.MakeNameUnique(name);
    INode* node = ip.CreateObjectNode(obj, name.data());
    if (made) made->push_back(node);
  }
  return true;
}
