// The two trace deliverables as the host loads them, and the 2018 build
// driven from kvhost scripts: tracing an image file, bad image files, and a
// scene saved with the older block.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/core/classdirectory.h"
#include "host/core/interface.h"
#include "host/core/iparamb.h"
#include "host/gfx/picture.h"
#include "host/kvhost/plugin_loader.h"
#include "host/kvhost/scene_file.h"
#include "host/paramblk2/plcb.h"
#include "tests/fixtures/kvhost_run.h"

namespace {

namespace fs = std::filesystem;

// Loads each build with a fresh loader and checks the facts recorded about the library first, then
// the exported functions themselves. The ASSERT lines guard pointers and the class list that later
// lines use, while a failed EXPECT lets the remaining checks go on.
TEST(TraceDeliverables, EntryPointsAndClass) {
  struct Build {
    const char* file;
    unsigned long version;
  } builds[] = {{"KVTrace2018_x64.gup", 0x4E203200}, {"KVTrace2013_x64.gup", 0x3A982800}};
  for (const Build& b : builds) {
    SCOPED_TRACE(b.file);
    kvhost::PluginLoader loader;
    ASSERT_TRUE(loader.LoadLibrary(std::string(KV_PLUGIN_DIR) + "/" + b.file));
    const kvhost::LoadedLibrary* lib = loader.Find(b.file);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->version, b.version);
    EXPECT_EQ(lib->description, L"Kestrov");
    EXPECT_TRUE(lib->hasShutdown);
    ASSERT_EQ(lib->classes.size(), 1u);
    ClassDesc* cd = lib->classes[0];
    EXPECT_EQ(std::wstring(cd->ClassName()), L"KV Trace");
    EXPECT_EQ(std::wstring(cd->Category()), L"Kestrov");
    EXPECT_EQ(std::wstring(cd->InternalName()), L"KV_Trace");
    EXPECT_EQ(cd->SuperClassID(), 0x10u);
    EXPECT_EQ(cd->ClassID(), Class_ID(0x74c6104b, 0x2b39de85));
    EXPECT_EQ(cd->HInstance(), lib->module);
    using ClassFn = ClassDesc* (*)(int);
    using IntFn = int (*)();
    // The exports are looked up by name and cast by hand, so a signature declared wrongly here
    // would not be caught by the compiler. A name that is not exported gives null, which the
    // assertion below stops before any call is made.
    auto classDesc = reinterpret_cast<ClassFn>(dlsym(lib->dl, "LibClassDesc"));
    auto count = reinterpret_cast<IntFn>(dlsym(lib->dl, "LibNumberClasses"));
    auto init = reinterpret_cast<IntFn>(dlsym(lib->dl, "LibInitialize"));
    auto shutdown = reinterpret_cast<IntFn>(dlsym(lib->dl, "LibShutdown"));
    ASSERT_TRUE(classDesc && count && init && shutdown);
    // Index 0 must return the very descriptor the loader recorded, not an equal copy, and index 1,
    // just past the single class, must give null.
    EXPECT_EQ(classDesc(0), cd);
    EXPECT_EQ(classDesc(1), nullptr);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(init(), 1);
    EXPECT_EQ(shutdown(), 1);
    EXPECT_EQ(dlsym(lib->dl, "LibInit"), nullptr);
  }
}

