// The bomb deliverable loaded by the host and driven from scripts: its
// entry points, the block in scene files and undo, and the blast
// parameters kept for scripts.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/core/control.h"
#include "host/core/hold.h"
#include "host/core/inode.h"
#include "host/core/interface.h"
#include "host/gfx/graphics_window.h"
#include "host/kvhost/plugin_loader.h"
#include "host/kvhost/scene_picture.h"
#include "host/kvhost/scene_view.h"
#include "host/paramblk2/paramblock2.h"
#include "host/kvhost/script_interp.h"
#include "host/kvhost/script_scene.h"
#include "host/mesh/primitive_objects.h"
#include "host/script/listener.h"
#include "host/win/imagelist.h"

namespace {

using kvhost::script::Interpreter;

const std::string kBombFile = "KVBomb2018_x64.gup";

TEST(BombPlugin, LoadsWithItsEntryPointsAndOneClass) {
  const int controlsBefore = kv::CommonControlsInitCount();
  kvhost::PluginLoader loader;
  ASSERT_TRUE(loader.LoadLibrary(std::string(KV_PLUGIN_DIR) + "/" + kBombFile));
  const kvhost::LoadedLibrary* lib = loader.Find(kBombFile);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->version, 0x4E203200u);
  EXPECT_EQ(lib->description, L"Kestrov");
  EXPECT_TRUE(lib->hasShutdown);
  ASSERT_EQ(lib->classes.size(), 1u);
  ClassDesc* cd = lib->classes[0];
  EXPECT_TRUE(cd->IsPublic());
  EXPECT_EQ(std::wstring(cd->ClassName()), L"KV Bomb");
  EXPECT_EQ(std::wstring(cd->Category()), L"Kestrov");
  EXPECT_EQ(std::wstring(cd->InternalName()), L"KV_Bomb");
  EXPECT_EQ(cd->SuperClassID(), 0x50u);
  EXPECT_EQ(cd->ClassID(), Class_ID(0x3eda2e28, 0x4b4fca19));
  EXPECT_EQ(cd->HInstance(), lib->module);

  // Every index answers with the one descriptor.
  using ClassDescFn = ClassDesc* (*)(int);
  auto libClassDesc = reinterpret_cast<ClassDescFn>(dlsym(lib->dl, "LibClassDesc"));
  ASSERT_NE(libClassDesc, nullptr);
  for (int i : {0, 1, 7, -1}) EXPECT_EQ(libClassDesc(i), cd) << i;
  using IntFn = int (*)();
  for (const char* fn : {"LibInitialize", "LibShutdown", "LibNumberClasses"}) {
    auto f = reinterpret_cast<IntFn>(dlsym(lib->dl, fn));
    ASSERT_NE(f, nullptr) << fn;
    EXPECT_EQ(f(), 1) << fn;
  }

  // The common controls are set up once, on the entry's first call only.
  EXPECT_EQ(kv::CommonControlsInitCount(), controlsBefore + 1);
  using EntryFn = BOOL (*)(HINSTANCE, DWORD, LPVOID);
  auto entry = reinterpret_cast<EntryFn>(dlsym(lib->dl, "DllMain"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry(lib->module, DLL_THREAD_ATTACH, nullptr), TRUE);
  EXPECT_EQ(kv::CommonControlsInitCount(), controlsBefore + 1);
}

class BombScript : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPrimitiveClasses();
    ASSERT_TRUE(loader_.LoadLibrary(std::string(KV_PLUGIN_DIR) + "/" + kBombFile));
    scene_ = kvhost::script::MakeSceneBinding();
    in_.SetScene(scene_.get());
  }
  void TearDown() override {
    GetCOREInterface()->ResetScene();
    theHold.Reset();
  }
  std::string Run(const std::string& src) {
    kv::ListenerCapture cap;
    EXPECT_TRUE(in_.Run(kv::FromUTF8(src), L"t")) << src << "\n" << cap.Text();
    return cap.Text();
  }
  std::string ScenePath(const char* test) {
    return (std::filesystem::temp_directory_path() /
            ("bomb_" + std::string(test) + "_" + std::to_string(getpid()) + ".kvs"))
        .string();
  }

  // The block of the bomb KV_Bomb001.
  IParamBlock2* BombBlock() {
    INode* node = GetCOREInterface()->GetINodeByName(L"KV_Bomb001");
    Object* obj = node ? node->GetObjectRef() : nullptr;
    return obj && obj->ClassID() == Class_ID(0x3eda2e28, 0x4b4fca19) ? obj->GetParamBlock(0) : nullptr;
  }

  kvhost::PluginLoader loader_;
  std::unique_ptr<kvhost::script::SceneBinding> scene_;
  Interpreter in_;
};

