// kvbp_demo: a stack of boxes, a ball and an L-shaped block fall onto a
// ground slab under a loaded kvbp extension; every tenth step of the
// simulation is written as a picture.
// Usage: kvbp_demo PLUGIN.dlx OUT_DIR [STEPS]
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/core/interface.h"
#include "host/kvhost/plugin_loader.h"
#include "host/kvhost/scene_picture.h"
#include "host/mesh/primitives.h"
#include "host/mesh/triobject.h"
#include "host/script/fpinterface.h"

namespace {

// Set by main once the plug-in has loaded. Call dereferences it unchecked, so no Call may come
// before that.
FPInterfaceDesc* kvbp = nullptr;

// An unknown function name is not reported: the call is skipped and a default-constructed FPValue
// comes back.
FPValue Call(const wchar_t* name, std::vector<FPValue> args = {}) {
  FPValue result;
  FPParams params(std::move(args));
  if (FPFunctionDef* f = kvbp->FindFunction(name)) kvbp->Invoke(f->ID, result, &params);
  return result;
}

FPValue NodeArg(INode* n) {
  FPValue v;
  v.Load(TYPE_INODE, n);
  return v;
}

// The result of addrigidbody is dropped, so the node is returned even when no body was made for
// it.
INode* AddBody(const Mesh& mesh, const Matrix3& tm, DWORD wire, const wchar_t* rbType, const wchar_t* shType) {
  TriObject* tri = CreateNewTriObject();
  tri->GetMesh() = mesh;
  INode* node = GetCOREInterface()->CreateObjectNode(tri);
  node->SetNodeTM(0, tm);
  node->SetWireColor(wire);
  Call(L"addrigidbody", {NodeArg(node), FPValue(TYPE_STRING, rbType), FPValue(TYPE_STRING, shType)});
  return node;
}

// Vertices 0 to 5 trace the L at z = 0 and 6 to 11 repeat it at z = 1, so i + 6 lies above i. The
// -1.5 shift centres the 3 by 3 outline on the pivot in x and y, not in z.
Mesh LBlock() {
  Mesh m;
  const float px[6] = {0, 3, 3, 1, 1, 0}, py[6] = {0, 0, 1, 1, 3, 3};
  m.setNumVerts(12);
  for (int z = 0; z < 2; ++z)
    for (int i = 0; i < 6; ++i) m.setVert(6 * z + i, px[i] - 1.5f, py[i] - 1.5f, float(z));
  // Both caps are fans from the outer corner (0 and 6), which sees the whole L, notch included.
  // The bottom cap is wound the other way round so that it faces down.
  std::vector<int> idx = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 5, 4, 6, 7, 8, 6, 8, 9, 6, 9, 10, 6, 10, 11};
  for (int i = 0; i < 6; ++i) {
    int j = (i + 1) % 6;
    idx.insert(idx.end(), {i, j, j + 6, i, j + 6, i + 6});
  }
  m.setNumFaces(int(idx.size() / 3));
  for (size_t f = 0; f < idx.size() / 3; ++f) m.faces[f].setVerts(idx[3 * f], idx[3 * f + 1], idx[3 * f + 2]);
  return m;
}

void BuildScene() {
  Mesh ground, box, ball;
  BuildBoxMesh(ground, 40, 40, 2);
  BuildBoxMesh(box, 1.8f, 1.8f, 1.8f);
  BuildSphereMesh(ball, 1.5f, 24);
  AddBody(ground, TransMatrix(Point3(0, 0, -2)), 0x00606060, L"Static", L"Box");
  const DWORD colours[] = {0x003050e0, 0x0030c0e0, 0x0040e040, 0x00e0a030, 0x00d04090};
  for (int z = 0; z < 5; ++z)
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) {
        // For x = 2, y = 2, z = 1 the sum is 5: turn 0.3, position (2.2, 2.2, 2.1), colour 0. The
        // 2.2 spacing leaves room for 1.8 wide boxes to be turned without touching.
        Matrix3 tm = RotateZMatrix(0.15f * float((x + y + z) % 3));
        tm.SetTrans(Point3(2.2f * x - 2.2f, 2.2f * y - 2.2f, 2.0f * z + 0.1f));
        AddBody(box, tm, colours[(x + y + z) % 5], L"Dynamic", L"Box");
      }
  AddBody(ball, TransMatrix(Point3(-1, -0.5f, 16)), 0x00f0f0f0, L"Dynamic", L"Sphere");
  Matrix3 l = RotateXMatrix(0.4f);
  l.SetTrans(Point3(3, 2, 20));
  AddBody(LBlock(), l, 0x002020c0, L"Dynamic", L"Concave");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kvbp_demo PLUGIN.dlx OUT_DIR [STEPS]\n");
    return 2;
  }
  const std::filesystem::path out = argv[2];
  // Text that is not a number gives 0, which still writes the starting picture; a negative count
  // writes none.
  const int steps = argc > 3 ? std::atoi(argv[3]) : 120;
  kvhost::PluginLoader loader;
  if (!loader.LoadLibrary(argv[1]) || !(kvbp = kv::FindCoreInterface(L"kvbp"))) {
    std::fprintf(stderr, "kvbp_demo: cannot load the kvbp extension from %s\n", argv[1]);
    return 1;
  }
  std::filesystem::create_directories(out);
  BuildScene();
  PictureOptions options;
  options.camera = PictureCamera{Point3(26, -34, 22), Point3(0, 0, 3)};
  const std::vector<FPValue> step = {FPValue(TYPE_FLOAT, 1.0f / 30), FPValue(TYPE_INT, 0), FPValue(TYPE_INT, 1)};
  int written = 0;
  // One pass more than there are steps, so picture s shows the state after s steps: 120 steps give
  // 13 pictures, from drop_000 to drop_120. The last pass draws without stepping.
  for (int s = 0; s <= steps; ++s) {
    if (s % 10 == 0) {
      char name[32];
      std::snprintf(name, sizeof name, "drop_%03d.png", s);
      std::string error;
      if (!WriteScenePicture(*GetCOREInterface(), (out / name).string(), 0, options, &error)) {
        std::fprintf(stderr, "kvbp_demo: %s\n", error.c_str());
        return 1;
      }
      ++written;
    }
    if (s < steps) Call(L"simulate", step);
  }
  std::printf("kvbp_demo: %d steps, %d pictures in %s, %d contact points at the end\n", steps, written,
              out.string().c_str(), Call(L"getcontactscount").i);
  Call(L"removeall");
  return 0;
}
