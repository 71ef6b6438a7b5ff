// The trace object's rollouts: which controls each switch enables, the
// tooltips, the aspect buttons, Show Current and Reload / Update.
#include <filesystem>
#include <functional>

#include "host/bmm/texmaps.h"
#include "host/win/custcont.h"
#include "host/win/process.h"
#include "host/win/shell.h"
#include "host/win/user_input.h"
#include "trace/object/trace_controls.h"
#include "trace/object/trace_pblock.h"
#include "trace_scene_fixture.h"

namespace {

using namespace trace;
using kvtest::TraceScene;

// Fixture for driving the rollouts as a user would. A control is addressed by its rollout's map
// index plus its dialog id, and the lookup starts from obj->RolloutWindow, which is null unless
// obj is being edited. The helpers therefore belong between BeginEditing and EndEditing. The base
// class has already built obj and its node when the constructor body runs.
struct Rollouts : TraceScene {
  Rollouts() {
    // The tests compare exact counts of launched commands and open windows, so records left by an
    // earlier test would upset them.
    kv::ClearShellExecuteRecords();
    TheManager->CloseAllWindows();
  }
  ~Rollouts() override {
    // A failed ASSERT leaves a test body early with the rollouts still open, so they are closed
    // here. This body runs before ~TraceScene, which resets the scene and destroys the module
    // handle. After a test that has already ended editing, this is a second EndEditing with
    // nothing being edited.
    ip->EndEditing();
    kv::ClearShellExecuteRecords();
    TheManager->CloseAllWindows();
  }
  HWND Control(int map, int id) { return GetDlgItem(obj->RolloutWindow(map), id); }
  bool Enabled(int map, int id) { return IsWindowEnabled(Control(map, id)) != 0; }
  std::wstring Tooltip(int map, int id) {
    // The button interface has to be handed back with ReleaseICustButton. The text is copied into
    // tip first, so the result does not depend on the button afterwards. A control without such an
    // interface gives an empty string.
    ICustButton* b = GetICustButton(Control(map, id));
    std::wstring tip = b ? b->GetTooltip() : L"";
    ReleaseICustButton(b);
    return tip;
  }
  bool Press(int map, int id) {
    std::wstring error;
    const bool ok = kv::Click(Control(map, id), &error);
    // EXPECT rather than ASSERT, because ASSERT macros return without a value and cannot be used
    // in a function returning bool. Callers wrap Press in ASSERT_TRUE to stop the test at a failed
    // click. A true result says the click went through, not that the button changed anything.
    EXPECT_TRUE(ok) << kv::ToUTF8(error);
    return ok;
  }
};

TEST_F(Rollouts, EightRolloutsWithTheirProcedures) {
  ip->BeginEditing(obj);
  for (int map = 0; map < 8; ++map) EXPECT_NE(obj->RolloutWindow(map), nullptr) << map;
  // The five maps here and the three in the next loop cover all eight rollouts, so giving a
  // rollout a procedure, or taking one away, has to be reflected in these lists.
  for (int map : {kMapMain, kMapSource, kMapInterior, kMapProcess, kMapAdvanced})
    EXPECT_NE(pb()->GetMap(map)->GetUserDlgProc(), nullptr) << map;
  for (int map : {kMapExterior, kMapSelection, kMapKestrov}) EXPECT_EQ(pb()->GetMap(map)->GetUserDlgProc(), nullptr);
  EXPECT_EQ(Tooltip(kMapMain, IDC_WIDTH_FROM_ASPECT), L"Set width using Bitmap/Texture aspect ratio");
  EXPECT_EQ(Tooltip(kMapMain, IDC_LENGTH_FROM_ASPECT), L"Set length using Bitmap/Texture aspect ratio");
  EXPECT_EQ(Tooltip(kMapInterior, IDC_CREATE_SHAPE),
            L"Creates a shape from the interior boundaries.\nHold SHIFT to create a curved shape.");
  ip->EndEditing();
  for (int map = 0; map < 8; ++map) EXPECT_EQ(obj->RolloutWindow(map), nullptr) << map;
}

// Each switch state and the controls it enables; set before the rollouts
// open and while they are open.
TEST_F(Rollouts, ControlEnabling) {
  using Set = std::function<void(Rollouts&)>;
  // One row: apply set to a block at its defaults, then expect every control in ids to have the
  // same state. A null set means the defaults themselves are tested. Settings that enable some
  // controls and disable others need two rows. The local alias Set hides the fixture's method of
  // that name, so the lambdas go through r.Set.
  struct Case {
    const char* what;
    Set set;
    int map;
    std::vector<int> ids;
    bool enabled;
  } cases[] = {
      {"defaults: hue label off", nullptr, kMapSource, {IDC_THRESHOLD_H_LABEL, IDC_THRESHOLD_S_LABEL}, false},
      {"hue threshold on", [](Rollouts& r) { r.Set(kUseColorThresholdH, 1); }, kMapSource, {IDC_THRESHOLD_H_LABEL}, true},
      {"saturation threshold on", [](Rollouts& r) { r.Set(kUseColorThresholdS, 1); }, kMapSource,
       {IDC_THRESHOLD_S_LABEL}, true},
      {"bitmap mode: bitmap controls", nullptr, kMapSource, {IDC_BITMAP, IDC_BITMAP_RELOAD, IDC_BITMAP_GROUP}, true},
      {"bitmap mode: no map controls", nullptr, kMapSource,
       {IDC_TEXMAP, IDC_TEXMAP_WIDTH_SPIN, IDC_TEXMAP_HEIGHT_SPIN, IDC_TEXMAP_SIZE_SPIN, IDC_TEXMAP_GROUP,
        IDC_TEXMAP_WIDTH_LABEL, IDC_TEXMAP_HEIGHT_LABEL, IDC_TEXMAP_SIZE_LABEL},
       false},
      {"map mode: map controls", [](Rollouts& r) { r.Set(kMode, 1); }, kMapSource,
       {IDC_TEXMAP, IDC_TEXMAP_WIDTH_SPIN, IDC_TEXMAP_HEIGHT_SPIN, IDC_TEXMAP_SIZE_SPIN, IDC_TEXMAP_GROUP,
        IDC_TEXMAP_WIDTH_LABEL, IDC_TEXMAP_HEIGHT_LABEL, IDC_TEXMAP_SIZE_LABEL},
       true},
      {"map mode: no bitmap controls", [](Rollouts& r) { r.Set(kMode, 1); }, kMapSource,
       {IDC_BITMAP, IDC_BITMAP_RELOAD, IDC_BITMAP_GROUP}, false},
      {"relax on", nullptr, kMapInterior, {IDC_RELAX_ITERATIONS_LABEL}, true},
      {"relax off", [](Rollouts& r) { r.Set(kRelax, 0); }, kMapInterior, {IDC_RELAX_ITERATIONS_LABEL}, false},
      {"interior kept", nullptr, kMapInterior, {IDC_OPTIMIZE_INTERIOR, IDC_FRACTURE, IDC_CREATE_SHAPE}, true},
      {"fracture off: its options off", nullptr, kMapInterior,
       {IDC_FRACTURE_GROUP, IDC_FRACTURE_COUNT_LABEL, IDC_FRACTURE_VAR_LABEL}, false},
      {"fracture on", [](Rollouts& r) { r.Set(kFractureInterior, 1); }, kMapInterior,
       {IDC_FRACTURE_GROUP, IDC_FRACTURE_COUNT_LABEL, IDC_FRACTURE_VAR_LABEL}, true},
      {"interior removed", [](Rollouts& r) {
         // Fracturing is switched on first because its labels are already off by default. Only
         // with it on does the row show that removing the interior overrides it.
         r.Set(kFractureInterior, 1);
         r.Set(kRemoveInterior, 1);
       },
       kMapInterior,
       {IDC_OPTIMIZE_INTERIOR, IDC_FRACTURE, IDC_FRACTURE_GROUP, IDC_FRACTURE_COUNT_LABEL, IDC_FRACTURE_VAR_LABEL,
        IDC_CREATE_SHAPE},
       false},
      {"interior removed: its selection label", [](Rollouts& r) { r.Set(kRemoveInterior, 1); }, kMapSelection,
       {IDC_SELECT_INTERIOR_LABEL}, false},
      {"disabled: no Create Shape", [](Rollouts& r) { r.Set(kEnabled, 0); }, kMapInterior, {IDC_CREATE_SHAPE}, false},
      {"exterior removed", [](Rollouts& r) { r.Set(kRemoveExterior, 1); }, kMapExterior, {IDC_OPTIMIZE_EXTERIOR},
       false},
      {"exterior removed: its selection label", [](Rollouts& r) { r.Set(kRemoveExterior, 1); }, kMapSelection,
       {IDC_SELECT_EXTERIOR_LABEL}, false},
      {"exterior removed but extended at the top", [](Rollouts& r) {
         // The row above has this label disabled by kRemoveExterior alone. Here the extension with
         // a top amount of 1 brings it back.
         r.Set(kRemoveExterior, 1);
         r.Set(kExtend, 1);
         // The literal's type picks the int or float overload of Set; a plain 1.0 would be
         // ambiguous.
         r.Set(kExtendTop, 1.f);
       },
       kMapSelection, {IDC_SELECT_EXTERIOR_LABEL}, true},
      {"extension off", nullptr, kMapProcess,
       {IDC_EXTEND_TOP_LABEL, IDC_EXTEND_RIGHT_LABEL, IDC_EXTEND_BOTTOM_LABEL, IDC_EXTEND_LEFT_LABEL,
        IDC_EXTEND_CREATE_LABEL},
       false},
      {"extension on", [](Rollouts& r) { r.Set(kExtend, 1); }, kMapProcess,
       {IDC_EXTEND_TOP_LABEL, IDC_EXTEND_RIGHT_LABEL, IDC_EXTEND_BOTTOM_LABEL, IDC_EXTEND_LEFT_LABEL,
        IDC_EXTEND_CREATE_LABEL},
       true},
      {"no shells", nullptr, kMapProcess,
       {IDC_OFFSET_INTERIOR_LABEL, IDC_OFFSET_INTERIOR_VAR_LABEL, IDC_OFFSET_EXTERIOR_LABEL,
        IDC_OFFSET_EXTERIOR_VAR_LABEL, IDC_SHELL_INTERIOR_VAR_LABEL, IDC_SHELL_EXTERIOR_VAR_LABEL,
        IDC_SHELL_MAPSIZE_LABEL},
       false},
      {"interior shell, locked", [](Rollouts& r) { r.Set(kShellInterior, 1); }, kMapProcess,
       {IDC_OFFSET_INTERIOR_LABEL, IDC_OFFSET_INTERIOR_VAR_LABEL, IDC_SHELL_EXTERIOR_VAR_LABEL,
        IDC_SHELL_MAPSIZE_LABEL},
       true},
      {"interior shell, locked: its own variation off", [](Rollouts& r) { r.Set(kShellInterior, 1); }, kMapProcess,
       {IDC_SHELL_INTERIOR_VAR_LABEL, IDC_SHELL_INTERIOR_SPIN, IDC_SHELL_INTERIOR_VAR_SPIN, IDC_OFFSET_EXTERIOR_LABEL},
       false},
      {"interior shell, unlocked", [](Rollouts& r) {
         // The lock is on by default, which the two "locked" rows rely on, so the unlocked rows
         // have to clear it explicitly.
         r.Set(kShellInterior, 1);
         r.Set(kShellLock, 0);
       },
       kMapProcess, {IDC_SHELL_INTERIOR_VAR_LABEL, IDC_SHELL_INTERIOR_SPIN, IDC_SHELL_INTERIOR_VAR_SPIN}, true},
      {"interior shell, unlocked: no exterior variation", [](Rollouts& r) {
         // Same settings as the row above with the opposite expectation, hence a row of its own.
         // Under the lock this exterior label was enabled by the interior shell.
         r.Set(kShellInterior, 1);
         r.Set(kShellLock, 0);
       },
       kMapProcess, {IDC_SHELL_EXTERIOR_VAR_LABEL}, false},
      {"exterior shell", [](Rollouts& r) { r.Set(kShellExterior, 1); }, kMapProcess,
       {IDC_OFFSET_EXTERIOR_LABEL, IDC_OFFSET_EXTERIOR_VAR_LABEL, IDC_SHELL_EXTERIOR_VAR_LABEL,
        IDC_SHELL_MAPSIZE_LABEL},
       true},
  };
  // Setting before opening checks that a rollout reads the block when it opens; setting while open
  // checks that it follows later changes. Rows with a null set run the same way in both passes.
  for (bool before : {true, false})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (before ? ", set before opening" : ", set while open"));
      // Every row starts from the defaults; otherwise switches set by earlier rows would carry
      // over.
      pb()->ResetAll();
      if (before && c.set) c.set(*this);
      ip->BeginEditing(obj);
      if (!before && c.set) c.set(*this);
      for (int id : c.ids) {
        // Checked apart from the state, since a wrong id could otherwise pass as a disabled
        // control in the rows expecting false.
        ASSERT_NE(Control(c.map, id), nullptr) << id;
        EXPECT_EQ(Enabled(c.map, id), c.enabled) << id;
      }
      ip->EndEditing();
    }
}

