/*
 * Converts single JSON nodes to C++ scalars and refuses, by exception, a node of the wrong kind or
 * a number out of range. The templates in the header call these functions for each element and add
 * the field path to what is thrown, so the messages here name only what was expected and found.
 */
#include "config/records/RecordReader.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace cfg::read {

const char* KindName(const json& node) {
    switch (node.type()) {
        case json::value_t::null: return "null";
        case json::value_t::object: return "an object";
        case json::value_t::array: return "an array";
        case json::value_t::string: return "a string";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return "a number";
        case json::value_t::binary: return "binary data";
        case json::value_t::discarded: return "nothing";
    }
    return "nothing";
}

void FailKind(const char* expected, const json& found) {
    throw SerializationException::WithDetail(std::string("expected ") + expected + ", found " +
                                             KindName(found));
}

// A break out of the switch means the number is out of range and leads to the throw at the end; a
// wrong kind leaves through FailKind, which does not return.
int32_t ReadInt(const json& n) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    switch (n.type()) {
        case json::value_t::number_integer: {
            const int64_t v = n.get<int64_t>();
            if (v < lo || v > hi) break;
            return static_cast<int32_t>(v);
        }
        // The JSON library keeps non-negative integers it parses as unsigned. They are compared as
        // uint64_t because a value above the int64_t range would turn negative if read as signed
        // and could pass the check.
        case json::value_t::number_unsigned: {
            const uint64_t v = n.get<uint64_t>();
            if (v > static_cast<uint64_t>(hi)) break;
            return static_cast<int32_t>(v);
        }
        case json::value_t::number_float: {
            // Truncating before the range check lets 2147483647.9 through as 2147483647, while
            // 2147483648.0 is refused; -2.7 becomes -2.
            const double t = std::trunc(n.get<double>());  // toward zero
            // Written as a negated "in range" test so that NaN, for which both comparisons are
            // false, is refused too. The check must precede the cast, which is undefined for a
            // value that does not fit.
            if (!(t >= static_cast<double>(lo) && t <= static_cast<double>(hi))) break;
            return static_cast<int32_t>(t);
        }
        default: FailKind("a number", n);
    }
    throw SerializationException::WithDetail("number " + n.dump() + " does not fit a 32-bit int");
}

// Integers are accepted as well as fractions. The limit is tested on the double, before narrowing:
// 1e39 is refused, while 0.1 is merely rounded to the nearest float.
float ReadFloat(const json& n) {
    if (!n.is_number()) FailKind("a number", n);
    const double d = n.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(FLT_MAX))
        throw SerializationException::WithDetail("number " + n.dump() + " does not fit a float");
    return static_cast<float>(d);
}

bool ReadBool(const json& n) {
    if (!n.is_boolean()) FailKind("true or false", n);
    return n.get<bool>();
}

std::string ReadString(const json& n) {
    if (!n.is_string()) FailKind("a string", n);
    return n.get<std::string>();
}

void RequireObject(const json& n) {
    if (!n.is_object()) FailKind("an object", n);
}

void RequireArray(const json& n) {
    if (!n.is_array()) FailKind("an array", n);
}

std::string KeyText(int32_t v) { return std::to_string(v); }
// The quotes keep the string key "7" apart from the number 7 in a duplicate-key message.
std::string KeyText(const std::string& v) { return "\"" + v + "\""; }

}  // namespace cfg::read
