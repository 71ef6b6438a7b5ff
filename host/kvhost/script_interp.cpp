/*
 * Runs scripts by walking the parsed tree: Run and Evaluate parse the whole source, RunStatements
 * takes the top-level statements in turn, and Eval dispatches each node to its handler. Variables
 * live in a stack of scopes, the first one global, and names are matched without regard to case.
 * What the language itself does not know goes to the scene object when one is set. Errors travel
 * as ScriptError up to RunStatements, with line_ tracking the node at work so a message can name
 * its line. Time and scope changes are undone on the way out, also when the body throws.
 */
#include "host/kvhost/script_interp.h"

#include <climits>
#include <cmath>
#include <set>

#include "host/core/control.h"
#include "host/kvhost/script_parser.h"
#include "host/script/listener.h"
#include "host/script/runtime_error.h"
#include "host/util/time.h"

namespace kvhost::script {

void AddStandardBuiltins(Interpreter& in);
void AddUIBuiltins(Interpreter& in);

namespace {

std::wstring Lower(const std::wstring& s) {
  std::wstring out = s;
  for (wchar_t& c : out) c = wchar_t(std::towlower(c));
  return out;
}

bool IsFloaty(const FPValue& v) {
  return v.type == TYPE_FLOAT || v.type == TYPE_DOUBLE || v.type == TYPE_WORLD || v.type == TYPE_ANGLE ||
         v.type == TYPE_PCNT_FRAC;
}
bool IsPoint(const FPValue& v) { return v.type == TYPE_POINT3; }
bool IsText(const FPValue& v) { return v.type == TYPE_STRING || v.type == TYPE_FILENAME; }

[[noreturn]] void Throw(const std::wstring& m) { throw ScriptError{m, 0}; }

// A time or integer result that does not fit its 32 bits is refused rather
// than wrapped or truncated into a different number.
TimeValue TicksOf(double ticks) {
  int t = 0;
  if (!kv::TruncToInt(ticks, t)) Throw(L"Unable to convert: " + kv::FormatFloat(ticks).str() + L" to type: Time");
  return TimeValue(t);
}

// The operands are passed along only for the message. 2147483647 + 1 arrives as 2147483648.0, does
// not fit and is refused; 2 ^ -1 arrives as 0.5 and still returns an integer.
FPValue IntOf(double x, const std::wstring& op, const FPValue& a, const FPValue& b) {
  int i = 0;
  if (!kv::TruncToInt(x, i))
    Throw(L"Integer overflow: " + kv::PrintValue(a).str() + L" " + op + L" " + kv::PrintValue(b).str());
  return FPValue::Int(i);
}

// A sum or difference with a time on either side stays a time. A time multiplied or divided falls
// through to the float branch, as ints is false for it.
FPValue Numeric(const std::wstring& op, const FPValue& a, const FPValue& b) {
  if (a.type == TYPE_TIMEVALUE || b.type == TYPE_TIMEVALUE) {
    double x = a.Number(), y = b.Number();
    if (op == L"+") return FPValue::Time(TicksOf(x + y));
    if (op == L"-") return FPValue::Time(TicksOf(x - y));
  }
  bool ints = !IsFloaty(a) && !IsFloaty(b) && a.type != TYPE_TIMEVALUE && b.type != TYPE_TIMEVALUE;
  double x = a.Number(), y = b.Number();
  if (ints) {
    // Exact in a double: each operand and every sum, difference and product fits in 63 bits.
    long long i = a.i, j = b.i;
    if (op == L"+") return IntOf(double(i + j), op, a, b);
    if (op == L"-") return IntOf(double(i - j), op, a, b);
    if (op == L"*") return IntOf(double(i * j), op, a, b);
    if (op == L"/") {
      if (j == 0) Throw(L"Divide by zero");
      // Divided in 64 bits, so -2147483648 / -1 gives 2147483648 and fails in IntOf, where a
      // 32-bit division would overflow. The quotient drops its fraction toward zero: -7 / 2 is -3.
      return IntOf(double(i / j), op, a, b);
    }
    if (op == L"^") return IntOf(std::pow(double(i), double(j)), op, a, b);
  }
  if (op == L"+") return FPValue::Float(float(x + y));
  if (op == L"-") return FPValue::Float(float(x - y));
  if (op == L"*") return FPValue::Float(float(x * y));
  if (op == L"/") {
    if (y == 0) Throw(L"Divide by zero");
    return FPValue::Float(float(x / y));
  }
  return FPValue::Float(float(std::pow(x, y)));
}

// Two points combine component by component, so [1,2,3] * [2,2,2] is [2,4,6] and not a dot
// product. A zero in any component of the divisor refuses the whole division.
FPValue PointOp(const std::wstring& op, const FPValue& a, const FPValue& b) {
  auto sc = [](const FPValue& v) { return float(v.Number()); };
  Point3 r;
  if (IsPoint(a) && IsPoint(b)) {
    if (op == L"+") r = a.p + b.p;
    else if (op == L"-") r = a.p - b.p;
    else if (op == L"*") r = Point3(a.p.x * b.p.x, a.p.y * b.p.y, a.p.z * b.p.z);
    else if (op == L"/" && b.p.x != 0 && b.p.y != 0 && b.p.z != 0) r = Point3(a.p.x / b.p.x, a.p.y / b.p.y, a.p.z / b.p.z);
    else Throw(op == L"/" ? L"Divide by zero" : L"No \"" + op + L"\" function for Point3");
  } else if (IsPoint(a) && b.IsNumber()) {
    float s = sc(b);
    if (op == L"*") r = a.p * s;
    else if (op == L"/" && s != 0) r = a.p / s;
    else if (op == L"+") r = a.p + Point3(s, s, s);
    else if (op == L"-") r = a.p - Point3(s, s, s);
    else Throw(L"Divide by zero");
  } else if (a.IsNumber() && IsPoint(b) && op == L"*") {
    r = b.p * sc(a);
  } else {
    Throw(L"No \"" + op + L"\" function for " + kv::PrintValue(a).str());
  }
  return FPValue::Point(r);
}

int Compare(const FPValue& a, const FPValue& b, const std::wstring& op) {
  if (a.IsNumber() && b.IsNumber()) return a.Number() < b.Number() ? -1 : a.Number() > b.Number() ? 1 : 0;
  if (IsText(a) && IsText(b)) return a.s.str().compare(b.s.str()) < 0 ? -1 : a.s == b.s ? 0 : 1;
  Throw(L"No \"" + op + L"\" function for " + kv::PrintValue(a).str());
}

}  // namespace

const FPValue* CallArgs::Key(const wchar_t* name) const {
  for (const auto& k : keys)
    if (kv::EqualNoCase(k.name, MSTR(name))) return &k.value;
  return nullptr;
}

bool Truthy(const FPValue& v) {
  if (v.type != TYPE_BOOL && v.type != TYPE_bool)
    Throw(L"Unable to convert: " + kv::PrintValue(v).str() + L" to type: Boolean");
  return v.i != 0;
}

// The order of the tests matters. Equality comes first because it takes operands of any type;
// comparisons come before the numeric branch, since Numeric would take an operator it does not
// know for a power.
FPValue ApplyOperator(const std::wstring& op, const FPValue& a, const FPValue& b) {
  if (op == L"==") return FPValue::Bool(a == b);
  if (op == L"!=") return FPValue::Bool(!(a == b));
  if (op == L"<") return FPValue::Bool(Compare(a, b, op) < 0);
  if (op == L"<=") return FPValue::Bool(Compare(a, b, op) <= 0);
  if (op == L">") return FPValue::Bool(Compare(a, b, op) > 0);
  if (op == L">=") return FPValue::Bool(Compare(a, b, op) >= 0);
  if (op == L"+" && IsText(a) && IsText(b)) return FPValue::String((a.s + b.s).data());
  if (a.IsNumber() && b.IsNumber()) return Numeric(op, a, b);
  if (IsPoint(a) || IsPoint(b)) return PointOp(op, a, b);
  Throw(L"No \"" + op + L"\" function for " + kv::PrintValue(a).str());
}

Interpreter::Interpreter() {
  // The global scope has to exist first and stay at index 0, where Global, SetGlobal and Store
  // look for it.
  scopes_.emplace_back();
  AddStandardBuiltins(*this);
  AddUIBuiltins(*this);
}

void Interpreter::AddBuiltin(const std::wstring& name, Builtin fn) { builtins_[Lower(name)] = std::move(fn); }

namespace {
// Visits v and every value in its arrays, each shared array once.
template <typename F>
void ForEachNested(FPValue& v, F&& visit) {
  // An explicit stack instead of recursion, so deep nesting cannot overflow the call stack. The
  // pointers lead into the arrays, so visit may change a value but must not resize an array that
  // is being walked.
  std::vector<FPValue*> todo{&v};
  std::set<const void*> seen;  // arrays already walked
  while (!todo.empty()) {
    FPValue* x = todo.back();
    todo.pop_back();
    if (!IsTabType(x->type)) {
      visit(*x);
      continue;
    }
    if (!seen.insert(x->tab.Id()).second) continue;
    for (FPValue& item : x->tab) todo.push_back(&item);
  }
}

// True when value is array or holds it, at any depth.
bool Holds(const FPValue& value, const FPTab& array) {
  std::vector<const FPValue*> todo{&value};
  std::set<const void*> seen;
  while (!todo.empty()) {
    const FPValue* x = todo.back();
    todo.pop_back();
    if (!IsTabType(x->type)) continue;
    if (x->tab.Shares(array)) return true;
    if (!seen.insert(x->tab.Id()).second) continue;
    for (const FPValue& item : x->tab)
      if (IsTabType(item.type)) todo.push_back(&item);
  }
  return false;
}

void CheckArraySize(size_t n, const Interpreter& in) {
  if (n > kMaxArrayItems)
    in.Fail(L"Array too large: " + std::to_wstring(n) + L" items (an array holds at most " +
            std::to_wstring(kMaxArrayItems) + L")");
}
}  // namespace

void Interpreter::ForgetSceneObjects() {
  for (Scope& s : scopes_)
    for (auto& [name, v] : s.vars)
      ForEachNested(v, [](FPValue& x) {
        // The slot stays and becomes undefined, so an array keeps its length and its other items
        // keep their index.
        if (x.r || x.ctrl) x = FPValue();
      });
}

void Interpreter::Fail(const std::wstring& message) const { throw ScriptError{message, line_}; }

FPValue Interpreter::Global(const std::wstring& name) const {
  auto it = scopes_[0].vars.find(Lower(name));
  return it == scopes_[0].vars.end() ? FPValue() : it->second;
}

void Interpreter::SetGlobal(const std::wstring& name, const FPValue& v) { scopes_[0].vars[Lower(name)] = v; }

// Innermost scope first, so a loop variable hides a global one. The pointer leads into the scope's
// own map and dies with that scope; copy the value before anything pops it.
FPValue* Interpreter::FindVar(const std::wstring& name) {
  std::wstring key = Lower(name);
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
    auto f = it->vars.find(key);
    if (f != it->vars.end()) return &f->second;
  }
  return nullptr;
}

