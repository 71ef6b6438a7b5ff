/*
 * Turns script text into syntax trees by recursive descent over a token list. A statement enters
 * at Expr and falls through Or, And, Not, BinaryLevel, Unary, CallOrOperand, Operand and Primary,
 * each step binding tighter than the one before. The methods share one cursor, i_, and one nesting
 * counter, depth_. An error at any level throws ParseFailure, which Parse turns into a false
 * result with a message and position. Recursion is limited while parsing, and the finished tree's
 * depth is checked separately.
 */
#include "host/kvhost/script_parser.h"

#include "host/kvhost/script_lexer.h"
#include "host/script/fpvalue.h"

namespace kvhost::script {
namespace {

// Carries an error out of any depth of recursion, so the parsing methods need no error results of
// their own.
struct ParseFailure {
  SyntaxError err;
};

// Words that can neither name a variable nor start an operand, in any letter case. The words
// animate, time, on and off are absent: they mean something special only in certain positions and
// otherwise remain ordinary names.
bool IsKeyword(const std::wstring& w) {
  static const wchar_t* kw[] = {L"for", L"to", L"by", L"do", L"in", L"if", L"then", L"else", L"and", L"or",
                                L"not", L"while", L"at", L"local", L"global", L"collect"};
  for (const wchar_t* k : kw)
    if (kv::EqualNoCase(MSTR(w), MSTR(k))) return true;
  return false;
}

class Parser {
 public:
  // The list must not be empty and must finish with Tok::End: Peek takes size() - 1 as the last
  // index, and Program loops until it sees End.
  explicit Parser(std::vector<Token> toks) : t_(std::move(toks)) {}

  std::vector<NodePtr> Program() {
    std::vector<NodePtr> out;
    SkipSeparators();
    while (Peek().kind != Tok::End) {
      int first = Peek().line;
      out.push_back(Expr());
      out.back()->firstLine = first;
      CheckDepth(*out.back());
      // Statements need a newline or semicolon between them: in "x = 1 2" the literal 1 takes no
      // arguments, so the 2 is reported here.
      if (Peek().kind != Tok::End && !IsSeparator(Peek().kind)) Fail(L"unexpected " + Describe(Peek()));
      SkipSeparators();
    }
    return out;
  }

 private:
  // Looking past the end yields the last token, so lookahead needs no bounds test. The references
  // stay valid as the cursor moves because t_ does not change after construction.
  const Token& Peek(size_t k = 0) const { return t_[std::min(i_ + k, t_.size() - 1)]; }
  const Token& Next() { return t_[std::min(i_++, t_.size() - 1)]; }
  static bool IsSeparator(Tok k) { return k == Tok::Newline || k == Tok::Semicolon; }
  // Leaves semicolons alone: a construct may continue over a line end, but a semicolon still ends
  // it.
  void SkipNewlines() { while (Peek().kind == Tok::Newline) ++i_; }
  void SkipSeparators() { while (IsSeparator(Peek().kind)) ++i_; }
  bool IsWord(const wchar_t* w, size_t k = 0) const {
    return Peek(k).kind == Tok::Ident && kv::EqualNoCase(MSTR(Peek(k).text), MSTR(w));
  }
  std::wstring Describe(const Token& t) const {
    if (t.kind == Tok::Ident) return L"\"" + t.text + L"\"";
    if (t.kind == Tok::Number || t.kind == Tok::Time) return L"number " + t.text;
    if (t.kind == Tok::Plus || t.kind == Tok::Minus || t.kind == Tok::Star || t.kind == Tok::Slash ||
        t.kind == Tok::Assign || t.kind == Tok::Eq || t.kind == Tok::Lt || t.kind == Tok::Gt)
      return L"\"" + t.text + L"\"";
    return TokName(t.kind);
  }
  // Reports the position of the current token, so call it before stepping past the offending one.
  [[noreturn]] void Fail(const std::wstring& m) { throw ParseFailure{{m, Peek().line, Peek().col}}; }
  void Expect(Tok k) {
    if (Peek().kind != k) Fail(std::wstring(L"expected ") + TokName(k) + L" but found " + Describe(Peek()));
    ++i_;
  }
  // Skips line ends first, which lets "then", "to" or "do" begin a new line.
  void ExpectWord(const wchar_t* w) {
    SkipNewlines();
    if (!IsWord(w)) Fail(std::wstring(L"expected \"") + w + L"\" but found " + Describe(Peek()));
    ++i_;
  }
  NodePtr Make(Kind k, const Token& at) {
    auto n = std::make_unique<Node>();
    n->kind = k;
    n->line = at.line;
    n->col = at.col;
    return n;
  }

