// Scripts on the scene: a plug-in object created by class name, its
// parameters set and read by name, its mixin functions called with key
// arguments, node properties, modifiers, and failed lines undone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/bmm/texmaps.h"
#include "host/core/classdirectory.h"
#include "host/core/coreclasses.h"
#include "host/core/hold.h"
#include "host/core/inode.h"
#include "host/core/interface.h"
#include "host/kvhost/obj_io.h"
#include "host/kvhost/script_interp.h"
#include "host/kvhost/script_scene.h"
#include "host/mesh/primitive_objects.h"
#include "host/script/listener.h"

// Declared here by hand, with C linkage, so the name links without a header. The fixture uses it
// to fetch the two class descriptors, 0 and 1, that it registers for each test.
extern "C" ClassDesc* LibClassDesc(int i);

namespace {

using kvhost::script::Interpreter;

// Gives each test its own interpreter and scene binding. The scene, the class directory and the
// undo stack are shared by the whole process, so TearDown has to clean up what a test left in the
// scene and the directory.
class ScriptScene : public ::testing::Test {
 protected:
  void SetUp() override {
    ClassDirectory::Instance().Add(LibClassDesc(0));
    ClassDirectory::Instance().Add(LibClassDesc(1));
    scene_ = kvhost::script::MakeSceneBinding();
    // The interpreter gets a bare pointer, and the binding stays owned by the fixture.
    in_.SetScene(scene_.get());
  }
  void TearDown() override {
    // The scene is emptied while the class descriptors are still registered, so no object of these
    // classes is left in it when they are removed.
    GetCOREInterface()->ResetScene();
    ClassDirectory::Instance().Remove(LibClassDesc(0));
    ClassDirectory::Instance().Remove(LibClassDesc(1));
  }
  // Runs a script in the fixture's interpreter, so variables set by one call can be used by the
  // next. It returns only what this call printed. With expectOk false the run has to fail, and the
  // returned text is the error message, which the caller may check or ignore. The name t is what
  // messages show as "in t".
  std::string Run(const char* src, bool expectOk = true) {
    kv::ListenerCapture cap;
    EXPECT_EQ(in_.Run(kv::FromUTF8(src), L"t"), expectOk) << src << "\n" << cap.Text();
    return cap.Text();
  }
  int NodeCount() { return int(GetCOREInterface()->AllNodes().size()); }

