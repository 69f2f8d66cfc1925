#pragma once
// JSON text to node, refusing what the ordinary parser lets through: a
// member name repeated in one object (the ordinary parser keeps the last
// one silently) and nesting deeper than any configuration file needs.
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace cfg {

// Parses `text`. Throws `JsonParseException` for text that is not JSON or is
// nested too deeply, and `DuplicateKeyException` for a repeated member name;
// both name `file`, the row (index in a top-level array) and the field path.
nlohmann::json ParseStrict(std::string_view text, std::string_view file = {});

// Deepest nesting of arrays and objects accepted.
inline constexpr int kMaxJsonDepth = 64;

}  // namespace cfg
