// kvmainjob: the main job's runner (see shot_runner.h). Like kvhost it
// loads the plug-ins of a directory and runs the shot's act scripts in one
// listener session; the scripts get the shot's calls (shot_calls.h) and
// these for what the job writes:
//   writeLattice node "points_cells.txt" "lattice.obj"
//       the lattice of the node's shatter modifier (points and cells, and
//       its cells as lines), placed in the object's space;
//   exportPieces node "file.obj"
//       the node's evaluated world-space mesh, one OBJ group per piece
//       (connected set of faces);
//   exportClusters node "file.obj"
//       the same with one OBJ group per cluster of the node's shatter
//       modifier (its clustering result must be what the node shows);
//   splitByMaterial node
//       one new mesh node per material id of the node's mesh, its pivot at
//       the part's centre (the trace's interior in the node's colour, its
//       exterior pale); hides the node and returns the new nodes as an
//       array.
//   drawTraceImage "file.png"
//       writes the picture the trace sample traces (made here, in code).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "examples/shot_calls.h"
#include "examples/shot_runner.h"
#include "host/core/inode.h"
#include "host/core/interface.h"
#include "host/core/modifier.h"
#include "host/gfx/picture.h"
#include "host/kvhost/obj_io.h"
#include "host/kvhost/script_interp.h"
#include "shatter/modifier/shatter_lattice_dump.h"