  // Declared before the interpreter and therefore destroyed after it, so the pointer handed over
  // in SetUp does not dangle.
  std::unique_ptr<kvhost::script::SceneBinding> scene_;
  Interpreter in_;
};

TEST_F(ScriptScene, ParametersByNameInScriptUnits) {
  // Keywords of one call go to two places: count and size are parameters of the object, while name
  // and pos belong to the node that holds it.
  Run("f = KVMixinFixture count:5 size:2.5 spin:90 amount:25 name:\"Fix\" pos:[1,2,3]");
  struct Case { const char* expr; const char* printed; };
  // What the creating line did not mention must read as its default, such as true for enabled,
  // undefined for an empty reference and #() for an empty table. The type shows in the text: count
  // prints as 5, but spin, given as 90, comes back as 90.0.
  std::vector<Case> cases = {
      {"$Fix.count", "5"},          {"$Fix.size", "2.5"},
      {"$Fix.spin", "90.0"},        {"$Fix.amount", "25.0"},
      {"$Fix.enabled", "true"},     {"$Fix.offset", "[0,0,0]"},
      {"$Fix.tint", "(color 255 0 0)"}, {"$Fix.label", "\"none\""},
      {"$Fix.target", "undefined"}, {"$Fix.ids", "#()"},
      {"$Fix.pos", "[1,2,3]"},      {"$Fix.name", "\"Fix\""},
      {"$Fix.version", "1.02"},     {"$Fix.modifiers", "#()"},
      {"$Fix.ratio", "1.0"},        {"$Fix.file", "\"\""},
      {"$Fix.map", "undefined"},    {"$Fix.files", "#()"},
      {"$Fix.maps", "#()"},         {"$Fix.image", "undefined"},
  };
  for (const Case& c : cases) {
    FPValue v;
    std::wstring err;
    ASSERT_TRUE(in_.Evaluate(kv::FromUTF8(c.expr), v, err)) << c.expr << ": " << kv::ToUTF8(err);
    // Formats the value directly, so the expected text has no line break as it would after a
    // print.
    EXPECT_EQ(kv::ToUTF8(kv::PrintValue(v).str()), c.printed) << c.expr;
  }
  // The tables convert their items: the whole number 1 in weights reads back as 1.0. A node may
  // also refer to itself, both as target and in nodes.
  EXPECT_EQ(Run("$Fix.ids = #(4, 5); $Fix.weights = #(0.5, 1); $Fix.nodes = #($Fix); $Fix.target = $Fix\n"
                "$Fix.label = \"x\"; $Fix.enabled = false; $Fix.tint = (color 0 255 0)\n"
                "print $Fix.ids; print $Fix.weights; print $Fix.nodes; print $Fix.target; print $Fix.label\n"
                "print $Fix.enabled"),
            "#(4, 5)\n#(0.5, 1.0)\n#($Fix)\n$Fix\n\"x\"\nfalse\n");
}

// A parameter table read is the block's values: an item written through
// the parameter goes back to the block, one written through a variable
// holding the read does not.
TEST_F(ScriptScene, ParameterTableItemsAreWrittenBackToTheBlock) {
  Run("f = KVMixinFixture name:\"Fix\"");
  // The item written through $Fix.ids turns #(4, 5) into #(4, 9) in the block. The variable x then
  // holds values that were read out, so x[1] = 0 gives #(0, 9) in x and leaves the block at #(4,
  // 9).
  EXPECT_EQ(Run("$Fix.ids = #(4, 5); $Fix.ids[2] = 9; print $Fix.ids\n"
                "x = $Fix.ids; x[1] = 0; print $Fix.ids; print x"),
            "#(4, 9)\n#(4, 9)\n#(0, 9)\n");
}

// delete answers the number of nodes it deleted: a node named twice counts once.
TEST_F(ScriptScene, DeleteCountsEachNodeOnce) {
  Run("b = KVMixinFixture name:\"B\"; c = KVMixinFixture name:\"C\"");
  // Four entries name two different nodes, so the answer is 2. They were the only nodes in the
  // scene, which is why the count below is 0.
  EXPECT_EQ(Run("print (delete #(b, b, c, b))"), "2\n");
  EXPECT_EQ(NodeCount(), 0);
}

TEST_F(ScriptScene, MixinFunctionsWithKeyArguments) {
  Run("f = KVMixinFixture count:2");
  // The calls build on one another: count starts at 2, bump without an argument adds 1 and gives
  // 3, and amount:10 gives 13, which is then also the value of count. The sum is (1 + 2.5) * 2 =
  // 7.0.
  EXPECT_EQ(Run("print (f.bump()); print (f.bump amount:10); print f.count; print (f.sum #(1, 2.5) scale:2)"),
            "3\n13\n13\n7.0\n");
  EXPECT_EQ(Run("f.fail \"g\"", false), "-- Runtime error: No group with that name exists\n-- in t, line 1\n");
  EXPECT_EQ(Run("f.bump amount:\"x\"", false), "-- Runtime error: Unable to convert: \"x\" to type: Integer\n-- in t, line 1\n");
  // One infinite item is enough to refuse the array as a whole, and the message shows the array
  // and not only the item.
  EXPECT_EQ(Run("f.sum #(1, 1e30 * 1e30)", false),
            "-- Runtime error: Unable to convert: #(1, 1e+INF) to type: Array\n-- in t, line 1\n");
  // Infinity minus infinity is not a number, so this covers nan separately from the infinite case
  // above.
  EXPECT_EQ(Run("f.sum #(1) scale:(1e30 * 1e30 - 1e30 * 1e30)", false),
            "-- Runtime error: Unable to convert: nan to type: Float\n-- in t, line 1\n");
  EXPECT_EQ(Run("f.version = 2", false), "-- Runtime error: Cannot set read-only property: version\n-- in t, line 1\n");
  // The object was created without a name, so the message shows the one it was given
  // automatically, with a number at the end.
  EXPECT_EQ(Run("f.nope 1", false), "-- Runtime error: Unknown property: \"nope\" in $MixinFixture001\n-- in t, line 1\n");
}

TEST_F(ScriptScene, FailedLineLeavesTheSceneAsItWas) {
  Run("f = KVMixinFixture name:\"Keep\" count:4");
  int nodes = NodeCount();
  struct Case { const char* source; };
  // The cases run one after another on the same node and are checked once at the end, so a change
  // left behind by one of them would still show. They fail at different moments: before a node
  // exists, after it exists, or after earlier assignments have already been made.
  std::vector<Case> cases = {
      {"KVMixinFixture name:\"Bad\" count:\"many\""},   // refused parameter: nothing created
      {"KVMixinFixture name:\"Bad2\" pos:\"here\""},    // refused node keyword after the node exists
      {"$Keep.count = 9; $Keep.nope = 1"},             // an earlier statement on the line is undone too
      {"($Keep.count = 50; $Keep.label = 3)"},          // one statement: both assignments undone
      {"$Keep.pos = [0, 0, 1e40 * 1e40]"},              // no NaN or infinite transform reaches the node
      {"$Keep.count = 1e30"},                           // no int for these numbers
      {"$Keep.count = -3e9"},
      {"$Keep.ids = #(7, 1e30)"},                       // a table keeps its items when one is refused
      {"KVMixinFixture name:\"Bad3\" count:1e30"},
      {"$Keep.tint = [1e30 * 1e30, 0, 0]"},             // nor an infinite colour
      {"$Keep.size = 1e30 * 1e30"},
      // A map slot takes maps only (a saved scene would not load otherwise).
      {"addModifier $Keep (KVFixtureMod()); $Keep.map = $Keep.modifiers[1]"},
      {"$Keep.maps = #(undefined, $Keep)"},
  };
  for (const Case& c : cases) Run(c.source, false);
  EXPECT_EQ(NodeCount(), nodes);
  EXPECT_EQ(GetCOREInterface()->GetINodeByName(L"Bad"), nullptr);
  EXPECT_EQ(GetCOREInterface()->GetINodeByName(L"Bad2"), nullptr);
  EXPECT_EQ(GetCOREInterface()->GetINodeByName(L"Bad3"), nullptr);
  // Reads back what the cases tried to change. The modifier count of 0 shows that the modifier
  // added just before the refused map assignment was taken away again.
  EXPECT_EQ(Run("print $Keep.count; print $Keep.label; print $Keep.pos; print $Keep.ids; print $Keep.tint\n"
                "print $Keep.map; print $Keep.maps; print $Keep.modifiers.count"),
            "4\n\"none\"\n[0,0,0]\n#()\n(color 255 0 0)\nundefined\n#()\n0\n");
}

// The undo unit is the source line: every top-level statement that starts
// on the failed line is undone, statements of earlier lines stay done.
TEST_F(ScriptScene, AFailedLineIsUndoneWholeAndEarlierLinesStay) {
  Run("f = KVMixinFixture name:\"Keep\" count:4");
  int nodes = NodeCount();
  struct Case {
    const char* source;
    const char* after;  // $Keep.count and $Keep.label after the failed run
  };
  std::vector<Case> cases = {
      {"$Keep.count = 9; $Keep.nope = 1", "4 none"},
      {"$Keep.count = 9\n$Keep.nope = 1", "9 none"},
      {"$Keep.count = 9\n$Keep.label = \"x\"; KVMixinFixture name:\"Extra\"; $Keep.count = \"y\"", "9 none"},
      // A statement belongs to the line it starts on, wherever it ends.
      {"($Keep.count = 9\n$Keep.label = \"x\"); $Keep.nope = 1", "9 x"},
      {"$Keep.count = 9; ($Keep.label = \"x\"\n$Keep.nope = 1)", "4 none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // Some cases leave 9 or x behind, as they should, so each one begins by setting both values
    // back.
    Run("$Keep.count = 4; $Keep.label = \"none\"");
    Run(c.source, false);
    // Unlike print, format writes the string without quotes and adds no line break, so the text
    // can be compared directly.
    EXPECT_EQ(Run("format \"% %\" $Keep.count $Keep.label"), c.after);
    EXPECT_EQ(NodeCount(), nodes);
  }
}

TEST_F(ScriptScene, EachSuccessfulLineIsOneUndoStep) {
  Run("f = KVMixinFixture name:\"U\" count:1");
  // The undo stack may already hold steps, such as the one for creating the node, so only the
  // difference is checked.
  int steps = theHold.NumUndoSteps();
  // Three assignments on two lines make two steps, with count = 2 and label = "two" sharing the
  // first.
  Run("$U.count = 2; $U.label = \"two\"\n$U.count = 3");
  EXPECT_EQ(theHold.NumUndoSteps(), steps + 2);
  // The report runs between undo and redo. It changes nothing, and it must neither add a step nor
  // drop the steps waiting to be redone, or the following calls would not give these results.
  const char* report = "format \"% %\" $U.count $U.label";
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(Run(report), "2 two");
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(Run(report), "1 none");
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(Run(report), "2 two");
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(Run(report), "3 two");
}

TEST_F(ScriptScene, ALineThatLoadsASceneIsHeldAfterTheLoad) {
  // The process id in the name keeps test runs that go on at the same time from using the same
  // file.
  std::string path = (std::filesystem::temp_directory_path() / ("kv_line_load_" + std::to_string(::getpid()) + ".kvs")).string();
  Run(("KVMixinFixture name:\"L\" count:5\nsaveMaxFile \"" + path + "\"").c_str());
  // The load succeeds, and what follows it on the line changes count, adds a node and then fails.
  // Those changes must be undone against the loaded scene, where count is 5, not against the one
  // it replaced.
  std::string line = "loadMaxFile \"" + path + "\"; $L.count = 6; KVMixinFixture name:\"M\"; $L.count = \"x\"";
  Run(line.c_str(), false);
  EXPECT_EQ(Run("print $L.count"), "5\n");
  EXPECT_EQ(GetCOREInterface()->GetINodeByName(L"M"), nullptr);
  Run(("loadMaxFile \"" + path + "\"; $L.count = 7").c_str());
  // A single undo takes back count = 7 and reaches the loaded value of 5. The load leaves no step
  // under it, so the next undo has nothing to do.
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(Run("print $L.count"), "5\n");
  EXPECT_FALSE(theHold.Undo());  // loading is not undone
  std::filesystem::remove(path);
}

TEST_F(ScriptScene, NodePropertiesAndSceneFunctions) {
  // Assigning a.pos.z changes one component of a node property, so it only counts if the whole
  // position is written back to the node: [0,0,10] becomes [0,0,5].
  EXPECT_EQ(Run("a = KVMixinFixture name:\"A\" pos:[0,0,10] scale:[2,2,2]\n"
                "a.wirecolor = (color 10 20 30); print a.wirecolor; print a.scale; print a.pos\n"
                "a.pos.z = 5; print a.pos\n"
                "a.name = \"Renamed\"; print (getNodeByName \"Renamed\")\n"
                "select a"),
            "(color 10 20 30)\n[2,2,2]\n[0,0,10]\n[0,0,5]\n$Renamed\n");
  ASSERT_EQ(GetCOREInterface()->GetSelNodeCount(), 1);
  EXPECT_EQ(std::wstring(GetCOREInterface()->GetSelNode(0)->GetName()), L"Renamed");
}

TEST_F(ScriptScene, SelectionHoldsTheSelectedNodesInSceneOrderAndNoDeletedOne) {
  // The nodes are selected as c, a but the loop shows A before C. Creating nodes does not select
  // them, and deleting a takes it out of the selection, leaving 1. The final local variable hides
  // the built-in selection.
  EXPECT_EQ(Run("a = KVMixinFixture name:\"A\"\nb = KVMixinFixture name:\"B\"\nc = KVMixinFixture name:\"C\"\n"
                "print selection.count\n"
                "select #(c, a)\nfor n in selection do print n.name\n"
                "delete a\nprint selection.count\n"
                "clearSelection()\nprint selection.count\n"
                "local selection = 7\nprint selection"),
            "0\n\"A\"\n\"C\"\n1\n0\n7\n");
}

TEST_F(ScriptScene, AnimateOnSetsKeysAndLightsAreMadeByName) {
  // SetUp registers only the two fixture classes, so Box has to be made known first.
  RegisterPrimitiveClasses();
  // The key at frame 10 puts b at x = 100, so halfway, at frame 5, it is at 50. With animate off,
  // a height set at frame 20 makes no key and holds at frame 0 too. Keys of 8 at frame 10 and 12
  // at frame 20 give 10 at frame 15. The spot light was given no farAttenEnd and shows its
  // default, 200.
  EXPECT_EQ(Run("b = Box length:10 width:10 height:10\n"
                "animate on (at time 10f b.pos = [100,0,0])\n"
                "at time 5f print b.pos\n"
                "animate off (at time 20f b.height = 4)\n"
                "at time 0f print b.height\n"
                "animate on (at time 10f b.height = 8; at time 20f b.height = 12)\n"
                "at time 15f print b.height\n"
                "o = Omnilight farAttenEnd:80 pos:[0,0,5]\n"
                "print o.farAttenEnd\n"
                "s = freeSpot()\n"
                "print s.farAttenEnd"),
            "[50,0,0]\n4.0\n10.0\n80.0\n200.0\n");
}

TEST_F(ScriptScene, ModifiersAddedAndTheirParametersSetByName) {
  // A newly added modifier becomes number 1 and pushes the others down. The one created with
  // strength:2 was added first, so it is found at index 2, and that is the one whose fragment_go
  // is set.
  EXPECT_EQ(Run("b = KVMixinFixture name:\"Box001\"\n"
                "addModifier b (KVFixtureMod strength:2)\n"
                "addModifier b (KVFixtureMod())\n"
                "$Box001.modifiers[2].fragment_go = true\n"
                "print $Box001.modifiers.count; print $Box001.modifiers\n"
                "print $Box001.modifiers[1].fragment_go; print $Box001.modifiers[2].fragment_go\n"
                "print $Box001.modifiers[2].strength"),
            "2\n#(<KVFixtureMod>, <KVFixtureMod>)\nfalse\ntrue\n2.0\n");
  EXPECT_EQ(Run("$Box001.modifiers[3].fragment_go = true", false),
            "-- Runtime error: Array index out of bounds: 3\n-- in t, line 1\n");
  EXPECT_EQ(Run("$Box001.modifiers[1].fragment_go = 1", false),
            "-- Runtime error: Unable to convert: 1 to type: Boolean\n-- in t, line 1\n");
  // The unknown keyword fails while the modifier is being created, before addModifier can attach
  // it, so the count below is still 2.
  EXPECT_EQ(Run("addModifier $Box001 (KVFixtureMod nothing:1)", false),
            "-- Runtime error: Unknown property: \"nothing\" in KVFixtureMod\n-- in t, line 1\n");
  EXPECT_EQ(Run("print $Box001.modifiers.count"), "2\n");
  // A Boolean-typed parameter holding a choice reads and takes whole numbers
  // (true/false as 1/0); a plain Boolean still wants true or false.
  EXPECT_EQ(Run("m = $Box001.modifiers[1]\nprint m.fragment_mode\nm.fragment_mode = 2\nprint m.fragment_mode\n"
                "m.fragment_mode = true\nprint m.fragment_mode\naddModifier $Box001 (KVFixtureMod fragment_mode:2)\n"
                "print $Box001.modifiers[1].fragment_mode"),
            "0\n2\n1\n2\n");
  // A fraction, a string and undefined have no whole-number meaning here, and the refused value
  // must leave the stored 2 in place, as the check after the loop shows.
  for (const char* bad : {"1.5", "\"2\"", "undefined"})
    EXPECT_EQ(Run((std::string("$Box001.modifiers[1].fragment_mode = ") + bad).c_str(), false),
              std::string("-- Runtime error: Unable to convert: ") + bad + " to type: Boolean\n-- in t, line 1\n")
        << bad;
  EXPECT_EQ(Run("print $Box001.modifiers[1].fragment_mode"), "2\n");
}

TEST_F(ScriptScene, ValuesOfNodesFromAReplacedSceneAreRefused) {
  Run("a = KVMixinFixture name:\"Gone\"; keep = #(a)");
  // The scene is emptied from the host and not by a script, so the interpreter still holds a and
  // keep, whose node is gone.
  GetCOREInterface()->ResetScene();
  // Printing such a value is allowed and shows a placeholder. Using it is an error, whether for a
  // property, for a function call or as an item inside an array.
  EXPECT_EQ(Run("print a"), "<Deleted scene node>\n");
  EXPECT_EQ(Run("a.count = 1", false), "-- Runtime error: Attempt to access deleted scene object\n-- in t, line 1\n");
  EXPECT_EQ(Run("a.bump()", false), "-- Runtime error: Attempt to access deleted scene object\n-- in t, line 1\n");
  EXPECT_EQ(Run("select keep", false), "-- Runtime error: Attempt to access deleted scene object\n-- in t, line 1\n");
}

TEST_F(ScriptScene, MeshFilesImportAndExportInWorldSpace) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("kv_script_obj_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string in = (dir / "tri.obj").string(), out = (dir / "out.obj").string();
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the script opens it.
  std::ofstream(in) << "g Plate\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
  // The file is imported twice. The first node takes the group name Plate, the second becomes
  // Plate001, and only the first is moved and selected for the export.
  std::string script = "importFile \"" + in + "\"\nimportFile \"" + in + "\"\n$Plate.pos = [10, 0, 0]\n"
                       "select $Plate\nexportFile \"" + out + "\" selectedOnly:true\nprint (getNodeByName \"Plate001\")";
  EXPECT_EQ(Run(script.c_str()), "$Plate001\n");
  std::vector<NamedMesh> back;
  std::string err;
  ASSERT_TRUE(ReadObj(out, back, &err)) << err;
  // One mesh means that selectedOnly kept Plate001 out of the file.
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].name, "Plate");
  ASSERT_EQ(back[0].mesh.getNumVerts(), 3);
  // The second vertex was at x = 1 and its node stands at x = 10, so world space gives 11. A file
  // in object space would still have 1.
  EXPECT_FLOAT_EQ(back[0].mesh.getVert(1).x, 11.0f);
  int nodes = NodeCount();
  // The vertex has two coordinates and the face names vertex 9, which does not exist. Neither this
  // file nor the missing one may leave a node behind.
  std::ofstream(dir / "bad.obj") << "v 0 0\nf 1 2 9\n";
  std::string bad = "importFile \"" + (dir / "bad.obj").string() + "\"";
  Run(bad.c_str(), false);
  std::string missing = "importFile \"" + (dir / "none.obj").string() + "\"";
  Run(missing.c_str(), false);
  EXPECT_EQ(NodeCount(), nodes);
  fs::remove_all(dir);
}

