// kvmainjob: the main job's runner. Like kvhost it loads the plug-ins of a
// directory and runs script files in one listener session; the scripts get
// three more calls for what the job writes:
//   writeLattice node "points_cells.txt" "lattice.obj"
//       the lattice of the node's shatter modifier (points and cells, and
//       its cells as lines), placed in the object's space;
//   exportPieces node "file.obj"
//       the node's evaluated world-space mesh, one OBJ group per piece
//       (connected set of faces);
//   splitPieces node
//       one new mesh node per piece, its pivot at the piece's centre; hides
//       the node and returns the new nodes as an array.
// Usage: kvmainjob PLUGIN_DIR SCRIPT...
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "host/core/inode.h"
#include "host/core/interface.h"
#include "host/core/modifier.h"
#include "host/kvhost/obj_io.h"
#include "host/kvhost/plugin_loader.h"
#include "host/kvhost/script_interp.h"
#include "host/kvhost/script_runner.h"
#include "host/kvhost/script_scene.h"
#include "host/mesh/primitive_objects.h"
#include "host/mesh/triobject.h"
#include "host/script/listener.h"
#include "shatter/modifier/shatter_lattice_dump.h"

namespace {

using kvhost::script::CallArgs;
using kvhost::script::Interpreter;

std::string StringArg(Interpreter& in, const CallArgs& a, size_t i, const wchar_t* fn) {
  if (i >= a.positional.size() || a.positional[i].type != TYPE_STRING)
    in.Fail(std::wstring(fn) + L": a file name is expected");
  return a.positional[i].s.ToUTF8();
}

INode* NodeArg(Interpreter& in, const CallArgs& a, const wchar_t* fn) {
  if (a.positional.empty() || a.positional[0].type != TYPE_INODE || !kv::IsLiveNode(a.positional[0].n))
    in.Fail(std::wstring(fn) + L": a scene node is expected");
  return a.positional[0].n;
}

// The node's evaluated mesh in world space (empty when it has none).
Mesh WorldMesh(INode* node, TimeValue t) {
  Mesh out;
  Object* obj = node->EvalWorldState(t).obj;
  if (!obj || !obj->CanConvertToType(triObjectClassID)) return out;
  Object* converted = obj->ConvertToType(t, triObjectClassID);
  if (auto* tri = dynamic_cast<TriObject*>(converted)) {
    out = tri->GetMesh();
    const Matrix3 tm = node->GetObjectTM(t);
    for (Point3& v : out.verts) v = v * tm;
  }
  if (converted != obj) converted->MaybeAutoDelete();
  return out;
}

int Root(std::vector<int>& parent, int v) {
  while (parent[size_t(v)] != v) v = parent[size_t(v)] = parent[size_t(parent[size_t(v)])];
  return v;
}

// The connected sets of faces (faces sharing a vertex), in the order of
// their first face; each a mesh of its own faces and vertices.
std::vector<Mesh> Pieces(const Mesh& m) {
  std::vector<int> parent(m.verts.size());
  std::iota(parent.begin(), parent.end(), 0);
  for (const Face& f : m.faces)
    for (int c = 1; c < 3; ++c) parent[size_t(Root(parent, int(f.v[c])))] = Root(parent, int(f.v[0]));
  std::vector<int> pieceOfRoot(m.verts.size(), -1), vertMap(m.verts.size(), -1);
  std::vector<Mesh> pieces;
  for (const Face& f : m.faces) {
    int& p = pieceOfRoot[size_t(Root(parent, int(f.v[0])))];
    if (p < 0) {
      p = int(pieces.size());
      pieces.emplace_back();
    }
    Mesh& piece = pieces[size_t(p)];
    Face nf = f;
    for (int c = 0; c < 3; ++c) {
      int& mapped = vertMap[f.v[c]];
      if (mapped < 0) {
        mapped = int(piece.verts.size());
        piece.verts.push_back(m.verts[f.v[c]]);
      }
      nf.v[c] = DWORD(mapped);
    }
    piece.faces.push_back(nf);
  }
  for (Mesh& piece : pieces) {
    const int nv = int(piece.verts.size()), nf = int(piece.faces.size());
    std::vector<Point3> verts = std::move(piece.verts);
    std::vector<Face> faces = std::move(piece.faces);
    piece.setNumVerts(nv);
    piece.setNumFaces(nf);
    for (int i = 0; i < nv; ++i) piece.verts[size_t(i)] = verts[size_t(i)];
    for (int i = 0; i < nf; ++i) piece.faces[size_t(i)] = faces[size_t(i)];
  }
  return pieces;
}

FPValue WriteLattice(Interpreter& in, const CallArgs& a) {
  INode* node = NodeArg(in, a, L"writeLattice");
  const std::string table = StringArg(in, a, 1, L"writeLattice"), obj = StringArg(in, a, 2, L"writeLattice");
  auto* derived = dynamic_cast<IDerivedObject*>(node->GetObjectRef());
  for (int i = 0; derived && i < derived->NumModifiers(); ++i) {
    auto* dump = static_cast<shatter::IShatterLatticeDump*>(
        derived->GetModifier(i)->GetInterface(ULONG(shatter::kShatterLatticeDumpID)));
    if (dump) return FPValue::Bool(dump->WriteLattice(derived->GetModContext(i), table.c_str(), obj.c_str()));
  }
  in.Fail(L"writeLattice: the node has no shatter modifier");
}

FPValue ExportPieces(Interpreter& in, const CallArgs& a) {
  INode* node = NodeArg(in, a, L"exportPieces");
  std::vector<NamedMesh> out;
  for (Mesh& piece : Pieces(WorldMesh(node, in.Time())))
    out.push_back({"piece_" + std::to_string(out.size() + 1), std::move(piece)});
  std::string error;
  if (!WriteObj(StringArg(in, a, 1, L"exportPieces"), out, &error)) in.Fail(L"exportPieces: " + kv::FromUTF8(error));
  return FPValue::Int(int(out.size()));
}

FPValue SplitPieces(Interpreter& in, const CallArgs& a) {
  INode* node = NodeArg(in, a, L"splitPieces");
  Interface* ip = GetCOREInterface();
  std::vector<FPValue> made;
  const DWORD wire = node->GetWireColor();
  for (Mesh& piece : Pieces(WorldMesh(node, in.Time()))) {
    Box3 box;
    for (const Point3& v : piece.verts) box += v;
    const Point3 centre = box.Center();
    for (Point3& v : piece.verts) v -= centre;
    TriObject* tri = CreateNewTriObject();
    tri->GetMesh() = std::move(piece);
    MSTR name = MSTR(node->GetName()) + MSTR(L"_piece");
    ip->MakeNameUnique(name);
    INode* n = ip->CreateObjectNode(tri, name.data());
    if (!n) in.Fail(L"splitPieces: cannot create a node");
    n->SetNodeTM(0, TransMatrix(centre));
    // Neighbouring pieces in slightly different shades of the source's colour.
    const DWORD shade = DWORD(made.size() * 37 % 64);
    n->SetWireColor(((wire & 0xFEFEFE) >> 1) + (shade << 16 | shade << 8 | shade) + 0x202020);
    FPValue v;
    v.Load(TYPE_INODE, n);
    made.push_back(v);
  }
  node->Hide(TRUE);
  return FPValue::Array(std::move(made));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kvmainjob PLUGIN_DIR SCRIPT...\n");
    return 2;
  }
  the_listener->edit_stream->SetEcho(stdout);
  RegisterPrimitiveClasses();
  int status = 0;
  {
    kvhost::PluginLoader loader;
    if (!loader.LoadDirectory(argv[1])) status = 1;
    for (const auto& e : loader.Errors())
      std::fprintf(stderr, "kvmainjob: %s: %s\n", e.file.c_str(), e.reason.c_str());
    Interpreter interp;
    auto scene = kvhost::script::MakeSceneBinding();
    interp.SetScene(scene.get());
    interp.AddBuiltin(L"writeLattice", WriteLattice);
    interp.AddBuiltin(L"exportPieces", ExportPieces);
    interp.AddBuiltin(L"splitPieces", SplitPieces);
    std::vector<kvhost::ScriptItem> scripts;
    for (int i = 2; i < argc; ++i) scripts.push_back({false, argv[i]});
    if (!kvhost::RunScripts(interp, scripts)) status = 1;
    the_listener->edit_stream->flush();
    // The scene's objects belong to the plug-ins: free them before the
    // libraries unload.
    GetCOREInterface()->ResetScene();
  }
  return status;
}
