#pragma once
// The parsed form of a script: one node kind per construct.
#include <memory>
#include <string>
#include <vector>

#include "host/script/fpvalue.h"

namespace kvhost::script {

enum class Kind {
  Literal,   // value
  Var,       // name
  NodeRef,   // $name
  ArrayLit,  // #(kids...)
  PointLit,  // [kids...] with 2, 3 or 4 items
  Unary,     // op: "-" or "not"; kids[0]
  Binary,    // op; kids[0], kids[1] (and, or short-circuit)
  Prop,      // kids[0] . name
  Index,     // kids[0] [ kids[1] ]
  Call,      // kids[0] callee, kids[1..] positional; keys
  Assign,    // op ("=", "+=", ...); kids[0] target, kids[1] value
  Block,     // kids in order, value of the last
  If,        // kids: cond, then [, else]
  For,       // name; kids: from, to, [by], body (op "in": kids: source, body); collect
  While,     // kids: cond, body
  AtTime,    // kids: time, body
  Animate,   // op: "on" or "off"; kids: body
  Local,     // name; kids: [init]
};

struct Node;
using NodePtr = std::unique_ptr<Node>;

struct KeyArg {
  std::wstring name;
  NodePtr value;
};

// Trees are freed without recursion, so even a tree deeper than the
// parser allows (one it is refusing) cannot overflow the stack going away.
struct Node {
  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node();

  Kind kind = Kind::Literal;
  int line = 0, col = 0;
  int firstLine = 0;  // of a top-level statement: the line its first token is on
  FPValue value;
  std::wstring name;
  std::wstring op;
  bool collect = false;
  bool hasBy = false;
  std::vector<NodePtr> kids;
  std::vector<KeyArg> keys;
};

inline Node::~Node() {
  std::vector<NodePtr> pending;
  auto adopt = [&](Node& n) {
    for (NodePtr& k : n.kids)
      if (k) pending.push_back(std::move(k));
    for (KeyArg& k : n.keys)
      if (k.value) pending.push_back(std::move(k.value));
    n.kids.clear();
    n.keys.clear();
  };
  adopt(*this);
  while (!pending.empty()) {
    NodePtr n = std::move(pending.back());
    pending.pop_back();
    adopt(*n);
  }  // each node goes with no children left
}

}  // namespace kvhost::script