  // Chains the parser builds in loops (a+b+c..., a.b.c..., a[1][2]...)
  // make trees deeper than its recursion: walked without recursion, a tree
  // deeper than evaluation may recurse is refused at its deepest node.
  void CheckDepth(const Node& root) {
    // Counts the root as level 1. A sum of n literals leans left and is n levels deep, so 256 ones
    // pass and 257 are refused. Key argument values count like other children, and absent children
    // are skipped.
    std::vector<std::pair<const Node*, int>> todo{{&root, 1}};
    while (!todo.empty()) {
      auto [n, depth] = todo.back();
      todo.pop_back();
      if (depth > kMaxTreeDepth)
        throw ParseFailure{{L"expression nested too deeply (more than " + std::to_wstring(kMaxTreeDepth) + L" levels)",
                            n->line, n->col}};
      for (const NodePtr& k : n->kids)
        if (k) todo.push_back({k.get(), depth + 1});
      for (const KeyArg& k : n->keys)
        if (k.value) todo.push_back({k.value.get(), depth + 1});
    }
  }

  // Bounds the recursion, so hostile nesting is a syntax error, not a crash.
  struct Depth {
    // Counts a level for as long as the guard lives, including when an exception unwinds. If the
    // constructor itself fails, its destructor does not run and the count stays raised, which has
    // no effect because the failure ends the parse.
    explicit Depth(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxDepth) p_.Fail(L"expression nested too deeply");
    }
    ~Depth() { --p_.depth_; }
    Parser& p_;
  };
  // Expr, Not and Unary each hold a guard, so one pair of parentheses costs three levels: 65 pairs
  // around a number use 198, and a 66th pair would need 201.
  static constexpr int kMaxDepth = 200;

  // Tries the forms that begin with a word, then an operator expression that may turn out to be
  // the target of an assignment.
  NodePtr Expr() {
    Depth guard(*this);
    SkipNewlines();
    const Token& at = Peek();
    if (IsWord(L"if")) return If();
    if (IsWord(L"for")) return For();
    if (IsWord(L"while")) return While();
    if (IsWord(L"at") && IsWord(L"time", 1)) return AtTime();
    // Needs the second word as well, so a variable called animate still works elsewhere.
    if (IsWord(L"animate") && (IsWord(L"on", 1) || IsWord(L"off", 1))) return Animate();
    // Without an initial value the node has no children.
    if (IsWord(L"local") || IsWord(L"global")) {
      ++i_;
      if (Peek().kind != Tok::Ident || IsKeyword(Peek().text)) Fail(L"expected a variable name");
      NodePtr n = Make(Kind::Local, at);
      n->name = Next().text;
      if (Peek().kind == Tok::Assign) {
        ++i_;
        n->kids.push_back(Expr());
      }
      return n;
    }
    NodePtr lhs = Or();
    Tok k = Peek().kind;
    if (k == Tok::Assign || k == Tok::PlusAssign || k == Tok::MinusAssign || k == Tok::StarAssign ||
        k == Tok::SlashAssign) {
      // Only a variable, property or index can be a target, so "a + 1 = 2" fails here. The right
      // side is parsed by Expr again, which makes "a = b = 1" assign to b first.
      if (lhs->kind != Kind::Var && lhs->kind != Kind::Prop && lhs->kind != Kind::Index)
        Fail(L"cannot assign to this expression");
      NodePtr n = Make(Kind::Assign, Peek());
      n->op = Next().text;
      n->kids.push_back(std::move(lhs));
      n->kids.push_back(Expr());
      return n;
    }
    return lhs;
  }

  NodePtr If() {
    NodePtr n = Make(Kind::If, Next());
    n->kids.push_back(Expr());
    ExpectWord(L"then");
    n->kids.push_back(Expr());
    // An "else" may stand on a later line, so the line ends are skipped to look for it. If there
    // is none, the cursor goes back, because those line ends separate this statement from the
    // next. With nested ifs the innermost one looks first and takes the "else".
    size_t save = i_;
    SkipNewlines();
    if (IsWord(L"else")) {
      ++i_;
      n->kids.push_back(Expr());
    } else {
      i_ = save;
    }
    return n;
  }

