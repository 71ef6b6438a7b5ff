// The rollouts as a user works them: button styles and images, the
// fragment-type toolbar, lock ratios from the count spinners, the
// spinner-drag protocol, control enabling, statistics, the suffix field,
// the vertex-colour preview and its restore, and the gizmo command modes.
#include <gtest/gtest.h>

#include "../shatter_scene_fixture.h"
#include "host/core/subobject.h"
#include "host/win/controls.h"
#include "host/win/custcont.h"
#include "host/win/imagelist.h"
#include "host/win/user_input.h"
#include "shatter/modifier/shatter_controls.h"
#include "shatter/modifier/shatter_rollouts.h"

namespace {

using namespace shatter;

// Scene with a fitted modifier whose panel a test opens when it is ready, often after setting
// parameters first. Rollouts are indexed from 0 here, in panel order, while the host scripts'
// uiPress counts them from 1.
struct RolloutScene : kvtest::ShatterScene {
  RolloutScene() { Evaluate(); }  // fitted, so that changes are heard
  ~RolloutScene() override {
    // Closes the panel for tests that leave it open; those that ended editing themselves have no
    // edit object any more and are skipped.
    if (ip->GetEditObject()) ip->EndEditing();
  }
  void Open() {
    ip->SelectNode(node);
    ip->BeginEditing(mod);
  }
  // Works only between Open and EndEditing, since the rollout handles are null once editing ends.
  HWND Control(int rollout, int id) { return GetDlgItem(mod->rollouts[size_t(rollout)], id); }
  bool Enabled(int rollout, int id) { return IsWindowEnabled(Control(rollout, id)) != 0; }
  bool Visible(int rollout, int id) { return IsWindowVisible(Control(rollout, id)) != 0; }
  ICustButton* Tool(int id) {
    ICustToolbar* bar = GetICustToolbar(Control(0, IDC_TYPE_TOOLBAR));
    return bar ? bar->GetICustButton(id) : nullptr;
  }
  // Gives the text shown in a status field, or an empty string when the control is not there.
  std::wstring Status(int id) {
    ICustStatus* s = GetICustStatus(Control(0, id));
    wchar_t text[32] = L"";
    if (s) s->GetText(text, 32);
    return text;
  }
};

// Checks each custom button against a table of type, highlight colour and unchecked image, then
// the pressed image of the lock button.
TEST_F(RolloutScene, ButtonsTakeTheirTypesColoursAndImages) {
  Open();
  struct Case {
    int rollout, id;
    CustButType type;
    int imageOut;  // image shown unchecked and enabled, -1 without images
  };
  const Case cases[] = {
      {0, IDC_FRAGMENT, CBT_CHECK, -1}, {0, IDC_RESET, CBT_PUSH, -1},     {0, IDC_LOCK, CBT_CHECK, 2},
      {1, IDC_DAMAGE, CBT_CHECK, -1},   {1, IDC_DAMAGE_UPDATE, CBT_CHECK, 0}, {1, IDC_SNAPSHOT, CBT_PUSH, -1},
      {2, IDC_CLUSTERS, CBT_CHECK, -1}, {2, IDC_CLUSTERS_UPDATE, CBT_CHECK, 0}, {4, IDC_EXPLODE, CBT_PUSH, -1},
  };
  for (const Case& c : cases) {
    ICustButton* b = GetICustButton(Control(c.rollout, c.id));
    ASSERT_NE(b, nullptr) << c.id;
    EXPECT_EQ(b->GetType(), c.type) << c.id;
    EXPECT_EQ(b->GetHighlightColor(), kButtonHighlight) << c.id;
    // Buttons with images share the layout of a four-image list: the update buttons show image 0
    // when unchecked, the lock button image 2 and, when checked, image 3.
    if (c.imageOut >= 0) {
      ASSERT_NE(b->GetImageList(), nullptr) << c.id;
      EXPECT_EQ(ImageList_GetImageCount(b->GetImageList()), 4) << c.id;
      // The button is unchecked only to look at that image; its own state is put back so that
      // later checks see the panel as it opened.
      const bool was = b->IsChecked();
      b->SetCheck(FALSE);
      EXPECT_EQ(b->GetCurrentImage(), c.imageOut) << c.id;
      b->SetCheck(was);
    }
    ReleaseICustButton(b);
  }
  ICustButton* lock = GetICustButton(Control(0, IDC_LOCK));
  lock->SetCheck(TRUE);
  EXPECT_EQ(lock->GetCurrentImage(), 3);  // pressed
  ReleaseICustButton(lock);
  EXPECT_FALSE(Visible(0, IDC_FRAGMENT_UPDATE));  // created hidden, stays hidden
}

TEST_F(RolloutScene, ToolbarSwitchesTheFragmentTypeAndTheControlsShown) {
  // Set before the panel opens, so the toolbar has to pick up the stored type rather than its
  // default.
  Set(1188, 1);
  Open();
  ICustButton* first = Tool(IDC_TYPE_FIRST);
  ICustButton* second = Tool(IDC_TYPE_SECOND);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The button of the current type is both checked and disabled, so the user can only click the
  // other one and can never leave the toolbar with no type chosen.
  EXPECT_TRUE(second->IsChecked());
  EXPECT_FALSE(second->IsEnabled());
  EXPECT_FALSE(first->IsChecked());
  EXPECT_EQ(first->GetHighlightColor(), kToolHighlight);
  EXPECT_EQ(first->GetTooltip(), L"First type");
  EXPECT_EQ(second->GetTooltip(), L"Second type");
  // These loops rely on the control ids being consecutive from the X edit field to the Z spinner.
  for (int id = IDC_DENSITY_X_EDIT; id <= IDC_DENSITY_Z; ++id) EXPECT_TRUE(Visible(0, id)) << id;
  for (int id = IDC_COUNT_X_EDIT; id <= IDC_COUNT_Z; ++id) EXPECT_FALSE(Visible(0, id)) << id;

  // The click changes the parameter and both buttons at once, but the controls shown below change
  // only with the next evaluation.
  ASSERT_TRUE(kv::Click(first->GetHwnd()));
  EXPECT_EQ(Int(1188), 0);
  EXPECT_TRUE(first->IsChecked());
  EXPECT_FALSE(first->IsEnabled());
  EXPECT_FALSE(second->IsChecked());
  EXPECT_TRUE(second->IsEnabled());
  Evaluate();  // the evaluation shows the controls of the type
  for (int id = IDC_COUNT_X_EDIT; id <= IDC_COUNT_Z; ++id) EXPECT_TRUE(Visible(0, id)) << id;
  for (int id = IDC_DENSITY_X_EDIT; id <= IDC_DENSITY_Z; ++id) EXPECT_FALSE(Visible(0, id)) << id;
  // The switch is one undo step.
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(Int(1188), 1);
}

TEST_F(RolloutScene, LockedSpinnerKeepsTheOtherCountsInProportion) {
  // The lock is off while the counts are stored, so that 2, 4 and 1 stay as given instead of
  // pulling each other along; it goes on only for the drag.
  Set(1012, 0);
  Set(1009, 2);
  Set(1010, 4);
  Set(1011, 1);
  Set(1012, 1);
  Open();
  HWND y = Control(0, IDC_COUNT_Y);
  ASSERT_TRUE(kv::SpinnerDown(y));
  // Pressing the spinner fixes the ratios to the dragged axis: 2/4 = 0.5, 4/4 = 1 and 1/4 = 0.25.
  // The last parameter id stays at -1 until the release.
  EXPECT_EQ(mod->lockRatios, (std::array<float, 3>{0.5f, 1.0f, 0.25f}));
  EXPECT_EQ(mod->lastParamId, -1);
  // The ratios date from the press, so only the final value matters: 8 gives 8 * 0.5 = 4 and 8 *
  // 0.25 = 2. Rescaling from rounded counts at each step could drift.
  for (double v : {5.0, 6.0, 7.0, 8.0}) ASSERT_TRUE(kv::SpinnerDrag(y, v));
  ASSERT_TRUE(kv::SpinnerUp(y, false));
  EXPECT_EQ(Int(1009), 4);
  EXPECT_EQ(Int(1010), 8);
  EXPECT_EQ(Int(1011), 2);
  EXPECT_EQ(mod->lastParamId, 1010);
  // One drag is one undo step, counts and all.
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(Int(1009), 2);
  EXPECT_EQ(Int(1010), 4);
  EXPECT_EQ(Int(1011), 1);
  // A value typed into an edit field follows the ratios of its axis.
  ASSERT_TRUE(kv::TypeText(Control(0, IDC_COUNT_X_EDIT), L"6"));
  EXPECT_EQ(Int(1010), 12);
  EXPECT_EQ(Int(1011), 3);
}

// An empty validity interval marks a stage that has to be computed again, so the test reads these
// intervals to see whether a drag was passed on or held back.
TEST_F(RolloutScene, HeldSpinnerRecomputesNothingUntilReleasedUnlessInteractive) {
  Set(1001, 1);
  Set(1012, 0);
  for (int id : {1009, 1010, 1011}) Set(id, 2);
  Evaluate();
  Open();
  ShatterModData* d = Data();
  struct Case {
    int rollout, spinner, interactiveId;
    // A pointer to member lets one loop watch a different stage for each spinner.
    Interval ShatterModData::*probe;
  };
  const Case cases[] = {
      {0, 1014, 1002, &ShatterModData::latticeValidity},  // offset
      {3, 1072, 1002, &ShatterModData::inputValidity},    // pre-weld threshold
  };
  for (const Case& c : cases)
    for (bool interactive : {false, true}) {
      Set(c.interactiveId, interactive);
      // Fills the interval first; were it empty already, the check during the drag would prove
      // nothing.
      Evaluate();
      ASSERT_FALSE((d->*c.probe).Empty());
      HWND s = Control(c.rollout, c.spinner);
      ISpinnerControl* sp = GetISpinner(s);
      const float start = sp->GetFVal();
      ReleaseISpinner(sp);
      ASSERT_TRUE(kv::SpinnerDown(s));
      ASSERT_TRUE(kv::SpinnerDrag(s, start + 1));
      EXPECT_EQ((d->*c.probe).Empty(), interactive) << c.spinner << " while held";
      // Makes the stage valid again. Without the interactive switch the second drag leaves it so,
      // and only the release can then empty it.
      Evaluate();
      ASSERT_TRUE(kv::SpinnerDrag(s, start + 2));
      ASSERT_TRUE(kv::SpinnerUp(s, false));
      EXPECT_TRUE((d->*c.probe).Empty()) << c.spinner << " released";
      EXPECT_EQ(mod->lastParamId, c.spinner);
    }
  // The damage spinners follow the drag when interactive; the release
  // still reports when the stage glues (it does not glue while held).
  Set(1076, 1);
  for (int glue : {0, 1}) {
    Set(1059, glue);
    Set(1077, 1);
    Evaluate();
    HWND random = Control(1, 1080);
    ASSERT_TRUE(kv::SpinnerDown(random));
    // Drags to 5 in the first pass and to 15 in the second, so the second pass is again a change
    // of value.
    ASSERT_TRUE(kv::SpinnerDrag(random, 5 + 10 * glue));
    EXPECT_TRUE(d->damage.randomValidity.Empty());
    Evaluate();
    // Read after the evaluation that follows the drag, so the run caused by the drag is not
    // counted. The release then adds exactly one full run when gluing and none otherwise.
    const int notifiedBefore = d->damage.runs.full;
    ASSERT_TRUE(kv::SpinnerUp(random, false));
    EXPECT_EQ(d->damage.totalValidity.Empty(), glue == 1) << glue;
    Evaluate();
    EXPECT_EQ(d->damage.runs.full, notifiedBefore + glue) << glue;
  }
}

// Ids 1102 to 1110 are enabled for every type but 0, while 1111 to 1113 are also off for type 4,
// which is why the two ranges are checked separately.
TEST_F(RolloutScene, NoiseControlsAreEnabledByTheNoiseType) {
  Open();
  HWND combo = Control(1, IDC_NOISE_TYPE);
  struct Case {
    int type;
    bool band, roughness;
  };
  const Case cases[] = {{0, false, false}, {1, true, true}, {2, true, true}, {3, true, true}, {4, true, false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(kv::SelectItems(combo, {c.type}));
    EXPECT_EQ(Int(1101), c.type);
    for (int id = 1102; id <= 1110; ++id) EXPECT_EQ(Enabled(1, id), c.band) << "type " << c.type << " id " << id;
    for (int id = 1111; id <= 1113; ++id) EXPECT_EQ(Enabled(1, id), c.roughness) << "type " << c.type << " id " << id;
  }
  // A script's change is followed the same way.
  Set(1101, 0);
  EXPECT_FALSE(Enabled(1, 1104));
}

TEST_F(RolloutScene, OtherControlsFollowTheirSwitches) {
  Open();
  struct Case {
    int param, rollout;
    std::vector<int> controls;
  };
  const Case cases[] = {
      {1059, 3, {IDC_RELAX_LABEL, IDC_TESSELLATE_LABEL}},          // glue
      {1155, 3, {1070, 1071, 1072, 1073}},                         // pre-shatter operations
      {1076, 2, {IDC_USE_DAMAGE_LABEL}},                           // damage
  };
  // The order on, off, on covers both changes whatever state the switch starts in.
  for (const Case& c : cases)
    for (int on : {1, 0, 1}) {
      // The damage switch sits in rollout 1 but governs a label in rollout 2, so the table's
      // rollout is that of the dependent controls and the switch is looked up separately.
      const HWND box = Control(c.param == 1076 ? 1 : c.rollout, c.param);
      ASSERT_TRUE(kv::SetChecked(box, on));
      EXPECT_EQ(Int(c.param), on);
      for (int id : c.controls) EXPECT_EQ(Enabled(c.rollout, id), on == 1) << c.param << " " << id;
    }
}

TEST_F(RolloutScene, ReleaseCodesUncheckTheGoButtons) {
  Open();
  ASSERT_TRUE(kv::Click(Control(2, IDC_CLUSTERS)));
  EXPECT_EQ(Int(1022), 1);
  // The last argument is the new state of the button, and it reaches the parameter too: false
  // clears 1022, true sets 1001. Neither call may add an undo step, as the count at the end shows.
  mod->RefreshRolloutButton(mod->rollouts[2], IDC_CLUSTERS, false);
  EXPECT_EQ(Int(1022), 0);
  mod->RefreshRolloutButton(mod->rollouts[0], IDC_FRAGMENT, true);
  EXPECT_EQ(Int(1001), 1);
  EXPECT_EQ(theHold.NumUndoSteps(), 1);  // the click only
}

TEST_F(RolloutScene, StatisticsCountLatticeMeshAndDebrisTetrahedra) {
  Open();
  // A lattice cell counts as 5 tetrahedra for the first fragment type and, further down, as 12 for
  // the second.
  EXPECT_EQ(Status(IDC_STAT_LATTICE_TETS), std::to_wstring(Data()->lattice.CellCount() * 5));
  EXPECT_EQ(Status(IDC_STAT_MESH_TETS), L"0");  // Fragment is not pressed
  Set(1001, 1);
  Evaluate();
  EXPECT_EQ(Status(IDC_STAT_MESH_TETS), std::to_wstring(Data()->fragmentCount));
  EXPECT_GT(Data()->fragmentCount, 0);
  EXPECT_EQ(Status(IDC_STAT_DEBRIS), L"0");
  Set(1188, 1);
  Evaluate();
  EXPECT_EQ(Status(IDC_STAT_LATTICE_TETS), std::to_wstring(Data()->lattice.CellCount() * 12));
  // Only the contexts there are count: a second node's, then without it.
  TriObject* other = CreateNewTriObject();
  kvtest::SetBoxMesh(other, Point3(0, 0, 0), Point3(10, 10, 10));
  IDerivedObject* d2 = CreateDerivedObject(other);
  INode* second = ip->CreateObjectNode(d2);
  // The same modifier goes on a second object, which gives it a second context with a fragment
  // count of its own. The statistic must then be the sum of both.
  d2->AddModifier(mod);
  // The 0 keeps the first node selected as well.
  ip->SelectNode(second, 0);
  second->EvalWorldState(0);
  Evaluate();
  const int both = Data()->fragmentCount + shatter::ShatterDataOf(d2->GetModContext(0))->fragmentCount;
  EXPECT_EQ(Status(IDC_STAT_MESH_TETS), std::to_wstring(both));
  EXPECT_EQ(mod->meshTetStats.size(), 2u);
  ip->DeleteNode(second);
  // The entry of the deleted node has to be dropped by this evaluation, or the total would still
  // include its fragments.
  Evaluate();
  EXPECT_EQ(Status(IDC_STAT_MESH_TETS), std::to_wstring(Data()->fragmentCount));
  EXPECT_EQ(mod->meshTetStats.size(), 1u);
}

TEST_F(RolloutScene, SuffixFieldStoresEachChangeAndKeepsShortcutsOffWhileFocused) {
  Open();
  HWND edit = Control(4, IDC_SUFFIX);
  ICustEdit* e = GetICustEdit(edit);
  ASSERT_NE(e, nullptr);
  MSTR shown;
  e->GetText(shown);
  EXPECT_EQ(shown, MSTR(L"_s_"));
  ReleaseICustEdit(e);
  // The last argument keeps the focus in the field, so the parameter is shown to follow the typing
  // itself and not the leaving of the field. Shortcuts stay off meanwhile, as typed letters would
  // otherwise also act as host commands.
  ASSERT_TRUE(kv::TypeText(edit, L"_piece", false));
  EXPECT_STREQ(mod->pblock->GetStr(1123, 0), L"_piece");
  EXPECT_FALSE(ip->GetAcceleratorsEnabled());
  ASSERT_TRUE(kv::Click(Control(4, 1125)));  // the focus moves on
  EXPECT_TRUE(ip->GetAcceleratorsEnabled());
}

TEST_F(RolloutScene, PreviewShowsVertexColoursAndClosingThePanelPutsTheNodesOwnBack) {
  // The node's own settings are chosen to differ from the preview's in all three values, 0, 0, 2
  // against 1, 1, 0, so a missed restore shows in each of them.
  node->SetCVertMode(0);
  node->SetShadeCVerts(0);
  node->SetVertexColorType(2);
  // The fragment and cluster buttons and the preview switch are all on before the panel opens, so
  // the preview starts with it.
  for (int id : {1001, 1022, 1058}) Set(id, 1);
  Open();
  ShatterModData* d = Data();
  EXPECT_EQ(d->vertexColorDisplay, (std::array<int32_t, 3>{0, 0, 2}));
  EXPECT_EQ(node->GetCVertMode(), 1);
  EXPECT_EQ(node->GetShadeCVerts(), 1);
  EXPECT_EQ(node->GetVertexColorType(), 0);
  // Saved once: what the preview set is not taken for the node's own.
  Evaluate();
  EXPECT_EQ(d->vertexColorDisplay, (std::array<int32_t, 3>{0, 0, 2}));
  // The preview switched off, then on again, from the rollout.
  ASSERT_TRUE(kv::SetChecked(Control(2, 1058), false));
  EXPECT_EQ(node->GetCVertMode(), 0);
  EXPECT_EQ(node->GetVertexColorType(), 2);
  ASSERT_TRUE(kv::SetChecked(Control(2, 1058), true));
  EXPECT_EQ(node->GetCVertMode(), 1);
  ip->EndEditing();
  EXPECT_EQ(node->GetCVertMode(), 0);
  EXPECT_EQ(node->GetShadeCVerts(), 0);
  EXPECT_EQ(node->GetVertexColorType(), 2);
  // A disabled modifier shows no preview either.
  Open();
  EXPECT_EQ(node->GetCVertMode(), 1);
  // Setting the flag sends no message by itself, so the notification is sent by hand for the panel
  // to notice.
  mod->SetAFlag(A_MOD_DISABLED);
  PartID part = PART_ALL;
  mod->NotifyRefChanged(FOREVER, mod, part, REFMSG_WANT_SHOWPARAMLEVEL, TRUE);
  EXPECT_EQ(node->GetCVertMode(), 0);
  mod->ClearAFlag(A_MOD_DISABLED);
  ip->EndEditing();
  EXPECT_FALSE(mod->UpdateRolloutState(0, 1, nullptr));  // no interface: nothing
}

// The edited flag, the six command modes and the rollout windows exist only between Open and
// EndEditing, and the modifier must hold null pointers and handles afterwards.
TEST_F(RolloutScene, EditingSetsTheFlagAndTheGizmoModesForItsDuration) {
  EXPECT_FALSE(mod->TestAFlag(A_MOD_BEING_EDITED));
  Open();
  EXPECT_TRUE(mod->TestAFlag(A_MOD_BEING_EDITED));
  // The order is that of the gizmoModes array, so an index always means the same kind of mode.
  const int classes[6] = {MOVE_COMMAND, ROTATE_COMMAND, SCALE_COMMAND, USCALE_COMMAND, SQUASH_COMMAND,
                          SELECT_COMMAND};
  for (int i = 0; i < 6; ++i) {
    ASSERT_NE(mod->gizmoModes[size_t(i)], nullptr);
    EXPECT_EQ(mod->gizmoModes[size_t(i)]->Class(), classes[i]);
  }
  for (HWND h : mod->rollouts) EXPECT_TRUE(IsWindow(h));
  ip->EndEditing();
  EXPECT_FALSE(mod->TestAFlag(A_MOD_BEING_EDITED));
  for (CommandMode* m : mod->gizmoModes) EXPECT_EQ(m, nullptr);
  for (HWND h : mod->rollouts) EXPECT_EQ(h, nullptr);
}

}  // namespace
