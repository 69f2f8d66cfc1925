// Strict UTF-8 reading and writing shared by text drawing and text entry.
#pragma once

#include <string>
#include <string_view>

namespace engine::utf8 {

// Reads one code point at byte `i` and moves `i` past it. Strict: no overlong
// forms, no surrogates, nothing above U+10FFFF. On a bad sequence it skips one
// byte and returns false, so the bytes after it are read afresh.
bool Next(std::string_view s, size_t& i, char32_t& out);

// Appends the UTF-8 form of `cp` (a valid code point).
void Append(std::string& s, char32_t cp);

}  // namespace engine::utf8
