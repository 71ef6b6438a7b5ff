/*
 * Turns script source into a flat list of tokens ending in End, stopping at the first error. The
 * loop alternates two steps: blanks and comments are skipped, which also fixes where the next
 * token starts, then the next character picks the reader that consumes one token. The readers
 * share a single cursor with its line and column, and append through one helper that stamps the
 * saved start position, so the skipping step must come before each token. Failures record their
 * message at that same position and end the loop.
 */
#include "host/kvhost/script_lexer.h"

#include <cwctype>

namespace kvhost::script {
namespace {

// Holds references to the source, the token list and the error, so it must not outlive them;
// Tokenize uses it as a temporary for a single run.
class Lexer {
 public:
  Lexer(const std::wstring& s, std::vector<Token>& out, LexError& err) : s_(s), out_(out), err_(err) {}

  bool Run() {
    while (true) {
      SkipSpaceAndComments();
      // The skipping step returns nothing, so an unterminated comment is noticed only through this
      // flag.
      if (failed_) return false;
      if (i_ >= s_.size()) break;
      if (!One()) return false;
    }
    Push(Tok::End);
    return true;
  }

 private:
  // Past the end this yields a null character, which no digit, letter or operator test accepts, so
  // lookahead needs no bounds checks of its own.
  wchar_t At(size_t k = 0) const { return i_ + k < s_.size() ? s_[i_ + k] : L'\0'; }
  void Advance(size_t n = 1) {
    for (size_t k = 0; k < n && i_ < s_.size(); ++k, ++i_) {
      if (s_[i_] == L'\n') { ++line_; col_ = 1; }
      else ++col_;
    }
  }
  // The returned reference lasts only until the next Push, which may reallocate the list; Number
  // fills in its value through it at once.
  Token& Push(Tok k, std::wstring text = {}) {
    Token t;
    t.kind = k;
    t.text = std::move(text);
    t.line = tl_;
    t.col = tc_;
    t.spaceBefore = out_.empty() || (tokStart_ > 0 && std::iswspace(s_[tokStart_ - 1])) || skippedComment_;
    out_.push_back(std::move(t));
    return out_.back();
  }
  bool Fail(const std::wstring& m) {
    err_ = {m, tl_, tc_};
    failed_ = true;
    return false;
  }

  void SkipSpaceAndComments() {
    skippedComment_ = false;
    tl_ = line_;
    tc_ = col_;
    while (i_ < s_.size()) {
      wchar_t c = At();
      tl_ = line_;
      tc_ = col_;
      // A backslash right before a line end joins the two lines: no Newline token is made, so a
      // call's arguments can carry on below.
      if (c == L'\\' && (At(1) == L'\n' || (At(1) == L'\r' && At(2) == L'\n'))) { Advance(At(1) == L'\r' ? 3 : 2); continue; }
      if (c == L' ' || c == L'\t' || c == L'\r') { Advance(); continue; }
      if (c == L'-' && At(1) == L'-') {
        // Stops in front of the line end, which still becomes a Newline token. Line ends inside a
        // block comment are swallowed with it.
        skippedComment_ = true;
        while (i_ < s_.size() && At() != L'\n') Advance();
        continue;
      }
      if (c == L'/' && At(1) == L'*') {
        skippedComment_ = true;
        Advance(2);
        while (i_ < s_.size() && !(At() == L'*' && At(1) == L'/')) Advance();
        if (i_ >= s_.size()) { Fail(L"unterminated comment"); return; }
        Advance(2);
        continue;
      }
      break;
    }
    tokStart_ = i_;
  }

  bool IsIdentStart(wchar_t c) const { return std::iswalpha(c) || c == L'_'; }
  bool IsIdentChar(wchar_t c) const { return std::iswalnum(c) || c == L'_'; }

  std::wstring Ident() {
    std::wstring id;
    while (IsIdentChar(At())) { id += At(); Advance(); }
    return id;
  }

  bool Number() {
    size_t start = i_;
    while (std::iswdigit(At())) Advance();
    bool isInt = true;
    if (At() == L'.' && std::iswdigit(At(1))) {
      isInt = false;
      Advance();
      while (std::iswdigit(At())) Advance();
    } else if (At() == L'.' && !IsIdentStart(At(1))) {
      isInt = false;  // "1." is a float
      Advance();
    }
    // The exponent is taken only when digits follow, so 1e5 is a float while 1e falls through to
    // the bad number error.
    if ((At() == L'e' || At() == L'E') && (std::iswdigit(At(1)) || ((At(1) == L'-' || At(1) == L'+') && std::iswdigit(At(2))))) {
      isInt = false;
      Advance(2);
      while (std::iswdigit(At())) Advance();
    }
    std::wstring text = s_.substr(start, i_ - start);
    double v = std::wcstod(text.c_str(), nullptr);
    // The suffix counts only when the word ends there: 10f is a time, 10ft an error. The value is
    // kept as written, 10 with timeInFrames set, with no conversion here.
    if ((At() == L'f' || At() == L't') && !IsIdentChar(At(1))) {
      Token& t = Push(Tok::Time, text);
      t.timeInFrames = At() == L'f';
      t.number = v;
      Advance();
      return true;
    }
    if (IsIdentStart(At())) return Fail(L"bad number \"" + text + At() + L"\"");
    Token& t = Push(Tok::Number, text);
    t.number = v;
    // Whole numbers above the 32-bit signed maximum stay floats: 2147483648 has isInt false. A
    // leading minus is a separate token.
    t.isInt = isInt && v <= 2147483647.0;
    return true;
  }

