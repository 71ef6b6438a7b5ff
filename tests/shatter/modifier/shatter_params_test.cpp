// The parameter table and the clamping of reads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "shatter/modifier/shatter_params.h"
#include "shatter/modifier/shatter_strings.h"

namespace {

using namespace shatter;

// Checks the parameter table against itself and against the functions that read through it. The
// first tests walk the table for duplicates, version flags and agreement with the clamp bounds;
// the next compare defaults and clamped reads, and the last ties parameters to their rollouts and
// controls. The tests share no state, so their order does not matter. Totals are written as
// literals, so adding or removing a parameter means changing them here too.
TEST(ShatterParams, IdsAndNamesAreUniqueAndVersionOneLacksTheNewOnes) {
  std::set<int> ids;
  std::set<std::wstring> names;
  int inV100 = 0;
  for (const ParamInfo& p : ShatterParams()) {
    EXPECT_TRUE(ids.insert(p.id).second) << p.id;
    EXPECT_TRUE(names.insert(p.name).second);
    inV100 += p.newInV11 ? 0 : 1;
  }
  EXPECT_EQ(ids.size(), 94u);
  EXPECT_EQ(inV100, 94 - 12);
  // With 94 entries of unique id and 82 of them unflagged, exactly twelve are flagged, so these
  // ids are the whole set of additions. A flag moved from one parameter to another would keep the
  // count but fail here.
  for (int id : {1188, 1171, 1172, 1173, 1183, 1185, 1187, 1176, 1177, 1178, 1180, 1181})
    EXPECT_TRUE(FindShatterParam(id)->newInV11) << id;
}

TEST(ShatterParams, ClampedColumnMatchesTheAccessorBounds) {
  int clamped = 0;
  for (const ParamInfo& p : ShatterParams()) {
    EXPECT_EQ(p.clamped, FindClampBounds(p.id) != nullptr) << p.id;
    clamped += p.clamped ? 1 : 0;
  }
  // The loop only proves that the flag and the bounds agree, so a parameter dropped from both
  // would pass it; the total catches that.
  EXPECT_EQ(clamped, 65);
}

TEST(ShatterParams, EveryDefaultReadsBackUnclamped) {
  for (const ParamInfo& p : ShatterParams()) {
    if (p.type == PType::Float) {
      // The default is cast to float on both sides, so a value such as 0.01, which float cannot
      // hold exactly, still compares equal.
      EXPECT_EQ(ClampParamFloat(p.id, float(p.def)), float(p.def)) << p.id;
    } else if (p.type == PType::Int || p.type == PType::Bool) {
      EXPECT_EQ(ClampParamInt(p.id, int(p.def)), int(p.def)) << p.id;
    }
    if (p.hasRange) {
      EXPECT_LE(p.low, p.def) << p.id;
      EXPECT_LE(p.def, p.high) << p.id;
    }
  }
}

TEST(ShatterParams, NewModifierDefaults) {
  struct Case { const MCHAR* name; double value; };
  const Case cases[] = {
      {L"fragment_go", 0},      {L"damage_go", 0},      {L"clusters_go", 0},      {L"fragment_update", 0},
      {L"update_damage", 1},    {L"clusters_update", 1}, {L"num_cubes_x", 3},      {L"num_cubes_y", 3},
      {L"num_cubes_z", 3},      {L"max_tet_amount", 200000}, {L"offset", 5},      {L"noise_scale", 100},
      {L"fragment_seed", 1},    {L"damage_opt_seed", 1}, {L"clusters_seed", 1},   {L"abs_err", 0.01},
      {L"mesh_pre_shatter", 1}, {L"mesh_pre_weld_threshold", 0.1}, {L"explode_by_elements", 1},
  };
  for (const Case& c : cases) {
    const ParamInfo* p = FindShatterParam(c.name);
    ASSERT_NE(p, nullptr) << kv::ToUTF8(c.name);
    EXPECT_EQ(p->def, c.value) << kv::ToUTF8(c.name);
  }
  EXPECT_EQ(std::wstring(FindShatterParam(L"explode_suffix")->defString), L"_s_");
}

TEST(ShatterParams, ReadsAreClampedToTheAccessorBounds) {
  struct IntCase { int id; int stored; int read; };
  const IntCase ints[] = {
      {1101, 7, 4},       {1009, 0, 1},        {1020, 10, 1000},     {1020, 9000001, 9000000},
      {1042, 0, 1},       {1042, 100, 99},     {1117, 1, 2},         {1058, 2, 1},
      {1078, -1, 0},      {1018, -5, 0},       {1018, 2147483647, 2147483647},
      {1072, -5, -5},     {1162, 500, 500},    {1059, 7, 7},         {1001, 3, 3},
  };
  for (const IntCase& c : ints) EXPECT_EQ(ClampParamInt(c.id, c.stored), c.read) << c.id;

  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct FloatCase { int id; float stored; float read; };
  // A NaN stored in the clamped 1062 reads 0 and an infinite 1104 comes down to FLT_MAX, while
  // 1072 has no bounds and gives back -5 as stored.
  const FloatCase floats[] = {
      {1040, 0.995f, 0.995f}, {1040, 1.5f, 1.0f},   {1040, -3.0f, -1.0f},  {1161, 0.0f, 1.1920929e-07f},
      {1062, nan, 0.0f},      {1069, 0.0f, 0.001f}, {1054, 0.0f, 0.1f},    {1180, 1.0f, 0.99f},
      {1104, std::numeric_limits<float>::infinity(), FLT_MAX},
      {1072, -5.0f, -5.0f},   {1163, -2.0f, -2.0f},
  };
  for (const FloatCase& c : floats) EXPECT_EQ(ClampParamFloat(c.id, c.stored), c.read) << c.id;
  // An unclamped NaN stays NaN.
  EXPECT_TRUE(std::isnan(ClampParamFloat(1072, nan)));
}

TEST(ShatterParams, RolloutsAndControls) {
  const int dialogs[6] = {950, 951, 952, 953, 958, 954};
  for (const RolloutInfo& r : ShatterRollouts()) {
    // The map value indexes the array, so it has to stay within 0 to 5. The dialog ids do not rise
    // with it: map 4 is 958 and map 5 is 954.
    EXPECT_EQ(r.dialog, dialogs[r.map]);
    EXPECT_EQ(r.closed, r.map != 0);
  }
  for (const ParamInfo& p : ShatterParams()) {
    if (p.control == Ctl::None) {
      EXPECT_EQ(p.map, -1) << p.id;
      continue;
    }
    EXPECT_GE(p.map, 0);
    EXPECT_LE(p.map, 4) << p.id;  // the About rollout has no parameters
    if (p.control == Ctl::Spinner) {
      EXPECT_NE(p.edit, Edit::None) << p.id;
      EXPECT_EQ(p.ctrlId, p.id) << "spinners carry the parameter's id";
      EXPECT_NE(p.editId, 0);
    }
  }
  EXPECT_EQ(FindShatterParam(1101)->control, Ctl::IntCombo);
  EXPECT_EQ(FindShatterParam(L"damage_noise_high")->editId, 1110);
}

}  // namespace
