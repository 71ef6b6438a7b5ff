// Parameter maps: rollouts of the UI fixture bound both ways to its block,
// the user procedure's messages in order, undo of control changes, and a
// map built for a block whose module has no template.
#include <gtest/gtest.h>

#include <functional>
#include <numbers>

#include "host/core/hold.h"
#include "host/core/interface.h"
#include "host/mesh/primitive_objects.h"
#include "host/paramblk2/parammap_host.h"
#include "host/win/custcont.h"
#include "host/win/dialog.h"
#include "host/win/rollup.h"
#include "host/win/user_input.h"
#include "tests/fixtures/params/param_fixture.h"
#include "tests/fixtures/ui/ui_fixture.h"
#include "tests/fixtures/ui/ui_scene.h"

namespace {

using namespace kvuifix;

class ParamMapTest : public UIScene {
 protected:
  HWND Rollout(int i) { return ip_->GetCommandPanelRollup()->GetPanelDlg(i); }
  HWND Ctl(int id) {
    HWND c = GetDlgItem(Rollout(0), id);
    return c ? c : GetDlgItem(Rollout(1), id);
  }
  std::wstring Shown(int id) { return kv::ViewControl(Ctl(id)).value; }
  IParamBlock2* Pb() { return mod_->pblock; }
};

TEST_F(ParamMapTest, RolloutsOpenFromTheTemplatesWithTheirTitlesAndStates) {
  IRollupWindow* r = ip_->GetCommandPanelRollup();
  ASSERT_EQ(r->GetNumPanels(), 2);
  EXPECT_EQ(r->GetPanelTitle(0), L"Controls");
  EXPECT_EQ(r->GetPanelTitle(1), L"More");
  EXPECT_TRUE(r->IsPanelOpen(0));
  EXPECT_FALSE(r->IsPanelOpen(1));
  EXPECT_EQ(Pb()->GetMap(0)->GetHWnd(), Rollout(0));
  EXPECT_EQ(kv::ParamMapOfRollout(Rollout(1)), Pb()->GetMap(1));
  // The controls show the defaults, with the combo's items from the table.
  EXPECT_EQ(Shown(kCountSpin), L"5");
  EXPECT_EQ(Shown(kSpreadSpin), L"45.0");  // an angle, in degrees
  EXPECT_EQ(Shown(kFractionSpin), L"25.0");  // a percentage
  EXPECT_EQ(Shown(kOffsetYSpin), L"2.0");
  EXPECT_EQ(Shown(kEnabledBox), L"on");
  EXPECT_EQ(Shown(kModeB), L"on");  // the radio whose value is the default 5
  EXPECT_EQ(Shown(kKindCombo), L"Medium");
  EXPECT_EQ(Shown(kLabelEdit), L"part");
  EXPECT_EQ(Shown(kTintSwatch), L"255 128 0");
  EXPECT_EQ(kv::ViewControl(Ctl(kMapButton)).caption, L"No map");  // its caption string
  EXPECT_EQ(kv::ViewControl(Ctl(kTargetButton)).caption, L"None");
  EXPECT_EQ(GetISpinner(Ctl(kAmountSpin))->GetTooltip(), L"How much");
  // The procedure attached after the rollouts opened got WM_INITDIALOG then.
  EXPECT_EQ(UILog(), (std::vector<std::wstring>{L"WM_INITDIALOG"}));
  EXPECT_EQ(GetICustButton(Ctl(kGoButton))->GetHighlightColor(), RGB(255, 96, 0));
}

// Each control worked by a user sets its parameter, as one undo step that
// undo takes back together with what the control shows.
TEST_F(ParamMapTest, EachControlChangeSetsItsParameterAsOneUndoStep) {
  struct Case {
    const char* name;
    std::function<bool()> act;
    std::function<float()> value;  // the parameter, as a number
    float before, after;
    int control;
    std::wstring shownBefore, shownAfter;
  };
  auto i = [this](ParamID id) { return [this, id] { return float(Pb()->GetInt(id)); }; };
  auto f = [this](ParamID id) { return [this, id] { return Pb()->GetFloat(id); }; };
  constexpr float kPi = float(std::numbers::pi);
  std::vector<Case> cases = {
      {"int spinner typed", [&] { return kv::SetSpinnerValue(Ctl(kCountSpin), 42); }, i(pu_count), 5, 42, kCountSpin,
       L"5", L"42"},
      {"int spinner beyond its range", [&] { return kv::SetSpinnerValue(Ctl(kCountSpin), 500); }, i(pu_count), 5, 100,
       kCountSpin, L"5", L"100"},
      {"float spinner dragged",
       [&] {
         return kv::SpinnerDown(Ctl(kAmountSpin)) && kv::SpinnerDrag(Ctl(kAmountSpin), 1) &&
                kv::SpinnerDrag(Ctl(kAmountSpin), 2.5) && kv::SpinnerUp(Ctl(kAmountSpin), false);
       },
       f(pu_amount), 0.5f, 2.5f, kAmountSpin, L"0.5", L"2.5"},
      {"angle spinner in degrees", [&] { return kv::SetSpinnerValue(Ctl(kSpreadSpin), 90); }, f(pu_spread), kPi / 4,
       kPi / 2, kSpreadSpin, L"45.0", L"90.0"},
      {"percent spinner", [&] { return kv::SetSpinnerValue(Ctl(kFractionSpin), 60); }, f(pu_fraction), 0.25f, 0.6f,
       kFractionSpin, L"25.0", L"60.0"},
      {"point spinner y", [&] { return kv::SetSpinnerValue(Ctl(kOffsetYSpin), -7); },
       [this] { return Pb()->GetPoint3(pu_offset).y; }, 2, -7, kOffsetYSpin, L"2.0", L"-7.0"},
      {"check box", [&] { return kv::Click(Ctl(kEnabledBox)); }, i(pu_enabled), 1, 0, kEnabledBox, L"on", L"off"},
      {"check button", [&] { return kv::Click(Ctl(kGoButton)); }, i(pu_go), 0, 1, kGoButton, L"off", L"on"},
      {"radio with its value", [&] { return kv::Click(Ctl(kModeC)); }, i(pu_mode), 5, 10, kModeC, L"off", L"on"},
      {"combo item", [&] { return kv::SelectItems(Ctl(kKindCombo), {2}); }, i(pu_kind), 1, 2, kKindCombo, L"Medium",
       L"Large"},
      {"colour swatch", [&] { return kv::PickColor(Ctl(kTintSwatch), AColor(0, 0, 1)); },
       [this] { return Pb()->GetColor(pu_tint).b; }, 0, 1, kTintSwatch, L"255 128 0", L"0 0 255"},
      {"colour with alpha", [&] { return kv::PickColor(Ctl(kGlowSwatch), AColor(1, 0, 0, 0.25f)); },
       [this] { return Pb()->GetAColor(pu_glow).a; }, 0.5f, 0.25f, kGlowSwatch, L"0 0 255", L"255 0 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FLOAT_EQ(c.value(), c.before);
    int steps = theHold.NumUndoSteps();
    ASSERT_TRUE(c.act());
    EXPECT_FLOAT_EQ(c.value(), c.after);
    EXPECT_EQ(Shown(c.control), c.shownAfter);
    EXPECT_EQ(theHold.NumUndoSteps(), steps + 1);
    EXPECT_EQ(theHold.UndoName(), MSTR(L"Parameter Change"));
    ASSERT_TRUE(theHold.Undo());
    EXPECT_FLOAT_EQ(c.value(), c.before);
    EXPECT_EQ(Shown(c.control), c.shownBefore);
    ASSERT_TRUE(theHold.Redo());
    EXPECT_EQ(Shown(c.control), c.shownAfter);
    ASSERT_TRUE(theHold.Undo());
  }
  // Typing in an edit box sets the string when Enter is pressed.
  ASSERT_TRUE(kv::TypeText(Ctl(kLabelEdit), L"chunk"));
  EXPECT_STREQ(Pb()->GetStr(pu_label), L"chunk");
  ASSERT_TRUE(theHold.Undo());
  EXPECT_STREQ(Pb()->GetStr(pu_label), L"part");
  EXPECT_EQ(Shown(kLabelEdit), L"part");
}

TEST_F(ParamMapTest, ParameterChangesByScriptUndoAndTimeUpdateTheControls) {
  Pb()->SetValue(pu_count, 0, 17);
  EXPECT_EQ(Shown(kCountSpin), L"17");
  Pb()->SetValue(pu_kind, 0, 0);
  EXPECT_EQ(Shown(kKindCombo), L"Small");
  Pb()->SetValue(pu_label, 0, L"shard");
  EXPECT_EQ(Shown(kLabelEdit), L"shard");
  // p_enable_ctrls: the switch enables the amount spinner and its edit.
  Pb()->SetValue(pu_enabled, 0, 0);
  EXPECT_FALSE(IsWindowEnabled(Ctl(kAmountSpin)));
  EXPECT_FALSE(IsWindowEnabled(Ctl(kAmountEdit)));
  Pb()->SetValue(pu_enabled, 0, 1);
  EXPECT_TRUE(IsWindowEnabled(Ctl(kAmountSpin)));
  // An animated parameter shows its value at the slider, with key brackets
  // on a key.
  AnimateOn();
  Pb()->SetValue(pu_size, 0, 10.f);
  Pb()->SetValue(pu_size, 100 * GetTicksPerFrame(), 30.f);
  AnimateOff();
  ip_->SetTime(50 * GetTicksPerFrame());
  EXPECT_EQ(Shown(kSizeSpin), L"20.0");
  ip_->SetTime(100 * GetTicksPerFrame());
  EXPECT_EQ(Shown(kSizeSpin), L"[30.0]");
  ip_->SetTime(0);
  EXPECT_EQ(Shown(kSizeSpin), L"[10.0]");
}

// The user procedure hears each action's messages after the map handled
// them, so the parameter already holds a control's new state.
TEST_F(ParamMapTest, TheUserProcedureGetsTheMessagesInThePlatformsOrder) {
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<std::wstring> heard;
  };
  std::vector<Case> cases = {
      {"spinner typed",
       [&] { kv::SetSpinnerValue(Ctl(kCountSpin), 9); },
       {L"WM_COMMAND 1000 256", L"WM_COMMAND 1000 768", L"CC_SPINNER_CHANGE 1001 0 9", L"WM_CUSTEDIT_ENTER 1000"}},
      {"spinner dragged",
       [&] {
         kv::SpinnerDown(Ctl(kCountSpin));
         kv::SpinnerDrag(Ctl(kCountSpin), 12);
         kv::SpinnerUp(Ctl(kCountSpin), false);
       },
       {L"WM_COMMAND 1000 512", L"CC_SPINNER_BUTTONDOWN 1001", L"CC_SPINNER_CHANGE 1001 1 12",
        L"CC_SPINNER_BUTTONUP 1001 1"}},
      {"spinner drag cancelled",
       [&] {
         kv::SpinnerDown(Ctl(kCountSpin));
         kv::SpinnerDrag(Ctl(kCountSpin), 30);
         kv::SpinnerUp(Ctl(kCountSpin), true);
       },
       {L"CC_SPINNER_BUTTONDOWN 1001", L"CC_SPINNER_CHANGE 1001 1 30", L"CC_SPINNER_CHANGE 1001 0 12",
        L"CC_SPINNER_BUTTONUP 1001 0"}},
      {"check button", [&] { kv::Click(Ctl(kGoButton)); }, {L"WM_COMMAND 1011 0 go=1"}},
      {"check box", [&] { kv::Click(Ctl(kEnabledBox)); }, {L"WM_COMMAND 1010 0"}},
      {"radio", [&] { kv::Click(Ctl(kModeA)); }, {L"WM_COMMAND 1012 0"}},
      {"combo", [&] { kv::SelectItems(Ctl(kKindCombo), {0}); }, {L"WM_COMMAND 1015 1"}},
      {"edit", [&] { kv::TypeText(Ctl(kLabelEdit), L"x"); },
       {L"WM_COMMAND 1016 256", L"WM_COMMAND 1016 768", L"WM_CUSTEDIT_ENTER 1016"}},
      {"colour", [&] { kv::PickColor(Ctl(kTintSwatch), AColor(0, 1, 0)); },
       {L"WM_COMMAND 1016 512", L"CC_COLOR_CHANGE 1017"}},
      // The stages' release: two commands with the private code; the
      // procedure unchecks the button at the first, the map carries that
      // into the parameter at the second.
      {"released by the program", [&] { mod_->ReleaseGo(); }, {L"WM_COMMAND 1011 0 go=1", L"WM_COMMAND 1011 0 go=0"}},
  };
  for (const Case& c : cases) {
    UILog().clear();
    c.act();
    EXPECT_EQ(UILog(), c.heard) << c.name;
  }
  EXPECT_EQ(Pb()->GetInt(pu_count), 12);  // the cancelled drag put 12 back
  EXPECT_FALSE(GetICustButton(Ctl(kGoButton))->IsChecked());
  EXPECT_EQ(Pb()->GetInt(pu_go), 0);
  ip_->EndEditing();
  EXPECT_EQ(UILog().back(), L"WM_DESTROY");
}

TEST_F(ParamMapTest, ACancelledDragRestoresItsStartAndLeavesNoUndoStep) {
  Pb()->SetValue(pu_amount, 0, 3.f);
  int steps = theHold.NumUndoSteps();
  HWND s = Ctl(kAmountSpin);
  ASSERT_TRUE(kv::SpinnerDown(s));
  ASSERT_TRUE(kv::SpinnerDrag(s, 4));
  EXPECT_FLOAT_EQ(Pb()->GetFloat(pu_amount), 4.f);  // the parameter follows the drag
  ASSERT_TRUE(kv::SpinnerDrag(s, 6));
  ASSERT_TRUE(kv::SpinnerUp(s, true));
  EXPECT_FLOAT_EQ(Pb()->GetFloat(pu_amount), 3.f);
  EXPECT_EQ(Shown(kAmountSpin), L"3.0");
  EXPECT_EQ(theHold.NumUndoSteps(), steps);
  EXPECT_FALSE(theHold.Holding());
}

TEST_F(ParamMapTest, PickButtonsTakeNodesThePickModeAcceptsAndMapsFromTheBrowser) {
  INode* target = ip_->CreateObjectNode(new PrimitiveObject(PrimitiveKind::Sphere), L"Ball");
  INode* forbidden = ip_->CreateObjectNode(new PrimitiveObject(PrimitiveKind::Sphere), L"Forbidden");
  theHold.Reset();
  ASSERT_TRUE(kv::Click(Ctl(kTargetButton)));
  ASSERT_NE(ip_->GetCurPickMode(), nullptr);
  EXPECT_TRUE(GetICustButton(Ctl(kTargetButton))->IsChecked());
  EXPECT_EQ(ip_->CurrentPrompt(), L"Pick a target node");
  EXPECT_FALSE(ip_->SimulatePick(forbidden));  // the validator refuses it
  EXPECT_FALSE(ip_->SimulatePick(node_));      // the modifier's own node
  EXPECT_EQ(Pb()->GetINode(pu_target), nullptr);
  EXPECT_TRUE(ip_->SimulatePick(target));
  EXPECT_EQ(Pb()->GetINode(pu_target), target);
  EXPECT_EQ(ip_->GetCurPickMode(), nullptr);
  EXPECT_FALSE(GetICustButton(Ctl(kTargetButton))->IsChecked());
  EXPECT_EQ(kv::ViewControl(Ctl(kTargetButton)).caption, L"Ball");
  EXPECT_EQ(theHold.NumUndoSteps(), 1);
  // Pressing the button again while its mode runs leaves the mode.
  kv::Click(Ctl(kTargetButton));
  kv::Click(Ctl(kTargetButton));
  EXPECT_EQ(ip_->GetCurPickMode(), nullptr);

  std::wstring error;
  EXPECT_FALSE(kv::AssignToMapButton(Rollout(1), kImageButton, nullptr, &error));
  EXPECT_EQ(error, L"control 1020 is not a map or material button");
  EXPECT_TRUE(kv::AssignToMapButton(Rollout(1), kMapButton, nullptr, &error));
}

// The descriptor's procedure while the map is open reaches the open map;
// closing the map deletes it.
class CountingProc : public ParamMap2UserDlgProc {
 public:
  explicit CountingProc(int* deleted) : deleted_(deleted) {}
  INT_PTR DlgProc(TimeValue, IParamMap2*, HWND, UINT msg, WPARAM, LPARAM) override {
    if (msg == WM_INITDIALOG) ++inits;
    return FALSE;
  }
  void DeleteThis() override {
    ++*deleted_;
    delete this;
  }
  int inits = 0;

