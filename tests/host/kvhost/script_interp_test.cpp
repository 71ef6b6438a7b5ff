// The listener's interpreter: the language subset, published-function
// calls and the errors that stop a script.
#include <gtest/gtest.h>

#include "host/kvhost/script_interp.h"
#include "host/kvhost/script_parser.h"
#include "host/script/listener.h"
#include "host/util/time.h"

namespace {

using kvhost::script::Interpreter;

// Pairs a script with the listener text it must give. The printing test compares the whole text,
// so line ends count. The list of refused array scripts puts only the beginning of the message
// here, without its "-- Runtime error: " prefix.
struct OutputCase {
  const char* source;
  const char* listener;  // what the run prints
};

// Runs source in a new interpreter: what the listener showed, and in *ok
// whether the run succeeded.
std::string ListenerOf(const std::wstring& source, bool* ok) {
  // A new interpreter for each call keeps a global such as a or x in one case from being seen by
  // the next.
  Interpreter in;
  // The capture must exist before Run, since it collects what the script prints, and it is read
  // only after Run has returned. Error messages arrive by the same route as printed values.
  kv::ListenerCapture cap;
  *ok = in.Run(source, L"test");
  return cap.Text();
}

TEST(ScriptInterpreter, PrintsWhatTheListenerShows) {
  // Parentheses decide much here. In print (7 / 2) both operands are integers, giving 3, and 2.0
  // makes it 3.5, but print 7 / 2 shows 7 because print takes only the operand 7. Writing a[3] on
  // an empty array fills items 1 and 2 with undefined. A loop from 10 to 1 by -4 shows 10, 6 and
  // 2, as the next value, -2, is past the end. The last case sits on the limits of a 32-bit
  // integer.
  std::vector<OutputCase> cases = {
      {"print 1", "1\n"},
      {"print 2.5; print 1.0; print -3; print (4 - 1); print (4 -1)", "2.5\n1.0\n-3\n3\n3\n"},
      {"print \"a\\tb\"", "\"a\\tb\"\n"},
      {"print #(1, \"s\", #nm, true, false, undefined)", "#(1, \"s\", #nm, true, false, undefined)\n"},
      {"print [1, 2.5, -3]", "[1,2.5,-3]\n"},
      {"print (7 / 2); print (7 / 2.0); print (2 + 3 * 4); print 7 / 2", "3\n3.5\n14\n7\n"},
      {"print ([1,2,3] * 2 + [1,1,1])", "[3,5,7]\n"},
      {"print (\"ab\" + \"cd\")", "\"abcd\"\n"},
      {"print (3 > 2 and not (1 == 2))", "true\n"},
      {"format \"x=% y=%\\n\" 1 \"two\"", "x=1 y=two\n"},
      {"x = 1\nx += 4\nprint x", "5\n"},
      {"for i = 1 to 3 do print i", "1\n2\n3\n"},
      {"for i = 10 to 1 by -4 do print i", "10\n6\n2\n"},
      {"for i = 1 to 0 do print i", ""},
      {"a = for x in #(1, 2, 3) collect x * x; print a", "#(1, 4, 9)\n"},
      {"a = #(); a[3] = 1; print a; print a.count", "#(undefined, undefined, 1)\n3\n"},
      {"p = [1,2,3]; p.z = 9; print p; print p.y", "[1,2,9]\n2.0\n"},
      {"if 1 < 2 then print \"yes\" else print \"no\"", "\"yes\"\n"},
      {"if 1 > 2 then print \"yes\"\nelse print \"no\"", "\"no\"\n"},
      {"(\n  local s = 0\n  for i = 1 to 4 do s += i\n  print s\n)", "10\n"},
      {"i = 0; while i < 3 do i += 1; print i", "3\n"},
      {"print 10f; print 5t", "10f\n5t\n"},
      {"print (interval 0 10); print (interval 5t 2f)", "(interval 0f 10f)\n(interval 5t 2f)\n"},
      {"print (color 1 2 3); print (quat 0 0 0 1)", "(color 1 2 3)\n(quat 0 0 0 1)\n"},
      {"at time 20f print currentTime", "20f\n"},
      {"sliderTime = 5; print sliderTime", "5f\n"},
      {"print (kvfix.echo \"hi\")", "\"hi\"\n"},
      {"print (kvfix.scaled 1.5); print (kvfix.scaled 1.5 factor:3); print (kvfix.scaled -1 factor:-2)", "3.0\n4.5\n2.0\n"},
      {"kvfix.level = 4; print kvfix.level", "4\n"},
      {"kvfix.describe()", "kvfix: echo, scaled, fail, describe; level\n"},
      {"-- a comment\nprint 1 /* inline */ ; print 2", "1\n2\n"},
      {"print $NoSuchNode", "undefined\n"},
      {"print (2147483646 + 1); print (-2147483647 - 1); print (-2 ^ 31)", "2147483647\n-2147483648\n-2147483648\n"},
  };
  for (const OutputCase& c : cases) {
    // Names the script in a failure report, as all the cases share the same two assertions.
    SCOPED_TRACE(c.source);
    bool ok = false;
    // ListenerOf also fills ok, so this comparison has to come before the check of ok below.
    EXPECT_EQ(ListenerOf(kv::FromUTF8(c.source), &ok), c.listener);
    EXPECT_TRUE(ok);
  }
}

// Pairs a failing script with all it leaves in the listener: what it printed before the error, the
// message and the position. A syntax error adds a column to the line.
struct ErrorCase {
  const char* source;
  const char* listener;
};

TEST(ScriptInterpreter, ErrorsPrintAndStopTheScript) {
  // In the first case print 1 has already run and its output stays, while print 2 is never
  // reached. Columns count from 1: an unterminated string is reported at its opening quote, column
  // 7, and a missing ")" one past the end, so the 12 characters of print (1 + 2 give column 13.
  // The product 1e30 * 1e30 is beyond the range of a float, about 3.4e38, and so becomes infinite
  // before the conversion refuses it.
  std::vector<ErrorCase> cases = {
      {"print 1\nnoSuchFunction 3\nprint 2",
       "1\n-- Runtime error: Unknown function or class: noSuchFunction\n-- in t.ms, line 2\n"},
      {"kvfix.nope 1", "-- Runtime error: Unknown property: \"nope\" in <Interface:kvfix>\n-- in t.ms, line 1\n"},
      {"kvfix.echo 3", "-- Runtime error: Unable to convert: 3 to type: String\n-- in t.ms, line 1\n"},
      {"kvfix.scaled 1 factor:\"x\"", "-- Runtime error: Unable to convert: \"x\" to type: Float\n-- in t.ms, line 1\n"},
      {"kvfix.scaled()", "-- Runtime error: Argument count error: scaled wanted 1, got 0\n-- in t.ms, line 1\n"},
      {"x = 1\n\nkvfix.fail \"No group with that name exists\"\nprint x",
       "-- Runtime error: No group with that name exists\n-- in t.ms, line 3\n"},
      {"kvfix.level = -1", "-- Runtime error: level out of range < 0 or > 10: -1\n-- in t.ms, line 1\n"},
      {"a = #(1); print a[2]", "-- Runtime error: Array index out of bounds: 2\n-- in t.ms, line 1\n"},
      {"if 1 then print 2", "-- Runtime error: Unable to convert: 1 to type: Boolean\n-- in t.ms, line 1\n"},
      {"print (1 + \"a\")", "-- Runtime error: No \"+\" function for 1\n-- in t.ms, line 1\n"},
      {"print (1 / 0)", "-- Runtime error: Divide by zero\n-- in t.ms, line 1\n"},
      {"print \"open", "-- Syntax error: unterminated string\n-- in t.ms, line 1, column 7\n"},
      {"print (1 + 2", "-- Syntax error: expected \")\" but found end of input\n-- in t.ms, line 1, column 13\n"},
      {"for i = 1 do print i", "-- Syntax error: expected \"to\" but found \"do\"\n-- in t.ms, line 1, column 11\n"},
      {"x = [1, 2", "-- Syntax error: expected \"]\" but found end of input\n-- in t.ms, line 1, column 10\n"},
      // Numbers that have no int or time value are refused, not wrapped or truncated.
      {"kvfix.level = 1e30", "-- Runtime error: Unable to convert: 1e+30 to type: Integer\n-- in t.ms, line 1\n"},
      {"kvfix.level = -3e9", "-- Runtime error: Unable to convert: -3e+09 to type: Integer\n-- in t.ms, line 1\n"},
      {"print (2147483647 + 1)", "-- Runtime error: Integer overflow: 2147483647 + 1\n-- in t.ms, line 1\n"},
      {"print (65536 * 65536)", "-- Runtime error: Integer overflow: 65536 * 65536\n-- in t.ms, line 1\n"},
      {"print (2 ^ 40)", "-- Runtime error: Integer overflow: 2 ^ 40\n-- in t.ms, line 1\n"},
      {"x = -2147483647 - 1; print -x", "-- Runtime error: Integer overflow: -(-2147483648)\n-- in t.ms, line 1\n"},
      {"sliderTime = 1e30", "-- Runtime error: Unable to convert: 1e+30 to type: Time\n-- in t.ms, line 1\n"},
      {"at time (-1e30) print 1", "-- Runtime error: Unable to convert: -1e+30 to type: Time\n-- in t.ms, line 1\n"},
      {"print 1e30f", "-- Runtime error: Unable to convert: 1e+30 to type: Time\n-- in t.ms, line 1\n"},
      {"print 3e9t", "-- Runtime error: Unable to convert: 3e+09t to type: Time\n-- in t.ms, line 1\n"},
      {"print (10f + 1e30)", "-- Runtime error: Unable to convert: 1e+30 to type: Time\n-- in t.ms, line 1\n"},
      {"kvfix.scaled (1e30 * 1e30)", "-- Runtime error: Unable to convert: 1e+INF to type: Float\n-- in t.ms, line 1\n"},
      {"print (interval 0 1e30)", "-- Runtime error: Unable to convert: 1e+30 to type: Time\n-- in t.ms, line 1\n"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.source);
    // ListenerOf is not used here because the name given to Run shows up in the message: t.ms
    // below is what makes the listener say "in t.ms".
    Interpreter in;
    kv::ListenerCapture cap;
    EXPECT_FALSE(in.Run(kv::FromUTF8(c.source), L"t.ms"));
    EXPECT_EQ(cap.Text(), c.listener);
  }
}

// All runs share one interpreter, so x set by the first run is still there for the failing ones to
// damage. The call can fail in its body, as with kvfix.fail, or while its argument is converted,
// as with kvfix.scaled "no", and in both cases the assignment to x must not happen.
TEST(ScriptInterpreter, FailedStatementChangesNothing) {
  Interpreter in;
  kv::ListenerCapture cap;
  // The checks at the end mean something only if x is 1 and level is 2 from here on, so a failure
  // here ends the test.
  ASSERT_TRUE(in.Run(L"x = 1; kvfix.level = 2", L"setup"));
  // The failing call's value is never assigned, and the refused property
  // set leaves the interface as it was.
  EXPECT_FALSE(in.Run(L"x = kvfix.fail \"stop\"", L"t"));
  // The interface takes levels from 0 to 10, so -5 is refused and the level of 2 must survive.
  EXPECT_FALSE(in.Run(L"kvfix.level = -5", L"t"));
  EXPECT_FALSE(in.Run(L"x = kvfix.scaled \"no\"", L"t"));
  EXPECT_EQ(in.Global(L"x").i, 1);
  FPValue level;
  std::wstring err;
  // Evaluate hands back the value of the expression and, on failure, its error text, so the
  // property can be read without printing it.
  ASSERT_TRUE(in.Evaluate(L"kvfix.level", level, err)) << kv::ToUTF8(err);
  EXPECT_EQ(level.i, 2);
}

TEST(ScriptInterpreter, CallArgumentsEndAtTheLineAndBindTighterThanOperators) {
  Interpreter in;
  FPValue v;
  std::wstring err;
  // print 1 + 2 is (print 1) + 2: the call takes operands only.
  kv::ListenerCapture cap;
  // Print shows its operand 1 and also returns it. The addition then works on that result, so the
  // listener has 1 while r and the value of the whole statement are 3.
  ASSERT_TRUE(in.Evaluate(L"r = print 1 + 2", v, err)) << kv::ToUTF8(err);
  EXPECT_EQ(cap.Text(), "1\n");
  EXPECT_EQ(v.i, 3);
  // The line break ends the argument list, so 5 is a statement of its own and not a second
  // argument. Evaluate answers with the value of the last statement, hence 5 and not the result of
  // the call.
  ASSERT_TRUE(in.Evaluate(L"kvfix.scaled 2\n5", v, err));
  EXPECT_EQ(v.i, 5);
  // Here a semicolon separates the statements, and the index counts from 1, so a[2] is the middle
  // item.
  ASSERT_TRUE(in.Evaluate(L"a = #(1,2,3); a[2]", v, err));
  EXPECT_EQ(v.i, 2);
}

TEST(ScriptInterpreter, FrameTimesFollowTheFrameRate) {
  Interpreter in;
  FPValue v;
  std::wstring err;
  ASSERT_TRUE(in.Evaluate(L"10f", v, err));
  EXPECT_EQ(v.t, 10 * GetTicksPerFrame());
  // The rate is not part of the interpreter and would outlast this test, so it is kept here and
  // put back at the end.
  int fps = GetFrameRate();
  SetFrameRate(25);
  // The same text is evaluated again by the same interpreter, so the length of a frame has to be
  // looked up anew and not remembered from the first time. At 25 frames a second a frame is 192
  // ticks, which makes 4800 ticks a second.
  ASSERT_TRUE(in.Evaluate(L"10f", v, err));
  EXPECT_EQ(v.t, 10 * 192);
  SetFrameRate(fps);
}

// Only the parser runs here, nothing is evaluated. Bad input must come back as false with a
// message that is not empty, so that the caller has something to show.
TEST(ScriptParser, HostileInputFailsCleanly) {
  const char* inputs[] = {"((((((", "#(", "$", "#", "1..2", "a.", "[1]", "x = = 2", "for", "\"\\q\"", "/* open",
                          "@\"raw", "$'open", "1e", ")"};
  for (const char* s : inputs) {
    std::vector<kvhost::script::NodePtr> stmts;
    kvhost::script::SyntaxError err;
    EXPECT_FALSE(kvhost::script::Parse(kv::FromUTF8(s), stmts, err)) << s;
    EXPECT_FALSE(err.message.empty()) << s;
  }
  // Deep nesting and long operator chains are refused or parsed, never a stack overflow.
  for (const std::wstring& deep : {std::wstring(100000, L'(') + L"1" + std::wstring(100000, L')'),
                                   [] { std::wstring m; for (int k = 0; k < 50000; ++k) m += L"- "; return m + L"1"; }(),
                                   [] { std::wstring m; for (int k = 0; k < 50000; ++k) m += L"not "; return m + L"true"; }(),
                                   L"x = " + std::wstring(100000, L'[')}) {
    std::vector<kvhost::script::NodePtr> stmts;
    kvhost::script::SyntaxError err;
    // The size stands in for the text, which is far too long to print, and it tells the four
    // inputs apart: 200001, 100001, 200004 and 100004 characters in the order of the list.
    EXPECT_FALSE(kvhost::script::Parse(deep, stmts, err)) << deep.size();
  }
}

// Operator, property and index chains are parsed in loops, so their trees
// grow as deep as the chain is long: within the bound they evaluate, beyond
// it the line is a clear syntax error (a malformed chain too), never a stack
// overflow, also not when the refused tree is freed.
TEST(ScriptParser, LongChainsAreBoundedAndFreedWithoutRecursion) {
  // Builds start followed by n links, so n counts the operators and not the operands: 250 links of
  // +1 after a 1 add up to 251.
  auto repeat = [](const std::wstring& start, const std::wstring& link, int n) {
    std::wstring s = start;
    for (int k = 0; k < n; ++k) s += link;
    return s;
  };
  // A null listener stands for the tooDeep message, a text that begins with "--" is another
  // expected error, and other text is the output of a run that succeeds.
  struct Case {
    std::wstring source;
    const char* listener;
  };
  const std::string tooDeep = "-- Syntax error: expression nested too deeply (more than 256 levels)\n";
  // With 250 links the first chain stays within the 256 levels, while the next three go far beyond
  // them. The last one is both too long and malformed, and it is the stray ")" that gets reported.
  const Case cases[] = {
      {L"print (" + repeat(L"1", L"+1", 250) + L")", "251\n"},
      {L"print " + repeat(L"1", L"+1", 10000), nullptr},
      {L"p = [1,2,3]; print " + repeat(L"p", L".x", 20000), nullptr},
      {L"a = #(1); print " + repeat(L"a", L"[1]", 5000), nullptr},
      {repeat(L"1", L"+1", 100000) + L"+)", "-- Syntax error: unexpected \")\"\n"},
  };
  for (const Case& c : cases) {
    // Sources here reach 200000 characters and more, so the trace shows only the beginning.
    SCOPED_TRACE(c.source.substr(0, 40));
    bool ok = false;
    const std::string out = ListenerOf(c.source, &ok);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The null check has to come first, because a std::string must not be built from a null
    // pointer.
    if (c.listener && std::string(c.listener).rfind("--", 0) != 0) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(out, c.listener);
      continue;
    }
    EXPECT_FALSE(ok);
    // Only the first line is compared, since the position after it differs from case to case. If
    // there were no line break at all, npos + 1 wraps to 0, the piece is empty and the comparison
    // fails.
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), c.listener ? c.listener : tooDeep);
  }
}