  // The body is always the last child. Before it come the sequence for "in", or the start and the
  // limit for "=", with the step third when hasBy is set.
  NodePtr For() {
    NodePtr n = Make(Kind::For, Next());
    if (Peek().kind != Tok::Ident || IsKeyword(Peek().text)) Fail(L"expected a loop variable");
    n->name = Next().text;
    if (IsWord(L"in")) {
      ++i_;
      n->op = L"in";
      n->kids.push_back(Expr());
    } else {
      Expect(Tok::Assign);
      n->kids.push_back(Expr());
      ExpectWord(L"to");
      n->kids.push_back(Expr());
      if (IsWord(L"by")) {
        ++i_;
        n->hasBy = true;
        n->kids.push_back(Expr());
      }
    }
    SkipNewlines();
    if (IsWord(L"collect")) n->collect = true;
    else if (!IsWord(L"do")) Fail(L"expected \"do\" or \"collect\" but found " + Describe(Peek()));
    // Steps over whichever of "do" and "collect" was found.
    ++i_;
    n->kids.push_back(Expr());
    return n;
  }

  NodePtr While() {
    NodePtr n = Make(Kind::While, Next());
    n->kids.push_back(Expr());
    ExpectWord(L"do");
    n->kids.push_back(Expr());
    return n;
  }

  NodePtr AtTime() {
    NodePtr n = Make(Kind::AtTime, Next());
    ++i_;  // time
    // The time is a single operand, because a full expression would swallow the body: in "at time
    // t f()", t would take f as its argument. A computed time needs parentheses, as in "at time (t
    // + 5)".
    n->kids.push_back(Operand());
    n->kids.push_back(Expr());
    return n;
  }

  NodePtr Animate() {
    NodePtr n = Make(Kind::Animate, Next());
    n->op = Next().text;  // on or off
    n->kids.push_back(Expr());
    return n;
  }

  // Level 2 holds comparisons, 3 sums, 4 products and 5 powers; 0 and 1 are empty because Or and
  // And handle those words. The right side comes from the next tighter level, so "1 + 2 * 3"
  // multiplies first, while the loop groups to the left: "10 - 4 - 3" is 3, and "2 ^ 3 ^ 2"
  // squares 8.
  NodePtr BinaryLevel(int level) {
    static const std::vector<std::vector<Tok>> levels = {
        {}, {}, {Tok::Eq, Tok::Ne, Tok::Lt, Tok::Le, Tok::Gt, Tok::Ge}, {Tok::Plus, Tok::Minus},
        {Tok::Star, Tok::Slash}, {Tok::Caret}};
    if (level >= int(levels.size())) return Unary();
    NodePtr lhs = BinaryLevel(level + 1);
    while (true) {
      const Token& op = Peek();
      bool match = false;
      for (Tok k : levels[size_t(level)]) match = match || op.kind == k;
      if (!match) return lhs;
      NodePtr n = Make(Kind::Binary, op);
      n->op = Next().text;
      // A line may end after an operator, but an operator at the start of a line does not continue
      // the previous one.
      SkipNewlines();
      n->kids.push_back(std::move(lhs));
      n->kids.push_back(BinaryLevel(level + 1));
      lhs = std::move(n);
      // In "a < b < c" the second sign is left unread and the caller rejects it.
      if (level == 2) return lhs;  // comparisons do not chain
    }
  }

  // Looser than And, so "a or b and c" means a or (b and c).
  NodePtr Or() {
    NodePtr lhs = And();
    while (IsWord(L"or")) {
      NodePtr n = Make(Kind::Binary, Next());
      n->op = L"or";
      SkipNewlines();
      n->kids.push_back(std::move(lhs));
      n->kids.push_back(And());
      lhs = std::move(n);
    }
    return lhs;
  }

  NodePtr And() {
    NodePtr lhs = Not();
    while (IsWord(L"and")) {
      NodePtr n = Make(Kind::Binary, Next());
      n->op = L"and";
      SkipNewlines();
      n->kids.push_back(std::move(lhs));
      n->kids.push_back(Not());
      lhs = std::move(n);
    }
    return lhs;
  }

  // Looser than comparison: "not a == b" negates the whole comparison. It recurses for repeated
  // "not", hence the guard.
  NodePtr Not() {
    Depth guard(*this);
    if (IsWord(L"not")) {
      NodePtr n = Make(Kind::Unary, Next());
      n->op = L"not";
      n->kids.push_back(Not());
      return n;
    }
    return BinaryLevel(2);
  }

