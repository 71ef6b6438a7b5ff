#pragma once
// The body and shape type names scripts pass to addrigidbody: the
// all-lower-case and the initial-capital form of each name are accepted.
#include <optional>
#include <string>
#include <string_view>

#include "physics/engine/shape_builders.h"

namespace kvbp {

std::optional<int32_t> ParseBodyType(std::wstring_view name);
std::optional<ShapeKind> ParseShapeKind(std::wstring_view name);
// The listener line for a name that is neither: Unknown type: "name", see available types
std::wstring RejectedTypeLine(std::wstring_view name);

}  // namespace kvbp