// A 200 x 100 image: each aspect button sets its side from the other, as
// one undo step named "Parameter Change".
TEST_F(Rollouts, SizeFromTheImagesAspect) {
  ASSERT_TRUE(kvtest::WriteTestPng(File("wide.png"), 200, 100, [](int, int) { return RGB(255, 255, 255); }));
  SetBitmap(File("wide.png"));
  // Neither side fits the image's 2:1 ratio yet, so a press that works must change a value.
  Set(kLength, 5.f);
  Set(kWidth, 1.f);
  ip->BeginEditing(obj);
  // Until a source stage read the image (automatic update off) there is
  // nothing to go by, and no undo step.
  Set(kAutoUpdate, 0);
  theHold.Reset();
  ASSERT_TRUE(Press(kMapMain, IDC_WIDTH_FROM_ASPECT));
  EXPECT_FLOAT_EQ(pb()->GetFloat(kWidth), 1.f);
  EXPECT_EQ(theHold.NumUndoSteps(), 0);
  // With it on, the press builds what the viewports would show and reads
  // the image's size from it.
  Set(kAutoUpdate, 1);
  ASSERT_TRUE(Press(kMapMain, IDC_WIDTH_FROM_ASPECT));
  // Length 5 x 200 / 100 = 10.
  EXPECT_FLOAT_EQ(pb()->GetFloat(kWidth), 10.f);
  EXPECT_EQ(theHold.NumUndoSteps(), 1);
  EXPECT_EQ(std::wstring(theHold.UndoName().str()), L"Parameter Change");
  Set(kWidth, 30.f);
  // Drops the step of the width press, so the Undo below can only take back the length press.
  theHold.Reset();
  ASSERT_TRUE(Press(kMapMain, IDC_LENGTH_FROM_ASPECT));
  // Width 30 x 100 / 200 = 15.
  EXPECT_FLOAT_EQ(pb()->GetFloat(kLength), 15.f);
  ASSERT_TRUE(theHold.Undo());
  EXPECT_FLOAT_EQ(pb()->GetFloat(kLength), 5.f);
  // Texture-map mode takes the map's size, with or without a map.
  Set(kMode, 1);
  Set(kTexmapWidth, 40);
  Set(kTexmapHeight, 80);
  ASSERT_TRUE(Press(kMapMain, IDC_WIDTH_FROM_ASPECT));
  // The undo put the length back to 5, so 5 x 40 / 80 = 2.5.
  EXPECT_FLOAT_EQ(pb()->GetFloat(kWidth), 2.5f);
  // A map size no image has (a script can set one) changes nothing.
  Set(kTexmapHeight, 0);
  ASSERT_TRUE(Press(kMapMain, IDC_WIDTH_FROM_ASPECT));
  // With height 0 the ratio would divide by zero; the width keeps the 2.5 from the press before.
  EXPECT_FLOAT_EQ(pb()->GetFloat(kWidth), 2.5f);
}

