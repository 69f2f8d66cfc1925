#pragma once
// The text form of records: "{ key:value,key:value,}". Values: ints in
// decimal, floats in their shortest round-trip form, bools as True/False,
// strings unchanged, enumerations by member name (the number when no member
// has the value), lists and arrays as [a,b], dictionaries as {k:v,k:v}.
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "config/records/Dictionary.h"

namespace cfg::text {

inline void Append(std::string& out, int32_t v) { out += std::to_string(v); }
inline void Append(std::string& out, bool v) { out += v ? "True" : "False"; }
inline void Append(std::string& out, const std::string& v) { out += v; }
inline void Append(std::string& out, float v) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

template <class E>
    requires std::is_enum_v<E>
void Append(std::string& out, E v) {
    std::string_view name = EnumName(v);  // found by argument-dependent lookup
    if (name.empty())
        out += std::to_string(static_cast<int32_t>(v));
    else
        out += name;
}

template <class R>
    requires requires(const R& r) { r.ToString(); }
void Append(std::string& out, const R& v) {
    out += v.ToString();
}

template <class T>
void Append(std::string& out, const std::vector<T>& v) {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) out += ',';
        Append(out, v[i]);
    }
    out += ']';
}

template <class K, class V>
void Append(std::string& out, const Dictionary<K, V>& d) {
    out += '{';
    bool first = true;
    for (const auto& [k, v] : d) {
        if (!first) out += ',';
        first = false;
        Append(out, k);
        out += ':';
        Append(out, v);
    }
    out += '}';
}

template <class T>
void Field(std::string& out, const char* label, const T& v) {
    out += label;
    out += ':';
    Append(out, v);
    out += ',';
}

}  // namespace cfg::text
