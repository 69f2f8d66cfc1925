// Composite formatting of messages ("{0} of {1}", "{{" and "}}" for literal
// braces, optional alignment "{0,5}" and the number formats "D2" / "00"),
// and the text form of common values.
#pragma once

#include <charconv>
#include <concepts>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Quarn {

// Raised when a format string does not match its arguments.
class FormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Expands `format` with `args`; throws FormatException for a malformed format
// or a placeholder index outside the arguments.
std::string FormatComposite(std::string_view format, const std::vector<std::string>& args);
void AppendComposite(std::string& out, std::string_view format, const std::vector<std::string>& args);

// An integer with at least `digits` digits ("D2", "00").
std::string PadInt(long long value, int digits);

// The text form of a value: strings as they are, bools as "True"/"False",
// numbers in their shortest round-trip form, anything with a ToString().
template <class T>
std::string ToText(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "True" : "False";
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_same_v<T, char>) {
        return std::string(1, value);
    } else if constexpr (std::is_arithmetic_v<T>) {
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, value);
        return std::string(buf, res.ptr);
    } else if constexpr (std::is_enum_v<T>) {
        return ToText(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (requires { value.ToString(); }) {
        return value.ToString();
    } else if constexpr (requires { value->ToString(); }) {
        return value ? value->ToString() : std::string();
    } else {
        static_assert(sizeof(T) == 0, "ToText: no text form for this type");
    }
}

}  // namespace Quarn
