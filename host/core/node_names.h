#pragma once
// The names of the nodes in the scene, kept for the host's naming rule: a
// node made without a name takes its base name (trailing digits dropped)
// and the lowest free number from 1 in three or more digits ("Box" gives
// Box001, Box002, ...). Names are counted as nodes enter and leave the
// scene or are renamed, and each base remembers the lowest number that may
// be free, so a new name costs constant time on average however many nodes
// share its base. Main-thread only.
#include <string>
#include <unordered_map>

class NodeNameIndex {
 public:
  void Add(const std::wstring& name);
  void Remove(const std::wstring& name);
  bool InUse(const std::wstring& name) const { return count_.find(name) != count_.end(); }
  // The lowest free numbered name of base.
  std::wstring NextFree(const std::wstring& base);
  // name without its trailing digits.
  static std::wstring BaseOf(const std::wstring& name);

 private:
  std::unordered_map<std::wstring, int> count_;
  std::unordered_map<std::wstring, int> lowest_;  // per base: every lower number is in use
};