TEST_F(Rollouts, ShowCurrent) {
  ASSERT_TRUE(kvtest::WriteTestPng(File("disc.png"), 16, 8, kvtest::DiscColour));
  ip->BeginEditing(obj);
  ASSERT_TRUE(Press(kMapSource, IDC_SHOW_CURRENT));  // no image: nothing
  EXPECT_TRUE(TheManager->Windows().empty());
  SetBitmap(File("disc.png"));
  // Runs the stages so that the bitmap has been read before the button is pressed.
  Eval();
  ASSERT_TRUE(Press(kMapSource, IDC_SHOW_CURRENT));
  ASSERT_EQ(TheManager->Windows().size(), 1u);
  EXPECT_EQ(TheManager->Windows()[0].title, L"Kestrov Trace - Bitmap");
  EXPECT_EQ(TheManager->Windows()[0].position, BMM_CENTER);
  EXPECT_TRUE(TheManager->Windows()[0].saveButton);
  EXPECT_EQ(TheManager->Windows()[0].width, 16);
  // SHIFT: Explorer on the file's folder with the file selected, no window.
  kv::PressKey(VK_SHIFT);
  ASSERT_TRUE(Press(kMapSource, IDC_SHOW_CURRENT));
  // Released right after the press, or later presses would also count as SHIFT presses. If the
  // ASSERT above fails, the key reset in ~TraceScene lets it go.
  kv::ReleaseKey(VK_SHIFT);
  EXPECT_EQ(TheManager->Windows().size(), 1u);
  const auto calls = kv::ShellExecuteRecords();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].operation, L"open");
  EXPECT_EQ(calls[0].file, L"explorer.exe");
  EXPECT_EQ(calls[0].parameters, L"/select,\"" + kv::FromUTF8(File("disc.png")) + L"\"");
  EXPECT_EQ(calls[0].show, SW_SHOWDEFAULT);
  EXPECT_EQ(calls[0].owner, GetDesktopWindow());
  // A path relative to the working folder reaches Explorer as the full path.
  SetBitmap(std::filesystem::relative(File("disc.png")).string());
  Eval();
  kv::PressKey(VK_SHIFT);
  ASSERT_TRUE(Press(kMapSource, IDC_SHOW_CURRENT));
  kv::ReleaseKey(VK_SHIFT);
  ASSERT_EQ(kv::ShellExecuteRecords().size(), 2u);
  EXPECT_EQ(kv::ShellExecuteRecords()[1].parameters,
            L"/select,\"" + std::filesystem::absolute(File("disc.png")).lexically_normal().wstring() + L"\"");
  // Texture-map mode shows the rendered map; SHIFT changes nothing there.
  auto* checker = new CheckerTex();
  Set(kMode, 1);
  // 8 x 4 differs from the 16 x 8 bitmap, so the window's size tells which image is shown.
  Set(kTexmapWidth, 8);
  Set(kTexmapHeight, 4);
  pb()->SetValue(kTextureMap, 0, checker);
  kv::PressKey(VK_SHIFT);
  ASSERT_TRUE(Press(kMapSource, IDC_SHOW_CURRENT));
  kv::ReleaseKey(VK_SHIFT);
  ASSERT_EQ(TheManager->Windows().size(), 2u);
  EXPECT_EQ(TheManager->Windows()[1].title, L"Kestrov Trace - TextureMap");
  EXPECT_EQ(TheManager->Windows()[1].width, 8);
  EXPECT_EQ(TheManager->Windows()[1].height, 4);
  EXPECT_EQ(kv::ShellExecuteRecords().size(), 2u);
}

