/*
 * Checks text conversion, wide formatting and the loading of strings from a module's resource
 * table. The resource test makes a module handle over a static table, reads by id through it, and
 * destroys it at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/util/strings.h"
#include "host/win/resources.h"

namespace {

TEST(Strings, Utf8RoundTripAndFormat) {
  // Covers characters of one, two, three and four UTF-8 bytes.
  std::wstring w = L"Caf\u00e9 \u4e2d \U0001F600";
  EXPECT_EQ(kv::FromUTF8(kv::ToUTF8(w)), w);
  EXPECT_EQ(kv::ToUTF8(L"abc"), "abc");
  // A truncated multi-byte sequence becomes a replacement character, not a read past the end.
  EXPECT_EQ(kv::FromUTF8("a\xe4"), std::wstring(L"a\uFFFD"));
  MSTR s;
  s.printf(L"%s_%03d", L"Box", 7);
  EXPECT_EQ(s, MSTR(L"Box_007"));
  std::wstring big(5000, L'x');
  EXPECT_EQ(kv::WFormat(L"%s!", big.c_str()).size(), 5001u);
  // %S takes a narrow string inside a wide format, and %5.2f pads 3.14 to five places.
  EXPECT_EQ(kv::WFormat(L"%S|%c|%5.2f%%", "narrow", L'w', 3.14159), L"narrow|w| 3.14%");
  EXPECT_EQ(s.printf(L"%-4s|", L"ab"), 5);
  EXPECT_EQ(s, MSTR(L"ab  |"));
}

const KvStringResource kStrings[] = {{1, L"Kestrov Shatter"}, {7, L"A longer text"}};
const KvResourceTable kTable{kStrings, 2};

TEST(Resources, LoadStringBehaviour) {
  HINSTANCE h = kv::CreateModuleHandle(&kTable, "test.dlm");
  // Room for seven characters and the terminator.
  wchar_t buf[8];
  EXPECT_EQ(LoadStringW(h, 1, buf, 8), 7);  // truncated to the buffer
  EXPECT_EQ(std::wstring(buf), L"Kestrov");
  EXPECT_EQ(LoadStringW(h, 99, buf, 8), 0);  // missing id
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(LoadStringW(nullptr, 1, buf, 8), 0);  // unset module
  const wchar_t* ro = nullptr;
  // With size 0 nothing is copied: the buffer argument receives a pointer to the stored text, and
  // the result is its length.
  EXPECT_EQ(LoadStringW(h, 7, reinterpret_cast<LPWSTR>(&ro), 0), 13);
  EXPECT_EQ(std::wstring(ro), L"A longer text");
  EXPECT_EQ(kv::ModulePath(h), "test.dlm");
  kv::DestroyModuleHandle(h);
}

}  // namespace
