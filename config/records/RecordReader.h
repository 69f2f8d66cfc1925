#pragma once
// Strict reading of record fields from JSON nodes.
//
// Each field type accepts exactly one JSON kind: int, float and enumerations
// a number, bool true/false, string a string, a value record an object, a
// list or array an array, a dictionary an array of [key, value] pairs. An int
// or enumeration takes the number truncated toward zero (an enumeration only
// a value of its members); a number that does
// not fit 32 bits (or a float beyond single precision) is rejected rather
// than converted. Every failure throws `SerializationException` (or
// `DuplicateKeyException` for a repeated dictionary key) carrying the field
// path, to which the callers add the row and the file.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/records/ConfigErrors.h"
#include "config/records/Dictionary.h"
#include "config/records/EnumValues.h"

namespace cfg::read {

using json = nlohmann::json;

// "a number", "a string", "an object", "nothing" ... for messages.
const char* KindName(const json& node);
[[noreturn]] void FailKind(const char* expected, const json& found);

int32_t ReadInt(const json& node);
float ReadFloat(const json& node);
bool ReadBool(const json& node);
std::string ReadString(const json& node);
void RequireObject(const json& node);
void RequireArray(const json& node);

template <class T>
struct Reader;

template <class T>
T Read(const json& node) {
    return Reader<T>::Read(node);
}

template <>
struct Reader<int32_t> {
    static int32_t Read(const json& n) { return ReadInt(n); }
};
template <>
struct Reader<float> {
    static float Read(const json& n) { return ReadFloat(n); }
};
template <>
struct Reader<bool> {
    static bool Read(const json& n) { return ReadBool(n); }
};
template <>
struct Reader<std::string> {
    static std::string Read(const json& n) { return ReadString(n); }
};

// Enumerations: the truncated number, which must be a member's value (a
// flag set: a combination of its members' bits). A number no member has
// would pass unnoticed until some reader misbehaves far from the file, so
// the row is refused here, naming the enumeration.
template <class E>
    requires std::is_enum_v<E>
struct Reader<E> {
    static E Read(const json& n) {
        const int32_t v = ReadInt(n);
        const E e = static_cast<E>(v);
        if (!IsEnumValue(e))
            throw SerializationException::WithDetail(std::to_string(v) + " names no member of " +
                                                     std::string(EnumTypeName(e)));
        return e;
    }
};

// Value records: an object read by the record's own constructor.
template <class R>
    requires(R::kIsValueRecord)
struct Reader<R> {
    static R Read(const json& n) {
        RequireObject(n);
        return R(n);
    }
};

template <class T>
struct Reader<std::vector<T>> {
    static std::vector<T> Read(const json& n) {
        RequireArray(n);
        std::vector<T> out;
        out.reserve(n.size());
        std::size_t i = 0;
        for (const auto& el : n) {
            try {
                out.push_back(Reader<T>::Read(el));
            } catch (ConfigError& e) {
                e.PrependField("[" + std::to_string(i) + "]");
                throw;
            }
            ++i;
        }
        return out;
    }
};

std::string KeyText(int32_t v);
std::string KeyText(const std::string& v);
template <class E>
    requires std::is_enum_v<E>
std::string KeyText(E v) {
    return std::to_string(static_cast<int32_t>(v));
}

template <class K, class V>
struct Reader<Dictionary<K, V>> {
    static Dictionary<K, V> Read(const json& n) {
        RequireArray(n);
        Dictionary<K, V> out;
        out.Reserve(n.size());
        std::size_t i = 0;
        for (const auto& pair : n) {
            const std::string where = "[" + std::to_string(i) + "]";
            try {
                if (!pair.is_array()) FailKind("a [key, value] pair", pair);
                if (pair.size() != 2)
                    throw SerializationException::WithDetail(
                        "a [key, value] pair needs 2 elements, found " + std::to_string(pair.size()));
                K key = Reader<K>::Read(pair[0]);
                V value = Reader<V>::Read(pair[1]);
                if (!out.TryAdd(key, std::move(value)))
                    throw DuplicateKeyException("duplicate dictionary key " + KeyText(key));
            } catch (ConfigError& e) {
                e.PrependField(where);
                throw;
            }
            ++i;
        }
        return out;
    }
};

// Reads the member `key` of a row or value-record object.
template <class T>
T Field(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) {
        auto e = SerializationException::WithDetail("missing key");
        e.PrependField(key);
        throw e;
    }
    try {
        return Reader<T>::Read(*it);
    } catch (ConfigError& e) {
        e.PrependField(key);
        throw;
    }
}

}  // namespace cfg::read