// Gives each test its own scratch directory, made on construction and removed with its contents
// afterwards. Scripts, images and exported files reach each other through Path and Run.
struct TraceKvhost : ::testing::Test {
  // The process id keeps test programs running at the same time apart, and the test name separates
  // tests within one process.
  std::string tag = "trace-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::path dir = fs::path(KV_TEST_SCRATCH_DIR) / (tag + "-files");
  TraceKvhost() { fs::create_directories(dir); }
  ~TraceKvhost() override {
    // The error_code overload reports a failed removal through ec, so the destructor does not
    // throw.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Runs the script against the 2018 build, returns its output and hands the exit status back
  // through status. Callers assert a status of 0 before they look at the text or the exported
  // files.
  std::string Run(const std::string& script, int* status) {
    return kvtest::RunKvhostScript(KV_HOST_BINARY, KV_PLUGIN_DIR, "KVTrace2018_x64.gup", KV_TEST_SCRATCH_DIR, tag,
                                   script, status);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
};

// Counts lines that begin with prefix: rfind with position 0 can match only at the start. The
// blank in prefixes such as "v " matters, since it keeps "vt" and "vn" lines out of the count. A
// file that can't be opened counts as 0.
int CountLines(const std::string& path, const std::string& prefix) {
  std::ifstream in(path);
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
  return n;
}

TEST_F(TraceKvhost, TracesAnImageFileAndFallsBackOnABadOne) {
  Picture disc;
  disc.width = 16;
  disc.height = 8;
  // White everywhere, three bytes a pixel; the loop below darkens the disc.
  disc.rgb.assign(16 * 8 * 3, 255);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      // Distances are taken from pixel centres to the point (7, 4), with radius 3. Pixel (7, 4) is
      // 0.5 away on both axes, so it is dark, and its bytes start at (4 * 16 + 7) * 3 = 213.
      const double dx = x + 0.5 - 7, dy = y + 0.5 - 4;
      if (dx * dx + dy * dy <= 9) std::fill_n(&disc.rgb[size_t(y * 16 + x) * 3], 3, uint8_t(20));
    }
  ASSERT_TRUE(WritePng(Path("disc.png"), disc));
  std::ofstream(Path("bad.png")) << "no image";
  int status = -1;
  // Without relaxing and optimising the output is the classified grid, the
  // disc detached: each vertex of its outline is there twice.
  int outline = 0;
  // The same disc test as above, but with bounds, because the loop below also asks for pixels one
  // step outside the image, such as column -1 and row 8.
  auto dark = [](int x, int y) {
    const double dx = x + 0.5 - 7, dy = y + 0.5 - 4;
    return x >= 0 && x < 16 && y >= 0 && y < 8 && dx * dx + dy * dy <= 9;
  };
  for (int r = 0; r <= 8; ++r)
    for (int c = 0; c <= 16; ++c) {
      // Counts the dark pixels among the four that meet at grid point (c, r); one to three means
      // the outline passes through it. At (7, 1) the two pixels above are light and the two below
      // dark, so n is 2 and the point counts.
      const int n = dark(c - 1, r - 1) + dark(c, r - 1) + dark(c - 1, r) + dark(c, r);
      outline += n > 0 && n < 4;
    }
  // One run makes three exports. The good image is assigned again before enabled goes false, so
  // the plain result in off.obj comes from the switch and not from the bad file.
  const std::string out = Run("t = KV_Trace width:32 length:16 relax:false optimizeInterior:false "
                              "optimizeExterior:false bitmap:\"" + Path("disc.png") + "\"\n"
                              "print t.name\n"
                              "print t.colorThresholdV\n"
                              "print t.relaxIterations\n"
                              "print t.seed\n"
                              "print t.shellMapSize\n"
                              "exportFile \"" + Path("disc.obj") + "\"\n"
                              "t.bitmap = \"" + Path("bad.png") + "\"\n"
                              "exportFile \"" + Path("bad.obj") + "\"\n"
                              "t.bitmap = \"" + Path("disc.png") + "\"\n"
                              "t.enabled = false\n"
                              "exportFile \"" + Path("off.obj") + "\"\n",
                              &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("\"KV_Trace001\"\n0.4\n2\n12345\n10.0\n"), std::string::npos) << out;
  // All 16 x 8 cells give two triangles each, 256 in total. The vertices are the 17 x 9 = 153 grid
  // points plus one more for each outline point.
  EXPECT_EQ(CountLines(Path("disc.obj"), "f "), 256);
  EXPECT_EQ(CountLines(Path("disc.obj"), "v "), 17 * 9 + outline);
  // A file that is no image leaves the plain rectangle of two triangles, and so does a disabled
  // object.
  EXPECT_EQ(CountLines(Path("bad.obj"), "f "), 2);
  EXPECT_EQ(CountLines(Path("off.obj"), "f "), 2);
}

// The later stages and the rollouts from a script, as a user works them:
// the eight rollouts, the aspect button and its undo, Create Shape with
// SHIFT, Show Current (a frame-buffer window, or with SHIFT the shell's
// Explorer), a fractured and shelled interior, and a saved scene that
// opens to the same result.
TEST_F(TraceKvhost, StagesAndRolloutsFromAScript) {
  // A black block on white, columns 3 to 8 and rows 2 to 5, so its outline is a plain rectangle
  // whose corner positions can be worked out by hand.
  Picture img;
  img.width = 16;
  img.height = 8;
  img.rgb.assign(16 * 8 * 3, 255);
  for (int y = 2; y < 6; ++y)
    for (int x = 3; x < 9; ++x) std::fill_n(&img.rgb[size_t(y * 16 + x) * 3], 3, uint8_t(0));
  ASSERT_TRUE(WritePng(Path("block.png"), img));
  int status = -1;
  // The order of the script matters. The aspect button is pressed again after the undo because the
  // knot positions checked below need the length of 150. The trace is selected again after Create
  // Shape, which leaves the new shape selected, so that the Bitmap rollout is there for the next
  // presses.
  const std::string out = Run("t = KV_Trace width:300 length:10 relax:false bitmap:\"" + Path("block.png") + "\"\n"
                              "select t\n"
                              "max modify mode\n"
                              "writeRollouts \"" + Path("rollouts.txt") + "\"\n"
                              "uiPress \"Parameters\" 1106\n"
                              "print t.length\n"
                              "max undo\n"
                              "print t.length\n"
                              "uiPress \"Parameters\" 1106\n"
                              "uiPress \"Interior\" 1141 shift:true\n"
                              "select t\n"
                              "max modify mode\n"
                              "print (numSplines $Shape001)\n"
                              "print (numKnots $Shape001 1)\n"
                              "print (getKnotPoint $Shape001 1 1)\n"
                              "print (getOutVec $Shape001 1 1)\n"
                              "uiPress \"Bitmap / TextureMap\" 1043\n"
                              "uiPress \"Bitmap / TextureMap\" 1043 shift:true\n"
                              "t.fractureInterior = true\n"
                              "t.fractureCount = 4\n"
                              "t.shellLock = false\n"
                              "t.shellInterior = true\n"
                              "t.shellInteriorAmount = 5\n"
                              "t.shellInteriorVar = 2\n"
                              "exportFile \"" + Path("all.obj") + "\"\n"
                              "saveMaxFile \"" + Path("scene.kvs") + "\"\n"
                              "loadMaxFile \"" + Path("scene.kvs") + "\"\n"
                              "exportFile \"" + Path("again.obj") + "\"\n",
                              &status);
  ASSERT_EQ(status, 0) << out;
  // A 16 x 8 image: the length follows the width at half of it; undo puts
  // the 10 back.
  EXPECT_NE(out.find("150.0\n10.0\n"), std::string::npos) << out;
  // The 6 x 4 block's outline: four smooth knots, its top-left corner first
  // in the walk, x -300 * 5 / 16 .. 300 * (9 / 16 - 0.5), y 75 .. -75.
  EXPECT_NE(out.find("1\n4\n[-93.75,37.5,0]\n"), std::string::npos) << out;
  EXPECT_NE(out.find("-- Frame buffer \"Kestrov Trace - Bitmap\": 16 x 8"), std::string::npos) << out;
  EXPECT_NE(out.find("-- Shell \"open\" explorer.exe /select,\"" + Path("block.png") + "\""), std::string::npos)
      << out;
  std::ifstream in(Path("rollouts.txt"));
  std::string rollouts((std::istreambuf_iterator<char>(in)), {});
  // Each search starts where the previous title was found, so the rollouts must appear in this
  // order. A missing title leaves the position unchanged, and the titles after it are still
  // checked.
  size_t at = 0;
  for (const char* title : {"Parameters", "Bitmap / TextureMap", "Interior", "Exterior", "Extension / Shell",
                            "Output Selection", "Advanced Parameters", "Kestrov Parameters"}) {
    const size_t found = rollouts.find(std::string("Rollout \"") + title + "\"", at);
    EXPECT_NE(found, std::string::npos) << title;
    at = found == std::string::npos ? at : found;
  }
  // The interior's back (1) and walls (2) are there, and the shape's
  // closed outline.
  std::ifstream all(Path("all.obj"));
  const std::string obj((std::istreambuf_iterator<char>(all)), {});
  EXPECT_NE(obj.find("usemtl mat_1\n"), std::string::npos);
  EXPECT_NE(obj.find("usemtl mat_2\n"), std::string::npos);
  EXPECT_EQ(CountLines(Path("all.obj"), "l "), 1);
  std::ifstream again(Path("again.obj"));
  // The whole text is compared, so the random parts, the fracture and the varied shell amount,
  // must come out the same after loading and not merely have equal counts.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), obj);
}

// A scene whose trace object still holds the older, version-0 block: made
// here through the loaded deliverable, then opened by kvhost.
TEST_F(TraceKvhost, OpensASceneSavedWithTheOlderBlock) {
  const std::string scene = Path("old.kvs");
  {
    // The loader lives in this inner block only. The scene is reset first and the classes are
    // taken out of the directory after it, both while the loader still exists, and kvhost opens
    // the file afterwards.
    kvhost::PluginLoader loader;
    ASSERT_TRUE(loader.LoadLibrary(std::string(KV_PLUGIN_DIR) + "/KVTrace2018_x64.gup"));
    for (ClassDesc* c : loader.Find("KVTrace2018_x64.gup")->classes) ClassDirectory::Instance().Add(c);
    ClassDesc* cd = loader.Find("KVTrace2018_x64.gup")->classes[0];
    auto* obj = dynamic_cast<ReferenceTarget*>(static_cast<Animatable*>(cd->Create(TRUE)));
    ASSERT_NE(obj, nullptr);
    // Version 0 kept parameters by index, in id order without 1, 49 and 56.
    std::vector<ParamBlockDescID> layout;
    // Ids 0 to 55 without 1 and 49 make 54 entries, and the position in layout becomes the
    // parameter's index. Leaving an id out shifts all later ones, so the types must be listed by
    // id and not by index.
    for (DWORD id = 0; id <= 55; ++id) {
      if (id == 1 || id == 49) continue;
      const bool isFloat = id == 4 || id == 5 || id == 6 || id == 9 || id == 10 || id == 12 || id == 13 || id == 17 ||
                           (id >= 19 && id <= 22) || id == 24 || id == 41 || id == 42 || id == 44 || id == 45 ||
                           id == 47 || id == 48 || id == 51 || id == 55;
      const bool isInt = id == 11 || id == 14 || id == 15 || id == 18 || id == 28 || id == 31 || id == 33 ||
                         id == 50 || id == 52;
      // The tests run in order: id 3 is the colour, then the float and int lists apply, and
      // whatever is in none of them becomes a bool.
      layout.push_back({id == 3 ? TYPE_RGBA : isFloat ? TYPE_FLOAT : isInt ? TYPE_INT : TYPE_BOOL, nullptr, FALSE, id});
    }
    ASSERT_EQ(layout.size(), 54u);
    IParamBlock* old = CreateParameterBlock(layout.data(), int(layout.size()), 0);
    // Turns an id into its position in layout, or -1 when it was left out. Id 17 sits at index 16,
    // after one gap, and id 55 at index 53, after two.
    auto index = [&](DWORD id) {
      for (size_t i = 0; i < layout.size(); ++i)
        if (layout[i].id == id) return int(i);
      return -1;
    };
    old->SetValue(index(55), 0, 9.f);   // width
    old->SetValue(index(17), 0, 3.f);   // length
    old->SetValue(index(33), 0, 4242);  // seed
    old->SetValue(index(0), 0, 1);      // autoUpdate
    old->SetValue(index(7), 0, 1);      // enabled
    {
      // Load has to come before ReplaceReference, and loading has to stay alive across both calls,
      // hence the braces around them.
      ILoad loading({});  // the slot takes the older block while its conversion waits
      obj->Load(&loading);
      ASSERT_EQ(obj->ReplaceReference(0, old), REF_SUCCEED);
    }
    // The node name is how the script below finds the object again, as $Legacy.
    GetCOREInterface()->CreateObjectNode(static_cast<Object*>(obj), L"Legacy");
    std::string error;
    ASSERT_TRUE(kvhost::SaveScene(scene, error)) << error;
    GetCOREInterface()->ResetScene();
    for (ClassDesc* c : loader.Find("KVTrace2018_x64.gup")->classes) ClassDirectory::Instance().Remove(c);
  }
  int status = -1;
  // The width and seed must be the values put into the old block. The third print reads a
  // parameter that is not among the five set above.
  const std::string out = Run("loadMaxFile \"" + scene + "\"\n"
                              "print $Legacy.width\n"
                              "print $Legacy.seed\n"
                              "print $Legacy.optimizeRemoveCollinear\n"
                              "exportFile \"" + Path("legacy.obj") + "\"\n",
                              &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("9.0\n4242\ntrue\n"), std::string::npos) << out;
  // No bitmap was ever set, so the export is the plain rectangle of two triangles.
  EXPECT_EQ(CountLines(Path("legacy.obj"), "f "), 2);
}

}  // namespace