TimeValue Interpreter::ToTime(const FPValue& v) const {
  if (v.type == TYPE_TIMEVALUE) return v.t;
  TimeValue t = 0;
  if (v.IsNumber() && kv::FramesToTicks(v.Number(), t)) return t;
  Fail(L"Unable to convert: " + kv::PrintValue(v).str() + L" to type: Time");
}

// Stops at the first failing statement; the effects of those before it stay. last receives each
// value in turn, so after a failure it holds the last one that succeeded, and both pointers may be
// null.
bool Interpreter::RunStatements(const std::vector<NodePtr>& stmts, FPValue* last, std::wstring* error) {
  bool lineOpen = false;
  int openLine = 0;
  for (const NodePtr& s : stmts) {
    line_ = s->line;
    if (scene_ && (!lineOpen || s->firstLine != openLine)) {
      if (lineOpen) scene_->EndLine(true);
      scene_->BeginLine();
      lineOpen = true;
      openLine = s->firstLine;
    }
    try {
      FPValue v = Eval(*s);
      if (last) *last = std::move(v);
      if (statementDone_) statementDone_();
    } catch (const ScriptError& e) {
      if (statementDone_) statementDone_();
      if (lineOpen) scene_->EndLine(false);
      if (error) *error = e.message;
      // A zero keeps line_, which still points at the node being evaluated, because Eval restores
      // it only on a normal return.
      if (e.line) line_ = e.line;
      return false;
    }
  }
  if (lineOpen) scene_->EndLine(true);
  return true;
}

