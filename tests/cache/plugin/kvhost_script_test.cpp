// The cache object driven by scripts in the host program: recording an
// animated scene, playing it, and playing it again from the saved scene in
// a new host process; bad files never stop a script.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/fixtures/kvhost_run.h"

namespace {

namespace fs = std::filesystem;

// The text returned is compared whole in most tests, so each print in a script adds a line to what
// is expected. The 2018 plugin is loaded unless the caller names another deliverable, as the test
// over the host years does.
std::string RunScript(const std::string& tag, const std::string& script, int* status,
                const std::string& deliverable = "KVCache_Max_2018_x64.gup") {
  return kvtest::RunKvhostScript(KV_HOST_BINARY, KV_PLUGIN_DIR, deliverable, KV_TEST_SCRATCH_DIR, tag, script, status);
}

// A file that cannot be opened gives an empty string, not a failure. Two missing files would
// therefore compare equal, so a comparison of exports also needs proof that they hold something.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The OBJ group of one node, its vertex lines only.
std::string GroupVerts(const std::string& obj, const std::string& group) {
  std::istringstream in(obj);
  std::string line, out;
  bool inside = false;
  while (std::getline(in, line)) {
    // The whole line has to match, so asking for "A" does not pick up "Alpha". Each group line
    // sets the flag anew, which ends the wanted group at the next one; a group that is absent
    // gives an empty string.
    if (line.rfind("g ", 0) == 0) inside = line == "g " + group;
    else if (inside && line.rfind("v ", 0) == 0) out += line + "\n";
  }
  return out;
}

TEST(CacheScripts, ARecordedScenePlaysTheSameInANewHostProcess) {
  // The process id keeps test processes running at the same time out of each other's files.
  const std::string tag = "cache-scene-" + std::to_string(::getpid());
  const fs::path dir = fs::path(KV_TEST_SCRATCH_DIR) / (tag + "-files");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string kvc = (dir / "boxes.kvc").string(), scene = (dir / "boxes.kvs").string();
  auto obj = [&](const std::string& name) { return (dir / name).string(); };
  int status = -1;
  // T has one height segment up to frame 49 and two from frame 50, so the recording has to hold
  // two topologies for one node. The file name is passed without its last four characters, ".kvc",
  // and c.fileName must come back with them. The node count printed after the recording is 0: the
  // cache has let go of the nodes it recorded.
  std::string out = RunScript(tag + "-rec",
                        "a = Box length:10 width:10 height:10 name:\"A\"\n"
                        "b = Box length:10 width:10 height:10 pos:[40,0,0] name:\"B\"\n"
                        "t = Box length:10 width:10 height:10 pos:[-40,0,0] name:\"T\"\n"
                        "animate on (at time 100f a.pos = [0,0,100]; at time 100f b.pos = [40,80,0])\n"
                        "animate on (at time 49f t.heightsegs = 1; at time 50f t.heightsegs = 2)\n"
                        "c = KV_Cache name:\"Cache\"\n"
                        "c.nodes = #(a, b, t)\n"
                        "c.pb_recWriteTopology = true\n"
                        "print (c.record fileName:\"" + kvc.substr(0, kvc.size() - 4) + "\")\n"
                        "print c.fileName\n"
                        "print c.nodes.count\n"
                        "sliderTime = 30f\n"
                        "exportFile \"" + obj("p30.obj") + "\"\n"
                        "sliderTime = 75f\n"
                        "exportFile \"" + obj("p75.obj") + "\"\n"
                        "saveMaxFile \"" + scene + "\"\n",
                        &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "true\n\"" + kvc + "\"\n0\n");
  const std::string p30 = Slurp(obj("p30.obj")), p75 = Slurp(obj("p75.obj"));
  // At frame 30 the cache holds A, B and the first T; at 75 the second T.
  std::string boxes30 = GroupVerts(p30, "A") + GroupVerts(p30, "B") + GroupVerts(p30, "T");
  // Compared as text, so vertex order and printed digits must agree as well. The order A, B, T is
  // that of c.nodes.
  EXPECT_EQ(GroupVerts(p30, "Cache"), boxes30);
  std::string boxes75 = GroupVerts(p75, "A") + GroupVerts(p75, "B") + GroupVerts(p75, "T");
  EXPECT_EQ(GroupVerts(p75, "Cache"), boxes75);
  // A box has four vertices per ring here: 8 with one height segment, 12 (three rings) with two.
  // The count shows that T had changed by frame 75 and that the groups compared above are not just
  // empty strings.
  EXPECT_EQ(std::count(boxes75.begin(), boxes75.end(), '\n'), 8 + 8 + 12);

  // The second process makes no boxes and records nothing; it has only the saved scene and the
  // cache file. Its exports must match the first process's Cache group, so the folder has to stay
  // until both runs are done.
  out = RunScript(tag + "-play",
            "loadMaxFile \"" + scene + "\"\n"
            "sliderTime = 30f\n"
            "exportFile \"" + obj("q30.obj") + "\"\n"
            "sliderTime = 75f\n"
            "exportFile \"" + obj("q75.obj") + "\"\n"
            "print $Cache.recEnd\n",
            &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "100\n");
  EXPECT_EQ(GroupVerts(Slurp(obj("q30.obj")), "Cache"), GroupVerts(p30, "Cache"));
  EXPECT_EQ(GroupVerts(Slurp(obj("q75.obj")), "Cache"), GroupVerts(p75, "Cache"));
  fs::remove_all(dir);
}

TEST(CacheScripts, EveryHostYearRecordsAndPlays) {
  for (int year : {2013, 2015, 2016, 2017, 2018}) {
    const std::string tag = "cache-year-" + std::to_string(year) + "-" + std::to_string(::getpid());
    const fs::path file = fs::path(KV_TEST_SCRATCH_DIR) / (tag + ".kvc");
    int status = -1;
    // The range is cut to 10 frames since this runs once per host year. Here the file name already
    // ends in .kvc, and the recording must still succeed. The checks below do not abort, so a year
    // that fails does not hide the later ones.
    const std::string out = RunScript(tag,
                                "a = Box length:10 width:10 height:10\n"
                                "animate on (at time 10f a.pos = [0,0,10])\n"
                                "c = KV_Cache recEnd:10\n"
                                "c.nodes = #(a)\n"
                                "print (c.record fileName:\"" + file.string() + "\")\n"
                                "print c.playFPS\n",
                                &status, "KVCache_Max_" + std::to_string(year) + "_x64.gup");
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "true\n30\n") << year;
    fs::remove(file);
  }
}

