// The listener's printed forms of script values.
#include <gtest/gtest.h>

#include "host/script/fpvalue.h"

namespace {

TEST(FPValuePrint, ListenerForms) {
  BitArray b(8);
  // Bits 0, 1, 2 and 4 print as #{1..3, 5}: printed numbers are one higher than the bit index, and
  // neighbours join into a range.
  b.Set(0); b.Set(1); b.Set(2); b.Set(4);
  FPValue iv;
  // At 160 ticks to a frame, 1600 prints as 10f and 320 as 2f; 5 is no whole number of frames and
  // prints as 5t.
  iv.Load(TYPE_INTERVAL, Interval(0, 160 * 10));
  // In these cases the two forms differ only for a bare string or name; a string inside an array
  // stays quoted in both.
  struct Case { FPValue v; const wchar_t* print; const wchar_t* display; };
  std::vector<Case> cases = {
      {FPValue(), L"undefined", L"undefined"},
      {FPValue::Int(-4), L"-4", L"-4"},
      {FPValue::Float(1.0f), L"1.0", L"1.0"},
      {FPValue::Float(0.25f), L"0.25", L"0.25"},
      {FPValue::Float(1e10f), L"1e+10", L"1e+10"},
      {FPValue::Bool(true), L"true", L"true"},
      {FPValue::String(L"a\"b\n"), L"\"a\\\"b\\n\"", L"a\"b\n"},
      {FPValue::Name(L"delete"), L"#delete", L"delete"},
      {FPValue::Point(Point3(1, 2.5f, -3)), L"[1,2.5,-3]", L"[1,2.5,-3]"},
      {FPValue::Array({FPValue::Int(1), FPValue::Array({}), FPValue::String(L"x")}), L"#(1, #(), \"x\")",
       L"#(1, #(), \"x\")"},
      {FPValue::Bits(b), L"#{1..3, 5}", L"#{1..3, 5}"},
      {FPValue::Time(320), L"2f", L"2f"},
      {FPValue::Time(5), L"5t", L"5t"},
      {iv, L"(interval 0f 10f)", L"(interval 0f 10f)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kv::PrintValue(c.v).str(), c.print);
    EXPECT_EQ(kv::DisplayValue(c.v).str(), c.display);
  }
}

TEST(FPValuePrint, EqualityAcrossNumberKinds) {
  EXPECT_EQ(FPValue::Int(2), FPValue::Float(2.0f));
  EXPECT_FALSE(FPValue::Int(2) == FPValue::String(L"2"));
  // Case is ignored between names but counts between strings.
  EXPECT_EQ(FPValue::Name(L"ABC"), FPValue::Name(L"abc"));
  EXPECT_FALSE(FPValue::String(L"ABC") == FPValue::String(L"abc"));
}

}  // namespace
