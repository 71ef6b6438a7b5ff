/*
 * Converts between floating colours for arithmetic and packed words with red in the low byte. Sums
 * and products are not clamped, so components may leave 0..1 until toRGB brings them back into
 * range. AColor adds an alpha that defaults to 1.
 */
#pragma once
// Colours of the host: floating RGB(A) in 0..1 and packed 0x00BBGGRR words.
#include <cstdint>
#include "host/geom/point.h"

using COLORREF = uint32_t;
constexpr COLORREF RGB(int r, int g, int b) {
  // Masks rather than clamps: 256 becomes 0. RGB(255, 128, 0) gives 0x000080FF.
  return COLORREF(r & 0xff) | (COLORREF(g & 0xff) << 8) | (COLORREF(b & 0xff) << 16);
}
constexpr int GetRValue(COLORREF c) { return int(c & 0xff); }
constexpr int GetGValue(COLORREF c) { return int((c >> 8) & 0xff); }
constexpr int GetBValue(COLORREF c) { return int((c >> 16) & 0xff); }

struct Color {
  float r = 0, g = 0, b = 0;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
  constexpr explicit Color(const Point3& p) : r(p.x), g(p.y), b(p.z) {}
  explicit Color(COLORREF c) : r(GetRValue(c) / 255.f), g(GetGValue(c) / 255.f), b(GetBValue(c) / 255.f) {}
  constexpr operator Point3() const { return {r, g, b}; }
  // Indexes from r across the adjacent members, so i must be 0, 1 or 2 and the fields must keep
  // their order.
  float& operator[](int i) { return (&r)[i]; }
  const float& operator[](int i) const { return (&r)[i]; }
  constexpr bool operator==(const Color&) const = default;
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s}; }
  constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b}; }
  // Packs to 0x00BBGGRR, clamping each component into 0..255.
  COLORREF toRGB() const;
};

inline COLORREF Color::toRGB() const {
  // Adding a half rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
  auto q = [](float v) { return v <= 0 ? 0 : v >= 1 ? 255 : int(v * 255.f + 0.5f); };
  return RGB(q(r), q(g), q(b));
}

struct AColor {
  float r = 0, g = 0, b = 0, a = 1;
  constexpr AColor() = default;
  constexpr AColor(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr AColor(const Color& c, float a_ = 1) : r(c.r), g(c.g), b(c.b), a(a_) {}
  constexpr bool operator==(const AColor&) const = default;
};
