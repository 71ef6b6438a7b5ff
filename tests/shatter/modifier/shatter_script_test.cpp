// The loaded 2018 plug-in driven from a script: a modifier made by class name
// and put on a node, every parameter read back by name at its default, and
// stored values outside the clamp bounds read back clamped.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/core/hold.h"
#include "host/core/interface.h"
#include "host/kvhost/plugin_loader.h"
#include "host/kvhost/script_interp.h"
#include "host/kvhost/scene_file.h"
#include "host/kvhost/script_scene.h"
#include "host/mesh/primitives.h"
#include "host/paramblk2/paramblock2.h"
#include "host/mesh/triobject.h"
#include "host/script/listener.h"
#include "shatter/modifier/shatter_params.h"

namespace {

using kvhost::script::Interpreter;

class ShatterScript : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(loader_.LoadLibrary(std::string(KV_PLUGIN_DIR) + "/KVShatter_Max_2018_x64.dlm"));
    scene_ = kvhost::script::MakeSceneBinding();
    in_.SetScene(scene_.get());
    TriObject* tri = CreateNewTriObject();
    BuildBoxMesh(tri->mesh, 50, 100, 20);
    GetCOREInterface()->CreateObjectNode(tri, L"Box001");
    Run("m = KestrovShatter()\naddModifier $Box001 m");
  }
  void TearDown() override { GetCOREInterface()->ResetScene(); }
  std::string Run(const std::string& src) {
    kv::ListenerCapture cap;
    EXPECT_TRUE(in_.Run(kv::FromUTF8(src), L"t")) << src << "\n" << cap.Text();
    return cap.Text();
  }
  std::string Print(const std::wstring& name) {
    return Run("print $Box001.modifiers[1]." + kv::ToUTF8(name));
  }

  kvhost::PluginLoader loader_;
  std::unique_ptr<kvhost::script::SceneBinding> scene_;
  Interpreter in_;
};

TEST_F(ShatterScript, EveryParameterReadsItsDefaultByName) {
  for (const shatter::ParamInfo& p : shatter::ShatterParams()) {
    const std::string printed = Print(p.name);
    const std::string name = kv::ToUTF8(p.name);
    switch (p.type) {
      case shatter::PType::Bool:
        EXPECT_EQ(printed, p.def != 0 ? "true\n" : "false\n") << name;
        break;
      case shatter::PType::Int:
        EXPECT_EQ(printed, std::to_string(int(p.def)) + "\n") << name;
        break;
      case shatter::PType::Float:
        EXPECT_FLOAT_EQ(std::stof(printed), float(p.def)) << name;
        break;
      case shatter::PType::String:
        EXPECT_EQ(printed, "\"" + kv::ToUTF8(p.defString) + "\"\n") << name;
        break;
      case shatter::PType::Texmap:
        EXPECT_EQ(printed, "undefined\n") << name;
        break;
    }
  }
}

TEST_F(ShatterScript, StoredValuesReadBackClamped) {
  struct Case { const char* name; const char* stored; const char* read; };
  const Case cases[] = {
      {"damage_noise_type_ui", "7", "4"},      {"num_cubes_x", "0", "1"},
      {"max_tet_amount", "10", "1000"},        {"clusters_seed", "500", "99"},
      {"mesh_pre_weld_threshold", "-5", "-5.0"}, {"damage_noise_octaves", "500", "500"},
  };
  for (const Case& c : cases) {
    Run(std::string("$Box001.modifiers[1].") + c.name + " = " + c.stored);
    EXPECT_EQ(Print(kv::FromUTF8(c.name)), std::string(c.read) + "\n") << c.name;
  }
  Run("$Box001.modifiers[1].clusters_bias = 0.995");
  EXPECT_FLOAT_EQ(std::stof(Print(L"clusters_bias")), 0.995f);
  Run("$Box001.modifiers[1].clusters_bias = 1.5");
  EXPECT_FLOAT_EQ(std::stof(Print(L"clusters_bias")), 1.0f);
  Run("$Box001.modifiers[1].abs_err = 0");
  EXPECT_NEAR(std::stof(Print(L"abs_err")), 1.1920929e-07f, 1e-12f);  // printed to six digits
}

