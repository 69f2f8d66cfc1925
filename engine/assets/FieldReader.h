// Reads one component's designer fields from its template entry. Components
// implement ReadFields(FieldReader&) and read each field by key:
//
//   void ReadFields(FieldReader& r) override {
//       r.Read("speed", m_speed);        // optional: absent leaves the default
//       r.Require("target", m_target);   // absent is an error
//   }
//
// A field of the wrong type (or an integer out of range) throws AssetError
// naming the template, the object path, the component and the field. Fields
// nobody read are reported as a warning once the component is built.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Asset.h"
#include "engine/core/Math.h"

namespace engine {

class FieldReader {
public:
    // `fields` is the component's JSON object; `context` reads like
    // "template \"Tower\", object \"Tower/Gun\", component \"Gun\"".
    FieldReader(const nlohmann::json& fields, std::string context);

    bool Has(std::string_view key) const;
    const nlohmann::json& json() const { return m_fields; }
    const std::string& context() const { return m_context; }

    template <class T>
    bool Read(std::string_view key, T& out) {
        const nlohmann::json* v = Find(key);
        if (!v) return false;
        Convert(*v, out, key);
        return true;
    }
    template <class T>
    void Require(std::string_view key, T& out) {
        if (!Read(key, out)) Fail(key, "is required");
    }
    // An enumeration written as its name (looked up in `names`) or its number.
    template <class E>
    bool ReadEnum(std::string_view key, E& out, const std::map<std::string, E, std::less<>>& names) {
        const nlohmann::json* v = Find(key);
        if (!v) return false;
        if (v->is_string()) {
            auto it = names.find(v->get<std::string>());
            if (it == names.end()) Fail(key, "has unknown value \"" + v->get<std::string>() + "\"");
            out = it->second;
        } else if (v->is_number_integer()) {
            out = static_cast<E>(v->get<int64_t>());
        } else {
            Fail(key, "must be a name or a number");
        }
        return true;
    }

    // Keys present but never read.
    std::vector<std::string> UnreadKeys() const;
    // Throws AssetError: <context>, field "<key>" <problem>.
    [[noreturn]] void Fail(std::string_view key, std::string_view problem) const;

private:
    const nlohmann::json* Find(std::string_view key);

    void Convert(const nlohmann::json& v, bool& out, std::string_view key) {
        if (!v.is_boolean()) Fail(key, "must be true or false");
        out = v.get<bool>();
    }
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
    void Convert(const nlohmann::json& v, I& out, std::string_view key) {
        if (v.is_number_unsigned()) {
            uint64_t u = v.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<I>::max())) Fail(key, "is out of range");
            out = static_cast<I>(u);
        } else if (v.is_number_integer()) {
            int64_t i = v.get<int64_t>();
            if constexpr (std::is_unsigned_v<I>) {
                if (i < 0) Fail(key, "is out of range");
                if (static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<I>::max())) Fail(key, "is out of range");
            } else {
                if (i < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
                    i > static_cast<int64_t>(std::numeric_limits<I>::max()))
                    Fail(key, "is out of range");
            }
            out = static_cast<I>(i);
        } else {
            Fail(key, "must be an integer");
        }
    }
    template <class F>
        requires std::is_floating_point_v<F>
    void Convert(const nlohmann::json& v, F& out, std::string_view key) {
        if (!v.is_number()) Fail(key, "must be a number");
        out = v.get<F>();
    }
    void Convert(const nlohmann::json& v, std::string& out, std::string_view key) {
        if (!v.is_string()) Fail(key, "must be a text");
        out = v.get<std::string>();
    }
    void Convert(const nlohmann::json& v, nlohmann::json& out, std::string_view) { out = v; }
    void Convert(const nlohmann::json& v, Vector2& out, std::string_view key);
    void Convert(const nlohmann::json& v, Vector3& out, std::string_view key);
    void Convert(const nlohmann::json& v, Vector2Int& out, std::string_view key);
    void Convert(const nlohmann::json& v, Color& out, std::string_view key);
    void Convert(const nlohmann::json& v, Rect& out, std::string_view key);
    // Euler angles in degrees, [x, y, z], or a single number for z.
    void Convert(const nlohmann::json& v, Quaternion& out, std::string_view key);
    template <class E>
        requires std::is_enum_v<E>
    void Convert(const nlohmann::json& v, E& out, std::string_view key) {
        std::underlying_type_t<E> raw{};
        Convert(v, raw, key);
        out = static_cast<E>(raw);
    }
    template <class T>
    void Convert(const nlohmann::json& v, std::vector<T>& out, std::string_view key) {
        if (!v.is_array()) Fail(key, "must be a list");
        std::vector<T> result;
        result.reserve(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            T item{};
            std::string itemKey = std::string(key) + "[" + std::to_string(i) + "]";
            Convert(v[i], item, itemKey);
            result.push_back(std::move(item));
        }
        out = std::move(result);
    }

    const nlohmann::json& m_fields;
    std::string m_context;
    std::set<std::string, std::less<>> m_read;
};

}  // namespace engine