bool Interpreter::Run(const std::wstring& source, const std::wstring& sourceName) {
  std::vector<NodePtr> stmts;
  SyntaxError se;
  WindowStream* out = the_listener->edit_stream;
  // The whole source is parsed before the first statement runs, so a syntax error leaves the scene
  // untouched.
  if (!Parse(source, stmts, se)) {
    out->printf(L"-- Syntax error: %ls\n-- in %ls, line %d, column %d\n", se.message.c_str(), sourceName.c_str(),
                se.line, se.col);
    out->flush();
    return false;
  }
  std::wstring error;
  bool ok = RunStatements(stmts, nullptr, &error);
  if (!ok) out->printf(L"-- Runtime error: %ls\n-- in %ls, line %d\n", error.c_str(), sourceName.c_str(), line_);
  out->flush();
  return ok;
}

bool Interpreter::Evaluate(const std::wstring& source, FPValue& result, std::wstring& error) {
  std::vector<NodePtr> stmts;
  SyntaxError se;
  if (!Parse(source, stmts, se)) {
    error = L"Syntax error: " + se.message;
    return false;
  }
  result = FPValue();
  return RunStatements(stmts, &result, &error);
}

FPValue Interpreter::Eval(const Node& n) {
  int saved = line_;
  line_ = n.line;
  FPValue v;
  switch (n.kind) {
    case Kind::Literal: v = EvalLiteral(n); break;
    case Kind::Var: v = EvalVar(n); break;
    case Kind::NodeRef:
      if (!scene_ || !scene_->NodeByPath(n.name, v)) v = FPValue();  // no such node: undefined
      break;
    case Kind::ArrayLit: {
      CheckArraySize(n.kids.size(), *this);
      std::vector<FPValue> items;
      for (const NodePtr& k : n.kids) items.push_back(Eval(*k));
      v = FPValue::Array(std::move(items));
      break;
    }
    case Kind::PointLit: {
      // Two items leave z at 0, so [640,480] becomes the point (640, 480, 0). The array has room
      // for the four items the tree allows.
      float c[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < n.kids.size(); ++k) {
        FPValue item = Eval(*n.kids[k]);
        if (!item.IsNumber()) Fail(L"Unable to convert: " + kv::PrintValue(item).str() + L" to type: Float");
        c[k] = float(item.Number());
      }
      if (n.kids.size() == 3) v = FPValue::Point(Point3(c[0], c[1], c[2]));
      else if (n.kids.size() == 4) v.Load(TYPE_POINT4, Point4(c[0], c[1], c[2], c[3]));
      else v.Load(TYPE_POINT3, Point3(c[0], c[1], 0.0f));
      break;
    }
    case Kind::Unary: v = EvalUnary(n); break;
    case Kind::Binary: v = EvalBinary(n); break;
    case Kind::Prop: v = EvalProp(n); break;
    case Kind::Index: v = EvalIndex(n); break;
    case Kind::Call: v = EvalCall(n); break;
    case Kind::Assign: v = EvalAssign(n); break;
    case Kind::Block:
      for (const NodePtr& k : n.kids) v = Eval(*k);
      break;
    case Kind::If:
      if (Truthy(Eval(*n.kids[0]))) v = Eval(*n.kids[1]);
      else if (n.kids.size() > 2) v = Eval(*n.kids[2]);
      break;
    case Kind::For: v = EvalFor(n); break;
    case Kind::While:
      while (Truthy(Eval(*n.kids[0]))) Eval(*n.kids[1]);
      break;
    case Kind::AtTime: v = EvalAtTime(n); break;
    case Kind::Animate: v = EvalAnimate(n); break;
    case Kind::Local:
      v = n.kids.empty() ? FPValue() : Eval(*n.kids[0]);
      // The innermost scope is that of the running for loop, or the global one outside any loop;
      // blocks do not open their own.
      scopes_.back().vars[Lower(n.name)] = v;
      break;
  }
  line_ = saved;
  return v;
}

