// The deliverables in the host program as a user works them: the rollouts
// of the 2018 and 2017 builds, their sub-object levels, gizmo drags with
// undo, pictures of the gizmos, and an explode from its button whose pieces
// keep their world place, survive a scene reload and go with one undo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>

#include "host/kvhost/obj_io.h"
#include "tests/fixtures/kvhost_run.h"

namespace {

namespace fs = std::filesystem;

std::string Scratch(const std::string& name) { return (fs::path(KV_TEST_SCRATCH_DIR) / name).string(); }

// The listener's text; the script is to end without a runtime error unless
// it is expected to stop at one.
std::string RunHost(const std::string& deliverable, const std::string& tag, const std::string& script,
                    bool stops = false) {
  // A start value of -1 counts as a failure, so a runner that leaves the status unset cannot pass
  // as a clean run.
  int status = -1;
  // The process id in the tag tells apart test processes that share the scratch directory; the
  // picture, text and scene names below carry it for the same reason.
  const std::string out = kvtest::RunKvhostScript(KV_HOST_BINARY, KV_PLUGIN_DIR, deliverable, KV_TEST_SCRATCH_DIR,
                                                  tag + "-" + std::to_string(getpid()), script, &status);
  // With stops set, a script that runs through to its end is the failure. The check does not
  // abort, so the caller still gets the text for its own checks.
  EXPECT_EQ(status != 0, stops) << out;
  return out;
}

// The largest distance from a point of a to the nearest point of b.
float Farthest(const Mesh& a, const Mesh& b) {
  // The measure is one-sided: points at 0 against points at 0 and 10 give 0, the other way round
  // 10. A caller that wants two meshes to match asks both ways. An empty a gives 0.
  float worst = 0;
  for (const Point3& p : a.verts) {
    // An empty b leaves this at INFINITY, so any upper limit on the result then fails.
    float best = INFINITY;
    for (const Point3& q : b.verts) best = std::min(best, Length(p - q));
    worst = std::max(worst, best);
  }
  return worst;
}

// The rollouts' text: one line per rollout title, then its controls.
std::vector<std::string> Titles(const std::string& rollouts) {
  // Only lines that begin with "Rollout " at the first column count, since rfind from position 0
  // looks nowhere else. A control whose text contains the word is not taken for a title.
  std::vector<std::string> out;
  std::istringstream in(rollouts);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Rollout ", 0) == 0) out.push_back(line);
  return out;
}

// Runs one script per build: it adds the modifier to a box, writes the rollouts to a text file and
// steps through the sub-object levels. The file is then checked for titles and controls, the
// listener's text for the levels.
TEST(PeripheryInKvhost, RolloutsAndLevelsOfBothVersions) {
  struct Case {
    const char* deliverable;
    int levels;
    bool toolbar;
    const char* version;
    const char* tag;
  };
  // The toolbar flag stands for three controls at once, 1188, 1171 and 1176, which must all be
  // present in the 2018 build and all be absent in the 2017 one.
  const Case cases[] = {{"KVShatter_Max_2018_x64.dlm", 6, true, "Version 1.1", "2018"},
                        {"KVShatter_Max_2017_x64.dlm", 5, false, "Version 1.00", "2017"}};
  for (const Case& c : cases) {
    const std::string pid = std::to_string(getpid());
    const std::string text = Scratch(std::string("rollouts-") + c.tag + "-" + pid + ".txt");
    // The loop runs to 7 on purpose, past the last level of either build: the script stops at 7
    // with six levels and at 6 with five. That is why RunHost is told to expect a stop, and why
    // the rollouts are written before the loop.
    const std::string out =
        RunHost(c.deliverable, std::string("levels-") + c.tag,
            "b = Box length:40 width:40 height:40 name:\"B\"\n"
            "addModifier b (KestrovShatter())\n"
            "select b\nmax modify mode\n"
            "writeRollouts \"" + text + "\"\n"
            "for i = 1 to 7 do (subobjectLevel = i; format \"level %\\n\" subobjectLevel)\n",
            true);
    const std::string rollouts = kvtest::ReadTextFile(text);
    const std::vector<std::string> titles = Titles(rollouts);
    // The whole list is compared, so the order of the rollouts and their open or closed state are
    // fixed as well as their names. A seventh rollout would fail too.
    const std::vector<std::string> want = {"Rollout \"Lattice\" open", "Rollout \"Damage\" closed",
                                           "Rollout \"Clusters\" closed", "Rollout \"Mesh\" closed",
                                           "Rollout \"Explode\" closed", "Rollout \"About\" closed"};
    EXPECT_EQ(titles, want) << c.deliverable;
    EXPECT_EQ(rollouts.find("1188 toolbar") != std::string::npos, c.toolbar) << c.deliverable;
    EXPECT_EQ(rollouts.find("1171 spinner") != std::string::npos, c.toolbar) << c.deliverable;
    EXPECT_EQ(rollouts.find("1176 check box") != std::string::npos, c.toolbar) << c.deliverable;
    EXPECT_NE(rollouts.find(c.version), std::string::npos) << c.deliverable;
    EXPECT_NE(rollouts.find("1102 label \"Frequency :\" value \"\" disabled"), std::string::npos);
    for (int level = 1; level <= c.levels; ++level)
      EXPECT_NE(out.find("level " + std::to_string(level) + "\n"), std::string::npos) << c.deliverable << level;
    // The level past the last is refused.
    EXPECT_NE(out.find("has no level " + std::to_string(c.levels + 1)), std::string::npos) << out;
  }
}

// Takes a picture at level 0 and at each of the six gizmo levels, then moves the gizmo of level 3
// three ways: kept, undone and cancelled. The level 3 picture is the reference for all three.
TEST(PeripheryInKvhost, GizmoDragsUndoAndPicturesOfEachLevel) {
  const std::string pid = std::to_string(getpid());
  std::string script =
      "s = Sphere radius:30 segs:24 name:\"S\" pos:[0,0,40]\n"
      "m = KestrovShatter()\naddModifier s m\nselect s\nmax modify mode\n";
  for (int level = 0; level <= 6; ++level)
    script += "subobjectLevel = " + std::to_string(level) + "\nwritePicture \"" +
              Scratch("gizmo-" + std::to_string(level) + "-" + pid + ".png") + "\"\n";
  // The loop above ends at level 6, so level 3 is set again. The undo has to come before the
  // cancelled drag, because the last picture is compared with the untouched gizmo and would
  // otherwise still show the first move.
  script +=
      "subobjectLevel = 3\n"
      "move s [10,0,0]\n"
      "writePicture \"" + Scratch("gizmo-moved-" + pid + ".png") + "\"\n"
      "max undo\n"
      "writePicture \"" + Scratch("gizmo-undone-" + pid + ".png") + "\"\n"
      "move s [10,0,0] cancel:true\n"
      "writePicture \"" + Scratch("gizmo-cancelled-" + pid + ".png") + "\"\n";
  RunHost("KVShatter_Max_2018_x64.dlm", "gizmos", script);
  for (int level = 0; level <= 6; ++level) {
    const std::string png = Scratch("gizmo-" + std::to_string(level) + "-" + pid + ".png");
    // This one aborts, because fs::file_size throws when the file is missing.
    ASSERT_TRUE(fs::exists(png)) << level;
    EXPECT_GT(fs::file_size(png), 1000u) << level;
  }
  // Pictures are compared byte for byte, so the view and everything drawn in it must stay the same
  // between two pictures for the equalities below to hold.
  const std::string level3 = kvtest::ReadTextFile(Scratch("gizmo-3-" + pid + ".png"));
  EXPECT_NE(kvtest::ReadTextFile(Scratch("gizmo-moved-" + pid + ".png")), level3);  // the gizmo moved in the picture
  EXPECT_EQ(kvtest::ReadTextFile(Scratch("gizmo-undone-" + pid + ".png")), level3);
  EXPECT_EQ(kvtest::ReadTextFile(Scratch("gizmo-cancelled-" + pid + ".png")), level3);
  // Each level shows a gizmo of its own over the object.
  EXPECT_NE(kvtest::ReadTextFile(Scratch("gizmo-1-" + pid + ".png")), kvtest::ReadTextFile(Scratch("gizmo-2-" + pid + ".png")));
}

TEST(PeripheryInKvhost, ExplodedPiecesKeepTheirPlaceSurviveAReloadAndGoWithOneUndo) {
  const std::string pid = std::to_string(getpid());
  // Three exports are compared: the fragmented box before the explode, the scene after it, and the
  // scene as loaded back from the saved file.
  const std::string before = Scratch("explode-before-" + pid + ".obj"), after = Scratch("explode-after-" + pid + ".obj"),
                    reloaded = Scratch("explode-reloaded-" + pid + ".obj"), scene = Scratch("explode-" + pid + ".kvs");
  // The box is moved, turned and scaled unevenly, so a piece that lost any part of the node's
  // transform would land elsewhere. The scene is saved while the piece exists and loaded only
  // after the undo has removed it, so the last export can have the piece only from the file.
  const std::string out = RunHost(
      "KVShatter_Max_2018_x64.dlm", "explode",
      "b = Box length:50 width:100 height:20 name:\"Box001\" pos:[40,0,0]\n"
      "b.rotation = eulerAngles 30 10 45\n"
      "b.scale = [1.5, 0.5, 2]\n"
      "m = KestrovShatter()\naddModifier b m\nselect b\nmax modify mode\n"
      "writePicture \"" + Scratch("explode-" + pid + ".png") + "\"\n"
      "m.explode_glue = false\n"
      "m.lock_spin = false\nm.num_cubes_x = 3\nm.num_cubes_y = 2\nm.num_cubes_z = 1\n"
      "uiPress 1 1001\n"
      "exportFile \"" + before + "\"\n"
      "uiOpenRollout \"Explode\" true\n"
      "uiPress \"Explode\" 1122\n"
      "format \"piece %\\n\" (getNodeByName \"Box001_s_\").name\n"
      "exportFile \"" + after + "\"\n"
      "saveMaxFile \"" + scene + "\"\n"
      "max undo\n"
      "format \"undone %\\n\" (getNodeByName \"Box001_s_\")\n"
      "loadMaxFile \"" + scene + "\"\n"
      "exportFile \"" + reloaded + "\"\n");
  EXPECT_NE(out.find("piece Box001_s_"), std::string::npos) << out;
  EXPECT_NE(out.find("undone undefined"), std::string::npos) << out;
  std::vector<NamedMesh> a, b, c;
  std::string error;
  ASSERT_TRUE(ReadObj(before, a, &error)) << error;
  ASSERT_TRUE(ReadObj(after, b, &error)) << error;
  ASSERT_TRUE(ReadObj(reloaded, c, &error)) << error;
  // The counts are asserted because the meshes are indexed below. The source box stays in the
  // scene after the explode, which makes two objects, with the piece second.
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 2u);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(b[1].name, "Box001_s_");
  // Fragments only, one piece: it is the whole output, where it was.
  EXPECT_EQ(a[0].mesh.getNumFaces(), b[1].mesh.getNumFaces());
  // Asked both ways, so neither mesh may have a vertex without a near counterpart in the other;
  // together with the equal face counts this catches a shifted piece as well as a partial one.
  EXPECT_LT(Farthest(a[0].mesh, b[1].mesh), 2e-3f);
  EXPECT_LT(Farthest(b[1].mesh, a[0].mesh), 2e-3f);
  EXPECT_EQ(c[1].mesh.getNumFaces(), b[1].mesh.getNumFaces());
  EXPECT_LT(Farthest(c[1].mesh, b[1].mesh), 1e-4f);
}

