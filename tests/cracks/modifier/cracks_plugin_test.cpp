// The cracks deliverable loaded by the host and driven from scripts: its
// entry points, the shatter modifier's fragments joined back into one
// shell with cracks left open at the centre gizmo, scene files, undo and
// bad values.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numeric>
#include <string>

#include "host/core/hold.h"
#include "host/core/interface.h"
#include "host/core/subobject.h"
#include "host/kvhost/plugin_loader.h"
#include "host/kvhost/script_interp.h"
#include "host/kvhost/script_scene.h"
#include "host/mesh/primitive_objects.h"
#include "host/mesh/triobject.h"
#include "host/mnmath/polyobj.h"
#include "host/script/listener.h"

namespace {

using kvhost::script::Interpreter;

// Loads the built plugin libraries through the host's loader, drives them with script text and
// measures the meshes that come out. The first test looks at the library itself, and the others
// share a fixture that fragments a sphere and evaluates it again after each script change. What
// should be removed is worked out here from the fragments alone by CoincidentFaces, while Area,
// OddEdges and Closed measure the result. Shatter has to run before Evaluated, which looks up the
// node that it names Sample.
TEST(CracksPlugin, LoadsWithItsEntryPointsAndOneClass) {
  kvhost::PluginLoader loader;
  ASSERT_TRUE(loader.LoadLibrary(std::string(KV_PLUGIN_DIR) + "/KVCracks2018_x64.gup"));
  const kvhost::LoadedLibrary* lib = loader.Find("KVCracks2018_x64.gup");
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->version, 0x4E203200u);
  EXPECT_EQ(lib->description, L"KestrovTools");
  EXPECT_TRUE(lib->hasShutdown);
  ASSERT_EQ(lib->classes.size(), 1u);
  ClassDesc* cd = lib->classes[0];
  EXPECT_EQ(std::wstring(cd->ClassName()), L"Kestrov Cracks");
  EXPECT_EQ(std::wstring(cd->Category()), L"KestrovTools");
  EXPECT_EQ(std::wstring(cd->InternalName()), L"kvCracksMod");
  EXPECT_EQ(cd->SuperClassID(), 0x810u);
  EXPECT_EQ(cd->ClassID(), Class_ID(0x57ad49fd, 0x01ba25f0));
  EXPECT_EQ(cd->HInstance(), lib->module);
  using ClassDescFn = ClassDesc* (*)(int);
  auto libClassDesc = reinterpret_cast<ClassDescFn>(dlsym(lib->dl, "LibClassDesc"));
  ASSERT_NE(libClassDesc, nullptr);
  // The exported function must return the very object the loader recorded, and null for the index
  // just past the only class.
  EXPECT_EQ(libClassDesc(0), cd);
  EXPECT_EQ(libClassDesc(1), nullptr);
  using InitFn = int (*)();
  auto init = reinterpret_cast<InitFn>(dlsym(lib->dl, "LibInitialize"));
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init(), 1);
}

// The polygon faces of a triangle mesh, as the modifier sees them.
MNMesh AsPolygons(const Mesh& m) {
  MNMesh mm(m);
  // Triangles joined by hidden edges become one polygon, so a fragment's flat side is compared as
  // a single face, however it was triangulated.
  mm.MakePolyMesh();
  return mm;
}

// Selected faces with a partner among the selected faces: another face
// whose corners lie on its own within tol (each corner matched once) and
// that faces the other way.
BitArray CoincidentFaces(const MNMesh& m, float tol) {
  BitArray out(m.FNum());
  std::vector<int> faces;
  // Indexed by face number, but filled in only for the faces that enter the list.
  std::vector<Point3> centre(size_t(m.FNum()));
  for (int f = 0; f < m.FNum(); ++f)
    if (m.FaceUsable(f) && m.F(f)->GetFlag(MN_SEL)) {
      faces.push_back(f);
      centre[size_t(f)] = m.GetFaceCenter(f);
    }
  // Candidates in order of their centres' x: a partner lies within tol of it.
  std::sort(faces.begin(), faces.end(), [&](int a, int b) { return centre[size_t(a)].x < centre[size_t(b)].x; });
  const auto same = [&](int a, int b) {
    if (m.F(b)->deg != m.F(a)->deg || (centre[size_t(b)] - centre[size_t(a)]).Length() >= tol) return false;
    // Opposite normals give -1 and perpendicular ones 0; the limit of -0.99 lets through faces
    // within about 8 degrees of exactly opposite.
    if (DotProd(m.GetFaceNormal(a, true), m.GetFaceNormal(b, true)) > -0.99f) return false;
    // Both faces have the same number of corners, so once every corner of a has claimed one of its
    // own, none of b's is left over. Without the flags, two corners of a could share one of b's.
    std::vector<bool> used(size_t(m.F(b)->deg), false);
    for (int i = 0; i < m.F(a)->deg; ++i) {
      bool found = false;
      for (int j = 0; j < m.F(b)->deg && !found; ++j)
        if (!used[size_t(j)] && (m.P(m.F(a)->vtx[i]) - m.P(m.F(b)->vtx[j])).Length() < tol) used[size_t(j)] = found = true;
      if (!found) return false;
    }
    return true;
  };
  // The inner loop can stop at the first centre tol or more away in x, since the full distance is
  // at least that large. With tol 0.01 and centres at x 1.000, 1.004 and 1.020, the first face is
  // compared with the second only.
  for (size_t i = 0; i < faces.size(); ++i)
    for (size_t j = i + 1; j < faces.size() && centre[size_t(faces[j])].x - centre[size_t(faces[i])].x < tol; ++j)
      if (same(faces[i], faces[j])) {
        out.Set(faces[i]);
        out.Set(faces[j]);
      }
  return out;
}