// Every clamped parameter, stored from a script just outside its bounds
// (where the bound leaves room), reads back at the bound by name.
TEST_F(ShatterScript, EveryClampedParameterReadsBackWithinItsBounds) {
  int checked = 0;
  for (const shatter::ParamInfo& p : shatter::ShatterParams()) {
    const shatter::ClampBounds* b = shatter::FindClampBounds(p.id);
    if (!b || p.type == shatter::PType::Bool) continue;
    const std::string set = "$Box001.modifiers[1]." + kv::ToUTF8(p.name) + " = ";
    const std::string name = kv::ToUTF8(p.name);
    if (p.type == shatter::PType::Int) {
      if (b->low > INT_MIN) {
        Run(set + std::to_string(int64_t(b->low) - 1));
        EXPECT_EQ(Print(p.name), std::to_string(int64_t(b->low)) + "\n") << name;
      }
      if (b->high < INT_MAX) {
        Run(set + std::to_string(int64_t(b->high) + 1));
        EXPECT_EQ(Print(p.name), std::to_string(int64_t(b->high)) + "\n") << name;
      }
    } else {
      // Printed to six significant digits.
      const auto near = [](double bound) { return 1e-5 * std::fabs(bound) + 1e-12; };
      Run(set + std::to_string(b->low - 1.0));
      EXPECT_NEAR(std::stod(Print(p.name)), b->low, near(b->low)) << name;
      if (b->high < shatter::kLargestFloat) {
        Run(set + std::to_string(b->high + 1.0));
        EXPECT_NEAR(std::stod(Print(p.name)), b->high, near(b->high)) << name;
      }
    }
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// Lock spinners is on by default: once the lattice stands (its fitting set
// the counts), a count set from a script takes the other two along in
// proportion, and one undo takes back all three.
TEST_F(ShatterScript, ALockedCountFromAScriptKeepsTheOthersInProportion) {
  const auto counts = [&] { return Print(L"num_cubes_x") + Print(L"num_cubes_y") + Print(L"num_cubes_z"); };
  Run("m.fragment_go = true");
  GetCOREInterface()->GetINodeByName(L"Box001")->EvalWorldState(0);
  Run("m.lock_spin = false\nm.num_cubes_x = 2\nm.num_cubes_y = 4\nm.num_cubes_z = 1\nm.lock_spin = true");
  Run("m.num_cubes_x = 4");
  EXPECT_EQ(counts(), "4\n8\n2\n");
  Run("m.num_cubes_z = 3");
  EXPECT_EQ(counts(), "6\n12\n3\n");
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(counts(), "4\n8\n2\n");
}

TEST_F(ShatterScript, WholeBlockSurvivesASceneFile) {
  const std::string path = ::testing::TempDir() + "/shatter_block.kvs";
  Run("$Box001.modifiers[1].num_cubes_y = 9\n$Box001.modifiers[1].damage_noise_type_ui = 7\n"
      "$Box001.modifiers[1].explode_suffix = \"_piece_\"\n$Box001.modifiers[1].mesh_relax = 0.75\n"
      "$Box001.modifiers[1].clusters_go = true");
  std::string before;
  for (const shatter::ParamInfo& p : shatter::ShatterParams()) before += Print(p.name);
  Run("saveMaxFile \"" + path + "\"");
  GetCOREInterface()->ResetScene();
  Run("loadMaxFile \"" + path + "\"");
  std::string after;
  for (const shatter::ParamInfo& p : shatter::ShatterParams()) after += Print(p.name);
  EXPECT_EQ(after, before);
  EXPECT_NE(after.find("\"_piece_\""), std::string::npos);
}

// One modifier on two nodes, fitted when only the first had a box: after a
// save and a load both evaluate to the fragments they were saved with.
TEST_F(ShatterScript, SharedModifierGivesTheSameFragmentsAfterASceneFile) {
  const std::string path = ::testing::TempDir() + "/shatter_shared_" + std::to_string(getpid()) + ".kvs";
  TriObject* ball = CreateNewTriObject();
  BuildSphereMesh(ball->mesh, 30, 24);
  GetCOREInterface()->CreateObjectNode(ball, L"Ball");
  Run("$Box001.modifiers[1].fragment_go = true");
  const auto meshes = [] {
    std::vector<std::vector<Point3>> out;
    for (const wchar_t* name : {L"Box001", L"Ball"}) {
      INode* n = GetCOREInterface()->GetINodeByName(name);
      const ObjectState os = n->EvalWorldState(0);
      out.push_back(dynamic_cast<TriObject*>(os.obj)->mesh.verts);
    }
    return out;
  };
  meshes();  // the first node builds first and fits the gizmos to its own box
  Run("addModifier $Ball m");
  const auto before = meshes();
  ASSERT_GT(before[1].size(), 2000u);  // fragmented
  Run("saveMaxFile \"" + path + "\"");
  GetCOREInterface()->ResetScene();
  Run("loadMaxFile \"" + path + "\"");
  EXPECT_EQ(meshes(), before);
  std::remove(path.c_str());
}

// Saves as a shatter modifier whose first gizmo slot holds another kind of
// object, as a damaged or hostile file might.
class ForgedShatter : public Modifier {
 public:
  ForgedShatter(IParamBlock2* block, ReferenceTarget* first) {
    refs_[0] = block;
    refs_[1] = first;
    for (int i = 2; i < 7; ++i) refs_[size_t(i)] = NewDefaultMatrix3Controller();
    for (int i = 0; i < 7; ++i) {
      ReferenceTarget* t = refs_[size_t(i)];
      refs_[size_t(i)] = nullptr;
      ReplaceReference(i, t);
    }
  }
  SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
  Class_ID ClassID() override { return Class_ID(0x3012699e, 0x1542316c); }
  void GetClassName(MSTR& s) override { s = L"Kestrov Shatter"; }
  int NumRefs() override { return 7; }
  RefTargetHandle GetReference(int i) override { return i >= 0 && i < 7 ? refs_[size_t(i)] : nullptr; }
  bool AcceptsReference(int, RefTargetHandle) override { return true; }
  RefResult NotifyRefChanged(const Interval&, RefTargetHandle, PartID&, RefMessage, BOOL) override { return REF_DONTCARE; }
  ChannelMask ChannelsUsed() override { return 0; }
  ChannelMask ChannelsChanged() override { return 0; }
  void ModifyObject(TimeValue, ModContext&, ObjectState*, INode*) override {}

 protected:
  void SetReference(int i, RefTargetHandle t) override {
    if (i >= 0 && i < 7) refs_[size_t(i)] = t;
  }

 private:
  std::array<ReferenceTarget*, 7> refs_{};
};

// A file that gives a gizmo slot a node is refused and the scene stays as it
// was (it used to load, the node held by a reference nobody could see).
TEST_F(ShatterScript, SceneWithAGizmoRewiredToANodeIsRefused) {
  INode* box = GetCOREInterface()->GetINodeByName(L"Box001");
  auto* real = static_cast<IDerivedObject*>(box->GetObjectRef())->GetModifier(0);
  IParamBlock2* block = real->GetParamBlock(0);
  TriObject* other = CreateNewTriObject();
  BuildBoxMesh(other->mesh, 5, 5, 5);
  IDerivedObject* stack = CreateDerivedObject(other);
  INode* forged = GetCOREInterface()->CreateObjectNode(stack, L"Forged");
  stack->AddModifier(new ForgedShatter(block, box));
  std::vector<uint8_t> bytes;
  std::string err;
  ASSERT_TRUE(kvhost::SaveSceneBytes(bytes, err)) << err;
  GetCOREInterface()->DeleteNode(forged, FALSE);
  const int nodes = GetCOREInterface()->GetRootNode()->NumberOfChildren();
  EXPECT_FALSE(kvhost::LoadSceneBytes(bytes, err));
  EXPECT_NE(err.find("reference 1 of Kestrov Shatter has the wrong kind of object"), std::string::npos) << err;
  EXPECT_EQ(GetCOREInterface()->GetRootNode()->NumberOfChildren(), nodes);
}

}  // namespace
