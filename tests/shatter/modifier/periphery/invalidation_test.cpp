// Stage invalidation: for every parameter of the block and every gizmo,
// which intervals of a context lapse and what NotifyRefChanged answers,
// with the interactive switches on and off and a spinner held or released;
// then the rows with their own rules (lock ratios, order keeping, limit,
// pre-shatter checks, reset, glue and optimise, the buttons).
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "../shatter_scene_fixture.h"
#include "host/bmm/texmaps.h"
#include "shatter/modifier/shatter_params.h"

namespace {

using namespace shatter;

// The intervals of a context, by name.
enum Lapse : uint32_t {
  // One bit for each interval, so a set of lapsed intervals is a single number that can be
  // combined with | and compared in one step.
  In = 1 << 0, La = 1 << 1, Te = 1 << 2, Fr = 1 << 3, FrM = 1 << 4,
  DTot = 1 << 5, DIn = 1 << 6, DRnd = 1 << 7, DSize = 1 << 8, DScr = 1 << 9, DDent = 1 << 10, DNoise = 1 << 11,
  DMat = 1 << 12, DStr = 1 << 13,
  CClu = 1 << 14, CCol = 1 << 15, CMat = 1 << 16, CStr = 1 << 17,
};
// A slice change leaves the lattice and the tetrahedra valid, which is the difference between
// kFrSlice and kFrVertices. The two other groups are the work at the end of the damage and cluster
// stages.
constexpr uint32_t kFrVertices = La | Te | Fr | FrM, kFrSlice = Fr | FrM, kDamTotal = DTot | DMat | DStr,
                   kClClustering = CClu | CCol | CMat | CStr;

// Ties each interval to its bit through pointers into the context's data, so the list must not
// outlive that data. An interval missing here would go unnoticed in AllValid and Lapsed.
std::vector<std::pair<Interval*, uint32_t>> Intervals(ShatterModData& d) {
  DamageStageData& g = d.damage;
  ClusterStageData& c = d.clusters;
  return {{&d.inputValidity, In},       {&d.latticeValidity, La},     {&d.tetraValidity, Te},
          {&d.fragmentValidity, Fr},    {&d.fragMaterialValidity, FrM}, {&g.totalValidity, DTot},
          {&g.innerValidity, DIn},      {&g.randomValidity, DRnd},    {&g.bySizeValidity, DSize},
          {&g.scratchesValidity, DScr}, {&g.chunksValidity, DDent},   {&g.noiseValidity, DNoise},
          {&g.materialValidity, DMat},  {&g.strValidity, DStr},       {&c.clusteringValidity, CClu},
          {&c.colorValidity, CCol},     {&c.materialValidity, CMat},  {&c.strValidity, CStr}};
}

// Names the stage whose interactive switch can hold a change back while a spinner is held. None
// means that the work lapses even then. The test sets the three switches together, so F, D and C
// behave alike in it.
enum class Gate { None, F, D, C };
// The first two are fixed answers. D, C and G depend on whether the stages are switched on, and
// glue rows with G get a further exception in the test.
enum class Res { Succeed, DontCare, D, C, G };

// The rule of one parameter as the invalidation table gives it.
struct Row {
  // Parameters that share one rule stand together, and the test runs through them separately.
  std::vector<int> ids;
  Gate gate;
  uint32_t lapses;
  Res result;
};

const std::vector<Row>& Table() {
  // Built once on the first call. The rows describe the state the main test prepares, with
  // scratches and dents present and glue off. Parameters that act differently under other
  // conditions have further cases in RowsWithConditions.
  static const std::vector<Row> rows = {
      {{1002, 1012, 1023, 1077, 1123, 1124, 1125, 1126, 1160}, Gate::None, 0, Res::DontCare},
      {{1188}, Gate::None, kFrVertices, Res::Succeed},
      {{1009, 1010, 1011, 1171, 1172, 1173}, Gate::F, kFrVertices, Res::Succeed},
      {{1014, 1016, 1018, 1161, 1183, 1185, 1187}, Gate::F, kFrVertices, Res::Succeed},
      {{1070, 1073}, Gate::None, In, Res::Succeed},
      {{1072}, Gate::F, In, Res::Succeed},
      {{1155}, Gate::None, In, Res::Succeed},
      {{1067}, Gate::None, FrM | DMat | DStr | CMat | CStr, Res::Succeed},  // result by the gate's terms
      {{1069}, Gate::None, DStr | CStr, Res::Succeed},
      {{1062, 1065}, Gate::None, DStr | CStr, Res::G},
      {{1059}, Gate::None, kDamTotal | kClClustering, Res::G},
      {{1076}, Gate::None, kClClustering, Res::Succeed},
      {{1078}, Gate::None, DIn | kDamTotal, Res::Succeed},
      {{1115}, Gate::None, kDamTotal, Res::Succeed},
      {{1116, 1117}, Gate::None, kDamTotal, Res::D},
      {{1080}, Gate::D, DRnd | kDamTotal, Res::D},
      {{1082}, Gate::D, DSize | kDamTotal, Res::D},
      {{1084}, Gate::D, DDent | kDamTotal, Res::D},
      {{1091}, Gate::D, DScr | kDamTotal, Res::D},
      {{1093, 1095, 1097, 1099, 1100}, Gate::D, DScr | kDamTotal, Res::D},
      {{1086, 1088, 1089}, Gate::D, DDent | kDamTotal, Res::D},
      {{1104, 1107, 1109, 1113, 1114, 1162, 1163, 1164, 1165, 1166, 1167, 1101}, Gate::D, DNoise | kDamTotal,
       Res::D},
      {{1120}, Gate::D, DDent | DNoise | DRnd | DScr | kDamTotal, Res::D},
      {{1121, 1122}, Gate::None, 0, Res::DontCare},
      {{1022}, Gate::None, 0, Res::Succeed},  // with fragment_go
      {{1176, 1177, 1178, 1181}, Gate::None, kClClustering, Res::C},
      {{1044}, Gate::None, kClClustering, Res::C},
      {{1025, 1027, 1029, 1031, 1032, 1035, 1037, 1040, 1042, 1046, 1048, 1180, 1157, 1159}, Gate::C,
       kClClustering, Res::C},
      {{1051, 1054, 1057}, Gate::C, CStr, Res::C},
      {{1055}, Gate::None, 0, Res::DontCare},  // no debris settings: nothing to remove
      {{1058}, Gate::None, CCol, Res::C},
      {{1001}, Gate::None, 0, Res::Succeed},
      {{1021}, Gate::None, 0, Res::Succeed},  // outside a hold
      {{1020}, Gate::F, 0, Res::DontCare},    // a limit above the tetrahedra made
      {{1074}, Gate::None, 0, Res::DontCare}, // switched off
      {{1075}, Gate::None, 0, Res::DontCare}, // glue off
  };
  return rows;
}

struct InvalidationScene : kvtest::ShatterScene {
  InvalidationScene() {
    Evaluate();  // fits, so that notifications are heard
    // Taken after the evaluation, so that it refers to the data of the fitted context. The fixture
    // does not own it.
    data = Data();
  }
  void AllValid() {
    // The list is a temporary, but its entries point into the context, so writing through them
    // changes the real intervals.
    for (auto& [interval, bit] : Intervals(*data)) *interval = FOREVER;
  }
  // Counts an interval as lapsed when it is empty. One that is merely shortened would still count
  // as valid.
  uint32_t Lapsed() {
    uint32_t out = 0;
    for (auto& [interval, bit] : Intervals(*data))
      if (interval->Empty()) out |= bit;
    return out;
  }
  // Changes a parameter silently, then delivers the block's notification of it.
  RefResult Change(int id) {
    // Splitting the change from its message lets the test hear the message exactly once and read
    // the answer, which a plain SetValue does not return.
    IParamBlock2* pb = mod->pblock;
    // The id has to be one of the modifier's parameters, because the entry found is used without a
    // check for null.
    const ParamInfo* p = FindShatterParam(id);
    pb->EnableNotifications(FALSE);
    switch (p->type) {
      case PType::Float: pb->SetValue(ParamID(id), 0, pb->GetFloat(ParamID(id)) + 0.25f); break;
      case PType::String: pb->SetValue(ParamID(id), 0, L"_x_"); break;
      // Toggles between no map and a new one, so that the value really changes whatever the
      // previous call left.
      case PType::Texmap:
        pb->SetValue(ParamID(id), 0, pb->GetTexmap(ParamID(id)) ? nullptr : static_cast<ReferenceTarget*>(new CheckerTex()));
        break;
      // Booleans flip, except 1074, which is set to 0 because its table row describes the
      // switched-off state.
      case PType::Bool: pb->SetValue(ParamID(id), 0, id == 1074 ? 0 : 1 - pb->GetInt(ParamID(id))); break;
      case PType::Int: pb->SetValue(ParamID(id), 0, pb->GetInt(ParamID(id)) + 1); break;
    }
    // Has to be back on before returning, or later plain changes in a test would reach nobody.
    pb->EnableNotifications(TRUE);
    return Deliver(pb);
  }
  RefResult Deliver(RefTargetHandle target) {
    PartID part = PART_ALL;
    // Calls the handler directly with the target as sender, so its answer comes straight back. The
    // same path serves the block and the gizmos.
    return mod->NotifyRefChanged(FOREVER, target, part, REFMSG_CHANGE, TRUE);
  }
  // For preparing a state: the value changes but no message follows, so no interval lapses and no
  // linked parameter is adjusted.
  void Silently(int id, int v) {
    mod->pblock->EnableNotifications(FALSE);
    Set(id, v);
    mod->pblock->EnableNotifications(TRUE);
  }
  void Switches(bool go, bool interactive) {
    // One switch per stage for fragments, damage and clusters. The second line holds the
    // interactive switches of the same three stages in the same order.
    for (int id : {1001, 1076, 1022}) Silently(id, go);
    for (int id : {1002, 1077, 1023}) Silently(id, interactive);
  }
  ShatterModData* data = nullptr;
};

// D, C and G share the default branch, because the test turns the stages on and off together and
// the answer then depends on that one flag.
RefResult Expected(Res r, bool go) {
  switch (r) {
    case Res::Succeed: return REF_SUCCEED;
    case Res::DontCare: return REF_DONTCARE;
    default: return go ? REF_SUCCEED : REF_DONTCARE;
  }
}

TEST_F(InvalidationScene, EveryParameterLapsesItsWorkAndAnswersByTheSwitches) {
  // Without scratches or dents, changes to their length or size would lapse nothing and the rows
  // for those parameters would not hold.
  Silently(1091, 3);  // scratches and dents exist, so their shapes count
  Silently(1084, 2);
  std::set<int> covered;
  // The rows run on one scene, so changes from earlier rows remain. That is why the debris
  // settings, raised by their own rows, are put back to 0 before 1055.
  for (const Row& row : Table())
    for (int id : row.ids) {
      covered.insert(id);
      // Debris settings for the removal switch come from nowhere else.
      if (id == 1055)
        for (int debris : {1046, 1048, 1176}) Silently(debris, 0);
      for (bool go : {true, false})
        for (bool released : {true, false}) {
          // Held spinner with the interactive switches off, or released with them on.
          Switches(go, released);
          // A match with the changed parameter's id means that the spinner was let go. As -1
          // matches no id, it stands for a spinner still held.
          mod->lastParamId = released ? short(id) : short(-1);
          // Comes after the switches and the spinner state, so that what is found empty afterwards
          // was caused by the change itself.
          AllValid();
          const RefResult r = Change(id);
          // Two conditions are needed to hold work back: the spinner is held with the interactive
          // switches off, and the row has a gate. Rows without one lapse in all four combinations.
          const bool gated = !released && row.gate != Gate::None;
          const std::string what = std::to_string(id) + (go ? " go" : " idle") + (released ? " released" : " held");
          EXPECT_EQ(Lapsed(), gated ? 0u : row.lapses) << what;
          // The table's answer comes first and the exceptions below replace it, since they depend
          // on combinations a row cannot express.
          RefResult want = gated ? REF_DONTCARE : Expected(row.result, go);
          if (id == 1067) want = released ? REF_SUCCEED : REF_DONTCARE;  // material: interactive or released
          if (id == 1069) want = go ? REF_SUCCEED : REF_DONTCARE;         // map scale: with fragment_go
          if (id == 1062 || id == 1065 || id == 1075) want = REF_DONTCARE;  // glue is off
          if (id == 1022) want = go ? REF_SUCCEED : REF_DONTCARE;
          EXPECT_EQ(r, want) << what;
        }
    }
  for (const ParamInfo& p : ShatterParams()) EXPECT_TRUE(covered.count(p.id)) << p.id << " has no row";
  // Together with the loop above this makes the two sets equal: each parameter has a row, and no
  // row names an id that is not a parameter.
  EXPECT_EQ(covered.size(), ShatterParams().size());
}

TEST_F(InvalidationScene, GizmosLapseTheirWorkUnlessDraggedWithTheStageNotInteractive) {
  auto* map = new CheckerTex();
  struct Case {
    int ref;
    int interactiveId;  // 0: no gate
    uint32_t lapses;
    // A plain function pointer, so the lambdas in the table capture nothing and get the scene as
    // an argument.
    void (*settings)(InvalidationScene&);  // what the gizmo is used by
  };
  const auto none = [](InvalidationScene&) {};
  const Case cases[] = {
      {kRefLattice, 1002, kFrVertices, none},
      {kRefMapping, 0, DStr | CStr, none},
      {kRefDamage, 1077, kDamTotal, none},
      {kRefCenter, 1023, kClClustering, [](InvalidationScene& s) { s.Silently(1025, 2); }},
      {kRefClusters, 1023, kClClustering, [](InvalidationScene& s) { s.Silently(1037, 3); }},
      {kRefMap, 1023, kClClustering, [](InvalidationScene& s) { s.Silently(1176, 1); }},
  };
  for (const Case& c : cases) {
    // Clears what the previous case switched on. Otherwise the Center, Clusters or Map gizmo would
    // already count as used in the unused half.
    for (int id : {1025, 1027, 1037, 1046, 1048, 1176}) Silently(id, 0);
    mod->pblock->SetValue(1181, 0, static_cast<ReferenceTarget*>(nullptr));
    for (bool used : {false, true}) {
      if (used) c.settings(*this);
      if (used && c.ref == kRefMap) mod->pblock->SetValue(1181, 0, static_cast<ReferenceTarget*>(map));
      for (bool dragging : {false, true})
        for (bool interactive : {false, true}) {
          if (c.interactiveId) Silently(c.interactiveId, interactive);
          // Stands in for a running drag without going through the drag code.
          mod->transforming = dragging;
          AllValid();
          Matrix3 m = GizmoAt(c.ref);
          // Moves on from the present place each time, so every pass brings a real change.
          m.SetTrans(m.GetTrans() + Point3(1, 0, 0));
          SetXFormPacket place(m);
          mod->Gizmo(c.ref)->SetValue(0, &place, 1, CTRL_ABSOLUTE);
          AllValid();  // then the same change heard once more, on its own
          // Gizmo changes are answered with success even when the work is held back or the gizmo
          // is unused. That differs from the block, where a gated parameter is answered with
          // REF_DONTCARE.
          EXPECT_EQ(Deliver(mod->Gizmo(c.ref)), REF_SUCCEED);
          // The Mapping gizmo has no switch, so it lapses its work during a drag as well.
          const bool gated = c.interactiveId && dragging && !interactive;
          const bool needsUse = c.ref == kRefCenter || c.ref == kRefClusters || c.ref == kRefMap;
          // The Center, Clusters and Map gizmos cost nothing until a setting refers to them, while
          // the other three count in any state.
          const uint32_t want = gated || (needsUse && !used) ? 0 : c.lapses;
          EXPECT_EQ(Lapsed(), want) << "gizmo " << c.ref << (used ? " used" : " unused")
                                    << (dragging ? " dragged" : "") << (interactive ? " interactive" : "");
        }
    }
  }
  mod->transforming = false;
  // The Center gizmo also matters with a bias of the clusters.
  Silently(1025, 0);
  // With 1025 back at 0 the bias is the remaining reason for the Center gizmo to count. This
  // change sends its own message, so the intervals are made valid again before the delivery.
  mod->pblock->SetValue(1040, 0, 0.5f);
  AllValid();
  Deliver(mod->Gizmo(kRefCenter));
  EXPECT_EQ(Lapsed(), kClClustering);
}

TEST_F(InvalidationScene, LockedCountsFollowOnlyInsideAHoldAndNeverOverflow) {
  struct Case {
    std::array<float, 3> ratios;
    int changed, value;
    bool holding;
    std::array<int, 3> want;  // x, y, z afterwards
  };
  // A follower gets the new value times its ratio over the changed one's. For 3 with ratios 1, 2,
  // 0.5 that is 6 and 1.5, rounded to 2. For 8 on y with 0.5, 1, 0.25 it is 4 and 2. Doubling
  // 2000000000 passes the int range and stops at 2147483647, and a ratio of 0 still leaves 1.
  const Case cases[] = {
      {{1, 2, 0.5f}, 1009, 3, true, {3, 6, 2}},     // 1.5 rounds up
      {{1, 2, 0.5f}, 1009, 3, false, {3, 4, 1}},    // outside a hold nothing follows
      {{0.5f, 1, 0.25f}, 1010, 8, true, {4, 8, 2}},
      {{1, 2, 0.0f}, 1009, 2000000000, true, {2000000000, 2147483647, 1}},  // clamped to the range, at least 1
      {{1, 2, 0.5f}, 1171, 3, true, {3, 6, 2}},     // densities the same way
  };
  for (const Case& c : cases) {
    // Gives the x parameter of the triple that was changed, counts from 1009 or densities from
    // 1171, so the same code checks both.
    const int first = c.changed <= 1011 ? 1009 : 1171;
    for (int a = 0; a < 3; ++a) Silently(first + a, std::array<int, 3>{2, 4, 1}[size_t(a)]);  // the ratios' triple
    Silently(1012, 1);
    // Set by hand because the lock was switched on silently, so the modifier had no message from
    // which to work out the ratios.
    mod->lockRatios = c.ratios;
    mod->lastParamId = 0;
    // The hold has to be open when the message arrives, since that is when the handler decides
    // whether the other two follow.
    if (c.holding) theHold.Begin();
    Silently(c.changed, c.value);
    Deliver(mod->pblock);
    if (c.holding) theHold.Accept(L"Parameter Change");
    for (int a = 0; a < 3; ++a) EXPECT_EQ(Int(first + a), c.want[size_t(a)]) << c.changed << " axis " << a;
  }
}

TEST_F(InvalidationScene, OrderKeepingPairs) {
  struct Case {
    int changed;
    float value;
    int low, high;            // ids of the pair
    float lowWant, highWant;  // afterwards
  };
  // The pairs give way differently. In the first pair the changed value yields: a low of 1.5 over
  // a high of 1.2 becomes 1.2. In the second the partner yields: a minimum of 30 lifts the maximum
  // from 25 to 30.
  const Case cases[] = {
      {1107, 1.5f, 1107, 1109, 1.2f, 1.2f},   // a raised low drops back to high
      {1109, 0.5f, 1107, 1109, 0.8f, 0.8f},   // a lowered high rises back to low
      {1107, 1.0f, 1107, 1109, 1.0f, 1.2f},   // in order: unchanged
      {1157, 30, 1157, 1159, 30, 30},         // a raised crumb minimum raises the maximum
      {1159, 0, 1157, 1159, 1, 1},            // a lowered maximum lowers the minimum (read clamped to 1)
  };
  for (const Case& c : cases) {
    IParamBlock2* pb = mod->pblock;
    pb->EnableNotifications(FALSE);
    // Restores the pair's starting values for each case, 0.8 and 1.2 or 1 and 25, so that no case
    // depends on the previous one.
    if (c.low == 1107) {
      pb->SetValue(1107, 0, 0.8f);
      pb->SetValue(1109, 0, 1.2f);
      pb->SetValue(ParamID(c.changed), 0, c.value);
    } else {
      pb->SetValue(1157, 0, 1);
      pb->SetValue(1159, 0, 25);
      // The second pair holds integers, so the float from the table is cast to write the value
      // with the right type.
      pb->SetValue(ParamID(c.changed), 0, int(c.value));
    }
    pb->EnableNotifications(TRUE);
    mod->lastParamId = 0;
    // The correction happens while this message is handled. Up to here the pair may still be out
    // of order.
    Deliver(pb);
    if (c.low == 1107) {
      EXPECT_FLOAT_EQ(pb->GetFloat(1107), c.lowWant) << c.changed;
      EXPECT_FLOAT_EQ(pb->GetFloat(1109), c.highWant) << c.changed;
    } else {
      EXPECT_EQ(Int(1157), int(c.lowWant)) << c.changed;
      EXPECT_EQ(Int(1159), int(c.highWant)) << c.changed;
    }
  }
}

TEST_F(InvalidationScene, RowsWithConditions) {
  struct Case {
    const char* name;
    void (*prepare)(InvalidationScene&);
    int id;
    uint32_t lapses;
    RefResult result;
  };
  // The cases share one scene and run in order, so each one sets the switches it depends on and
  // does not count on the state left before it.
  const Case cases[] = {
      {"pre-weld with pre-shatter off", [](InvalidationScene& s) { s.Silently(1155, 0); }, 1070, 0, REF_DONTCARE},
      {"pre-cap with pre-shatter on", [](InvalidationScene& s) { s.Silently(1155, 1); }, 1073, In, REF_SUCCEED},
      {"scratch length without scratches", [](InvalidationScene& s) { s.Silently(1091, 0); }, 1093, 0,
       REF_DONTCARE},
      {"dent size without dents", [](InvalidationScene& s) { s.Silently(1084, 0); }, 1086, 0, REF_DONTCARE},
      {"relax with glue", [](InvalidationScene& s) { s.Silently(1059, 1); s.Silently(1001, 1); s.Silently(1076, 1); },
       1062, DStr | CStr, REF_SUCCEED},
      {"optimise on with glue", [](InvalidationScene& s) { s.Silently(1059, 1); s.Silently(1075, 0); }, 1075,
       DStr | CStr, REF_SUCCEED},
      {"optimise off with glue", [](InvalidationScene& s) { s.Silently(1059, 1); s.Silently(1075, 1); }, 1075,
       kDamTotal | kClClustering, REF_SUCCEED},
      {"use damage without damage", [](InvalidationScene& s) { s.Silently(1076, 0); }, 1044, kClClustering,
       REF_DONTCARE},
      {"limit below the tetrahedra made",
       [](InvalidationScene& s) {
         // Written straight into the context, so that the limit can be tested without building
         // thousands of fragments. A limit of 1000000 starts above the 5000, where it has no
         // effect.
         s.data->fragmentCount = 5000;
         s.Silently(1020, 1000000);
       },
       1020, kFrSlice, REF_SUCCEED},
  };
  for (const Case& c : cases) {
    Switches(true, true);
    // No spinner is held back here: the interactive switches are on, so the results depend on the
    // prepared condition alone.
    mod->lastParamId = 0;
    c.prepare(*this);
    AllValid();
    RefResult r;
    // Change would merely nudge the limit upwards from 1000000. To cut into the 5000 it has to
    // fall below them, so 1000 is set and delivered by hand.
    if (c.id == 1020) {
      Silently(1020, 1000);
      r = Deliver(mod->pblock);
    } else {
      r = Change(c.id);
    }
    EXPECT_EQ(Lapsed(), c.lapses) << c.name;
    EXPECT_EQ(r, c.result) << c.name;
  }
}

TEST_F(InvalidationScene, ResetInsideAHoldIgnoresEverythingUntilTheNextFit) {
  Set(1021, 1);  // outside a hold: nothing
  // The same parameter that starts a reset inside a hold must leave the fit alone here, so a value
  // loaded or scripted outside one resets nothing.
  EXPECT_FALSE(mod->fit.resetPending);
  theHold.Begin();
  // Made valid inside the hold but before the change, so that the lapses found afterwards belong
  // to the reset.
  AllValid();
  Set(1021, 0);
  theHold.Accept(L"Parameter Change");
  EXPECT_TRUE(mod->fit.resetPending);
  // A reset throws away everything from the lattice on, because the new fit changes the lattice
  // itself.
  EXPECT_EQ(Lapsed(), kFrVertices);
  EXPECT_EQ(Change(1080), REF_DONTCARE);  // ignored while the reset waits
  // Change 1080 would normally empty the random damage and the damage totals. The unchanged set
  // shows that it was ignored and not merely answered differently.
  EXPECT_EQ(Lapsed(), kFrVertices);
  Evaluate();  // refits
  EXPECT_FALSE(mod->fit.resetPending);
  mod->lastParamId = 0;
  AllValid();
  Change(1080);
  // The same change as before, now with its normal effect, shows that the waiting state ended with
  // the evaluation.
  EXPECT_EQ(Lapsed(), DRnd | kDamTotal);
}

TEST_F(InvalidationScene, ADeletedBlockIsForgottenEvenWhileAResetWaits) {
  // While a reset waits, ordinary messages are ignored. A deletion must get past that, or the
  // modifier would keep a pointer to a block that no longer exists.
  mod->fit.resetPending = true;
  PartID part = PART_ALL;
  IParamBlock2* pb = mod->pblock;
  EXPECT_EQ(mod->NotifyRefChanged(FOREVER, pb, part, REFMSG_TARGET_DELETED, TRUE), REF_SUCCEED);
  EXPECT_EQ(mod->pblock, nullptr);
  // Cleared so that the next answer comes from the normal path, with no block to compare the
  // sender against, and not from the waiting reset.
  mod->fit.resetPending = false;
  EXPECT_EQ(mod->NotifyRefChanged(FOREVER, pb, part, REFMSG_CHANGE, TRUE), REF_SUCCEED);
  // The block was never really deleted and still holds the modifier as its
  // dependent: the pointer goes back, so the scene frees the block once.
  mod->pblock = pb;
}

}  // namespace