double Area(const Mesh& m) {
  double a = 0;
  for (const Face& f : m.faces) {
    const Point3 &p = m.verts[f.v[0]], &q = m.verts[f.v[1]], &r = m.verts[f.v[2]];
    // For points, ^ is the cross product, whose length is twice the triangle's area.
    a += 0.5 * double(((q - p) ^ (r - p)).Length());
  }
  return a;
}

// Edges (by their two vertices) used by other than two faces.
std::vector<std::pair<DWORD, DWORD>> OddEdges(const Mesh& m) {
  std::map<std::pair<DWORD, DWORD>, int> use;
  for (const Face& f : m.faces)
    for (int c = 0; c < 3; ++c) {
      const DWORD a = f.v[c], b = f.v[(c + 1) % 3];
      // The smaller index goes first, so both directions count as one edge: faces running 3 to 7
      // and 7 to 3 give {3, 7} a count of 2.
      ++use[{std::min(a, b), std::max(a, b)}];
    }
  std::vector<std::pair<DWORD, DWORD>> odd;
  // A count of 1 is an open border; 3 or more means that several surfaces meet at the edge.
  for (const auto& [e, n] : use)
    if (n != 2) odd.push_back(e);
  return odd;
}

// Tells whether every edge has a face on both sides and, if elements is given, counts the
// connected pieces. Faces sharing an edge are merged into one set, and each set has exactly one
// face that is its own root. Two faces on one edge give root[0] = 1 and root[1] = 1, so only face
// 1 is counted: one element.
bool Closed(const Mesh& m, int* elements = nullptr) {
  MNMesh mm(m);
  mm.FillInMesh();
  std::vector<int> root(size_t(mm.FNum()));
  std::iota(root.begin(), root.end(), 0);
  // Follows the links up to the set's root and shortens the path on the way, which keeps later
  // lookups quick on large meshes.
  const auto find = [&](int x) {
    while (root[size_t(x)] != x) x = root[size_t(x)] = root[size_t(root[size_t(x)])];
    return x;
  };
  bool closed = true;
  for (int e = 0; e < mm.ENum(); ++e) {
    if (mm.E(e)->f2 < 0) closed = false;
    else root[size_t(find(mm.E(e)->f1))] = find(mm.E(e)->f2);
  }
  if (elements) {
    *elements = 0;
    for (int f = 0; f < mm.FNum(); ++f) *elements += find(f) == f;
  }
  return closed;
}

