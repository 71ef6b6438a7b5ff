#include "host/kvhost/script_files.h"

#include "host/core/inode.h"
#include "host/core/interface.h"
#include "host/kvhost/obj_io.h"
#include "host/mesh/triobject.h"

namespace kvhost::script {

FPValue ImportMeshFile(const std::string& path) {
  std::vector<NamedMesh> meshes;
  std::string error;
  if (!ReadObj(path, meshes, &error)) throw ScriptError{L"importFile: " + kv::FromUTF8(error), 0};
  Interface* ip = GetCOREInterface();
  for (NamedMesh& m : meshes) {
    TriObject* tri = CreateNewTriObject();
    tri->GetMesh() = std::move(m.mesh);
    MSTR name(kv::FromUTF8(m.name.empty() ? "Mesh" : m.name));
    ip->MakeNameUnique(name);
    if (!ip->CreateObjectNode(tri, name)) throw ScriptError{L"importFile: cannot create a node", 0};
  }
  return FPValue::Bool(true);
}

FPValue ExportMeshFile(const std::string& path, bool selectedOnly, TimeValue t) {
  std::vector<NamedMesh> out;
  for (INode* n : GetCOREInterface()->AllNodes()) {
    if (selectedOnly && !n->Selected()) continue;
    Object* obj = n->EvalWorldState(t).obj;
    if (!obj || !obj->CanConvertToType(triObjectClassID)) continue;
    Object* converted = obj->ConvertToType(t, triObjectClassID);
    auto* tri = dynamic_cast<TriObject*>(converted);
    if (!tri) continue;
    NamedMesh nm{kv::ToUTF8(n->GetName()), tri->GetMesh()};
    Matrix3 tm = n->GetObjectTM(t);
    for (Point3& v : nm.mesh.verts) v = v * tm;
    if (converted != obj) converted->MaybeAutoDelete();
    out.push_back(std::move(nm));
  }
  std::string error;
  if (!WriteObj(path, out, &error)) throw ScriptError{L"exportFile: " + kv::FromUTF8(error), 0};
  return FPValue::Bool(true);
}

}  // namespace kvhost::script
