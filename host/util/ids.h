/*
 * Defines two-part ids as small value types that can be compared and ordered, and so used as keys
 * in sorted containers. Class_ID can also be hashed. Superclasses are plain numbers instead, so
 * they can serve as case labels in a switch.
 */
#pragma once
// Identifiers of plug-in classes, published interfaces and superclasses.
#include <cstdint>
#include <functional>

using ULONG = unsigned long;
using SClass_ID = ULONG;

// Both parts are cut to 32 bits on the way in, so ids compare alike whether ULONG has 32 or 64
// bits.
class Class_ID {
 public:
  constexpr Class_ID() = default;
  constexpr Class_ID(ULONG a, ULONG b) : a_(uint32_t(a)), b_(uint32_t(b)) {}
  constexpr ULONG PartA() const { return a_; }
  constexpr ULONG PartB() const { return b_; }
  void SetPartA(ULONG a) { a_ = uint32_t(a); }
  void SetPartB(ULONG b) { b_ = uint32_t(b); }
  constexpr bool operator==(const Class_ID&) const = default;
  // Orders by the first part and uses the second only on a tie: (1, 9) comes before (2, 0).
  constexpr bool operator<(const Class_ID& o) const { return a_ != o.a_ ? a_ < o.a_ : b_ < o.b_; }

 private:
  uint32_t a_ = 0xffffffff, b_ = 0xffffffff;
};

class Interface_ID {
 public:
  constexpr Interface_ID() = default;
  constexpr Interface_ID(ULONG a, ULONG b) : a_(uint32_t(a)), b_(uint32_t(b)) {}
  constexpr ULONG PartA() const { return a_; }
  constexpr ULONG PartB() const { return b_; }
  constexpr bool operator==(const Interface_ID&) const = default;
  constexpr bool operator<(const Interface_ID& o) const { return a_ != o.a_ ? a_ < o.a_ : b_ < o.b_; }

 private:
  // An unset interface id is all zeros, while an unset Class_ID is all ones.
  uint32_t a_ = 0, b_ = 0;
};

template <>
struct std::hash<Class_ID> {
  // With a 64-bit size_t the parts fill separate halves, so different ids never share a hash: (1,
  // 2) gives 0x100000002.
  size_t operator()(const Class_ID& c) const noexcept { return (size_t(c.PartA()) << 32) ^ c.PartB(); }
};

// Superclass ids of the stand-in host.
constexpr SClass_ID GEOMOBJECT_CLASS_ID = 0x10;
// Ids named in SuperClassName must differ from one another, since equal case labels do not
// compile.
constexpr SClass_ID CAMERA_CLASS_ID = 0x20;
constexpr SClass_ID LIGHT_CLASS_ID = 0x30;
constexpr SClass_ID SHAPE_CLASS_ID = 0x40;
constexpr SClass_ID HELPER_CLASS_ID = 0x50;
constexpr SClass_ID SYSTEM_CLASS_ID = 0x5A;
constexpr SClass_ID REF_MAKER_CLASS_ID = 0x100;
constexpr SClass_ID GUP_CLASS_ID = 0x420;
constexpr SClass_ID OSM_CLASS_ID = 0x810;
constexpr SClass_ID WSM_CLASS_ID = 0x820;
constexpr SClass_ID REF_TARGET_CLASS_ID = 0x900;
constexpr SClass_ID BASENODE_CLASS_ID = 0x1;
constexpr SClass_ID MATERIAL_CLASS_ID = 0xc00;
constexpr SClass_ID TEXMAP_CLASS_ID = 0xc10;
constexpr SClass_ID CTRL_FLOAT_CLASS_ID = 0x9003;
constexpr SClass_ID CTRL_POINT2_CLASS_ID = 0x9004;
constexpr SClass_ID CTRL_POINT3_CLASS_ID = 0x9005;
constexpr SClass_ID CTRL_MATRIX3_CLASS_ID = 0x9008;
constexpr SClass_ID CTRL_POSITION_CLASS_ID = 0x900b;
constexpr SClass_ID CTRL_ROTATION_CLASS_ID = 0x900c;
constexpr SClass_ID CTRL_SCALE_CLASS_ID = 0x900d;
constexpr SClass_ID CTRL_POINT4_CLASS_ID = 0x9012;
constexpr SClass_ID PARAMETER_BLOCK2_CLASS_ID = 0x82;

// Host name of a superclass id, for listings.
const char* SuperClassName(SClass_ID id);