// op tells how the number was written. Frames go through ToTime's conversion; ticks are already
// the unit of a TimeValue and need only the range check.
FPValue Interpreter::EvalLiteral(const Node& n) {
  if (n.op == L"frames") return FPValue::Time(ToTime(n.value));
  if (n.op == L"ticks") {
    int t = 0;
    if (!kv::TruncToInt(n.value.d, t)) Fail(L"Unable to convert: " + kv::FormatFloat(n.value.d).str() + L"t to type: Time");
    return FPValue::Time(t);
  }
  return n.value;
}

// The order decides which name hides which: script variables, scene globals, the two time names,
// core interfaces. A script variable called sliderTime therefore hides the real slider.
FPValue Interpreter::EvalVar(const Node& n) {
  if (FPValue* v = FindVar(n.name)) return *v;
  if (FPValue g; scene_ && scene_->GetGlobal(n.name, g)) return g;
  if (kv::EqualNoCase(MSTR(n.name), MSTR(L"sliderTime"))) return FPValue::Time(scene_ ? scene_->SliderTime() : time_);
  if (kv::EqualNoCase(MSTR(n.name), MSTR(L"currentTime"))) return FPValue::Time(time_);
  if (FPInterfaceDesc* d = kv::FindCoreInterface(n.name.c_str())) {
    FPValue v;
    v.Load(TYPE_INTERFACE, static_cast<FPInterface*>(d));
    return v;
  }
  return FPValue();  // an undeclared variable is undefined, as in the listener
}

