// Published functions called by name with script values: argument
// matching, conversion, defaults, runtime errors and registration.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "host/script/fpcall.h"
#include "host/script/fpinterface.h"
#include "host/script/runtime_error.h"

namespace {

// The constructor publishes these ids and _dispatch_fn switches on them. kMissing is published
// without a case there, so a call to it gets past the name lookup and ends in the default branch.
enum : FunctionID { kAdd, kGreet, kFail, kRange, kThrow, kCount, kBits, kMissing, kGetVer, kGetScale, kSetScale };

// Interface whose small functions each drive one path through the caller: a conversion, a default,
// a raised error, an exception or an id the dispatcher does not know. Instances share one
// interface id, and the registration test expects that id to be free before and after its own
// instance, so keep them local to a test.
class TestInterface : public FPInterfaceDesc {
 public:
  TestInterface() : FPInterfaceDesc(Interface_ID(0x1234, 0x5678), L"testfp", 0, nullptr, FP_CORE) {
    // After the return type come the flags and the parameter count, then a name, a 0 and a type
    // for each parameter. The count must match the number of these triples, because a variadic
    // call cannot tell how many arguments it was given.
    AppendFunction(kAdd, L"add", 0, TYPE_FLOAT, 0, 2, L"a", 0, TYPE_INT, L"b", 0, TYPE_FLOAT);
    AppendFunction(kGreet, L"greet", 0, TYPE_STRING, 0, 3, L"name", 0, TYPE_STRING, L"shout", 0, TYPE_BOOL,
                   L"times", 0, TYPE_INT);
    // The index is the parameter's position from 0. Defaults on 1 and 2 turn shout and times into
    // key arguments, which leaves name as the one required argument; a second positional argument
    // is then a count error.
    SetKeyArgDefault(kGreet, 1, FPValue::Bool(false));
    SetKeyArgDefault(kGreet, 2, FPValue::Int(1));
    AppendFunction(kFail, L"fail", 0, TYPE_VOID, 0, 1, L"msg", 0, TYPE_STRING);
    AppendFunction(kRange, L"setMatID", 0, TYPE_BOOL, 0, 1, L"matID", 0, TYPE_INT);
    AppendFunction(kThrow, L"throws", 0, TYPE_VOID, 0, 0);
    AppendFunction(kCount, L"count", 0, TYPE_INT, 0, 1, L"items", 0, TYPE_INODE_TAB);
    AppendFunction(kBits, L"bits", 0, TYPE_INT, 0, 1, L"sel", 0, TYPE_BITARRAY);
    AppendFunction(kMissing, L"missing", 0, TYPE_VOID, 0, 0);
    // With FP_NO_FUNCTION in the setter's place the property is read-only, and SetProperty reports
    // that as an error.
    AppendProperty(kGetVer, FP_NO_FUNCTION, L"version", 0, TYPE_FLOAT);
    AppendProperty(kGetScale, kSetScale, L"scale", 0, TYPE_FLOAT);
  }
  float scale = 1.0f;
  // Counts entries into _dispatch_fn, including those that end in an error, an exception or the
  // default branch. The call table uses it to tell a refused argument from a failure inside the
  // body.
  int calls = 0;