// A redraw evaluates the stack as the viewports would: the statistics fill
// in and the button explodes what the views show, with nothing exported first.
TEST(PeripheryInKvhost, ARedrawAfterFragmentingFillsTheStatisticsAndExplodeFindsThePieces) {
  // The first value is read after the button press but before any evaluation, so it must still be
  // 0. With explode_delete set the source goes, and its name looks up as undefined while the
  // piece's name finds a node.
  const std::string out = RunHost("KVShatter_Max_2018_x64.dlm", "redraw",
                                  "s = Sphere radius:30 segs:16 name:\"S\"\n"
                                  "m = KestrovShatter()\naddModifier s m\nselect s\nmax modify mode\n"
                                  "uiPress 1 1001\n"
                                  "format \"before %\\n\" (uiValue 1 1004)\n"
                                  "redrawViews()\n"
                                  "format \"after %\\n\" (uiValue 1 1004)\n"
                                  "m.explode_delete = true\n"
                                  "uiOpenRollout \"Explode\" true\nuiPress \"Explode\" 1122\n"
                                  "format \"source % piece %\\n\" (getNodeByName \"S\") (getNodeByName \"S_s_\")\n");
  EXPECT_NE(out.find("before 0\n"), std::string::npos) << out;
  // The exact count is left open. RunHost has already checked that the script reached its end, so
  // the line was printed and only its value is in question.
  EXPECT_EQ(out.find("after 0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("source undefined piece $S_s_"), std::string::npos) << out;
}

}  // namespace