TEST_F(ScriptScene, LoadingASceneForgetsObjectsOfTheOldOne) {
  std::string path = (std::filesystem::temp_directory_path() / ("kv_script_scene_" + std::to_string(::getpid()) + ".kvs")).string();
  // The modifier is kept both in a variable and inside an array, since loading has to clear both
  // places.
  std::string save = "b = KVMixinFixture name:\"B\"\naddModifier b (KVFixtureMod strength:3)\nm = b.modifiers[1]\n"
                     "keep = #(m, 1)\nsaveMaxFile \"" + path + "\"";
  Run(save.c_str());
  // After the load m is undefined, and so is the first item of keep, but the plain number beside
  // it stays. Asking the new scene for $B still finds the saved strength of 3.
  std::string load = "loadMaxFile \"" + path + "\"\nprint m; print keep; print $B.modifiers[1].strength";
  EXPECT_EQ(Run(load.c_str()), "undefined\n#(undefined, 1)\n3.0\n");
  std::filesystem::remove(path);
}

TEST_F(ScriptScene, BitmapParametersTakeAFileNameAndSaveWithTheScene) {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("kv_script_bitmap_" + std::to_string(::getpid()) + ".kvs")).string();
  Run("b = KVMixinFixture name:\"B\" image:\"pictures/a.png\"");
  EXPECT_EQ(Run("print $B.image"), "\"pictures/a.png\"\n");
  EXPECT_NE(Run("$B.image = 3", false).find("Unable to convert: 3 to type: Bitmap"), std::string::npos);
  // The parameter is cleared after saving, so the name printed at the end can only have come from
  // the file.
  EXPECT_EQ(Run(("saveMaxFile \"" + path + "\"\n$B.image = undefined\nprint $B.image\nloadMaxFile \"" + path +
                 "\"\nprint $B.image").c_str()),
            "undefined\n\"pictures/a.png\"\n");
  std::filesystem::remove(path);
}