 protected:
  // Arguments reached through CallFunction are already converted to their published types, so each
  // case reads the matching member without checking the type. Invoke does not demand the full
  // argument list, and a missing argument then reads as an undefined value.
  FPStatus _dispatch_fn(FunctionID fid, TimeValue, FPValue& result, FPParams* p) override {
    ++calls;
    switch (fid) {
      // For the arguments 2.9 and 1 the first arrives truncated to 2 and the second widened to
      // 1.0, giving 3.0.
      case kAdd: result.Load(TYPE_FLOAT, float(p->Param(0).i) + p->Param(1).f); return FPS_OK;
      case kGreet: {
        MSTR s = MSTR(L"hi ") + p->Param(0).s;
        if (p->Param(1).i) s = MSTR(L"HI ") + p->Param(0).s;
        MSTR out;
        // The copies are joined without a separator: "bo" with shout and times 2 gives "HI boHI
        // bo".
        for (int k = 0; k < p->Param(2).i; ++k) out += s;
        result.Load(TYPE_STRING, out);
        return FPS_OK;
      }
      // The pending error alone marks this call as failed: despite the FPS_OK here, Invoke returns
      // FPS_FAIL.
      case kFail: RaiseRuntimeError(p->Param(0).s); return FPS_OK;
      case kRange:
        if (p->Param(0).i < 1 || p->Param(0).i > 99) {
          RaiseRangeError(L"Material ID out of range (1-99)", p->Param(0).i, 1, 99);
          return FPS_FAIL;
        }
        result.Load(TYPE_BOOL, true);
        return FPS_OK;
      // Leaves the dispatcher as a C++ exception; CallFunction catches it and reports its text,
      // "boom", as the call's error.
      case kThrow: throw std::runtime_error("boom");
      case kCount: result.Load(TYPE_INT, int(p->Param(0).tab.size())); return FPS_OK;
      // Packs two facts into one integer: the items 1 and 3 set 2 bits in an array of size 3, so
      // the result is 2 * 100 + 3 = 203. The array is thus sized by its largest item.
      case kBits: result.Load(TYPE_INT, p->Param(0).bits.NumberSet() * 100 + p->Param(0).bits.GetSize()); return FPS_OK;
      case kGetVer: result.Load(TYPE_FLOAT, 1.02f); return FPS_OK;
      case kGetScale: result.Load(TYPE_FLOAT, scale); return FPS_OK;
      case kSetScale: scale = p->Param(0).f; return FPS_OK;
      default: return FPS_NO_SUCH_FUNCTION;
    }
  }
};

// One call by name and its outcome. With an error set, expected is ignored; runs then says whether
// the failure came before the body, as with a bad argument, or from inside it.
struct CallCase {
  const char* label;
  const wchar_t* fn;
  std::vector<FPValue> args;
  std::vector<kv::FPKeyArg> keys;
  FPValue expected;          // when ok
  const wchar_t* error;      // null when the call succeeds
  bool runs;                 // the function body was entered
};

FPValue Arr(std::vector<FPValue> v) { return FPValue::Array(std::move(v)); }

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

template <typename T>
FPValue Typed(int type, const T& v) {
  FPValue x;
  x.Load(type, v);
  return x;
}

// Rows that fail before the body cover name lookup, argument counts and conversion. Only
// positional arguments count toward the required ones: add with one positional argument and b
// given by key still reports 1 of 2.
std::vector<CallCase> Cases() {
  using V = FPValue;
  return {
      {"positional int and float", L"add", {V::Int(2), V::Float(0.5f)}, {}, V::Float(2.5f), nullptr, true},
      {"float truncates into an int argument", L"add", {V::Float(2.9f), V::Int(1)}, {}, V::Float(3.0f), nullptr, true},
      {"a number beyond the int range is refused", L"add", {V::Float(1e30f), V::Int(1)}, {}, V(),
       L"Unable to convert: 1e+30 to type: Integer", false},
      {"a key number beyond the int range is refused", L"greet", {V::String(L"a")}, {{L"times", V::Float(-3e9f)}}, V(),
       L"Unable to convert: -3e+09 to type: Integer", false},
      {"an infinite float argument is refused", L"add", {V::Int(1), V::Float(kInf)}, {}, V(),
       L"Unable to convert: 1e+INF to type: Float", false},
      {"name is case-insensitive", L"ADD", {V::Int(1), V::Int(1)}, {}, V::Float(2.0f), nullptr, true},
      {"key args take their defaults", L"greet", {V::String(L"bo")}, {}, V::String(L"hi bo"), nullptr, true},
      {"key args by name in any order", L"greet", {V::String(L"bo")},
       {{L"times", V::Int(2)}, {L"Shout", V::Bool(true)}}, V::String(L"HI boHI bo"), nullptr, true},
      {"a name converts to a string", L"greet", {V::Name(L"x")}, {}, V::String(L"hi x"), nullptr, true},
      {"array to node tab", L"count", {Arr({V(), V()})}, {}, V::Int(2), nullptr, true},
      {"array of integers to a BitArray", L"bits", {Arr({V::Int(1), V::Int(3)})}, {}, V::Int(203), nullptr, true},
      {"unknown function", L"nope", {}, {}, V(), L"Unknown property: \"nope\" in <Interface:testfp>", false},
      {"too few arguments", L"add", {V::Int(1)}, {}, V(), L"Argument count error: add wanted 2, got 1", false},
      {"too many arguments", L"greet", {V::String(L"a"), V::Bool(true)}, {}, V(),
       L"Argument count error: greet wanted 1, got 2", false},
      {"wrong argument type", L"add", {V::String(L"1"), V::Int(1)}, {}, V(),
       L"Unable to convert: \"1\" to type: Integer", false},
      {"wrong key argument type", L"greet", {V::String(L"a")}, {{L"shout", V::Int(1)}}, V(),
       L"Unable to convert: 1 to type: Boolean", false},
      {"unknown key argument", L"greet", {V::String(L"a")}, {{L"loud", V::Bool(true)}}, V(),
       L"Unknown keyword argument: loud for greet", false},
      {"required argument given by key", L"add", {V::Int(1)}, {{L"b", V::Int(1)}}, V(),
       L"Argument count error: add wanted 2, got 1", false},
      {"the largest BitArray item allowed", L"bits", {Arr({V::Int(kv::kMaxBitArrayItem)})}, {},
       V::Int(100 + kv::kMaxBitArrayItem), nullptr, true},
      {"a BitArray item beyond the bound allocates nothing", L"bits", {Arr({V::Int(1), V::Int(1000000000)})}, {}, V(),
       L"BitArray item out of range (1 to 16777216): 1000000000", false},
      {"a negative BitArray item", L"bits", {Arr({V::Int(-5)})}, {}, V(), L"BitArray item out of range (1 to 16777216): -5",
       false},
      {"bad item in a BitArray", L"bits", {Arr({V::Int(1), V::String(L"x")})}, {}, V(),
       L"Unable to convert: #(1, \"x\") to type: BitArray", false},
      {"runtime error text reaches the caller", L"fail", {V::String(L"No group with that name exists")}, {}, V(),
       L"No group with that name exists", true},
      {"range error text", L"setMatID", {V::Int(0)}, {}, V(),
       L"Material ID out of range (1-99) < 1 or > 99: 0", true},
      {"exception stops at the host", L"throws", {}, {}, V(), L"boom", true},
      {"dispatcher without the id", L"missing", {}, {}, V(), L"No such function: testfp.missing", true},
  };
}

TEST(FPDispatch, CallsByNameTable) {
  TestInterface fp;
  for (const CallCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    // One interface serves all rows, so its counter keeps growing and only the difference belongs
    // to this call.
    int before = fp.calls;
    FPValue result;
    kv::FPCallResult r = kv::CallFunction(&fp, c.fn, 0, c.args, c.keys, result);
    EXPECT_EQ(r.ok, c.error == nullptr);
    if (c.error) {
      EXPECT_EQ(r.error.str(), std::wstring(c.error));
    } else {
      // Comparing printed text covers every value type with one check and still tells a float from
      // an integer, since 3.0 prints as "3.0" and 3 as "3".
      EXPECT_EQ(kv::PrintValue(result).str(), kv::PrintValue(c.expected).str());
    }
    EXPECT_EQ(fp.calls - before, c.runs ? 1 : 0);
    // CallFunction must move the error into its result. One left pending would leak into the next
    // row.
    EXPECT_FALSE(kv::RuntimeErrorPending());
  }
}

TEST(FPDispatch, RegistersWhileAliveAndFindsByIdAndName) {
  Interface_ID id(0x1234, 0x5678);
  // Fails if another live object still holds this id, so the lookups below can only find the local
  // instance.
  EXPECT_EQ(GetCOREInterface(id), nullptr);
  {
    // The inner scope ends the object's life before the last two lookups, which expect its id and
    // name to be gone.
    TestInterface fp;
    EXPECT_EQ(GetCOREInterface(id), &fp);
    EXPECT_EQ(kv::FindCoreInterface(L"TESTFP"), &fp);
    EXPECT_EQ(fp.GetFunction(kGreet)->RequiredCount(), 1);
    // The first entry of an id is kept.
    EXPECT_EQ(fp.AppendFunction(kAdd, L"again", 0, TYPE_VOID, 0, 0), nullptr);
    // The refused entry must leave no trace: its name is not findable either.
    EXPECT_EQ(fp.FindFunction(L"again"), nullptr);
  }
  EXPECT_EQ(GetCOREInterface(id), nullptr);
  EXPECT_EQ(kv::FindCoreInterface(L"testfp"), nullptr);
}

TEST(FPDispatch, PropertiesReadAndWrite) {
  TestInterface fp;
  FPValue v;
  ASSERT_TRUE(kv::GetProperty(&fp, L"version", 0, v).ok);
  EXPECT_FLOAT_EQ(v.f, 1.02f);
  kv::FPCallResult r = kv::SetProperty(&fp, L"version", 0, FPValue::Float(2.0f));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error.str(), L"Cannot set read-only property: version");
  // The integer 3 is converted to the property's float type before the setter reads it.
  ASSERT_TRUE(kv::SetProperty(&fp, L"scale", 0, FPValue::Int(3)).ok);
  EXPECT_FLOAT_EQ(fp.scale, 3.0f);
  EXPECT_FALSE(kv::SetProperty(&fp, L"scale", 0, FPValue::String(L"x")).ok);
  // The string fails conversion before the setter runs, so scale keeps the 3.0 from the earlier
  // write.
  EXPECT_FLOAT_EQ(fp.scale, 3.0f);
  EXPECT_FALSE(kv::GetProperty(&fp, L"nope", 0, v).ok);
}