  // Raw strings keep backslashes as they are and end at the next quote. Either kind may span
  // lines; the token keeps the line of its opening quote.
  bool String(bool raw) {
    Advance(raw ? 2 : 1);
    std::wstring v;
    while (true) {
      if (i_ >= s_.size()) return Fail(L"unterminated string");
      wchar_t c = At();
      if (c == L'"') { Advance(); break; }
      if (c == L'\\' && !raw) {
        wchar_t e = At(1);
        switch (e) {
          case L'n': v += L'\n'; break;
          case L't': v += L'\t'; break;
          case L'r': v += L'\r'; break;
          case L'"': v += L'"'; break;
          case L'\\': v += L'\\'; break;
          case L'%': v += L'%'; break;
          default: return Fail(std::wstring(L"unknown escape \\") + e);
        }
        Advance(2);
        continue;
      }
      v += c;
      Advance();
    }
    Push(Tok::String, v);
    return true;
  }

  // Joins plain and quoted pieces into one path without the quotes, so $a/'b c' gives a/b c.
  // Quoted pieces have no escapes.
  bool NodePath() {
    Advance();  // $
    std::wstring path;
    while (true) {
      if (At() == L'\'') {
        Advance();
        while (i_ < s_.size() && At() != L'\'') { path += At(); Advance(); }
        if (i_ >= s_.size()) return Fail(L"unterminated node name");
        Advance();
      } else if (IsIdentChar(At()) || At() == L'*' || At() == L'?') {
        path += At();
        Advance();
      } else {
        break;
      }
      // A path may continue through a hierarchy ($a/b); stop at anything else.
      if (At() == L'/' && (IsIdentChar(At(1)) || At(1) == L'\'')) { path += L'/'; Advance(); continue; }
      if (!(IsIdentChar(At()) || At() == L'\'')) break;
    }
    if (path.empty()) return Fail(L"expected a node name after $");
    Push(Tok::NodePath, path);
    return true;
  }

  bool One() {
    wchar_t c = At();
    if (c == L'\n' || c == L';') {
      Push(c == L'\n' ? Tok::Newline : Tok::Semicolon);
      Advance();
      return true;
    }
    if (std::iswdigit(c) || (c == L'.' && std::iswdigit(At(1)))) return Number();
    if (c == L'"') return String(false);
    if (c == L'@' && At(1) == L'"') return String(true);
    if (c == L'$') return NodePath();
    if (IsIdentStart(c)) {
      Push(Tok::Ident, Ident());
      return true;
    }
    if (c == L'#') {
      // The opener is one token, so it is tested before names; otherwise the parenthesis would
      // fail the name check.
      if (At(1) == L'(') { Push(Tok::HashParen); Advance(2); return true; }
      Advance();
      if (!IsIdentStart(At())) return Fail(L"expected a name after #");
      Push(Tok::Name, Ident());
      return true;
    }
    struct Op { const wchar_t* s; Tok t; };
    // The first match wins, so two-character operators must precede their one-character prefixes,
    // or <= would split into Lt and Assign.
    static const Op ops[] = {
        {L"+=", Tok::PlusAssign}, {L"-=", Tok::MinusAssign}, {L"*=", Tok::StarAssign}, {L"/=", Tok::SlashAssign},
        {L"==", Tok::Eq}, {L"!=", Tok::Ne}, {L"<=", Tok::Le}, {L">=", Tok::Ge},
        {L"(", Tok::LParen}, {L")", Tok::RParen}, {L"[", Tok::LBracket}, {L"]", Tok::RBracket},
        {L",", Tok::Comma}, {L":", Tok::Colon}, {L".", Tok::Dot}, {L"+", Tok::Plus}, {L"-", Tok::Minus},
        {L"*", Tok::Star}, {L"/", Tok::Slash}, {L"^", Tok::Caret}, {L"=", Tok::Assign}, {L"<", Tok::Lt},
        {L">", Tok::Gt},
    };
    for (const Op& op : ops) {
      size_t n = std::char_traits<wchar_t>::length(op.s);
      if (s_.compare(i_, n, op.s) == 0) {
        Push(op.t, op.s);
        Advance(n);
        return true;
      }
    }
    return Fail(std::wstring(L"unexpected character '") + c + L"'");
  }

  const std::wstring& s_;
  std::vector<Token>& out_;
  LexError& err_;
  size_t i_ = 0;
  int line_ = 1, col_ = 1, tl_ = 1, tc_ = 1;
  bool failed_ = false;
  bool skippedComment_ = false;
  size_t tokStart_ = 0;
};

}  // namespace

// On failure, out keeps the tokens read so far, without an End.
bool Tokenize(const std::wstring& source, std::vector<Token>& out, LexError& err) {
  out.clear();
  return Lexer(source, out, err).Run();
}

// Wording for messages: punctuation is shown in quotes, while arithmetic, assignment and
// comparison tokens share the default.
const wchar_t* TokName(Tok t) {
  switch (t) {
    case Tok::End: return L"end of input";
    case Tok::Newline: return L"end of line";
    case Tok::Number: case Tok::Time: return L"number";
    case Tok::String: return L"string";
    case Tok::Name: return L"name";
    case Tok::Ident: return L"identifier";
    case Tok::NodePath: return L"node path";
    case Tok::LParen: return L"\"(\"";
    case Tok::RParen: return L"\")\"";
    case Tok::LBracket: return L"\"[\"";
    case Tok::RBracket: return L"\"]\"";
    case Tok::HashParen: return L"\"#(\"";
    case Tok::Comma: return L"\",\"";
    case Tok::Colon: return L"\":\"";
    case Tok::Semicolon: return L"\";\"";
    case Tok::Dot: return L"\".\"";
    default: return L"operator";
  }
}

}  // namespace kvhost::script