 private:
  int* deleted_;
};

TEST_F(ParamMapTest, AProcedureGivenToAnOpenMapGetsInitDialogAndDiesWithTheMap) {
  int deleted = 0;
  auto* proc = new CountingProc(&deleted);
  Pb()->GetDesc()->SetUserDlgProc(1, proc);
  EXPECT_EQ(proc->inits, 1);
  EXPECT_EQ(Pb()->GetMap(1)->GetUserDlgProc(), proc);
  EXPECT_EQ(Pb()->GetDesc()->GetUserDlgProc(1), proc);
  ip_->EndEditing();
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(Pb()->GetDesc()->GetUserDlgProc(1), nullptr);
  EXPECT_EQ(Pb()->GetMap(1), nullptr);
  EXPECT_EQ(ip_->GetCommandPanelRollup()->GetNumPanels(), 0);
}

// A block whose module has no dialog template gets a rollout made from its
// parameters, each control labelled with the parameter's name.
TEST(ParamMapWithoutTemplate, TheRolloutIsMadeFromTheParameters) {
  Interface* ip = GetCOREInterface();
  auto* obj = new kvfixture::ParamFixture();
  INode* n = ip->CreateObjectNode(obj, L"Fixture");
  ip->SelectNode(n);
  kvfixture::GetParamFixtureDesc()->BeginEditParams(GetIObjParam(), obj, 0, nullptr);
  HWND r = ip->GetCommandPanelRollup()->GetPanelDlg(0);
  ASSERT_NE(r, nullptr);
  std::vector<std::wstring> kinds;
  for (HWND c : kv::DialogControls(r)) kinds.push_back(kv::ViewControl(c).kind + L" " + kv::ViewControl(c).caption);
  EXPECT_EQ(kinds, (std::vector<std::wstring>{L"label intValue :", L"custom edit ", L"spinner ", L"label floatValue :",
                                              L"custom edit ", L"spinner ", L"check box boolValue"}));
  ASSERT_TRUE(kv::SetSpinnerValue(GetDlgItem(r, 1001), 250));  // clamped to the range 100
  EXPECT_EQ(obj->pblock->GetInt(kvfixture::pf_int), 100);
  kvfixture::GetParamFixtureDesc()->EndEditParams(GetIObjParam(), obj, 0, nullptr);
  ip->ResetScene();
}

}  // namespace