TEST(FPDispatch, InvokeByIdIsBoundsCheckedAndReportsErrors) {
  TestInterface fp;
  FPValue result;
  FPParams empty;
  // Reading past the argument list yields undefined values, not garbage.
  EXPECT_EQ(fp.Invoke(kAdd, 0, result, &empty), FPS_OK);
  // Both missing arguments read as zero, so add yields 0 + 0.0. Through CallFunction the same call
  // would be refused for its argument count.
  EXPECT_FLOAT_EQ(result.f, 0.0f);
  EXPECT_EQ(fp.Invoke(99, 0, result, &empty), FPS_NO_SUCH_FUNCTION);
  FPParams msg({FPValue::String(L"bad")});
  EXPECT_EQ(fp.Invoke(kFail, 0, result, &msg), FPS_FAIL);
  // Invoke leaves the error text pending for its caller to take, whereas CallFunction returns it
  // in the result.
  EXPECT_EQ(kv::TakeRuntimeError().str(), L"bad");
}

// Tries ConvertValue directly, without a function call around it. Printing the output shows both
// the value and the type it took, for example 3 becoming "3.0" as a float.
TEST(FPDispatch, ConversionTable) {
  struct Case {
    FPValue in;
    int type;
    bool ok;
    const wchar_t* printed;
  };
  // The integer limits sit at the edge of what a float can hold: 2147483520 is the largest float
  // below 2^31 and passes, 2^31 itself is refused, and -2^31 is exact and passes. Truncation goes
  // toward zero, so -2.7 gives -2. Booleans and integers do not convert into each other, and a
  // BitArray item of 0 is refused because items start at 1. TYPE_VALUE passes its input through,
  // so even a NaN is accepted there.
  std::vector<Case> cases = {
      {FPValue::Int(3), TYPE_FLOAT, true, L"3.0"},
      {FPValue::Float(-2.7f), TYPE_INT, true, L"-2"},
      {FPValue::Int(2), TYPE_TIMEVALUE, true, L"2f"},
      {FPValue::Float(2147483520.0f), TYPE_INT, true, L"2147483520"},
      {FPValue::Float(-2147483648.0f), TYPE_INT, true, L"-2147483648"},
      {FPValue::Float(2147483648.0f), TYPE_INT, false, nullptr},
      {FPValue::Float(1e30f), TYPE_INDEX, false, nullptr},
      {FPValue::Float(std::numeric_limits<float>::quiet_NaN()), TYPE_INT, false, nullptr},
      {FPValue::Float(1e30f), TYPE_TIMEVALUE, false, nullptr},
      {FPValue::Array({FPValue::Int(1), FPValue::Float(1e30f)}), TYPE_INT_TAB, false, nullptr},
      {FPValue::Bool(true), TYPE_INT, false, nullptr},
      {FPValue::Int(1), TYPE_BOOL, false, nullptr},
      {FPValue::String(L"a"), TYPE_NAME, true, L"#a"},
      {FPValue(), TYPE_INODE, true, L"undefined"},
      {FPValue::Int(1), TYPE_INODE, false, nullptr},
      {FPValue::Point(Point3(1, 2, 3)), TYPE_POINT3, true, L"[1,2,3]"},
      {FPValue::Float(1), TYPE_POINT3, false, nullptr},
      {FPValue::Array({FPValue::Int(1), FPValue::Float(2.5f)}), TYPE_FLOAT_TAB, true, L"#(1.0, 2.5)"},
      {FPValue::Int(1), TYPE_INT_TAB, false, nullptr},
      {FPValue::Array({FPValue::Int(0)}), TYPE_BITARRAY, false, nullptr},
      {FPValue::String(L"x"), TYPE_VALUE, true, L"\"x\""},
      // Floats must be finite in the type they are handed over as.
      {FPValue::Float(-kInf), TYPE_FLOAT, false, nullptr},
      {FPValue::Float(kNaN), TYPE_ANGLE, false, nullptr},
      {FPValue::Float(kNaN), TYPE_DOUBLE, false, nullptr},
      {Typed(TYPE_DOUBLE, 1e300), TYPE_WORLD, false, nullptr},
      {Typed(TYPE_DOUBLE, 1e300), TYPE_DOUBLE, true, L"1e+300"},
      {FPValue::Point(Point3(1, kNaN, 0)), TYPE_POINT3, false, nullptr},
      {FPValue::Point(Point3(kInf, 0, 0)), TYPE_RGBA, false, nullptr},
      {Typed(TYPE_POINT4, Point4(0, 0, 0, kInf)), TYPE_POINT4, false, nullptr},
      {Typed(TYPE_QUAT, Quat(0, kNaN, 0, 1)), TYPE_QUAT, false, nullptr},
      {Typed(TYPE_MATRIX3, Matrix3(Point3(1, 0, 0), Point3(0, 1, 0), Point3(0, 0, 1), Point3(0, 0, kInf))), TYPE_MATRIX3,
       false, nullptr},
      {FPValue::Array({FPValue::Point(Point3(0, 0, 0)), FPValue::Point(Point3(0, 0, kNaN))}), TYPE_POINT3_TAB, false,
       nullptr},
      {FPValue::Float(kNaN), TYPE_VALUE, true, L"nan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(kv::ToUTF8(kv::PrintValue(c.in).str()) + " to " + kv::ToUTF8(ParamTypeName(c.type)));
    FPValue out;
    EXPECT_EQ(kv::ConvertValue(c.in, c.type, out), c.ok);
    // A refused conversion must leave an error pending and a successful one must not.
    EXPECT_EQ(kv::RuntimeErrorPending(), !c.ok);
    // Without this the error of a refused row would still be pending when the next successful row
    // is checked.
    kv::ClearRuntimeError();
    if (c.ok) {
      EXPECT_EQ(kv::PrintValue(out).str(), c.printed);
    }
  }
}

}  // namespace
