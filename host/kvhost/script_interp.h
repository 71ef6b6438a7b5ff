#pragma once
// The listener's interpreter: evaluates parsed statements with script
// values (FPValue), variables in nested scopes, the host's built-in
// functions, published core interfaces (by their internal names, e.g.
// kvbp.simulate 1.0 1 1) and, through a SceneBinding, the scene.
// Errors stop the run: "-- Syntax error: <message>" or
// "-- Runtime error: <message>", then "-- in <source>, line <n>", printed to
// the listener. With a binding, the top-level statements that start on one
// source line run as one undo step, cancelled as a whole when any of them
// fails: a failed line leaves the scene as it was, earlier lines stay done.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/kvhost/script_ast.h"
#include "host/script/fpcall.h"

namespace kvhost::script {

// What one script array may hold (each item is a whole script value).
constexpr size_t kMaxArrayItems = size_t(1) << 18;

struct ScriptError {
  std::wstring message;
  int line = 0;
};

struct CallArgs {
  std::vector<FPValue> positional;
  std::vector<kv::FPKeyArg> keys;
  const FPValue* Key(const wchar_t* name) const;
};

class Interpreter;

// What the interpreter asks of the scene. Each call returns false when the
// value or name is not the scene's concern, and reports failures by
// throwing ScriptError.
class SceneBinding {
 public:
  virtual ~SceneBinding() = default;
  virtual bool NodeByPath(const std::wstring& path, FPValue& out) = 0;
  virtual bool GetProperty(const FPValue& obj, const std::wstring& name, TimeValue t, FPValue& out) = 0;
  virtual bool SetProperty(const FPValue& obj, const std::wstring& name, TimeValue t, const FPValue& v) = 0;
  virtual bool GetIndex(const FPValue& obj, const FPValue& index, FPValue& out) = 0;
  // A built-in function of the scene (importFile, delete, select ...) or a
  // class created by name (Box length:10 ...).
  virtual bool Call(Interpreter& in, const std::wstring& name, const CallArgs& args, TimeValue t, FPValue& out) = 0;
  // A function of an object's published mixin interface ($c.record "a.kvc").
  virtual bool CallMethod(const FPValue& obj, const std::wstring& name, const CallArgs& args, TimeValue t,
                          FPValue& out) = 0;
  // A system global of the scene (subobjectLevel, modPanel): false when
  // name is none, so the script's own variables take it.
  virtual bool GetGlobal(const std::wstring& /*name*/, FPValue& /*out*/) { return false; }
  virtual bool SetGlobal(const std::wstring& /*name*/, const FPValue& /*v*/) { return false; }
  virtual TimeValue SliderTime() = 0;
  virtual void SetSliderTime(TimeValue t) = 0;
  // Brackets the statements of one source line: EndLine(true) files their
  // edits as one undo step, EndLine(false) restores the scene as it was.
  virtual void BeginLine() = 0;
  virtual void EndLine(bool ok) = 0;
};

class Interpreter {
 public:
  using Builtin = std::function<FPValue(Interpreter&, const CallArgs&)>;

  Interpreter();
  void SetScene(SceneBinding* scene) { scene_ = scene; }
  SceneBinding* Scene() { return scene_; }

  // Runs every statement of source; on the first error prints it to the
  // listener and returns false.
  bool Run(const std::wstring& source, const std::wstring& sourceName);
  // Evaluates source and gives the last statement's value or the error.
  bool Evaluate(const std::wstring& source, FPValue& result, std::wstring& error);

  FPValue Global(const std::wstring& name) const;
  void SetGlobal(const std::wstring& name, const FPValue& v);
  TimeValue Time() const { return time_; }
  void AddBuiltin(const std::wstring& name, Builtin fn);
  // Called after each top-level statement has run (or failed, before its
  // error is printed): where the host shows what the statement left on
  // the prompt line.
  void SetStatementDone(std::function<void()> fn) { statementDone_ = std::move(fn); }
  // Sets every variable's scene-object values (objects, modifiers,
  // controllers; also inside arrays) to undefined: the scene that owned
  // them was replaced. Node values need not be: they are checked on use.
  void ForgetSceneObjects();
  [[noreturn]] void Fail(const std::wstring& message) const;

 private:
  struct Scope {
    std::map<std::wstring, FPValue> vars;
  };

  FPValue Eval(const Node& n);
  FPValue EvalLiteral(const Node& n);
  FPValue EvalVar(const Node& n);
  FPValue EvalUnary(const Node& n);
  FPValue EvalBinary(const Node& n);
  FPValue EvalProp(const Node& n);
  FPValue EvalIndex(const Node& n);
  FPValue EvalCall(const Node& n);
  FPValue EvalAssign(const Node& n);
  FPValue EvalFor(const Node& n);
  FPValue EvalAtTime(const Node& n);
  FPValue EvalAnimate(const Node& n);
  FPValue PropertyOf(const FPValue& obj, const std::wstring& name);
  FPValue IndexOf(const FPValue& obj, const FPValue& index);
  void Store(const Node& target, const FPValue& v);
  FPValue* FindVar(const std::wstring& name);
  CallArgs EvalArgs(const Node& n);
  bool RunStatements(const std::vector<NodePtr>& stmts, FPValue* last, std::wstring* error);
  TimeValue ToTime(const FPValue& v) const;

  std::vector<Scope> scopes_;  // [0] holds the globals
  std::map<std::wstring, Builtin> builtins_;
  SceneBinding* scene_ = nullptr;
  std::function<void()> statementDone_;
  TimeValue time_ = 0;
  bool atTime_ = false;
  int line_ = 0;
};

// Arithmetic and comparison of script values; throws ScriptError.
FPValue ApplyOperator(const std::wstring& op, const FPValue& a, const FPValue& b);
bool Truthy(const FPValue& v);

}  // namespace kvhost::script
