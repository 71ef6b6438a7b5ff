/*
 * Exercises the way a ParamBlockDesc2 turns its variadic tag list into parameter definitions.
 * Three tests read the fixture's one static descriptor: its header and map table, the values kept
 * in its ParamDefs, and lookup by name. The last test builds two local descriptors from faulty
 * lists and checks which parameters survive beside the error text.
 */
#include <gtest/gtest.h>

#include "../../fixtures/params/param_fixture.h"

using namespace kvfixture;

namespace {

TEST(ParamDesc, TheStaticTableIsReadWhole) {
  ParamBlockDesc2* d = GetParamFixtureBlockDesc();
  EXPECT_TRUE(d->Error().empty()) << d->Error();
  // Holds while pf_matrix is the highest id and the ids run from 0 without gaps.
  EXPECT_EQ(d->Count(), pf_matrix + 1);
  EXPECT_EQ(d->version, 1);
  EXPECT_EQ(d->ref_no, 0);
  ASSERT_EQ(d->maps.size(), 2u);
  EXPECT_EQ(d->maps[1].dialog, 102);
  EXPECT_EQ(d->maps[1].rollupFlags, APPENDROLL_CLOSED);
  EXPECT_EQ(GetParamFixtureDesc()->GetParamBlockDescByID(0), d);
}

TEST(ParamDesc, EachParameterKeepsItsTags) {
  ParamBlockDesc2* d = GetParamFixtureBlockDesc();
  const ParamDef* i = d->FindParam(pf_int);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->int_name, L"intValue");
  EXPECT_EQ(i->def.i, 3);
  EXPECT_EQ(i->range_low.i, -100);
  EXPECT_EQ(i->range_high.i, 100);
  EXPECT_EQ(i->ui.ctrlType, TYPE_SPINNER);
  EXPECT_EQ(i->ui.ctrlIds, (std::vector<int>{1000, 1001}));
  EXPECT_FLOAT_EQ(i->ui.scale, float(SPIN_AUTOSCALE));
  const ParamDef* f = d->FindParam(pf_float);
  EXPECT_FLOAT_EQ(f->def.f, 0.5f);
  EXPECT_FLOAT_EQ(f->ui.scale, 0.1f);
  EXPECT_EQ(d->FindParam(pf_point3)->def.p, Point3(1, 2, 3));
  EXPECT_EQ(d->FindParam(pf_string)->defString, L"hello");
  EXPECT_EQ(d->FindParam(pf_node)->prompt, 7);
  EXPECT_EQ(d->FindParam(pf_node_tab)->ui.ctrlIds, (std::vector<int>{1020, 1021, 0, 1022}));
  EXPECT_EQ(d->FindParam(pf_int_tab)->tabSize, 2);
  EXPECT_NE(d->FindParam(pf_clamped)->accessor, nullptr);
  EXPECT_NE(d->FindParam(pf_validated)->validator, nullptr);
  EXPECT_EQ(d->FindParam(pf_filename)->assetTypeID, 4);
}

TEST(ParamDesc, NamesAreFoundIgnoringCase) {
  ParamBlockDesc2* d = GetParamFixtureBlockDesc();
  // NameToIndex gives a position in the table, not an id, so IndextoID has to translate it before
  // the comparison.
  EXPECT_EQ(d->IndextoID(d->NameToIndex(L"FLOATVALUE")), pf_float);
  EXPECT_EQ(d->NameToIndex(L"nope"), -1);
  EXPECT_EQ(d->NameToIndex(nullptr), -1);
}

TEST(ParamDesc, AMalformedListStopsWithAnError) {
  // Parameter 1 is complete and stays. In parameter 2 the value 12345 stands where a tag is
  // expected, so that parameter is dropped and the count is 1.
  ParamBlockDesc2 bad(3, L"bad", 0, nullptr, 0,
                      1, L"ok", TYPE_INT, 0, 0, p_default, 1, p_end,
                      2, L"broken", TYPE_INT, 0, 0, 12345, p_end,
                      p_end);
  EXPECT_EQ(bad.Count(), 1);
  EXPECT_NE(bad.Error().find("unknown tag"), std::string::npos);
  // Both entries use id 1 under different names; the first is kept.
  ParamBlockDesc2 dup(4, L"dup", 0, nullptr, 0, 1, L"a", TYPE_INT, 0, 0, p_end, 1, L"b", TYPE_INT, 0, 0, p_end, p_end);
  EXPECT_EQ(dup.Count(), 1);
  EXPECT_NE(dup.Error().find("duplicate"), std::string::npos);
}

}  // namespace