constexpr const char* kAllParams =
    "format \"% % % % % % % % % % % % %\\n\" b.iconType b.iconSize b.range b.angle b.showIcon b.showRange "
    "b.constantScreenSize b.frame b.strength b.chaos b.spin b.shockwave b.rangeType";

TEST_F(BombScript, ScenesKeepEveryParameterAndTheAnimatedBlast) {
  EXPECT_EQ(Run("b = KV_Bomb pos:[10,0,5]\nprint b.name\n" + std::string(kAllParams)),
            "\"KV_Bomb001\"\n0 20.0 20.0 360.0 true true false 20 1.0 100 10.0 0.0 1\n");
  Run("b.iconType = 2\nb.iconSize = 7.5\nb.range = 42\nb.angle = 90\nb.showIcon = false\nb.showRange = false\n"
      "b.constantScreenSize = true\nb.frame = -12\nb.strength = -3.25\nb.chaos = 640\nb.spin = 450\n"
      "b.shockwave = 12.5\nb.rangeType = 2");
  // Keys on strength, as the time slider and Auto Key would set them.
  IParamBlock2* pb = BombBlock();
  ASSERT_NE(pb, nullptr);
  AnimateOn();
  pb->SetValue(8, 0, 2.f);
  pb->SetValue(8, 100 * GetTicksPerFrame(), 6.f);
  AnimateOff();
  const std::string saved = Run(kAllParams);
  const std::string path = ScenePath("scene");
  Run("saveMaxFile \"" + path + "\"");
  Run("loadMaxFile \"" + path + "\"");
  std::filesystem::remove(path);
  EXPECT_EQ(Run("b = $KV_Bomb001\n" + std::string(kAllParams)), saved);
  EXPECT_EQ(Run("at time 50 print b.strength"), "4.0\n");
  ASSERT_NE(BombBlock(), nullptr);
  EXPECT_TRUE(BombBlock()->IsAnimated(8));
}

TEST_F(BombScript, UndoPutsParametersBack) {
  Run("b = KV_Bomb()");
  Run("b.chaos = 3");
  Run("b.rangeType = 0");
  Run("max undo");
  EXPECT_EQ(Run("format \"% %\\n\" b.chaos b.rangeType"), "3 1\n");
  Run("max undo");
  EXPECT_EQ(Run("print b.chaos"), "100\n");
  Run("max redo");
  EXPECT_EQ(Run("print b.chaos"), "3\n");
}

TEST_F(BombScript, CreationByMouseSetsTheRangeByTheDragOrMovesTheBomb) {
  struct Case {
    const char* points;
    const char* keys;
    const char* result;  // position, range, wire colour
  };
  const Case cases[] = {
      // rangeType 0: the drag moves the bomb and the range stays.
      {"#([10,0,0], [40,30,0])", "rangeType:0", "[40,30,0] 20.0 (color 0 191 255)"},
      // rangeType 1: a 4-unit drag leaves the range, a longer one sets it,
      // and once past 5 it follows the mouse back under 5.
      {"#([10,0,0], [14,0,0])", "", "[10,0,0] 20.0 (color 0 191 255)"},
      {"#([10,0,0], [10,7,0])", "", "[10,0,0] 7.0 (color 0 191 255)"},
      {"#([10,0,0], #([14,0,0], [18,0,0], [13,0,0]))", "", "[10,0,0] 3.0 (color 0 191 255)"},
      {"#([10,0,0], #([12,0,0], [13,0,0]))", "rangeType:2 range:50", "[10,0,0] 50.0 (color 0 191 255)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(std::string("b = mouseCreate #KV_Bomb ") + c.points + " view:#top " + c.keys +
                  "\nformat \"% % %\\n\" b.pos b.range b.wirecolor"),
              std::string(c.result) + "\n")
        << c.points;
    Run("delete b");
  }
}