// Fixture for the script tests: both plugins loaded and an interpreter bound to the scene.
class CracksScript : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPrimitiveClasses();
    ASSERT_TRUE(loader_.LoadLibrary(std::string(KV_PLUGIN_DIR) + "/KVCracks2018_x64.gup"));
    ASSERT_TRUE(loader_.LoadLibrary(std::string(KV_PLUGIN_DIR) + "/KVShatter_Max_2018_x64.dlm"));
    scene_ = kvhost::script::MakeSceneBinding();
    in_.SetScene(scene_.get());
  }
  void TearDown() override {
    // Runs before the members are destroyed, so the scene's objects are released while the loader
    // that brought in their classes still exists.
    GetCOREInterface()->ResetScene();
    theHold.Reset();
  }
  // Returns what the script printed, for comparison with expected text. A failing script is
  // reported with its source and output, but the test goes on.
  std::string Run(const std::string& src) {
    kv::ListenerCapture cap;
    EXPECT_TRUE(in_.Run(kv::FromUTF8(src), L"t")) << src << "\n" << cap.Text();
    return cap.Text();
  }
  // The shatter's sample: a sphere in 5 x 5 x 5 cells, fragmented.
  void Shatter() {
    Run("s = Sphere radius:30 segs:32 name:\"Sample\" pos:[0,0,45]\n"
        "m = KestrovShatter()\naddModifier s m\n"
        "m.lock_spin = false\nm.num_cubes_x = 5\nm.num_cubes_y = 5\nm.num_cubes_z = 5\nm.fragment_go = true");
  }
  // Returns a copy, so a mesh taken before a script change can still be compared with one taken
  // after it. If the node or its mesh is missing, the test fails and gets an empty mesh.
  Mesh Evaluated() {
    INode* node = GetCOREInterface()->GetINodeByName(L"Sample");
    EXPECT_NE(node, nullptr);
    auto* tri = node ? dynamic_cast<TriObject*>(node->EvalWorldState(0).obj) : nullptr;
    EXPECT_NE(tri, nullptr);
    return tri ? tri->GetMesh() : Mesh();
  }

  // Members are destroyed in reverse order, so the loader, declared first, outlives the
  // interpreter and the scene binding.
  kvhost::PluginLoader loader_;
  std::unique_ptr<kvhost::script::SceneBinding> scene_;
  Interpreter in_;
};

TEST_F(CracksScript, JoinsTheShatteredFragmentsIntoOneShell) {
  Shatter();
  const MNMesh fragments = AsPolygons(Evaluated());
  // The tolerance equals the modifier's default threshold, which the undo test prints as 0.01.
  const BitArray coincident = CoincidentFaces(fragments, 0.01f);
  // Guards against a sample without coincident faces, on which the counts below would agree even
  // if the modifier did nothing.
  ASSERT_GT(coincident.NumberSet(), 100);
  int expectedTriangles = 0;
  // A polygon of n corners makes n - 2 triangles: a quad counts 2, a hexagon 4.
  for (int f = 0; f < fragments.FNum(); ++f)
    if (fragments.FaceUsable(f) && !coincident[f]) expectedTriangles += fragments.F(f)->deg - 2;
  double expectedArea = 0;
  for (int f = 0; f < fragments.FNum(); ++f)
    if (fragments.FaceUsable(f) && !coincident[f]) expectedArea += fragments.FaceArea(f);

  Run("c = kvCracksMod()\naddModifier $Sample c");
  const Mesh apart = Evaluated();
  // Exactly the coincident faces are gone.
  EXPECT_EQ(apart.getNumFaces(), expectedTriangles);
  EXPECT_NEAR(Area(apart), expectedArea, expectedArea * 1e-5);
  // Without welding, each fragment keeps its own vertices, so the removed faces leave open borders
  // all round.
  EXPECT_FALSE(Closed(apart));

  Run("c.weld = true");
  int elements = 0;
  const Mesh joined = Evaluated();
  EXPECT_TRUE(Closed(joined, &elements));
  EXPECT_EQ(elements, 1);
  EXPECT_LT(joined.getNumVerts(), apart.getNumVerts());

  // With the gizmo at one side, the fragments' faces within its radius stay
  // in place as cracks: the shell is open there (where a crack meets the
  // surface, four faces meet at an edge), and only there.
  Run("c.radius = 12\nc.hideEdges = true");
  INode* node = GetCOREInterface()->GetINodeByName(L"Sample");
  auto* derived = dynamic_cast<IDerivedObject*>(node->GetObjectRef());
  ASSERT_NE(derived, nullptr);
  Matrix3 partm, axis;
  // The offset is in the object's own space, where the node's height of 45 plays no part: the
  // point is 22 from the centre of a sphere of radius 30, so inside it.
  Point3 side(22, 0, 0);
  // Index 0 is the modifier added last, here the cracks modifier above the shatter. The centre has
  // not been moved before, so the offset is also its new position.
  derived->GetModifier(0)->Move(0, partm, axis, side);
  const Mesh cracked = Evaluated();
  const auto odd = OddEdges(cracked);
  EXPECT_FALSE(odd.empty());
  // A kept polygon's centre is within the radius; its corners at most a
  // fragment's size (12 here) further.
  const float reach = 12.f + 12.f;
  for (const auto& [a, b] : odd) EXPECT_LT((cracked.verts[a] - side).Length(), reach);
  int kept = 0;
  for (int f = 0; f < cracked.getNumFaces(); ++f) {
    // The faces left selected in the result are taken as the kept cracks, and each of their
    // corners has to lie within reach.
    if (!cracked.faceSel[f]) continue;
    for (DWORD v : cracked.faces[size_t(f)].v) EXPECT_LT((cracked.verts[v] - side).Length(), reach);
    ++kept;
  }
  EXPECT_GT(kept, 0);
}