FPValue Interpreter::EvalUnary(const Node& n) {
  FPValue a = Eval(*n.kids[0]);
  if (n.op == L"not") return FPValue::Bool(!Truthy(a));
  if (a.type == TYPE_INT) {
    if (a.i == INT_MIN) Fail(L"Integer overflow: -(" + std::to_wstring(a.i) + L")");
    return FPValue::Int(-a.i);
  }
  if (a.type == TYPE_TIMEVALUE) return FPValue::Time(TicksOf(-double(a.t)));
  if (a.IsNumber()) return FPValue::Float(-float(a.Number()));
  if (IsPoint(a)) return FPValue::Point(-a.p);
  Fail(L"No \"-\" function for " + kv::PrintValue(a).str());
}

FPValue Interpreter::EvalBinary(const Node& n) {
  // The right side is evaluated only if the left leaves the answer open, so a test such as a.count
  // > 0 and a[1] == 5 does not index an empty array.
  if (n.op == L"and") return FPValue::Bool(Truthy(Eval(*n.kids[0])) && Truthy(Eval(*n.kids[1])));
  if (n.op == L"or") return FPValue::Bool(Truthy(Eval(*n.kids[0])) || Truthy(Eval(*n.kids[1])));
  // Separate statements fix the order, left before right, which function arguments in C++ would
  // not.
  FPValue a = Eval(*n.kids[0]);
  FPValue b = Eval(*n.kids[1]);
  try {
    return ApplyOperator(n.op, a, b);
  } catch (ScriptError& e) {
    e.line = n.line;
    throw;
  }
}

FPValue Interpreter::PropertyOf(const FPValue& obj, const std::wstring& name) {
  MSTR nm(name);
  if (obj.type == TYPE_INTERFACE && obj.fpi) {
    FPValue out;
    kv::FPCallResult r = kv::GetProperty(obj.fpi, name.c_str(), time_, out);
    if (!r.ok) Fail(r.error.str());
    return out;
  }
  if (IsPoint(obj)) {
    if (kv::EqualNoCase(nm, MSTR(L"x"))) return FPValue::Float(obj.p.x);
    if (kv::EqualNoCase(nm, MSTR(L"y"))) return FPValue::Float(obj.p.y);
    if (kv::EqualNoCase(nm, MSTR(L"z"))) return FPValue::Float(obj.p.z);
  }
  if (kv::EqualNoCase(nm, MSTR(L"count"))) {
    if (IsTabType(obj.type)) return FPValue::Int(int(obj.tab.size()));
    if (IsText(obj)) return FPValue::Int(obj.s.Length());
    if (obj.type == TYPE_BITARRAY) return FPValue::Int(obj.bits.GetSize());
  }
  if (obj.type == TYPE_BITARRAY && kv::EqualNoCase(nm, MSTR(L"numberSet"))) return FPValue::Int(obj.bits.NumberSet());
  FPValue out;
  if (scene_ && scene_->GetProperty(obj, name, time_, out)) return out;
  Fail(L"Unknown property: \"" + name + L"\" in " + kv::PrintValue(obj).str());
}

