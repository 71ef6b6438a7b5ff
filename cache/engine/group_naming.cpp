/*
 * Text helpers that turn a free-form name into an identifier, pad a number with zeros, and split a
 * counter off the end of a name, changing that name in place.
 */
#include "cache/engine/group_naming.h"

#include <cwchar>

namespace KestrovTools {
namespace {
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsAsciiAlnum(wchar_t c) { return IsDigit(c) || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
}  // namespace

std::wstring MakeIdentifier(const std::wstring& name) {
  size_t i = 0;
  while (i < name.size() && IsDigit(name[i])) ++i;
  std::wstring id;
  for (; i < name.size(); ++i)
    if (IsAsciiAlnum(name[i])) id += name[i];
  return id;
}

std::wstring FormatPaddedInt(int value, int minDigits) {
  std::wstring s = std::to_wstring(value);
  if (int(s.size()) < minDigits) s.insert(0, size_t(minDigits) - s.size(), L'0');
  return s;
}

int SplitTrailingNumber(std::wstring& name) {
  if (name.empty() || !IsDigit(name.back())) return -1;
  size_t i = name.size();
  while (i > 0 && IsDigit(name[i - 1])) --i;
  // Saturates on a run too long for an int, where the C conversion is undefined.
  long long v = 0;
  // "Box007" gives 7 and leaves "Box". Testing before multiplying keeps v at 2147483649 or less,
  // which the return clamps to the int maximum.
  for (size_t k = i; k < name.size(); ++k) v = v > 214748364LL ? 2147483647LL : v * 10 + (name[k] - L'0');
  name.erase(i);
  return int(v > 2147483647LL ? 2147483647LL : v);
}

}  // namespace KestrovTools
