/*
 * Supplies the small value types the geometry code computes with: float vectors of two, three and
 * four components and integer tuples. Components start at zero, and the operators return new
 * values while the compound forms change the object in place. The free functions forward to the
 * members or operators, so both spellings give the same result. No operator checks for division by
 * zero or an index out of range; normalising is the one step that guards its divisor.
 */
#pragma once
// Single-precision points and vectors of the host. Dot product is also spelt
// `%` and cross product `^`, as plug-in code written for the host expects.
#include <cmath>
#include <type_traits>

struct Point2 {
  float x = 0, y = 0;
  constexpr Point2() = default;
  // The template takes mixed argument types, so a braced pair such as an int and a double compiles
  // without a narrowing error.
  template <typename A, typename B>
    requires std::is_arithmetic_v<A> && std::is_arithmetic_v<B>
  constexpr Point2(A x_, B y_) : x(float(x_)), y(float(y_)) {}
  // An index other than 0 selects y, so a wrong index goes unnoticed.
  float& operator[](int i) { return i == 0 ? x : y; }
  float operator[](int i) const { return i == 0 ? x : y; }
  constexpr Point2 operator+(const Point2& b) const { return {x + b.x, y + b.y}; }
  constexpr Point2 operator-(const Point2& b) const { return {x - b.x, y - b.y}; }
  constexpr Point2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Point2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Point2 operator-() const { return {-x, -y}; }
  Point2& operator+=(const Point2& b) { x += b.x; y += b.y; return *this; }
  Point2& operator-=(const Point2& b) { x -= b.x; y -= b.y; return *this; }
  Point2& operator*=(float s) { x *= s; y *= s; return *this; }
  // Component-wise and exact; there is no tolerance, so computed values that differ by rounding
  // compare unequal.
  constexpr bool operator==(const Point2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
  constexpr float LengthSquared() const { return x * x + y * y; }
  // Declared here and defined below the struct, because a constant of the struct's own type needs
  // the complete type.
  static const Point2 Origin;
};
inline constexpr Point2 Point2::Origin{0, 0};
constexpr Point2 operator*(float s, const Point2& p) { return p * s; }
constexpr float DotProd(const Point2& a, const Point2& b) { return a.x * b.x + a.y * b.y; }

struct Point3 {
  float x = 0, y = 0, z = 0;
  constexpr Point3() = default;
  // Any mix of arithmetic components, narrowed to float.
  template <typename A, typename B, typename C>
    requires std::is_arithmetic_v<A> && std::is_arithmetic_v<B> && std::is_arithmetic_v<C>
  constexpr Point3(A x_, B y_, C z_) : x(float(x_)), y(float(y_)), z(float(z_)) {}
  // Reads three consecutive floats, so v must point to at least that many.
  explicit constexpr Point3(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}
  // Steps from x to its neighbours, so the components must stay declared in this order with
  // nothing between them; i must be 0 to 2.
  float& operator[](int i) { return (&x)[i]; }
  const float& operator[](int i) const { return (&x)[i]; }
  // Lets a point be passed where a float array is expected. The pointer refers to this object's
  // own storage and is valid only as long as the object lives.
  operator float*() { return &x; }
  operator const float*() const { return &x; }
  constexpr Point3 operator+(const Point3& b) const { return {x + b.x, y + b.y, z + b.z}; }
  constexpr Point3 operator-(const Point3& b) const { return {x - b.x, y - b.y, z - b.z}; }
  // Component-wise product, as the host defines Point3 * Point3.
  constexpr Point3 operator*(const Point3& b) const { return {x * b.x, y * b.y, z * b.z}; }
  // Component-wise, so a zero in b gives an infinity or NaN in that component alone.
  constexpr Point3 operator/(const Point3& b) const { return {x / b.x, y / b.y, z / b.z}; }
  constexpr Point3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Point3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Point3 operator-() const { return {-x, -y, -z}; }
  Point3& operator+=(const Point3& b) { x += b.x; y += b.y; z += b.z; return *this; }
  Point3& operator-=(const Point3& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
  Point3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  Point3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  Point3& operator*=(const Point3& b) { x *= b.x; y *= b.y; z *= b.z; return *this; }
  constexpr bool operator==(const Point3&) const = default;
  // Dot and cross product, in the host's operator spelling.
  constexpr float operator%(const Point3& b) const { return x * b.x + y * b.y + z * b.z; }
  // The order matters: X ^ Y is (0, 0, 1), while Y ^ X is (0, 0, -1). Parallel vectors give zero.
  constexpr Point3 operator^(const Point3& b) const {
    return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
  }
  Point3& Set(float x_, float y_, float z_) { x = x_; y = y_; z = z_; return *this; }
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  // Avoids the square root, which is enough for comparing lengths; a length of 5 gives 25.
  constexpr float LengthSquared() const { return x * x + y * y + z * z; }
  float FLength() const { return Length(); }
  int MaxComponent() const;
  int MinComponent() const;
  // A unit vector in this direction; the zero vector stays zero.
  Point3 Normalize() const {
    float l = Length();
    // A NaN length also fails the comparison, so such a vector comes back as zero instead of
    // spreading NaN.
    return l > 0 ? *this / l : Point3();
  }
  Point3 FNormalize() const { return Normalize(); }
  bool Equals(const Point3& b, float eps = 1e-6f) const {
    // The tolerance is absolute and applies to each component separately, so eps must suit the
    // size of the coordinates. A NaN component makes the result false.
    return std::fabs(x - b.x) <= eps && std::fabs(y - b.y) <= eps && std::fabs(z - b.z) <= eps;
  }
  static const Point3 Origin, XAxis, YAxis, ZAxis;
};
inline constexpr Point3 Point3::Origin{0.f, 0.f, 0.f};
inline constexpr Point3 Point3::XAxis{1.f, 0.f, 0.f};
inline constexpr Point3 Point3::YAxis{0.f, 1.f, 0.f};
inline constexpr Point3 Point3::ZAxis{0.f, 0.f, 1.f};

// Gives the index of the component with the largest magnitude, ignoring sign: (1, -3, 2) gives 1.
// On a tie the lower index wins.
inline int Point3::MaxComponent() const {
  float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
  return ax >= ay ? (ax >= az ? 0 : 2) : (ay >= az ? 1 : 2);
}
// The counterpart by smallest magnitude: (1, -3, 2) gives 0, and ties again go to the lower index.
inline int Point3::MinComponent() const {
  float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
  return ax <= ay ? (ax <= az ? 0 : 2) : (ay <= az ? 1 : 2);
}

constexpr Point3 operator*(float s, const Point3& p) { return p * s; }
constexpr float DotProd(const Point3& a, const Point3& b) { return a % b; }
constexpr Point3 CrossProd(const Point3& a, const Point3& b) { return a ^ b; }
inline float Length(const Point3& p) { return p.Length(); }
constexpr float LengthSquared(const Point3& p) { return p.LengthSquared(); }
inline Point3 Normalize(const Point3& p) { return p.Normalize(); }
inline Point3 FNormalize(const Point3& p) { return p.Normalize(); }
inline bool IsFinite(const Point3& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

struct Point4 {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr Point4() = default;
  // Takes plain floats rather than a template, so int or double variables in a braced list need a
  // cast, unlike with Point3.
  constexpr Point4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr Point4(const Point3& p, float w_) : x(p.x), y(p.y), z(p.z), w(w_) {}
  float& operator[](int i) { return (&x)[i]; }
  const float& operator[](int i) const { return (&x)[i]; }
  constexpr Point4 operator+(const Point4& b) const { return {x + b.x, y + b.y, z + b.z, w + b.w}; }
  constexpr Point4 operator-(const Point4& b) const { return {x - b.x, y - b.y, z - b.z, w - b.w}; }
  constexpr Point4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr bool operator==(const Point4&) const = default;
  // Drops w without dividing by it, so this is no perspective divide.
  constexpr Point3 XYZ() const { return {x, y, z}; }
};

struct IPoint2 {
  int x = 0, y = 0;
  constexpr bool operator==(const IPoint2&) const = default;
};
struct IPoint3 {
  int x = 0, y = 0, z = 0;
  constexpr bool operator==(const IPoint3&) const = default;
};