  // The minus covers a whole call, so "-f 1" negates the result of f, and it binds tighter than a
  // power: "-2 ^ 2" is 4.
  NodePtr Unary() {
    Depth guard(*this);
    if (Peek().kind == Tok::Minus) {
      NodePtr n = Make(Kind::Unary, Next());
      n->op = L"-";
      n->kids.push_back(Unary());
      return n;
    }
    return CallOrOperand();
  }

  // "f -1" passes -1: a minus with a blank before and none after starts a
  // negative operand; "a - 1" and "a-1" subtract.
  bool NegativeOperand(size_t k = 0) const {
    return Peek(k).kind == Tok::Minus && Peek(k).spaceBefore && !Peek(k + 1).spaceBefore && StartsOperand(k + 1);
  }

  // Decides where a call's argument list stops. Line ends, operators and keywords are not
  // operands, so "if f x then" gives f just the one argument.
  bool StartsOperand(size_t k = 0) const {
    const Token& t = Peek(k);
    switch (t.kind) {
      case Tok::Number: case Tok::Time: case Tok::String: case Tok::Name: case Tok::NodePath: case Tok::LParen:
      case Tok::LBracket: case Tok::HashParen:
        return true;
      case Tok::Ident: return !IsKeyword(t.text);
      default: return false;
    }
  }
  bool AtKeyArg() const { return Peek().kind == Tok::Ident && !IsKeyword(Peek().text) && Peek(1).kind == Tok::Colon; }

  NodePtr CallOrOperand() {
    const Token& at = Peek();
    NodePtr callee = Operand();
    // An empty pair of parentheses must be recognised before arguments are collected, or it would
    // be passed as an empty block.
    bool emptyCall = Peek().kind == Tok::LParen && Peek(1).kind == Tok::RParen && Peek().line == at.line &&
                     callee->kind != Kind::Literal;
    if (emptyCall) {
      i_ += 2;
      NodePtr n = Make(Kind::Call, at);
      n->kids.push_back(std::move(callee));
      return n;
    }
    if (callee->kind == Kind::Literal || callee->kind == Kind::ArrayLit || callee->kind == Kind::PointLit)
      return callee;
    if (!AtKeyArg() && !StartsOperand() && !NegativeOperand()) return callee;
    NodePtr n = Make(Kind::Call, at);
    n->kids.push_back(std::move(callee));
    while (true) {
      // Tested before plain operands, since a key name is an identifier and would otherwise be
      // taken as a positional argument.
      if (AtKeyArg()) {
        std::wstring name = Next().text;
        ++i_;  // :
        // After the colon a value must follow, so a minus here is a sign whatever the spacing. The
        // value is a single operand: a computed one needs parentheses.
        if (Peek().kind == Tok::Minus && StartsOperand(1)) {  // name:-1
          NodePtr neg = Make(Kind::Unary, Next());
          neg->op = L"-";
          neg->kids.push_back(Operand());
          n->keys.push_back({name, std::move(neg)});
        } else {
          n->keys.push_back({name, Operand()});
        }
      } else if (StartsOperand()) {
        n->kids.push_back(Operand());
      } else if (NegativeOperand()) {
        NodePtr neg = Make(Kind::Unary, Next());
        neg->op = L"-";
        neg->kids.push_back(Operand());
        n->kids.push_back(std::move(neg));
      } else {
        break;
      }
    }
    return n;
  }

  // Wraps suffixes from left to right, so "a.b[1]" becomes an Index node around a Prop node around
  // a.
  NodePtr Operand() {
    NodePtr n = Primary();
    while (true) {
      if (Peek().kind == Tok::Dot) {
        ++i_;
        // Keywords are accepted here, since after a dot a word can only be a property.
        if (Peek().kind != Tok::Ident) Fail(L"expected a property name after \".\"");
        NodePtr p = Make(Kind::Prop, Peek());
        p->name = Next().text;
        p->kids.push_back(std::move(n));
        n = std::move(p);
      } else if (Peek().kind == Tok::LBracket && !Peek().spaceBefore) {
        // a[1] indexes; a [1,2,3] passes a point to a call.
        NodePtr p = Make(Kind::Index, Next());
        p->kids.push_back(std::move(n));
        p->kids.push_back(Expr());
        SkipNewlines();
        Expect(Tok::RBracket);
        n = std::move(p);
      } else {
        return n;
      }
    }
  }