FPValue Interpreter::EvalProp(const Node& n) { return PropertyOf(Eval(*n.kids[0]), n.name); }

// Script indexes start at 1: index 1 of an array reads tab[0], and 0 or count + 1 is an error.
// Reading does not grow an array, as Store does.
FPValue Interpreter::IndexOf(const FPValue& obj, const FPValue& index) {
  if (IsTabType(obj.type)) {
    if (index.type != TYPE_INT) Fail(L"Unable to convert: " + kv::PrintValue(index).str() + L" to type: Integer");
    if (index.i < 1 || index.i > int(obj.tab.size()))
      Fail(L"Array index out of bounds: " + std::to_wstring(index.i));
    return obj.tab[size_t(index.i - 1)];
  }
  if (obj.type == TYPE_BITARRAY && index.type == TYPE_INT) {
    if (index.i < 1) Fail(L"BitArray index out of bounds: " + std::to_wstring(index.i));
    return FPValue::Bool(obj.bits[index.i - 1]);
  }
  if (IsPoint(obj) && index.type == TYPE_INT && index.i >= 1 && index.i <= 3) return FPValue::Float(obj.p[index.i - 1]);
  FPValue out;
  if (scene_ && scene_->GetIndex(obj, index, out)) return out;
  Fail(L"Cannot index " + kv::PrintValue(obj).str());
}

FPValue Interpreter::EvalIndex(const Node& n) {
  FPValue obj = Eval(*n.kids[0]);
  return IndexOf(obj, Eval(*n.kids[1]));
}

// Kid 0 is the callee, so arguments start at 1. Positional values are evaluated before keyword
// ones, wherever the keywords stood in the source.
CallArgs Interpreter::EvalArgs(const Node& n) {
  CallArgs a;
  for (size_t k = 1; k < n.kids.size(); ++k) a.positional.push_back(Eval(*n.kids[k]));
  for (const KeyArg& ka : n.keys) a.keys.push_back({MSTR(ka.name), Eval(*ka.value)});
  return a;
}

// Three routes: a callee after a dot is a method of the object before it, a bare name is a
// built-in or a scene function, and anything else is an error. Values cannot be called, so a
// variable named print hides the function and makes print x fail.
FPValue Interpreter::EvalCall(const Node& n) {
  const Node& callee = *n.kids[0];
  if (callee.kind == Kind::Prop) {
    FPValue obj = Eval(*callee.kids[0]);
    CallArgs args = EvalArgs(n);
    line_ = n.line;
    FPValue out;
    if (obj.type == TYPE_INTERFACE && obj.fpi) {
      kv::FPCallResult r = kv::CallFunction(obj.fpi, callee.name.c_str(), time_, args.positional, args.keys, out);
      if (!r.ok) Fail(r.error.str());
      return out;
    }
    if (scene_ && scene_->CallMethod(obj, callee.name, args, time_, out)) return out;
    Fail(L"Unknown property: \"" + callee.name + L"\" in " + kv::PrintValue(obj).str());
  }
  if (callee.kind == Kind::Var && !FindVar(callee.name)) {
    auto b = builtins_.find(Lower(callee.name));
    CallArgs args = EvalArgs(n);
    // max takes bare words: max modify mode.
    if (Lower(callee.name) == L"max")
      for (size_t k = 1; k < n.kids.size(); ++k)
        if (n.kids[k]->kind == Kind::Var) args.positional[k - 1] = FPValue::Name(n.kids[k]->name.c_str());
    line_ = n.line;
    if (b != builtins_.end()) return b->second(*this, args);
    FPValue out;
    if (scene_ && scene_->Call(*this, callee.name, args, time_, out)) return out;
    Fail(L"Unknown function or class: " + callee.name);
  }
  FPValue f = Eval(callee);
  Fail(L"Call needs function or class, got: " + kv::PrintValue(f).str());
}