namespace {

using kvhost::script::CallArgs;
using kvhost::script::Interpreter;
using shot::NewMeshNode;
using shot::NodeArg;
using shot::Pieces;
using shot::StringArg;
using shot::WorldMesh;

// The faces of each material id, lowest id first.
std::vector<std::pair<MtlID, Mesh>> ByMaterial(const Mesh& m) {
  std::vector<MtlID> ids;
  for (const Face& f : m.faces) ids.push_back(f.getMatID());
  std::vector<MtlID> distinct = ids;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  std::vector<int> groupOf;
  for (MtlID id : ids) groupOf.push_back(int(std::lower_bound(distinct.begin(), distinct.end(), id) - distinct.begin()));
  std::vector<Mesh> meshes = shot::SplitFaces(m, groupOf, int(distinct.size()));
  std::vector<std::pair<MtlID, Mesh>> out;
  for (size_t i = 0; i < distinct.size(); ++i) out.emplace_back(distinct[i], std::move(meshes[i]));
  return out;
}

// The node's shatter modifier's interface for the host program, and its context.
std::pair<shatter::IShatterLatticeDump*, ModContext*> ShatterDump(INode* node) {
  auto* derived = dynamic_cast<IDerivedObject*>(node->GetObjectRef());
  for (int i = 0; derived && i < derived->NumModifiers(); ++i)
    if (auto* dump = static_cast<shatter::IShatterLatticeDump*>(
            derived->GetModifier(i)->GetInterface(ULONG(shatter::kShatterLatticeDumpID))))
      return {dump, derived->GetModContext(i)};
  return {nullptr, nullptr};
}

FPValue WriteLattice(Interpreter& in, const CallArgs& a) {
  INode* node = NodeArg(in, a, L"writeLattice");
  const std::string table = StringArg(in, a, 1, L"writeLattice"), obj = StringArg(in, a, 2, L"writeLattice");
  const auto [dump, mc] = ShatterDump(node);
  if (!dump) in.Fail(L"writeLattice: the node has no shatter modifier");
  return FPValue::Bool(dump->WriteLattice(mc, table.c_str(), obj.c_str()));
}

FPValue ExportClusters(Interpreter& in, const CallArgs& a) {
  INode* node = NodeArg(in, a, L"exportClusters");
  const auto [dump, mc] = ShatterDump(node);
  if (!dump) in.Fail(L"exportClusters: the node has no shatter modifier");
  const Mesh m = WorldMesh(node, in.Time());
  std::vector<int> clusterOf(m.faces.size());
  if (dump->FaceClusters(mc, clusterOf.data(), int(clusterOf.size())) != int(clusterOf.size()))
    in.Fail(L"exportClusters: the node does not show the shatter's clusters");
  // Groups in the order of the clusters; faces on no cluster are left out.
  int groups = 0;
  for (int c : clusterOf) groups = std::max(groups, c + 1);
  std::vector<int> groupOf;
  Mesh kept = m;
  BitArray drop(m.getNumFaces());
  for (size_t f = 0; f < clusterOf.size(); ++f)
    if (clusterOf[f] < 0) drop.Set(int(f));
    else groupOf.push_back(clusterOf[f]);
  kept.RemoveFaces(drop);
  std::vector<NamedMesh> out;
  std::vector<Mesh> meshes = shot::SplitFaces(kept, groupOf, groups);
  for (size_t g = 0; g < meshes.size(); ++g)
    if (meshes[g].getNumFaces() > 0) out.push_back({"cluster_" + std::to_string(g + 1), std::move(meshes[g])});
  std::string error;
  if (!WriteObj(StringArg(in, a, 1, L"exportClusters"), out, &error)) in.Fail(L"exportClusters: " + kv::FromUTF8(error));
  return FPValue::Int(int(out.size()));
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

FPValue SplitByMaterial(Interpreter& in, const CallArgs& a) {
  INode* node = NodeArg(in, a, L"splitByMaterial");
  std::vector<FPValue> made;
  for (auto& [id, part] : ByMaterial(WorldMesh(node, in.Time()))) {
    // Interior (0) in the node's colour, the exterior (3) pale, others grey.
    const DWORD wire = id == 0 ? node->GetWireColor() : id == 3 ? RGB(226, 222, 212) : RGB(150, 150, 150);
    const MSTR suffix = id == 0 ? MSTR(L"_interior") : id == 3 ? MSTR(L"_exterior")
                                                               : MSTR(kv::WFormat(L"_id%d", int(id)).c_str());
    made.push_back(NewMeshNode(in, std::move(part), MSTR(node->GetName()) + suffix, wire, L"splitByMaterial"));
  }
  node->Hide(TRUE);
  return FPValue::Array(std::move(made));
}

// The trace sample's picture, 320 x 160: on a pale, slightly graded ground
// a dark cracked disc (three wedges cut from it), a triangle and a ring.
FPValue DrawTraceImage(Interpreter& in, const CallArgs& a) {
  const std::string path = StringArg(in, a, 0, L"drawTraceImage");
  constexpr int w = 320, h = 160;
  Picture p;
  p.width = w;
  p.height = h;
  p.rgb.resize(size_t(w) * h * 3);
  auto dark = [](double x, double y) {
    const double dx = x - 90, dy = y - 80, r = std::hypot(dx, dy);
    if (r < 60) {
      // Cracks: narrow wedges from the centre, at three angles.
      const double angle = std::atan2(dy, dx);
      for (double crack : {0.3, 2.4, -1.9})
        if (r > 8 && std::fabs(std::remainder(angle - crack, 2 * M_PI)) < 0.045 + 0.6 / r) return false;
      return true;
    }
    // A triangle with corners (180, 130), (240, 30), (300, 130).
    const bool inTriangle = y < 130 && y > 30 && std::fabs(x - 240) < (y - 30) * 0.6;
    const double rr = std::hypot(x - 270, y - 48);
    return (inTriangle && !(rr < 26)) || (rr > 16 && rr < 26);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* px = &p.rgb[(size_t(y) * w + size_t(x)) * 3];
      const bool d = dark(x + 0.5, y + 0.5);
      const int ground = 236 - y / 16;
      px[0] = uint8_t(d ? 38 : ground);
      px[1] = uint8_t(d ? 46 : ground - 4);
      px[2] = uint8_t(d ? 64 : ground - 12);
    }
  std::string error;
  if (!WritePng(path, p, &error)) in.Fail(L"drawTraceImage: " + kv::FromUTF8(error));
  return FPValue::Bool(true);
}

void AddSceneCalls(Interpreter& interp) {
  interp.AddBuiltin(L"writeLattice", WriteLattice);
  interp.AddBuiltin(L"exportPieces", ExportPieces);
  interp.AddBuiltin(L"exportClusters", ExportClusters);
  interp.AddBuiltin(L"splitByMaterial", SplitByMaterial);
  interp.AddBuiltin(L"drawTraceImage", DrawTraceImage);
}

}  // namespace

int main(int argc, char** argv) { return shot::RunMainJob(argc, argv, AddSceneCalls); }