// Explorer is only asked for an existing file whose path cannot break out
// of its quotes.
TEST_F(Rollouts, ShowCurrentRefusesUnsafePaths) {
  // These two files really exist, so a refusal comes from the quote or the control character in
  // the name. The other two names in the loop are never written: one is an ordinary absent file,
  // the other is 2000 characters long.
  ASSERT_TRUE(kvtest::WriteTestPng(File("a\"b.png"), 2, 2, kvtest::DiscColour));
  ASSERT_TRUE(kvtest::WriteTestPng(File("tab\tname.png"), 2, 2, kvtest::DiscColour));
  ip->BeginEditing(obj);
  for (const std::string& name : {std::string("a\"b.png"), std::string("tab\tname.png"), std::string("gone.png"),
                                  std::string(2000, 'x') + ".png"}) {
    SCOPED_TRACE(name.substr(0, 20));
    // Emptied for each name, so that the prompt checked at the end comes from this press and not
    // from the previous name.
    ip->ClearPromptHistory();
    SetBitmap(File(name));
    kv::PressKey(VK_SHIFT);
    ASSERT_TRUE(Press(kMapSource, IDC_SHOW_CURRENT));
    kv::ReleaseKey(VK_SHIFT);
    EXPECT_TRUE(kv::ShellExecuteRecords().empty());
    // Has to stop the test, as calling back() on an empty history is undefined.
    ASSERT_FALSE(ip->PromptHistory().empty());
    EXPECT_NE(ip->PromptHistory().back().text.find(L"Explorer"), std::wstring::npos);
  }
}

TEST_F(Rollouts, ReloadUpdateRebuildsEverything) {
  GridOnly();
  TraceDisc();
  Set(kAutoUpdate, 0);
  pb()->SetValue(kColor, 0, Color(1, 1, 1));
  // With automatic update off, the new colour alone runs no stage, so the work seen after the
  // press is the button's doing.
  EXPECT_EQ(Eval(), 0u);
  ip->BeginEditing(obj);
  // Reading the stages also clears them, so what is read after the press belongs to the press
  // alone.
  obj->TakeStagesRun();
  ASSERT_TRUE(Press(kMapAdvanced, IDC_RELOAD));
  // 0x7FD is 111 1111 1101 in binary: bits 0 and 2 to 10 are set, and bit 1 is the one left out of
  // the lowest eleven.
  EXPECT_EQ(obj->TakeStagesRun(), 0x7FDu);
  EXPECT_EQ(Out().faces[0].getMatID(), 0);  // white is now the interior
}

}  // namespace