TEST(CacheScripts, BadFilesAndBadValuesNeverStopAScript) {
  const std::string tag = "cache-bad-" + std::to_string(::getpid());
  const fs::path bad = fs::path(KV_TEST_SCRATCH_DIR) / (tag + ".kvc");
  {
    // The inner scope closes the stream, so the bytes are on disk before the host process opens
    // the file.
    std::ofstream f(bad, std::ios::binary);
    // The space after \x02 ends the hex escape; a hex digit in its place would be read as part of
    // the number.
    f << "KVCACHE\x02 this is not a cache file at all";
  }
  int status = -1;
  const std::string out = RunScript(tag,
                              "c = KV_Cache fileName:\"" + bad.string() + "\"\n"
                              "exportFile \"" + (fs::path(KV_TEST_SCRATCH_DIR) / (tag + ".obj")).string() + "\"\n"
                              "c.fileName = \"" + (fs::path(KV_TEST_SCRATCH_DIR) / "missing.kvc").string() + "\"\n"
                              "sliderTime = 3f\n"
                              "c.rendMatID = 0\n"
                              "print c.rendMatID\n"
                              "c.recStep = 0\n"
                              "print c.recStep\n"
                              "c.explodeTo = 3\n"
                              "print c.explodeTo\n"
                              "c.explodeTo = 7\n"
                              "print c.explodeTo\n"
                              "c.triggerMode = 2\n"
                              "print c.triggerMode\n"
                              "print (c.record())\n"
                              "print (c.record fileName:\"/nonexistent-folder/x\")\n",
                              &status);
  EXPECT_EQ(status, 0) << out;
  // Out-of-range values are corrected without an error: a rendMatID of 0 reads back as 1 and a
  // recStep of 0 as 0.001. An explodeTo of 7 reads back as 3, the value set just before. Both
  // record calls, made with no nodes assigned, answer false and let the script go on to its end.
  EXPECT_EQ(out, "1\n0.001\n3\n3\n2\nfalse\nfalse\n");
  fs::remove(bad);
  fs::remove(fs::path(KV_TEST_SCRATCH_DIR) / (tag + ".obj"));
}

