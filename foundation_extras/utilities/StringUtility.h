// Small text helpers: common prefixes, joining, map dumps, containment tests,
// splitting into typed arrays, stack traces and clamped numeric map entries.
// Texts that may be absent are passed as const char* (null is absent).
#pragma once

#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "foundation/CompositeFormat.h"
#include "foundation/Singleton.h"

namespace QuarnCommon {

enum class StringComparison { Ordinal, OrdinalIgnoreCase };

namespace detail {
template <class T>
std::string ItemText(const T& v) {
    if constexpr (std::is_pointer_v<T> && std::is_convertible_v<T, const char*>) {
        return v ? std::string(v) : std::string();
    } else if constexpr (requires { v.has_value(); *v; }) {
        return v.has_value() ? ItemText(*v) : std::string();
    } else if constexpr (requires { v == nullptr; *v; }) {
        return v ? Quarn::ToText(*v) : std::string();
    } else {
        return Quarn::ToText(v);
    }
}
}  // namespace detail

class StringUtility {
public:
    // Index of the last character of the common prefix (its length - 1);
    // -1 when the first characters differ or a text is empty.
    static int LastIndexOfSamePart(const char* a, const char* b) {
        if (!a) throw ArgumentNullException("a");
        if (!b) throw ArgumentNullException("b");
        return LastIndexOfSamePart(std::string_view(a), std::string_view(b));
    }
    static int LastIndexOfSamePart(std::string_view a, std::string_view b) {
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
        return static_cast<int>(i) - 1;
    }

    // "" for no list; absent items as "".
    template <class Seq>
    static std::string Join(std::string_view separator, const Seq* args) {
        if (!args) return "";
        std::string out;
        bool first = true;
        for (const auto& item : *args) {
            if (!first) out += separator;
            first = false;
            out += detail::ItemText(item);
        }
        return out;
    }

    // key='value' entries joined by ", "; an absent value as (null); no map: nothing.
    template <class Map>
    static std::optional<std::string> DictionaryToString(const Map* dict) {
        if (!dict) return std::nullopt;
        std::string out;
        bool first = true;
        for (const auto& entry : *dict) {
            using V = std::decay_t<decltype(entry.second)>;
            const V& v = entry.second;
            if (!first) out += ", ";
            first = false;
            out += detail::ItemText(entry.first);
            out += "='";
            if constexpr (requires(const V& x) { x.has_value(); }) {
                out += v.has_value() ? detail::ItemText(*v) : std::string("(null)");
            } else if constexpr (std::is_convertible_v<V, const char*>) {
                out += v ? std::string(v) : std::string("(null)");
            } else {
                out += detail::ItemText(v);
            }
            out += "'";
        }
        return out;
    }

    // A character of code 128 or more (any byte of a multi-byte UTF-8 sequence).
    static bool ContainsNonAsciiChar(std::string_view str) {
        for (unsigned char c : str)
            if (c >= 128) return true;
        return false;
    }

    // 0 when either is absent; 1 when a contains b; -1 when b contains a; else 0.
    static int CompareContain(const char* a, const char* b, StringComparison comparisonType = StringComparison::Ordinal);

    // Splits at every occurrence of the separator, drops empty pieces and
    // converts each (Quarn::FormatException for a piece that does not
    // convert, std::overflow_error for one out of range).
    template <class T>
    static std::vector<T> ParseArray(const char* separator, std::string_view str) {
        std::vector<T> out;
        if (!separator || !*separator) return out;
        const std::string_view sep(separator);
        size_t start = 0;
        while (start <= str.size()) {
            size_t pos = str.find(sep, start);
            const std::string_view piece = str.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start);
            if (!piece.empty()) out.push_back(Convert<T>(piece));
            if (pos == std::string_view::npos) break;
            start = pos + sep.size();
        }
        return out;
    }

    template <class T>
    static T Convert(std::string_view piece) {
        if constexpr (std::is_same_v<T, std::string>) {
            return std::string(piece);
        } else if constexpr (std::is_same_v<T, bool>) {
            const std::string_view t = Trim(piece);
            if (EqualsIgnoreCase(t, "true")) return true;
            if (EqualsIgnoreCase(t, "false")) return false;
            throw Quarn::FormatException("String '" + std::string(piece) + "' was not recognized as a valid Boolean.");
        } else if constexpr (std::is_arithmetic_v<T>) {
            std::string_view t = Trim(piece);
            if (!t.empty() && t.front() == '+') t.remove_prefix(1);
            T v{};
            const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
            if (res.ec == std::errc::result_out_of_range) {
                throw std::overflow_error("Value was either too large or too small for the type.");
            }
            if (res.ec != std::errc() || res.ptr != t.data() + t.size() || t.empty()) {
                throw Quarn::FormatException("The input string '" + std::string(piece) + "' was not in a correct format.");
            }
            return v;
        } else {
            static_assert(sizeof(T) == 0, "ParseArray: no conversion from text to this type");
        }
    }

private:
    static std::string_view Trim(std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
        return s;
    }
    static bool EqualsIgnoreCase(std::string_view a, std::string_view b);
};

class StringExtensions {
public:
    // Nothing for an absent object, the text itself for a text, else its text form.
    template <class T>
    static std::optional<std::string> ToStringEx(const T& o) {
        if constexpr (std::is_convertible_v<T, const char*>) {
            if (!o) return std::nullopt;
            return std::string(o);
        } else if constexpr (requires { o == nullptr; *o; }) {
            if (!o) return std::nullopt;
            return Quarn::ToText(*o);
        } else {
            return Quarn::ToText(o);
        }
    }
};

class StackTraceUtility {
public:
    static std::string GetCurrentStackTrace();
};

// "{", then per pair a line break and "{key: value},", a line break when
// anything was written, and "}".
class DictionaryUtil {
public:
    template <class Map>
    static std::string ToPairString(const Map& dictionary) {
        std::string out = "{";
        bool any = false;
        for (const auto& [k, v] : dictionary) {
            out += "\n{";
            out += detail::ItemText(k);
            out += ": ";
            out += detail::ItemText(v);
            out += "},";
            any = true;
        }
        if (any) out += "\n";
        out += "}";
        return out;
    }
};
class StringTool {
public:
    template <class Map>
    static std::string ToValueString(const Map& dictionary) {
        return DictionaryUtil::ToPairString(dictionary);
    }
};

// Numeric map entries that never go below a minimum (0 by default).
class DictionaryHelper {
public:
    template <class Map, class K>
    static void SetInt(Map& dictionary, const K& key, int value, int min = 0) {
        dictionary[key] = value < min ? min : value;
    }
    template <class Map, class K>
    static void SetFloat(Map& dictionary, const K& key, float value, float min = 0.0f) {
        dictionary[key] = value < min ? min : value;
    }
    template <class Map, class K>
    static void AddInt(Map& dictionary, const K& key, int value, int min = 0) {
        auto it = dictionary.find(key);
        const int64_t sum = static_cast<int64_t>(it == dictionary.end() ? 0 : it->second) + value;
        // The sum saturates at the int32 bounds instead of wrapping.
        SetInt(dictionary, key, static_cast<int>(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum), min);
    }
    template <class Map, class K>
    static void AddFloat(Map& dictionary, const K& key, float value, float min = 0.0f) {
        auto it = dictionary.find(key);
        SetFloat(dictionary, key, (it == dictionary.end() ? 0.0f : it->second) + value, min);
    }
};

}  // namespace QuarnCommon
