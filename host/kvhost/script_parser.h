#pragma once
// Parses script text into top-level statements. The grammar is the
// listener's: a call is an operand followed, on the same line, by operand
// arguments and name:operand key arguments (`kvbp.simulate 1.0 2 4`,
// `Box length:10 pos:[0,0,10]`); f() calls with no arguments; binary
// operators bind looser than calls (`print a + 1` adds to print's result);
// line ends separate statements outside brackets. The syntax tree of a
// statement is at most kMaxTreeDepth deep (evaluation recurses along it):
// a longer chain (`1+1+...`, `a.x.x...`) is a syntax error, as is nesting
// deeper than the parser recurses.
#include <string>
#include <vector>

#include "host/kvhost/script_ast.h"

namespace kvhost::script {

constexpr int kMaxTreeDepth = 256;

struct SyntaxError {
  std::wstring message;
  int line = 1, col = 1;
};

bool Parse(const std::wstring& source, std::vector<NodePtr>& statements, SyntaxError& err);

}  // namespace kvhost::script
