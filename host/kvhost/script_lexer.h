#pragma once
// Tokens of the listener's script language: numbers (with the time
// suffixes f and t), strings ("..." with \n \t \" \\ escapes, @"..." raw),
// #names, #( and #{ openers, $Name / $'any name' node paths, identifiers,
// punctuation and operators. Comments (-- to the end of the line, /* */)
// are skipped; line ends are tokens, because they end a call's arguments.
#include <string>
#include <vector>

namespace kvhost::script {

enum class Tok {
  End, Newline, Number, Time, String, Name, Ident, NodePath,
  LParen, RParen, LBracket, RBracket, HashParen, Comma, Colon, Semicolon, Dot,
  Plus, Minus, Star, Slash, Caret, Assign, PlusAssign, MinusAssign, StarAssign, SlashAssign,
  Eq, Ne, Lt, Le, Gt, Ge,
};

struct Token {
  Tok kind = Tok::End;
  std::wstring text;  // identifier, string contents, name, node path
  double number = 0;  // numbers; ticks for Time
  bool isInt = false;
  bool timeInFrames = false;
  bool spaceBefore = false;  // blank or line end right before the token
  int line = 1, col = 1;
};

struct LexError {
  std::wstring message;
  int line = 1, col = 1;
};

// Splits source into tokens ending with End. False with err on a bad
// character or an unterminated string or comment.
bool Tokenize(const std::wstring& source, std::vector<Token>& out, LexError& err);

const wchar_t* TokName(Tok t);

}  // namespace kvhost::script