TEST_F(CracksScript, ScenesKeepTheParametersAndTheCentre) {
  Shatter();
  Run("c = kvCracksMod()\naddModifier $Sample c\nc.weld = true\nc.threshold = 0.05\nc.radius = 7.5\n"
      "c.stackSelection = 1\nc.seed = 42\nc.frame = -3\nc.detachByElement = true");
  INode* node = GetCOREInterface()->GetINodeByName(L"Sample");
  auto* derived = dynamic_cast<IDerivedObject*>(node->GetObjectRef());
  Matrix3 partm, axis;
  Point3 by(3, -4, 5);
  derived->GetModifier(0)->Move(0, partm, axis, by);
  // Taken before saving, so the reloaded scene can be checked by what it evaluates to as well as
  // by its stored values.
  const int faces = Evaluated().getNumFaces();
  // The process id in the name keeps test runs at the same time from overwriting each other's
  // file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("cracks_scene_" + std::to_string(getpid()) + ".kvs")).string();
  Run("saveMaxFile \"" + path + "\"");
  Run("loadMaxFile \"" + path + "\"");
  std::filesystem::remove(path);
  // The variable is fetched from the node again, because loading replaced the scene that the
  // earlier modifier belonged to. Scripts count modifiers from 1, so this is GetModifier(0).
  EXPECT_EQ(Run("c = $Sample.modifiers[1]\nformat \"% % % % % % %\\n\" c.weld c.threshold c.radius c.stackSelection "
                "c.seed c.frame c.detachByElement"),
            "true 0.05 7.5 1 42 -3 true\n");
  node = GetCOREInterface()->GetINodeByName(L"Sample");
  derived = dynamic_cast<IDerivedObject*>(node->GetObjectRef());
  auto* mod = static_cast<Modifier*>(derived->GetModifier(0));
  // Receives the gizmo centre that the modifier reports; the matrix callback has to exist but is
  // not needed.
  struct Centre : SubObjAxisCallback {
    Point3 at;
    void Center(Point3 c, int) override { at = c; }
    void TM(Matrix3, int) override {}
  } centre;
  mod->GetSubObjectCenters(&centre, 0, nullptr, nullptr);
  EXPECT_EQ(centre.at, Point3(3, -4, 5));
  EXPECT_EQ(Evaluated().getNumFaces(), faces);
}

TEST_F(CracksScript, UndoPutsParametersBack) {
  Shatter();
  Run("c = kvCracksMod()\naddModifier $Sample c");
  const int apart = Evaluated().getNumFaces();
  Run("c.threshold = 0");
  // A match needs a distance strictly below the threshold, so at 0 no pair is found and the
  // coincident faces all stay, which raises the count.
  EXPECT_GT(Evaluated().getNumFaces(), apart);
  Run("max undo");
  // The printed value shows that the parameter itself came back, and the face count that the mesh
  // was evaluated again with it.
  EXPECT_EQ(Run("print c.threshold"), "0.01\n");
  EXPECT_EQ(Evaluated().getNumFaces(), apart);
  Run("max redo");
  EXPECT_GT(Evaluated().getNumFaces(), apart);
}

TEST_F(CracksScript, OutOfRangeValuesRemoveNothingTheyShouldNot) {
  Shatter();
  Run("c = kvCracksMod()\naddModifier $Sample c");
  const int untouched = Evaluated().getNumFaces();
  Run("c.threshold = 0");
  const int none = Evaluated().getNumFaces();
  for (const char* value : {"-1", "-0.5"}) {
    // Calls the interpreter directly, since the fixture's Run would fail the test if the script
    // refused the value. Whether it is refused or stored, the mesh must look as it does at 0.
    in_.Run(kv::FromUTF8(std::string("c.threshold = ") + value), L"t");
    EXPECT_EQ(Evaluated().getNumFaces(), none) << value;
  }
  Run("c.threshold = 0.01");
  EXPECT_EQ(Evaluated().getNumFaces(), untouched);
  // A probability or angle out of range acts as its nearest end.
  Run("c.radius = 100\nc.probability = 250");
  // A radius of 100 around the centre takes in the whole sphere of radius 30, so the probability
  // alone is varied here: 250 has to give the same count as 100.
  const int protectedAll = Evaluated().getNumFaces();
  Run("c.probability = 100");
  EXPECT_EQ(Evaluated().getNumFaces(), protectedAll);
  Run("c.filterAngle = -20");
  // The radius and probability still hold at this point, yet the count is back at that of the
  // default settings: at its lowest angle the filter leaves no pair protected.
  EXPECT_EQ(Evaluated().getNumFaces(), untouched);
}

}  // namespace