// Writes v to a variable, property or index. Points and arrays read from a property are copies, so
// after changing one Store calls itself to write it back: obj.pos.x = 5 reads obj.pos, sets x and
// stores the point to obj.pos. The inner call evaluates obj again, so its side effects run twice.
void Interpreter::Store(const Node& target, const FPValue& v) {
  if (target.kind == Kind::Var) {
    if (kv::EqualNoCase(MSTR(target.name), MSTR(L"sliderTime")) && !FindVar(target.name)) {
      TimeValue t = ToTime(v);
      if (scene_) scene_->SetSliderTime(t);
      // Moving the slider also moves the evaluation time, except inside at time, whose time holds
      // until its body ends.
      if (!atTime_) time_ = t;
      return;
    }
    // A name found in no scope is offered to the scene and otherwise becomes a global, even when
    // assigned inside a loop.
    if (FPValue* slot = FindVar(target.name)) *slot = v;
    else if (!scene_ || !scene_->SetGlobal(target.name, v)) scopes_[0].vars[Lower(target.name)] = v;
    return;
  }
  FPValue base = Eval(*target.kids[0]);
  if (target.kind == Kind::Prop) {
    MSTR nm(target.name);
    if (base.type == TYPE_INTERFACE && base.fpi) {
      kv::FPCallResult r = kv::SetProperty(base.fpi, target.name.c_str(), time_, v);
      if (!r.ok) Fail(r.error.str());
      return;
    }
    if (IsPoint(base)) {
      int axis = kv::EqualNoCase(nm, MSTR(L"x")) ? 0 : kv::EqualNoCase(nm, MSTR(L"y")) ? 1
               : kv::EqualNoCase(nm, MSTR(L"z")) ? 2 : -1;
      if (axis >= 0) {
        if (!v.IsNumber()) Fail(L"Unable to convert: " + kv::PrintValue(v).str() + L" to type: Float");
        base.p[axis] = float(v.Number());
        Store(*target.kids[0], base);  // points are values: write the whole point back
        return;
      }
    }
    if (scene_ && scene_->SetProperty(base, target.name, time_, v)) return;
    Fail(L"Unknown property: \"" + target.name + L"\" in " + kv::PrintValue(base).str());
  }
  FPValue index = Eval(*target.kids[1]);
  if (IsTabType(base.type)) {
    if (index.type != TYPE_INT || index.i < 1) Fail(L"Array index out of bounds: " + kv::PrintValue(index).str());
    // Tested before the resize below, which would otherwise allocate whatever size the script
    // names.
    if (size_t(index.i) > kMaxArrayItems)
      Fail(L"Array index out of bounds: " + std::to_wstring(index.i) + L" (an array holds at most " +
           std::to_wstring(kMaxArrayItems) + L" items)");
    // A cycle would give code that follows nested values no end. The search goes to any depth:
    // after b = #(a), the assignment a[1] = b is refused because a is found one level down.
    if (Holds(v, base.tab)) Fail(L"An array cannot hold itself");
    // In place: every variable holding the array sees the change.
    if (size_t(index.i) > base.tab.size()) base.tab.resize(size_t(index.i));  // arrays grow, as in the listener
    base.tab[size_t(index.i - 1)] = v;
    // An array read from a property (a parameter table) is a copy: it goes back.
    if (target.kids[0]->kind != Kind::Var) Store(*target.kids[0], base);
    return;
  }
  Fail(L"Cannot assign to an index of " + kv::PrintValue(base).str());
}

