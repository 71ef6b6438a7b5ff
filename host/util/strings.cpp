/*
 * Converts between wide strings and UTF-8 and formats wide text with the platform's meaning of %s
 * and %S. WFormat and the MSTR printf methods all go through WVFormat, which rewrites the format
 * once and then retries vswprintf with larger buffers. Decoding reports no error: broken sequences
 * turn into U+FFFD.
 */
#include "host/util/strings.h"

#include <cwchar>
#include <vector>

namespace kv {

std::string ToUTF8(std::wstring_view w) {
  std::string out;
  out.reserve(w.size());
  for (wchar_t wc : w) {
    auto c = uint32_t(wc);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // U+20AC, for example, gives E2 82 AC.
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::wstring FromUTF8(std::string_view s) {
  std::wstring out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    auto c = uint8_t(s[i]);
    uint32_t cp;
    int extra;
    // The lead byte's high bits tell how many continuation bytes follow. A stray continuation byte
    // fits no case and costs one U+FFFD.
    if (c < 0x80) { cp = c; extra = 0; }
    else if ((c >> 5) == 6) { cp = c & 0x1F; extra = 1; }
    else if ((c >> 4) == 14) { cp = c & 0x0F; extra = 2; }
    else if ((c >> 3) == 30) { cp = c & 0x07; extra = 3; }
    else { out += L'\uFFFD'; ++i; continue; }
    // The last byte needed is at i + extra. If that lies past the end, one U+FFFD stands for all
    // that is left.
    if (i + size_t(extra) >= s.size() && extra > 0) {
      out += L'\uFFFD';
      break;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto cc = uint8_t(s[i + size_t(k)]);
      if ((cc >> 6) != 2) { ok = false; break; }
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Skips the lead byte alone, so the byte that broke the sequence is decoded afresh: C3 41
    // gives U+FFFD and then A.
    if (!ok) { out += L'\uFFFD'; ++i; continue; }
    out += wchar_t(cp);
    i += size_t(extra) + 1;
  }
  return out;
}

std::wstring PlatformToGlibcFormat(const wchar_t* fmt) {
  // The host platform's wide printf reads %s and %c as wide and %S as narrow;
  // glibc reads %s as narrow. Rewrite so plug-in format strings mean the same.
  std::wstring out;
  for (const wchar_t* p = fmt; *p; ++p) {
    out += *p;
    if (*p != L'%') continue;
    if (p[1] == L'%') { out += *++p; continue; }
    bool hasLength = false;
    // p[1] is tested first because wcschr also finds the terminating null.
    while (p[1] && std::wcschr(L"-+ #0123456789.*hlLqjzt", p[1])) {
      if (std::wcschr(L"hlLqjzt", p[1])) hasLength = true;
      out += *++p;
    }
    if (!p[1]) break;
    wchar_t conv = *++p;
    // %s becomes %ls and %5c becomes %5lc, while %hs stays as it is. This must come before %S is
    // turned into %s, or narrow text would be read as wide.
    if ((conv == L's' || conv == L'c') && !hasLength) out += L'l';
    // glibc's wide printf reads a plain %s / %c as narrow.
    if (conv == L'S') conv = L's';
    if (conv == L'C') conv = L'c';
    out += conv;
  }
  return out;
}

std::wstring WVFormat(const wchar_t* fmt, va_list ap) {
  std::wstring f = PlatformToGlibcFormat(fmt ? fmt : L"");
  fmt = f.c_str();
  std::vector<wchar_t> buf(256);
  for (;;) {
    va_list cp;
    // vswprintf uses up its va_list, so each try gets a copy and ap stays good for the next.
    va_copy(cp, ap);
    int n = std::vswprintf(buf.data(), buf.size(), fmt, cp);
    va_end(cp);
    if (n >= 0 && size_t(n) < buf.size()) return std::wstring(buf.data(), size_t(n));
    // A negative result can mean a short buffer or text that cannot be converted, so the growth
    // needs a limit. The last try has 2^26 characters; after that the result is empty.
    if (buf.size() > (1u << 24)) return std::wstring();
    buf.resize(buf.size() * 4);
  }
}

std::wstring WFormat(const wchar_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::wstring s = WVFormat(fmt, ap);
  va_end(ap);
  return s;
}

}  // namespace kv

int MSTR::vprintf(const MCHAR* fmt, va_list ap) {
  s_ = kv::WVFormat(fmt, ap);
  return Length();
}

int MSTR::printf(const MCHAR* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = vprintf(fmt, ap);
  va_end(ap);
  return n;
}

std::string MSTR::ToUTF8() const { return kv::ToUTF8(s_); }
MSTR MSTR::FromUTF8(std::string_view s) { return MSTR(kv::FromUTF8(s)); }