TEST_F(BombScript, ACreationIsOneUndoStepAndARightClickLeavesNoBomb) {
  EXPECT_EQ(Run("b = mouseCreate #KV_Bomb #([0,0,0], [0,9,0]) view:#top\nprint b.name"), "\"KV_Bomb001\"\n");
  // The points run out before the release: the host's right click aborts.
  EXPECT_EQ(Run("print (mouseCreate #KV_Bomb #([5,5,0]) view:#top)"), "undefined\n");
  EXPECT_EQ(Run("print (getNodeByName \"KV_Bomb002\")"), "undefined\n");
  Run("max undo");
  EXPECT_EQ(Run("print (getNodeByName \"KV_Bomb001\")"), "undefined\n");
  Run("max redo");
  EXPECT_EQ(Run("print (getNodeByName \"KV_Bomb001\").range"), "9.0\n");
  // The edit it opened for the creation is closed again.
  EXPECT_EQ(GetCOREInterface()->GetEditObject(), nullptr);
}

// Bombs of every icon type and range type over a shaded ground slab, seen
// from the top: each shows its range gizmo's lines in its wire colour.
TEST_F(BombScript, ThePictureShowsEveryKindOfBombOverTheShadedScene) {
  Run("g = Box length:200 width:300 height:4 pos:[0,0,-10] wirecolor:(color 0 0 200)\n"
      "b1 = KV_Bomb pos:[-100,40,0] wirecolor:(color 255 0 0)\n"
      "b2 = KV_Bomb pos:[0,40,0] iconType:1 range:30 wirecolor:(color 0 255 0)\n"
      "b3 = KV_Bomb pos:[100,40,0] iconType:2 range:30 wirecolor:(color 255 255 0)\n"
      "b4 = KV_Bomb pos:[-100,-40,0] rangeType:0 range:50 wirecolor:(color 255 0 255)\n"
      "b5 = KV_Bomb pos:[0,-40,0] rangeType:2 range:35 showIcon:false wirecolor:(color 0 255 255)\n"
      "b6 = KV_Bomb pos:[100,-40,0] showRange:false iconSize:50 wirecolor:(color 255 128 0)");
  PictureOptions o;
  o.width = 600;
  o.height = 400;
  Picture pic;
  ASSERT_TRUE(RenderScenePicture(*GetCOREInterface(), 0, o, pic, L"top"));
  std::unique_ptr<ViewExp> vpt = kvhost::SceneViewport(*GetCOREInterface(), 0, L"top", o.width, o.height);
  const auto at = [&](const Point3& w) {
    IPoint2 p = vpt->ToScreen(w);
    return pic.At(p.x, p.y).toRGB();
  };
  // Icon size 50: sticks of radius 50/7 about (w, w).
  const float stick = 50.f / 7.f, w = stick * 0.9239978f;
  const float stickX = w + stick * 0.9238795f, stickY = w + stick * 0.38268346f;
  struct Probe {
    Point3 world;
    COLORREF color;
  };
  const Probe probes[] = {
      {{-100, 40 + 20, 0}, RGB(255, 0, 0)},      // the sphere's meridian (range 20)
      {{0 + 30, 40 + 15, 0}, RGB(0, 255, 0)},    // the plane's square, half-size 30
      {{100, 40 + 30, 0}, RGB(255, 255, 0)},     // the cylinder, radius 30 (its rim reaches y 30 at 90 degrees)
      {{-100 + 20, -40, 0}, RGB(255, 0, 255)},   // unlimited: drawn at the icon size 20
      {{0 - 35, -40, 0}, RGB(0, 255, 255)},      // exponential range 35
      {{100 + stickX, -40 + stickY, 0}, RGB(255, 128, 0)},  // the icon alone: a stick's first rim point
  };
  for (const Probe& p : probes) EXPECT_EQ(at(p.world), p.color) << p.world.x << " " << p.world.y;
  // Not at the range unlimited leaves out, and the slab shows between.
  const COLORREF slab = at(Point3(-100 + 35, -40, 0));
  EXPECT_NE(slab, RGB(255, 0, 255));
  EXPECT_GT(GetBValue(slab), 100);
  EXPECT_EQ(GetRValue(slab), 0);
}

}  // namespace
