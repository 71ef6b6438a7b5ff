#pragma once
// Host strings are wide (MCHAR = wchar_t); _M("...") makes a wide literal.
// MSTR/TSTR is a small value string over std::wstring.
#include <cstdarg>
#include <string>
#include <string_view>

using MCHAR = wchar_t;
#ifndef _M
#define _M(x) L##x
#endif
#ifndef _T
#define _T(x) L##x
#endif

class MSTR {
 public:
  MSTR() = default;
  MSTR(const MCHAR* s) : s_(s ? s : L"") {}
  MSTR(std::wstring s) : s_(std::move(s)) {}
  MSTR(std::wstring_view s) : s_(s) {}
  const MCHAR* data() const { return s_.c_str(); }
  operator const MCHAR*() const { return s_.c_str(); }
  int Length() const { return int(s_.size()); }
  int length() const { return Length(); }
  bool isNull() const { return s_.empty(); }
  void Resize(int n) { s_.resize(size_t(n < 0 ? 0 : n)); }
  MCHAR& operator[](int i) { return s_[size_t(i)]; }
  MCHAR operator[](int i) const { return s_[size_t(i)]; }
  MSTR& operator=(const MCHAR* s) { s_ = s ? s : L""; return *this; }
  MSTR& operator+=(const MSTR& b) { s_ += b.s_; return *this; }
  MSTR operator+(const MSTR& b) const { return MSTR(s_ + b.s_); }
  bool operator==(const MSTR& b) const { return s_ == b.s_; }
  bool operator==(const MCHAR* b) const { return s_ == (b ? b : L""); }
  bool operator<(const MSTR& b) const { return s_ < b.s_; }
  MSTR Substr(int start, int n) const { return MSTR(s_.substr(size_t(start), size_t(n))); }
  int printf(const MCHAR* fmt, ...);
  int vprintf(const MCHAR* fmt, va_list ap);
  std::string ToUTF8() const;
  static MSTR FromUTF8(std::string_view s);
  const std::wstring& str() const { return s_; }
  std::wstring& str() { return s_; }

 private:
  std::wstring s_;
};
using TSTR = MSTR;
using WStr = MSTR;

namespace kv {
std::string ToUTF8(std::wstring_view w);
std::wstring FromUTF8(std::string_view s);
// printf into a wide string of any length, with the platform's wide-format
// meaning: %s and %c take wide strings and characters, %S and %C narrow ones.
std::wstring WFormat(const wchar_t* fmt, ...);
std::wstring WVFormat(const wchar_t* fmt, va_list ap);
// The same format rewritten for the C library's wide printf family.
std::wstring PlatformToGlibcFormat(const wchar_t* fmt);
}  // namespace kv
