/*
 * Builds the meshes and nodes that the extension's tests work on, and turns a call by name into a
 * lookup and an Invoke on the kvbp interface. A KvbpScene finds the interface when it is built,
 * remembers the nodes it adds, and on destruction empties the world, resets its settings and
 * deletes those nodes. Its checks are non-fatal, since constructors and functions that return a
 * value cannot use the fatal ones.
 */
#include "kvbp_scene.h"

#include <gtest/gtest.h>

#include "host/core/interface.h"
#include "host/mesh/primitives.h"
#include "physics/plugin/kvbp_interface.h"

// The deliverables name their host year; the in-process tests use 2014.
int kvbp::KvbpHostYear() { return 2014; }

namespace kvbp::test {

Mesh BoxMesh(Point3 lo, Point3 hi) {
  Mesh m;
  m.setNumVerts(8);
  // The bits of i choose hi or lo for x, y and z: vertex 5 is binary 101, so (hi.x, lo.y, hi.z).
  // The triangles rely on this numbering and wind counter-clockwise seen from outside.
  for (int i = 0; i < 8; ++i)
    m.setVert(i, i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
  const int tris[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                           {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
  m.setNumFaces(12);
  for (int f = 0; f < 12; ++f) m.faces[size_t(f)].setVerts(tris[f][0], tris[f][1], tris[f][2]);
  return m;
}

Mesh LMesh() {
  const float px[6] = {0, 3, 3, 1, 1, 0}, py[6] = {0, 0, 1, 1, 3, 3};
  Mesh m;
  m.setNumVerts(12);
  for (int z = 0; z < 2; ++z)
    for (int i = 0; i < 6; ++i) m.setVert(6 * z + i, px[i], py[i], float(z));
  // Vertices 0 to 5 are the lower outline, 6 to 11 the upper. Both caps are fans from the corner
  // at the origin, which sees the whole outline despite the notch; the lower fan winds the other
  // way to face down. Two triangles for each of 6 sides make 8 + 12 = 20 faces.
  std::vector<int> idx = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 5, 4, 6, 7, 8, 6, 8, 9, 6, 9, 10, 6, 10, 11};
  for (int i = 0; i < 6; ++i) {
    int j = (i + 1) % 6;
    idx.insert(idx.end(), {i, j, j + 6, i, j + 6, i + 6});
  }
  m.setNumFaces(int(idx.size() / 3));
  for (size_t f = 0; f < idx.size() / 3; ++f) m.faces[f].setVerts(idx[3 * f], idx[3 * f + 1], idx[3 * f + 2]);
  return m;
}

Mesh SphereMesh(float radius) {
  Mesh m;
  BuildSphereMesh(m, radius, 24);
  return m;
}

FPValue NodeArg(INode* node) {
  FPValue v;
  v.Load(TYPE_INODE, node);
  return v;
}

FPValue Str(const wchar_t* s) { return FPValue(TYPE_STRING, s); }

KvbpScene::KvbpScene() : kvbp_(kv::FindCoreInterface(L"kvbp")) {
  EXPECT_NE(kvbp_, nullptr);
}

KvbpScene::~KvbpScene() {
  // The world outlives the test: put its settings back.
  Call(L"removeall");
  Call(L"setscalefactor", {FPValue(TYPE_FLOAT, 1.0f)});
  Call(L"setgravity", {FPValue(TYPE_POINT3, Point3(0, 0, -98))});
  Call(L"setsolveriterations", {FPValue(TYPE_FLOAT, 1.0f)});
  Call(L"setcontactfilter", {FPValue(TYPE_FLOAT, 0.0f)});
  Call(L"setmaxsimulationsubSteps", {FPValue(TYPE_INT, 100)});
  Call(L"setmargin", {FPValue(TYPE_FLOAT, -0.04f)});
  // Comes last, after removeall has dropped the bodies made from these nodes.
  for (INode* n : nodes_) GetCOREInterface()->DeleteNode(n, FALSE);
}

MeshObject::MeshObject(const Mesh& m) : mesh(m) {}

Mesh* MeshObject::GetRenderMesh(TimeValue, INode*, View&, BOOL& needDelete) {
  // The mesh is a member of this object, so the caller must not free it.
  needDelete = FALSE;
  return &mesh;
}

INode* MakeMeshNode(const Mesh& mesh, const Point3& at, const wchar_t* name) {
  INode* node = GetCOREInterface()->CreateObjectNode(new MeshObject(mesh), name);
  node->SetNodeTM(0, TransMatrix(at));
  return node;
}

// Nodes made here belong to the scene, so a test must not delete them itself.
INode* KvbpScene::AddNode(const Mesh& mesh, const Point3& at, const wchar_t* name) {
  INode* node = GetCOREInterface()->CreateObjectNode(new MeshObject(mesh), name);
  node->SetNodeTM(0, TransMatrix(at));
  nodes_.push_back(node);
  return node;
}

FPValue KvbpScene::Call(const wchar_t* name, std::vector<FPValue> args) {
  FPValue result;
  if (!kvbp_) return result;
  FPFunctionDef* f = kvbp_->FindFunction(name);
  EXPECT_NE(f, nullptr) << kv::ToUTF8(name);
  if (!f) return result;
  FPParams params(std::move(args));
  EXPECT_EQ(kvbp_->Invoke(f->ID, result, &params), FPS_OK) << kv::ToUTF8(name);
  return result;
}

}  // namespace kvbp::test