TEST_F(ScriptScene, TextureMapsAreMadeByNameAssignedRenderedAndSavedWithTheScene) {
  RegisterTexmapClasses();
  const std::string base = (std::filesystem::temp_directory_path() /
                            ("kv_script_maps_" + std::to_string(::getpid()))).string();
  const std::string scenePath = base + ".kvs", picture = base + ".png";
  // The parentheses make the new Checker, with its own keywords, a single value for map. The table
  // takes maps that are created inside the array in the same way.
  Run("f = KVMixinFixture name:\"F\" map:(Checker color1:(color 255 0 0) U_Tiling:2)\n"
      "$F.maps = #(Noise size:3, Bitmaptexture filename:\"a.png\")");
  EXPECT_EQ(Run("print $F.map; print $F.map.color1; print $F.maps[2].filename"),
            "<Checker>\n(color 255 0 0)\n\"a.png\"\n");
  EXPECT_NE(Run("$F.map = $F", false).find("to type: TextureMap"), std::string::npos);
  EXPECT_NE(Run("Checker colour:1", false).find("Unknown property: \"colour\""), std::string::npos);

  // Rendered at the script's size: the lower left check is color1.
  Run(("renderMap $F.map size:[8,4] fileName:\"" + picture + "\"").c_str());
  EXPECT_EQ(Run(("print (openBitmap \"" + picture + "\")").c_str()), "\"" + picture + "\"\n");
  BitmapInfo bi(kv::FromUTF8(picture).c_str());
  Bitmap* bm = TheManager->Load(&bi);
  ASSERT_NE(bm, nullptr);
  BMM_Color_64 px;
  // Rows count from the top, so in an image of 8 by 4 the row at y = 3 is the lowest, and x = 0 is
  // its left end. Channels have 16 bits, so full red is 65535.
  bm->GetLinearPixels(0, 3, 1, &px);
  EXPECT_EQ(px.r, 65535);
  EXPECT_EQ(px.g, 0);
  // The bitmap came from the manager and is released through its own method.
  bm->DeleteThis();
  EXPECT_NE(Run("renderMap $F size:[8,4]", false).find("renderMap needs a texture map"), std::string::npos);
  EXPECT_NE(Run("renderMap $F.map size:[0,4]", false).find("width and height must be 1 to 8192"), std::string::npos);
  EXPECT_NE(Run("openBitmap \"/nonexistent/x.png\"", false).find("Cannot load \"/nonexistent/x.png\""),
            std::string::npos);

  // The colour is set to blue after saving, so red at the end proves that it was read from the
  // file. The second map was created as Bitmaptexture but prints under the name <Bitmap>.
  EXPECT_EQ(Run(("saveMaxFile \"" + scenePath + "\"\n$F.map.color1 = (color 0 0 255)\nloadMaxFile \"" + scenePath +
                 "\"\nprint $F.map.color1; print $F.map.U_Tiling; print $F.maps[1].size; print $F.maps[2]")
                    .c_str()),
            "(color 255 0 0)\n2.0\n3.0\n<Bitmap>\n");
  std::filesystem::remove(scenePath);
  std::filesystem::remove(picture);
}