  NodePtr Literal(const Token& at, FPValue v) {
    NodePtr n = Make(Kind::Literal, at);
    n->value = std::move(v);
    return n;
  }

  NodePtr Primary() {
    SkipNewlines();
    const Token& t = Peek();
    switch (t.kind) {
      case Tok::Number:
        ++i_;
        return Literal(t, t.isInt ? FPValue::Int(int(t.number)) : FPValue::Float(float(t.number)));
      case Tok::Time:
        ++i_;
        {
          // Frames become ticks when evaluated, at the scene's frame rate then;
          // a time beyond TimeValue is refused then too, as a runtime error.
          FPValue number;
          number.Load(TYPE_DOUBLE, t.number);
          NodePtr n = Literal(t, number);
          n->op = t.timeInFrames ? L"frames" : L"ticks";
          return n;
        }
      case Tok::String: ++i_; return Literal(t, FPValue::String(t.text.c_str()));
      case Tok::Name: ++i_; return Literal(t, FPValue::Name(t.text.c_str()));
      case Tok::NodePath: {
        ++i_;
        NodePtr n = Make(Kind::NodeRef, t);
        n->name = t.text;
        return n;
      }
      case Tok::Ident: {
        if (IsKeyword(t.text)) Fail(L"unexpected \"" + t.text + L"\"");
        ++i_;
        MSTR w(t.text);
        // These three become literals at parse time, so a variable with one of these names could
        // not be read back.
        if (kv::EqualNoCase(w, MSTR(L"true"))) return Literal(t, FPValue::Bool(true));
        if (kv::EqualNoCase(w, MSTR(L"false"))) return Literal(t, FPValue::Bool(false));
        if (kv::EqualNoCase(w, MSTR(L"undefined"))) return Literal(t, FPValue());
        NodePtr n = Make(Kind::Var, t);
        n->name = t.text;
        return n;
      }
      case Tok::LParen: {
        ++i_;
        // Each child is one statement; "()" makes a block with no children.
        NodePtr n = Make(Kind::Block, t);
        SkipSeparators();
        while (Peek().kind != Tok::RParen) {
          if (Peek().kind == Tok::End) Fail(L"expected \")\" but found end of input");
          n->kids.push_back(Expr());
          if (Peek().kind != Tok::RParen && !IsSeparator(Peek().kind))
            Fail(L"expected \")\" but found " + Describe(Peek()));
          SkipSeparators();
        }
        ++i_;
        return n;
      }
      case Tok::LBracket: return List(Kind::PointLit, Tok::RBracket);
      case Tok::HashParen: return List(Kind::ArrayLit, Tok::RParen);
      default: Fail(L"unexpected " + Describe(t));
    }
  }

  // Reads a comma-separated list over any number of lines. An empty array is allowed, but a comma
  // must be followed by another item, so "#(1,)" is an error.
  NodePtr List(Kind k, Tok close) {
    NodePtr n = Make(k, Next());
    SkipNewlines();
    if (Peek().kind != close) {
      while (true) {
        n->kids.push_back(Expr());
        SkipNewlines();
        if (Peek().kind != Tok::Comma) break;
        ++i_;
      }
    }
    SkipNewlines();
    Expect(close);
    if (k == Kind::PointLit && (n->kids.size() < 2 || n->kids.size() > 4)) {
      // Steps back onto the closing bracket so that the error points there and not at whatever
      // follows the point.
      --i_;
      Fail(L"a point needs 2, 3 or 4 components");
    }
    return n;
  }

  std::vector<Token> t_;
  // Index of the next token to read; Next may push it past the end, where Peek still gives the
  // last token.
  size_t i_ = 0;
  // Number of Depth guards now alive.
  int depth_ = 0;
};

}  // namespace

// On failure only err is set and statements keeps its old content, as the assignment happens after
// the whole text has parsed.
bool Parse(const std::wstring& source, std::vector<NodePtr>& statements, SyntaxError& err) {
  std::vector<Token> toks;
  LexError le;
  if (!Tokenize(source, toks, le)) {
    err = {le.message, le.line, le.col};
    return false;
  }
  try {
    statements = Parser(std::move(toks)).Program();
    return true;
  } catch (const ParseFailure& f) {
    err = f.err;
    return false;
  }
}

}  // namespace kvhost::script