FPValue Interpreter::EvalAssign(const Node& n) {
  FPValue v = Eval(*n.kids[1]);
  // For += the operator is the first character, +. The old value is read after the right side is
  // evaluated, and Store evaluates the target's object again, so a call inside the target runs
  // more than once.
  if (n.op != L"=") v = ApplyOperator(n.op.substr(0, 1), Eval(*n.kids[0]), v);
  line_ = n.line;
  Store(*n.kids[0], v);
  return v;
}

// One scope serves all passes, so a local set in one pass is still there in the next. collect
// gathers the body's values into an array; without it the loop is undefined.
FPValue Interpreter::EvalFor(const Node& n) {
  std::vector<FPValue> collected;
  scopes_.emplace_back();
  std::wstring var = Lower(n.name);
  auto body = [&](const FPValue& x) {
    // Written anew on each pass from a counter kept in C++, so a body that assigns to the loop
    // variable does not change the number of passes.
    scopes_.back().vars[var] = x;
    FPValue r = Eval(*n.kids.back());
    if (n.collect) {
      CheckArraySize(collected.size() + 1, *this);
      collected.push_back(std::move(r));
    }
  };
  try {
    if (n.op == L"in") {
      FPValue src = Eval(*n.kids[0]);
      if (!IsTabType(src.type)) Fail(L"Cannot iterate over " + kv::PrintValue(src).str());
      // The items there when the loop starts, read by index and copied: the
      // body may change the array it walks (items added are not walked).
      const size_t count = src.tab.size();
      // src shares the array with the script, so the second test ends the loop if the body makes
      // it shorter.
      for (size_t k = 0; k < count && k < src.tab.size(); ++k) {
        FPValue x = src.tab[k];
        body(x);
      }
    } else {
      FPValue from = Eval(*n.kids[0]), to = Eval(*n.kids[1]);
      // Without by the step is 1, so for i = 5 to 1 runs no pass.
      FPValue by = n.hasBy ? Eval(*n.kids[2]) : FPValue::Int(1);
      if (!from.IsNumber() || !to.IsNumber() || !by.IsNumber())
        Fail(L"for loop bounds must be numbers");
      if (by.Number() == 0) Fail(L"for loop step must not be 0");
      bool ints = from.type == TYPE_INT && to.type == TYPE_INT && by.type == TYPE_INT;
      double step = by.Number();
      // Counting in a double lets an integer loop end at 2147483647: the next x is 2147483648 and
      // fails the test, where an int would overflow. for i = 1 to 2 by 0.5 gives the floats 1, 1.5
      // and 2.
      for (double x = from.Number(); step > 0 ? x <= to.Number() : x >= to.Number(); x += step)
        body(ints ? FPValue::Int(int(x)) : FPValue::Float(float(x)));
    }
  } catch (...) {
    // Without this a failed body would leave its scope on the stack, hiding globals from the next
    // script this interpreter runs.
    scopes_.pop_back();
    throw;
  }
  scopes_.pop_back();
  return n.collect ? FPValue::Array(std::move(collected)) : FPValue();
}

FPValue Interpreter::EvalAtTime(const Node& n) {
  // Evaluated before time_ changes, so in a nested at time the inner time expression still sees
  // the outer time.
  TimeValue t = ToTime(Eval(*n.kids[0]));
  TimeValue savedTime = time_;
  bool savedAt = atTime_;
  time_ = t;
  atTime_ = true;
  FPValue v;
  try {
    v = Eval(*n.kids[1]);
  } catch (...) {
    time_ = savedTime;
    atTime_ = savedAt;
    throw;
  }
  time_ = savedTime;
  atTime_ = savedAt;
  return v;
}

// The animate switch for the body: on, changes of animatable values at the
// evaluation time set keys there.
FPValue Interpreter::EvalAnimate(const Node& n) {
  // Whatever the switch was is put back, also after an error, so nested animate blocks end in the
  // outer one's state.
  const bool was = Animating() != 0;
  const auto set = [](bool on) { on ? AnimateOn() : AnimateOff(); };
  set(kv::EqualNoCase(MSTR(n.op), MSTR(L"on")));
  FPValue v;
  try {
    v = Eval(*n.kids[0]);
  } catch (...) {
    set(was);
    throw;
  }
  set(was);
  return v;
}

}  // namespace kvhost::script
