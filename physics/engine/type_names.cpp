/*
 * Maps the type names that scripts pass to body type codes and shape kinds through fixed tables,
 * and words the message for a name that was not found. Both parsers share one linear lookup that
 * compares whole strings, so case counts: "box" and "Box" match, "BOX" yields nullopt.
 */
#include "physics/engine/type_names.h"

#include <array>
#include <utility>

namespace kvbp {
namespace {

template <typename T, size_t N>
std::optional<T> Lookup(const std::array<std::pair<std::wstring_view, T>, N>& table,
                        std::wstring_view name) {
  for (const auto& [text, value] : table)
    if (text == name) return value;
  return std::nullopt;
}

}  // namespace

std::optional<int32_t> ParseBodyType(std::wstring_view name) {
  // The array size is written by hand and must follow the rows: too small fails to compile, too
  // large leaves blank entries that an empty name would match.
  static constexpr std::array<std::pair<std::wstring_view, int32_t>, 8> kTable{{
      {L"static", kBodyStatic}, {L"Static", kBodyStatic},
      {L"dynamic", kBodyDynamic}, {L"Dynamic", kBodyDynamic},
      {L"kinematic", kBodyKinematic}, {L"Kinematic", kBodyKinematic},
      {L"sleeping", kBodySleeping}, {L"Sleeping", kBodySleeping},
  }};
  return Lookup(kTable, name);
}

std::optional<ShapeKind> ParseShapeKind(std::wstring_view name) {
  static constexpr std::array<std::pair<std::wstring_view, ShapeKind>, 10> kTable{{
      {L"sphere", ShapeKind::Sphere}, {L"Sphere", ShapeKind::Sphere},
      {L"box", ShapeKind::Box}, {L"Box", ShapeKind::Box},
      {L"concave", ShapeKind::Concave}, {L"Concave", ShapeKind::Concave},
      {L"original", ShapeKind::Original}, {L"Original", ShapeKind::Original},
      {L"convex", ShapeKind::Convex}, {L"Convex", ShapeKind::Convex},
  }};
  return Lookup(kTable, name);
}

std::wstring RejectedTypeLine(std::wstring_view name) {
  std::wstring line = L"Unknown type: \"";
  line += name;
  line += L"\", see available types";
  return line;
}

}  // namespace kvbp