// Arrays are reference values: every variable holding one sees a change
// made through another, an indexed write changes the array in place, a loop
// over an array may change it. One array holds a bounded number of items,
// never itself, and nesting of any depth prints, compares and goes away.
TEST(ScriptInterpreter, ArraysAreReferenceValuesChangedInPlace) {
  // The loop that appends to its own array visits only the two items it started with: it adds 10
  // and 20 and ends with four items. The last case compares two separate arrays nested 100000
  // deep, which are equal by content.
  const std::vector<OutputCase> cases = {
      {"a = #(1, 2); b = a; b[1] = 5; print a", "#(5, 2)\n"},
      {"a = #(#(1)); c = a[1]; c[2] = 7; print a; a[1][1] = 0; print c", "#(#(1, 7))\n#(0, 7)\n"},
      {"a = #(1, 2); for x in a do a[a.count + 1] = x * 10; print a", "#(1, 2, 10, 20)\n"},
      {"a = #(1); b = #(a); print (b == #(#(1))); print (a == #(2))", "true\nfalse\n"},
      {"a = #(); for i = 1 to 20000 do a[i] = i; print a.count; print a[20000]", "20000\n20000\n"},
      {"a = #(); for i = 1 to 100000 do a = #(a); b = #(); for i = 1 to 100000 do b = #(b); print (a == b)",
       "true\n"},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.source);
    bool ok = false;
    EXPECT_EQ(ListenerOf(kv::FromUTF8(c.source), &ok), c.listener);
    EXPECT_TRUE(ok);
  }
  // The limit on items is left open, as the texts stop before the number. An array may not hold
  // itself through others either: in the last case b holds an array that holds a, so storing b in
  // a would close a circle.
  const std::vector<OutputCase> refused = {
      {"a = #(); a[1000000] = 0", "Array index out of bounds: 1000000 (an array holds at most "},
      {"a = for i = 1 to 300000 collect i", "Array too large: "},
      {"a = #(1); a[2] = a", "An array cannot hold itself"},
      {"a = #(1); b = #(#(a)); a[1] = b", "An array cannot hold itself"},
  };
  for (const OutputCase& c : refused) {
    SCOPED_TRACE(c.source);
    // Starts as true so that the false expected below can only have come from the run.
    bool ok = true;
    const std::string out = ListenerOf(kv::FromUTF8(c.source), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(out.rfind(std::string("-- Runtime error: ") + c.listener, 0), 0u) << out;
  }
  // Printed nesting stops at a depth.
  bool ok = false;
  const std::string printed = ListenerOf(L"a = #(); for i = 1 to 150 do a = #(a); print a", &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(printed.substr(0, 4), "#(#(");
  // The mark #(...) stands for the levels that are left out, here from an array wrapped 150 times.
  EXPECT_NE(printed.find("#(...)"), std::string::npos);
  EXPECT_LT(printed.size(), 1000u);
}

}  // namespace