// Two boxes recorded into a file named in capitals, then every kind of
// KV_Cache_Fns call a script makes, with what the listener shows.
TEST(CacheScripts, TheScriptInterfaceOnARecordedCache) {
  const std::string tag = "cache-fns-" + std::to_string(::getpid());
  const fs::path kvc = fs::path(KV_TEST_SCRATCH_DIR) / (tag + ".KVC");
  int status = -1;
  // Element names come with an index from 0, but selections and groups count from 1: Beta is
  // listed as 1 and selected as 2. Of the selection #(2, 3, 0) only 2 exists, so #{2} is left, and
  // later calls build on it: the unnamed groups, removeGroupElements and the explode with
  // selectedOnly all work on Beta alone. The calls share this state, so moving one changes the
  // answers after it.
  const std::string out = RunScript(tag,
      "a = Box length:10 width:10 height:10 name:\"Alpha\"\n"
      "b = Box length:10 width:10 height:10 pos:[40,0,0] name:\"Beta\"\n"
      "animate on (at time 20f a.pos = [0,0,100]; at time 20f b.pos = [40,80,0])\n"
      "c = KV_Cache name:\"Cache\" recEnd:20\n"
      "c.nodes = #(a, b)\n"
      "print (c.record fileName:\"" + kvc.string() + "\")\n"
      "print (c.getElementNames())\n"
      "print (c.getElementNames pattern:\"*ETA\")\n"
      "print (c.setElementSelection #(2, 3, 0))\n"
      "print (c.getElementSelection())\n"
      "print (c.addGroup())\n"
      "print (c.addGroup addSelected:true)\n"
      "print (c.getGroupElements \"Group002\")\n"
      "print (c.getSelectedGroup())\n"
      "print (c.addGroup groupName:\"Debris\")\n"
      "print (c.addGroup groupName:\"Debris\")\n"
      "print (c.getSelectedGroup())\n"
      "print (c.setGroupElements \"Debris\" #(1, 2))\n"
      "print (c.makeGroupElementsUnique \"Debris\")\n"
      "print (c.getGroupElements \"Group002\")\n"
      "print (c.setGroupMode \"Debris\" #SetMatID)\n"
      "print (c.getGroupMode \"Debris\")\n"
      "print (c.setGroupMatID \"Debris\" 99)\n"
      "print (c.getGroupMatID \"Debris\")\n"
      "print (c.setGroupDeleteAge \"Debris\" -3)\n"
      "print (c.getGroupDeleteAge \"Debris\")\n"
      "print (c.removeGroupElements \"Debris\" (c.getElementSelection()))\n"
      "print (c.getGroupElements \"Debris\")\n"
      "print (c.renameGroup \"Debris\" \"Rubble\")\n"
      "print (c.deleteGroup \"Debris\")\n"
      "print (c.setSelectedGroup \"Rubble\")\n"
      "print (c.setSelectedGroup \"Group001\")\n"
      "print #(c.version, c.fileVersion, c.cacheStart, c.cacheEnd, c.cacheStepSize, c.cacheFrameRate)\n"
      "print #(c.cacheNumNodes, c.cacheNumSamples, c.cacheHasVisibility, c.cacheHasSpecifiedNormals)\n"
      "c.deleteAllGroups()\n"
      "n = c.explode (interval 0f 20f) 5f\n"
      "print n\n"
      "print (numKeys n[1].controller.position)\n"
      "at time 10f print n[1].pos\n"
      "print (c.reduceKeys #() (interval 0 20f) 1f)\n"
      "m = c.explode (interval 0f 20f) 5f reduceKeys:false selectedOnly:true\n"
      "print m\n"
      "print (numKeys m[1].controller.position)\n"
      "print (c.reduceKeys #(m[1], a.controller.position) (interval 0f 20f) 1f)\n"
      "print (numKeys m[1].controller.position)\n"
      "c.debugPrint()\n",
      &status);
  ASSERT_EQ(status, 0) << out;
  const std::string file = kvc.string();
  // Some answers follow from earlier calls. Making Debris unique takes element 2 out of Group002,
  // which leaves it empty; a delete age of -3 is stored as 0; deleting "Debris" fails because it
  // is called Rubble by then. Frames 0 to 20 in steps of 5 give 5 keys, and reduction leaves 2,
  // which is also the default for explode. At frame 10 Alpha is half way to 100, hence 50. The
  // second explode makes Beta002 since Beta001 is taken. The sizes at the end depend on the bytes
  // written, so a change to the file format changes them.
  EXPECT_EQ(out,
            "true\n"
            "#(#(0, \"Alpha\"), #(1, \"Beta\"))\n"
            "#(#(1, \"Beta\"))\n"
            "#{2}\n"
            "#{2}\n"
            "true\n"
            "true\n"
            "#{2}\n"  // a group added without a name gets the selection too
            "\"\"\n"
            "true\n"
            "false\n"
            "\"Debris\"\n"
            "true\n"
            "true\n"
            "#{}\n"
            "true\n"
            "#setmatid\n"
            "true\n"
            "99\n"
            "true\n"
            "0.0\n"
            "true\n"
            "#{1}\n"
            "true\n"
            "false\n"
            "false\n"  // already the selected group
            "true\n"
            "#(1.02, 3, 0f, 20f, 160, 30)\n"
            "#(2, 21, false, false)\n"
            "#($Alpha001, $Beta001)\n"
            "2\n"
            "[0,0,50]\n"
            "true\n"
            "#($Beta002)\n"
            "5\n"
            "true\n"
            "2\n"
            "Cache File : \"" + file + "\"\n"
            "\tFile size        : 4.71 KB\n"
            "\tMesh size        : 2.45 KB\n"
            "\tAnimation size   : 2.01 KB\n"
            "\tNumber of Frames : 21\n"
            "\tStep Size        : 160 ticks\n"
            "\tFrameRate        : 30 FPS\n"
            "\tObjects          : 2\n"
            "\n"
            "\tReferenced by 1 node :\n"
            "\t\t$'Cache'\n");
  fs::remove(kvc);
}