// Made with the creation tool: the clicks land on the construction plane
// of the view clicked in, whatever the view's pixels; one click and a
// drag, two clicks at one point, a click let go at once (right click).
TEST_F(TraceKvhost, MadeByMouseInTheViewports) {
  int status = -1;
  // The first two points are opposite corners, and the node lands midway between them. For b the
  // second entry is a press at (20, 20) dragged to (4, 2), and the release point counts: 10 - 4 =
  // 6 wide, 10 - 2 = 8 long, centred at (7, 6). Two clicks at one point still make an object of
  // size 0, but a single click makes none, so d is undefined.
  const std::string out = Run("a = mouseCreate #KV_Trace #([0,0,0], [100,50,0])\n"
                              "format \"% % %\\n\" a.width a.length a.pos\n"
                              "b = mouseCreate #KV_Trace #([10,10,0], #([20,20,0], [4,2,0])) view:#top\n"
                              "format \"% % %\\n\" b.width b.length b.pos\n"
                              "c = mouseCreate #KV_Trace #([2,2,0], [2,2,0]) view:#top width:320 height:200\n"
                              "format \"% % %\\n\" c.width c.length c.pos\n"
                              "d = mouseCreate #KV_Trace #([2,2,0])\n"
                              "print (d == undefined)\n",
                              &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("100.0 50.0 [50,25,0]\n6.0 8.0 [7,6,0]\n0.0 0.0 [2,2,0]\ntrue\n"), std::string::npos) << out;
}
