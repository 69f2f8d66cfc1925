// Designer fields of one component.
#include "engine/assets/FieldReader.h"

#include <cstdlib>

namespace engine {

// Keeps a reference to `fields`, not a copy, so the JSON must outlive the reader. The context is
// owned and opens each error text.
FieldReader::FieldReader(const nlohmann::json& fields, std::string context)
    : m_fields(fields), m_context(std::move(context)) {}

// Leaves the key unmarked: one that is only tested here and never read still shows up in
// UnreadKeys.
bool FieldReader::Has(std::string_view key) const {
    return m_fields.is_object() && m_fields.find(std::string(key)) != m_fields.end();
}

// Read, Require and ReadEnum fetch their value through here. Fields that are not a JSON object act
// as if every key were absent, so Read keeps the default and Require fails. A key holding null
// counts as present and goes on to conversion.
const nlohmann::json* FieldReader::Find(std::string_view key) {
    if (!m_fields.is_object()) return nullptr;
    auto it = m_fields.find(std::string(key));
    if (it == m_fields.end()) return nullptr;
    // Marked before the value is converted, so "read" means asked for, not accepted.
    m_read.emplace(key);
    return &*it;
}

// Looks at top-level keys only; an unknown member inside a nested value, such as "w" in {"x": 1,
// "w": 2}, is not reported.
std::vector<std::string> FieldReader::UnreadKeys() const {
    std::vector<std::string> out;
    if (!m_fields.is_object()) return out;
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it)
        if (!m_read.count(it.key())) out.push_back(it.key());
    return out;
}

void FieldReader::Fail(std::string_view key, std::string_view problem) const {
    throw AssetError(m_context + ", field \"" + std::string(key) + "\" " + std::string(problem));
}

namespace {
// Both bounds are inclusive. Callers index v[0] up to v[minCount - 1] on the strength of this
// check.
bool Numbers(const nlohmann::json& v, size_t minCount, size_t maxCount) {
    if (!v.is_array() || v.size() < minCount || v.size() > maxCount) return false;
    for (auto& e : v)
        if (!e.is_number()) return false;
    return true;
}
// A missing member is fine and gives the fallback. `ok` is only ever cleared, so one flag can
// collect the outcome of several calls; the caller sets it to true first.
float Member(const nlohmann::json& v, const char* name, float fallback, bool& ok) {
    auto it = v.find(name);
    if (it == v.end()) return fallback;
    if (!it->is_number()) {
        ok = false;
        return fallback;
    }
    return it->get<float>();
}
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// {"x": 3} gives (3, 0) and {} gives (0, 0). `out` is assigned only once the whole value is
// accepted, so a failure leaves the default in place.
void FieldReader::Convert(const nlohmann::json& v, Vector2& out, std::string_view key) {
    if (Numbers(v, 2, 2)) {
        out = {v[0].get<float>(), v[1].get<float>()};
        return;
    }
    if (v.is_object()) {
        bool ok = true;
        Vector2 r{Member(v, "x", 0, ok), Member(v, "y", 0, ok)};
        if (ok) {
            out = r;
            return;
        }
    }
    Fail(key, "must be [x, y]");
}

void FieldReader::Convert(const nlohmann::json& v, Vector3& out, std::string_view key) {
    if (Numbers(v, 2, 3)) {
        // Two numbers leave z at 0: [1, 2] becomes (1, 2, 0).
        out = {v[0].get<float>(), v[1].get<float>(), v.size() > 2 ? v[2].get<float>() : 0.0f};
        return;
    }
    if (v.is_object()) {
        bool ok = true;
        Vector3 r{Member(v, "x", 0, ok), Member(v, "y", 0, ok), Member(v, "z", 0, ok)};
        if (ok) {
            out = r;
            return;
        }
    }
    Fail(key, "must be [x, y] or [x, y, z]");
}

void FieldReader::Convert(const nlohmann::json& v, Vector2Int& out, std::string_view key) {
    if (v.is_array() && v.size() == 2 && v[0].is_number_integer() && v[1].is_number_integer()) {
        // Read as 64 bits and range-checked before narrowing, so 3000000000 is refused instead of
        // wrapping to a negative int.
        int64_t x = v[0].get<int64_t>(), y = v[1].get<int64_t>();
        if (x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX) {
            out = {static_cast<int>(x), static_cast<int>(y)};
            return;
        }
    }
    Fail(key, "must be [x, y] of integers");
}

void FieldReader::Convert(const nlohmann::json& v, Color& out, std::string_view key) {
    if (Numbers(v, 3, 4)) {
        out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() > 3 ? v[3].get<float>() : 1.0f};
        return;
    }
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9)) {
            // Alpha starts at 255, so the six-digit form is opaque.
            uint8_t bytes[4] = {255, 255, 255, 255};
            bool ok = true;
            // `i` steps over digit pairs after the '#', and i / 2 is the byte index. "#FF8000"
            // runs i = 0, 2, 4 and gives 255, 128, 0 with alpha 255. The length check above caps
            // this at four bytes.
            for (size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = HexDigit(s[i + 1]), lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
                if (hi < 0 || lo < 0) {
                    ok = false;
                    break;
                }
                bytes[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
            }
            if (ok) {
                out = Color::FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
                return;
            }
        }
    }
    Fail(key, "must be [r, g, b], [r, g, b, a] or \"#RRGGBB\" / \"#RRGGBBAA\"");
}

void FieldReader::Convert(const nlohmann::json& v, Rect& out, std::string_view key) {
    if (Numbers(v, 4, 4)) {
        out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
        return;
    }
    if (v.is_object()) {
        bool ok = true;
        // Omitted members are 0, so an object without "width" gives a rectangle of zero width.
        Rect r{Member(v, "x", 0, ok), Member(v, "y", 0, ok), Member(v, "width", 0, ok), Member(v, "height", 0, ok)};
        if (ok) {
            out = r;
            return;
        }
    }
    Fail(key, "must be [x, y, width, height]");
}

void FieldReader::Convert(const nlohmann::json& v, Quaternion& out, std::string_view key) {
    // A bare number turns about z: 90 gives the same rotation as [0, 0, 90].
    if (v.is_number()) {
        out = Quaternion::Euler(0, 0, v.get<float>());
        return;
    }
    if (Numbers(v, 3, 3)) {
        out = Quaternion::Euler(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
        return;
    }
    Fail(key, "must be degrees about z or [x, y, z] degrees");
}

}  // namespace engine
