/*
 * Counts the names in use and finds a base's next numbered name by scanning up from a remembered
 * candidate. NextFree moves the candidate past names in use, Remove pulls it back when a lower
 * number comes free, and Add leaves it alone because the scan tests the counts anyway. NextFree
 * reserves nothing: without an Add in between, two calls return the same name.
 */
#include "host/core/node_names.h"

#include <climits>
#include <cwctype>

namespace {
// base followed by i in at least three digits ("Box", 7 gives Box007).
std::wstring Numbered(const std::wstring& base, int i) {
  wchar_t digits[16];
  int n = 0;
  for (; i > 0 || n < 3; i /= 10) digits[n++] = wchar_t(L'0' + i % 10);
  std::wstring out;
  out.reserve(base.size() + size_t(n));
  out = base;
  while (n > 0) out += digits[--n];
  return out;
}
}  // namespace

std::wstring NodeNameIndex::BaseOf(const std::wstring& name) {
  size_t end = name.size();
  while (end > 0 && std::iswdigit(wint_t(name[end - 1]))) --end;
  return name.substr(0, end);
}

void NodeNameIndex::Add(const std::wstring& name) { ++count_[name]; }

void NodeNameIndex::Remove(const std::wstring& name) {
  auto it = count_.find(name);
  if (it == count_.end() || --it->second > 0) return;
  count_.erase(it);
  // A numbered name coming free lowers its base's first candidate.
  const std::wstring base = BaseOf(name);
  const std::wstring digits = name.substr(base.size());
  // Nine digits at most keep std::stoi within int.
  if (digits.empty() || digits.size() > 9) return;
  const int number = std::stoi(digits);
  // Box7 stops here, since 7 is written Box007.
  if (number < 1 || Numbered(base, number) != name) return;
  auto low = lowest_.find(base);
  if (low != lowest_.end() && number < low->second) low->second = number;
}

std::wstring NodeNameIndex::NextFree(const std::wstring& base) {
  auto it = lowest_.find(base);
  if (it == lowest_.end()) it = lowest_.emplace(base, 1).first;
  int& k = it->second;
  while (k < INT_MAX && InUse(Numbered(base, k))) ++k;
  return Numbered(base, k);
}