TEST_F(ScriptScene, SplineShapesAreBuiltFromScriptsUndoneAndSavedWithTheScene) {
  RegisterCoreClasses();
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("kv_script_shape_" + std::to_string(::getpid()) + ".kvs")).string();
  // Draws a closed outline of four knots. The bezier knot also takes two handle points, which the
  // corners do not. Splines and knots are numbered from 1 here, as in the queries that follow.
  Run("s = SplineShape name:\"Outline\" pos:[0,0,5]\naddNewSpline s\n"
      "addKnot s 1 #corner #line [0,0,0]; addKnot s 1 #corner #line [4,0,0]; addKnot s 1 #corner #line [4,4,0]; "
      "addKnot s 1 #bezier #curve [0,4,0] [1,5,0] [-1,3,0]\nclose s 1; updateShape s");
  EXPECT_EQ(Run("print (numSplines s); print (numKnots s 1); print (isClosed s 1); print (getKnotPoint s 1 2); "
                "print (getInVec s 1 4)"),
            "1\n4\ntrue\n[4,0,0]\n[0,4,0]\n");  // the straight segment before it puts the handle on the knot
  // A line that fails is undone whole: the knot added before the error goes too.
  EXPECT_NE(Run("addKnot s 1 #corner #line [9,9,9]; addKnot s 5 #corner #line [0,0,0]", false).find("no spline 5"),
            std::string::npos);
  // Still 4: the knot at [9,9,9] was valid by itself but shared its line with the call that
  // failed.
  EXPECT_EQ(Run("print (numKnots s 1)"), "4\n");
  EXPECT_NE(Run("addKnot s 1 #corner #wavy [0,0,0]", false).find("unknown type #wavy"), std::string::npos);
  EXPECT_NE(Run("numKnots $Outline 0", false).find("no spline 0"), std::string::npos);
  EXPECT_NE(Run("addNewSpline 3", false).find("needs an editable spline"), std::string::npos);
  // The shape is deleted after saving, so the knots and the closed state must come from the file,
  // and it is found again by its name.
  EXPECT_EQ(Run(("saveMaxFile \"" + path + "\"\ndelete $Outline\nloadMaxFile \"" + path +
                 "\"\nprint (numKnots $Outline 1); print (isClosed $Outline 1); print (getKnotPoint $Outline 1 4)")
                    .c_str()),
            "4\ntrue\n[0,4,0]\n");
  std::filesystem::remove(path);
}

TEST_F(ScriptScene, TimeAndSliderTime) {
  Run("sliderTime = 12");
  // The script counts in frames and the interface in ticks. A frame is 160 ticks at 30 frames a
  // second, so frame 12 is 1920.
  EXPECT_EQ(GetCOREInterface()->GetTime(), 12 * 160);
  // Time 3 applies only inside the at time statement. Afterwards currentTime is again that of the
  // slider, 12.
  EXPECT_EQ(Run("print sliderTime; at time 3 print currentTime; print currentTime"), "12f\n3f\n12f\n");
}

}  // namespace