TEST(CacheScripts, ErrorsStopTheScriptWithTheirText) {
  struct Row {
    const char* call;
    const char* error;
  };
  // The rows also fix which error wins when two apply. With an unknown group and a material ID of
  // 0, the missing group is reported; with an unknown group and an invalid mode, the mode is. A
  // mode name is accepted in any case, as #HoldOut gets past that check, while group names are
  // not. The last two rows show the offending value as a script would write it, a string in its
  // quotes.
  const Row rows[] = {
      {"c.setGroupMatID \"Rubble\" 0", "Material ID out of range (1-99) < 1 or > 99: 0"},
      {"c.setGroupMatID \"Nope\" 0", "No group with that name exists"},
      {"c.setGroupMode \"Nope\" #explode",
       "Invalid mode, expected one of : #delete, #holdin, #holdout, #delay, #setframe, #setmatid"},
      {"c.setGroupMode \"Nope\" #HoldOut", "No group with that name exists"},
      {"c.getGroupDelay \"rubble\"", "No group with that name exists"},  // names match with their case
      {"c.setGroupElements \"Nope\" #(1)", "No group with that name exists"},
      {"c.setSelectedGroup \"Nope\"", "No group with that name exists"},
      {"c.reduceKeys #(a.controller.position, 1) (interval 0 20f) 1f",
       "controller parameter must be (an array of) nodes/controllers, got: 1"},
      {"c.reduceKeys \"x\" (interval 0 20f) 1f", "controller parameter must be (an array of) nodes/controllers, got: \"x\""},
  };
  for (const Row& r : rows) {
    const std::string tag = "cache-err-" + std::to_string(::getpid());
    int status = -1;
    // Unlike the calls in the rows, deleteGroup answers false for an unknown name and lets the
    // script continue. Both prints come before the failing call, so they must show up in the
    // output ahead of the error.
    const std::string out = RunScript(tag,
                                      "a = Box name:\"A\"\n"
                                      "c = KV_Cache name:\"C\"\n"
                                      "print (c.addGroup groupName:\"Rubble\")\n"
                                      "print (c.deleteGroup \"Nope\")\n" +
                                          std::string(r.call) + "\nprint \"not reached\"\n",
                                      &status);
    EXPECT_NE(status, 0) << r.call;
    // Position 0 ties down everything up to the end of the error line and leaves open what the
    // host prints after it.
    EXPECT_EQ(out.find("true\nfalse\n-- Runtime error: " + std::string(r.error) + "\n"), 0u) << r.call << "\n" << out;
  }
}

// Without a usable cache the functions give empty values and zeros.
TEST(CacheScripts, WithoutACacheFileTheFunctionsGiveEmptyAnswers) {
  const std::string tag = "cache-none-" + std::to_string(::getpid());
  int status = -1;
  // Group G is added first so that the two false answers come from the missing cache: an unknown
  // group name would stop the script with an error instead. The first two numbers, 1.02 and 3, are
  // the same as with a recorded cache and do not depend on a file.
  const std::string out = RunScript(tag,
                                    "c = KV_Cache name:\"C\" fileName:\"" +
                                        (fs::path(KV_TEST_SCRATCH_DIR) / (tag + "-missing.kvc")).string() + "\"\n"
                                    "c.addGroup groupName:\"G\"\n"
                                    "print (c.getElementNames())\n"
                                    "print (c.getElementSelection())\n"
                                    "print (c.setElementSelection #(1))\n"
                                    "print (c.setGroupElements \"G\" #(1))\n"
                                    "print (c.removeGroupElements \"G\" #(1))\n"
                                    "print #(c.version, c.fileVersion, c.cacheStart, c.cacheNumNodes, c.cacheHasVisibility)\n"
                                    "print (c.explode (interval 0 10f) 1f)\n",
                                    &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "#()\n#{}\n#{}\nfalse\nfalse\n#(1.02, 3, 0f, 0, false)\n#()\n");
}

}  // namespace
