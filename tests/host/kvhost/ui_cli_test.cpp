// The UI fixture's rollouts worked from kvhost scripts as a user would:
// every control sets its parameter and follows the parameter, one undo
// step each, the text of --rollouts, dialogs answered ahead, and the
// errors of controls, values and levels that do not exist.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/fixtures/kvhost_run.h"

namespace {

namespace fs = std::filesystem;

// Runs ahead of every script in this file. It leaves the box in b and the modifier in m for the
// scripts to use, and selects b in the modify panel because the ui functions work on the rollouts
// open there. Without those last two lines there would be no control to address.
const char* kSetup =
    "b = Box length:10 width:10 height:10\n"
    "m = KVUIFixture()\n"
    "addModifier b m\n"
    "select b\n"
    "max modify mode\n";

std::string Scratch() { return std::string(KV_TEST_SCRATCH_DIR); }

// Runs kSetup followed by the script in a kvhost process and returns what it printed, with the
// exit status in status. The process id in the name keeps test processes that run at the same time
// from sharing scratch files; the tag tells the tests within one process apart.
std::string RunUI(const std::string& tag, const std::string& script, int* status) {
  return kvtest::RunKvhostScript(KV_HOST_BINARY, KV_FIXTURE_DIR, "KVUIFixture_2018_x64.dlm", Scratch(),
                                 "ui-" + std::to_string(getpid()) + "-" + tag, kSetup + script, status);
}

// Each line: a control worked, then the parameter read back, then the
// control read back after the parameter was set by script.
TEST(UIScripts, EveryControlSetsItsParameterAndFollowsIt) {
  int status = -1;
  // Some controls show a value in another form than the parameter holds. The combo box 1015 counts
  // items from one and m.kind from zero: setting item 3 prints 2, and kind 0 reads back as item 1.
  // Radio button 1014 stores 10 in m.mode, while mode 0 checks button 1012. Spinner 1035 writes
  // only the third component of m.offset, giving [1,2,-4], and 1033 reads the second, 8.0 of [9,
  // 8, 7]. A drag through 1.5 and 2.5 leaves the last value.
  std::string out = RunUI("controls",
                        "uiSetValue \"Controls\" 1001 42; print m.count\n"
                        "m.count = 7; print (uiValue \"Controls\" 1001)\n"
                        "uiSpinnerDrag \"Controls\" 1003 #(1.5, 2.5); print m.amount\n"
                        "m.amount = 4; print (uiValue \"Controls\" 1003)\n"
                        "uiSetValue 1 1007 90; print m.spread\n"
                        "uiPress \"Controls\" 1010; print m.enabled; print (uiEnabled \"Controls\" 1003)\n"
                        "m.enabled = true; print (uiChecked \"Controls\" 1010); print (uiEnabled \"Controls\" 1003)\n"
                        "uiPress \"Controls\" 1011; print m.go\n"
                        "m.go = false; print (uiValue \"Controls\" 1011)\n"
                        "uiPress \"Controls\" 1014; print m.mode\n"
                        "m.mode = 0; print (uiChecked \"Controls\" 1012)\n"
                        "uiSetValue \"Controls\" 1015 3; print m.kind\n"
                        "m.kind = 0; print (uiValue \"Controls\" 1015)\n"
                        "uiType \"Controls\" 1016 \"chunk\"; print m.label\n"
                        "m.label = \"shard\"; print (uiValue \"Controls\" 1016)\n"
                        "uiSetValue \"Controls\" 1017 (color 0 0 255); print m.tint\n"
                        "m.tint = color 255 0 0; print (uiValue \"Controls\" 1017)\n"
                        "t = Sphere radius:5 name:\"Ball\"\n"
                        "uiPick \"Controls\" 1018 $Ball; print m.target; print (uiText \"Controls\" 1018)\n"
                        "uiSetValue \"More\" 1022 60; print m.fraction\n"
                        "uiSetValue \"More\" 1035 -4; print m.offset\n"
                        "m.offset = [9, 8, 7]; print (uiValue \"More\" 1033)\n"
                        "uiType \"More\" 1037 \"a.kvc\"; print m.path\n",
                        &status);
  EXPECT_EQ(status, 0) << out;
  // The whole output is compared, so the order of the values matters and a stray message from the
  // host fails the test too.
  EXPECT_EQ(out,
            "42\n7\n2.5\n4.0\n90.0\nfalse\nfalse\ntrue\ntrue\ntrue\nfalse\n10\ntrue\n2\n1\n\"chunk\"\n\"shard\"\n"
            "(color 0 0 255)\n(color 255 0 0)\n$Ball\n\"Ball\"\n60.0\n[1,2,-4]\n8.0\n\"a.kvc\"\n");
}

// The count starts at 5, is set to 42, then dragged through 50 to 60. A drag is one step however
// many values it passes, so the first undo skips 50 and lands on 42, the second on 5, and the redo
// returns to 42. Parameter and spinner are both printed after each undo, since a spinner that
// missed the undo would still show the old number.
TEST(UIScripts, EachControlChangeIsOneUndoStepThatRestoresTheControl) {
  int status = -1;
  std::string out = RunUI("undo",
                        "uiSetValue \"Controls\" 1001 42\n"
                        "uiSpinnerDrag \"Controls\" 1001 #(50, 60)\n"
                        "uiSpinnerDrag \"Controls\" 1001 #(80) cancel:true\n"
                        "print m.count\n"
                        "max undo\n"
                        "print m.count; print (uiValue \"Controls\" 1001)\n"
                        "max undo\n"
                        "print m.count; print (uiValue \"Controls\" 1001)\n"
                        "max redo\n"
                        "print (uiValue \"Controls\" 1001)\n",
                        &status);
  EXPECT_EQ(status, 0) << out;
  // The cancelled drag left no step: one undo goes back from 60 to 42.
  EXPECT_EQ(out, "60\n42\n42\n5\n5\n42\n");
}

TEST(UIScripts, RolloutsFileListsEveryControlWithCaptionAndValue) {
  int status = -1;
  fs::path file = fs::path(Scratch()) / ("rollouts-" + std::to_string(getpid()) + ".txt");
  // The count is set by script and check box 1010 is pressed before the file is written, so the
  // listing has to show current values, not the defaults: "12" for 1001, "off" for 1010 and a
  // disabled 1003. The @ string keeps backslashes in the path from being read as escapes.
  std::string out = RunUI("rollouts", "m.count = 12\nuiPress \"Controls\" 1010\nwriteRollouts @\"" + file.string() + "\"\n",
                        &status);
  ASSERT_EQ(status, 0) << out;
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  const char* expected[] = {
      "Editing KVUIFixture\n",
      "Rollout \"Controls\" open\n",
      "  -1 label \"Count :\" value \"\" enabled\n",
      "  1001 spinner \"\" value \"12\" enabled\n",
      "  1003 spinner \"\" value \"0.5\" disabled\n",  // the switch off disables it
      "  1007 spinner \"\" value \"45.0\" enabled\n",
      "  1010 check box \"Enabled\" value \"off\" enabled\n",
      "  1011 check button \"Go\" value \"off\" enabled\n",
      "  1013 radio button \"B\" value \"on\" enabled\n",
      "  1015 combo box \"\" value \"Medium\" enabled\n",
      "  1016 custom edit \"\" value \"part\" enabled\n",
      "  1017 colour swatch \"\" value \"255 128 0\" enabled\n",
      "  1018 check button \"None\" value \"off\" enabled\n",
      "Rollout \"More\" closed\n",
      "  1019 custom button \"No map\" value \"\" enabled\n",
      "  1022 spinner \"\" value \"25.0\" enabled\n",
      "  1036 colour swatch \"\" value \"0 0 255\" enabled\n",
  };
  // Each search starts where the last line was found, so the expected lines must come in this
  // order, while other lines may stand between them. A line that is not found leaves the position
  // alone, and the ones after it are still checked.
  size_t at = 0;
  for (const char* line : expected) {
    size_t found = text.str().find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\nin\n" << text.str();
    if (found != std::string::npos) at = found;  // in dialog order
  }
  fs::remove(file);
}

TEST(UIScripts, DialogsOfTheRolloutAreAnsweredAhead) {
  int status = -1;
  fs::path dir = fs::path(Scratch());
  // Only one answer is queued for two presses of button 1050. The first dialog takes it, and the
  // second has none left.
  std::string out = RunUI("dialogs",
                        "answerDialog #(#(#type, 1068, \"Debris\"), #(#press, 1))\n"
                        "uiPress \"Controls\" 1050; print m.label\n"
                        "uiPress \"Controls\" 1050; print m.label\n"
                        "answerFileDialog @\"" + dir.string() + "/out\"\n"
                        "uiPress \"Controls\" 1051; print (uiValue \"Controls\" 1052)\n",
                        &status);
  EXPECT_EQ(status, 0) << out;
  // The number after the title is the button that ended the dialog: 1 is IDOK, 2 is IDCANCEL. The
  // unanswered second dialog therefore counts as cancelled and the label stays "Debris". The file
  // answer was given without an extension, and the path in control 1052 has gained .kvf.
  EXPECT_EQ(out, "-- Dialog \"Fixture Name\": 1\n\"Debris\"\n-- Dialog \"Fixture Name\": 2\n\"Debris\"\n"
                 "-- Dialog \"Save Fixture\": 1\n\"" + dir.string() + "/out.kvf\"\n");
}

TEST(UIScripts, BadInputIsAnErrorThatChangesNothing) {
  struct Case {
    const char* script;
    const char* error;
  };
  // Where a script has two statements, the first succeeds and sets up the state the second fails
  // on: pressing 1010 switches the fixture off, which disables 1003; the create mode closes the
  // modify panel; level 2 has no Rotate, and no point is selected there yet.
  const Case cases[] = {
      {"uiPress \"Controls\" 4242", "uiPress: rollout \"Controls\" has no control 4242"},
      {"uiPress \"Nope\" 1010", "uiPress: no open rollout \"Nope\" (open: \"Controls\", \"More\")"},
      {"uiPress 3 1010", "uiPress: no rollout 3 (2 open)"},
      {"uiSetValue \"Controls\" 1001 \"x\"", "uiSetValue: a spinner takes a number, got \"x\""},
      {"uiPress \"Controls\" 1010; uiPress \"Controls\" 1003", "uiPress: control 1003 is disabled"},
      {"uiSetValue \"Controls\" 1015 9", "uiSetValue: control 1015 has no item 9 (it has 3)"},
      {"subobjectLevel = 3", "subobjectLevel: the object has no level 3 (it has 0 to 2)"},
      {"s = Sphere name:\"Forbidden\"; uiPick \"Controls\" 1018 $Forbidden",
       "uiPick: the pick mode refused $Forbidden"},
      {"uiPick \"More\" 1020 undefined", "uiPick: control 1020 is not a map or material button"},
      {"max create mode; subobjectLevel = 1", "subobjectLevel: nothing is open in the modify panel"},
      {"subobjectLevel = 2; rotate b (eulerAngles 0 0 90)", "rotate: sub-object level 2 offers no Rotate"},
      {"subobjectLevel = 2; move b [1,0,0]", "move: nothing is selected at this level"},
      {"move b \"x\"", "move wants a point [x,y,z], got \"x\""},
  };
  for (const Case& c : cases) {
    int status = -1;
    // Each case gets a host of its own, so what one script changed cannot reach the next. The
    // print added at the end shows whether the error stopped the script.
    std::string out = RunUI("errors", std::string(c.script) + "\nprint \"not reached\"\n", &status);
    EXPECT_NE(status, 0) << c.script;
    EXPECT_NE(out.find(std::string("-- Runtime error: ") + c.error), std::string::npos) << c.script << "\n" << out;
    // A host that reported the error but carried on would pass the two checks above and fail here.
    EXPECT_EQ(out.find("not reached"), std::string::npos) << c.script;
  }
  // A value past a spinner's limit is clamped, as the host does.
  int status = -1;
  // The spinner ends at 100, so 1000 is stored as 100 with no error.
  EXPECT_EQ(RunUI("clamp", "uiSetValue \"Controls\" 1001 1000; print m.count\n", &status), "100\n");
}

// One script walks through the three levels. At level 1 a finished move changes the gizmo and a
// cancelled one puts it back, leaving no undo step, so the single undo that follows takes back the
// first move. At level 2 the same is done for the point selection, where inverting a full
// selection empties it and undo brings all four points back. At level 0 the move goes to the node
// itself, seen in b.pos.
TEST(UIScripts, SubObjectDragsOfTheGizmoWithCancelAndUndo) {
  int status = -1;
  std::string out = RunUI("xform",
                          "subobjectLevel = 1\n"
                          "move b [10,0,0]; print (m.gizmoValue())\n"
                          "move b [0,5,0] cancel:true; print (m.gizmoValue())\n"
                          "print (m.transformLog())\n"
                          "max undo; print (m.gizmoValue())\n"
                          "max redo; print (m.gizmoValue())\n"
                          "subobjectLevel = 2\n"
                          "max select all; print (m.pointSelection())\n"
                          "max select invert; print (m.pointSelection())\n"
                          "max undo; print (m.pointSelection())\n"
                          "subobjectLevel = 0\n"
                          "move b [0,0,7]; print b.pos\n",
                          &status);
  EXPECT_EQ(status, 0) << out;
  const std::string moved = "(matrix3 [1,0,0] [0,1,0] [0,0,1] [10,0,0])\n";
  // The moved matrix is expected three times: after the move, after the cancelled move that must
  // not alter it, and after the redo. The log holds a pair for each drag, the second ending in
  // "cancel" instead of "finish".
  EXPECT_EQ(out, moved + moved + "#(\"start\", \"finish\", \"start\", \"cancel\")\n" +
                     "(matrix3 [1,0,0] [0,1,0] [0,0,1] [0,0,0])\n" + moved +
                     "#(1, 2, 3, 4)\n#()\n#(1, 2, 3, 4)\n[0,0,7]\n");
}

}  // namespace
