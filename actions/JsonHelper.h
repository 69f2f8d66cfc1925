// How the action records and their event data read and write JSON. Every
// scalar is read through its text (so "7" and 7 read alike), enumerations by
// member name or number, and optional keys fall back to fixed defaults. A
// JSON null reads as an absent node. A missing required key, a text that
// does not parse as the wanted kind (a number out of the 32-bit range
// included) and an unknown enumeration name throw JsonReadError, which ends
// the reading of the whole record.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "actions/ActionTypes.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class Actor;

namespace Tessary::ActionEngine {

using Json = nlohmann::json;

class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TimedPositionInfo {
    int32_t FrameIndex = 0;
    engine::Vector2 Pos;
    bool IsUserMarked = false;
};

struct ColliderData {
    EColliderType ColliderType = EColliderType::Terrain;
    EColliderShapeType ShapeType = EColliderShapeType::Capsule;
    engine::Vector2 SizeConfig;
    engine::Vector2 OffsetConfig;
    float RotationConfig = 0.0f;
    engine::WeakRef<::Actor> ParentActor;
    int32_t CapsuleDirection = 0;
    bool IsCheckCollision = false;
    float DelayTimeConfig = 0.0f;
    std::vector<EColliderType> DelayType;

    void SetData(EColliderType colliderType, EColliderShapeType shapeType, engine::Vector2 size, engine::Vector2 offset);
    void SetDelay(float delayTime) { DelayTimeConfig = delayTime; }
    void SetParent(::Actor* parent);
    void SetCheckCollision(bool flag) { IsCheckCollision = flag; }
    bool IsValid() const;
};

// A streaming writer of compact JSON text.
class JsonWriter {
public:
    void WriteObjectStart();
    void WriteObjectEnd();
    void WriteArrayStart();
    void WriteArrayEnd();
    void WritePropertyName(std::string_view name);
    void Write(std::string_view text);
    void Write(const char* text) { Write(std::string_view(text ? text : "")); }
    void Write(int32_t v);
    void Write(int64_t v);
    void Write(uint64_t v);
    void Write(double v);  // non-finite values are written as null
    void Write(bool v);
    void WriteNull();
    const std::string& str() const { return m_out; }

private:
    void BeforeValue();
    std::string m_out;
    std::vector<bool> m_first;  // per open container: nothing written yet
    bool m_afterName = false;
};

class JsonHelper {
public:
    // The child under `key`, or null when `jd` is no object, lacks the key or
    // holds JSON null there.
    static const Json* Child(const Json* jd, std::string_view key);
    // As Child, but a missing key (or a `jd` that is no object) throws; a key
    // holding null answers null (an absent node).
    static const Json* Require(const Json* jd, std::string_view key);
    static bool Has(const Json* jd, std::string_view key);

    // Readers take a node that may be absent (null).
    static std::optional<std::string> ReadString(const Json* jd);
    static std::string ReadStringOrDefault(const Json* jd, std::string_view key);
    static int32_t ReadInt(const Json* jd);
    static int32_t ReadIntOrDefault(const Json* jd, std::string_view key);
    static bool ReadBool(const Json* jd);
    static bool ReadBoolOrDefault(const Json* jd, std::string_view key);
    static float ReadFloat(const Json* jd);
    static float ReadFloatOrDefault(const Json* jd, std::string_view key);
    static engine::Vector2 ReadVector2(const Json* jd);
    static engine::Vector2 ReadVector2OrDefault(const Json* jd, std::string_view key);
    static engine::Vector3 ReadVector3(const Json* jd);
    static engine::Color ReadColor(const Json* jd);
    static std::vector<std::optional<std::string>> ReadListString(const Json* jd);
    static std::list<std::optional<std::string>> ReadLinkListString(const Json* jd);
    static std::vector<TimedPositionInfo> ReadTimedPositionInfo(const Json* jd);
    static std::vector<ColliderData> ReadColliderData(const Json* jd);

    // The member whose name equals the text exactly, or the value given as a
    // number or numeric text (a number naming no member is taken as it is).
    template <class E>
    static E ReadEnum(const Json* jd) {
        if (!jd) return static_cast<E>(0);
        if (jd->is_string()) {
            const std::string& text = jd->get_ref<const std::string&>();
            for (const auto& m : EnumTraits<E>::Members())
                if (m.name == text) return m.value;
            int32_t v = 0;
            if (ParseInt(text, v)) return static_cast<E>(v);
            throw JsonReadError("unknown value \"" + text + "\"");
        }
        return static_cast<E>(ReadInt(jd));
    }
    template <class E>
    static E ReadEnumOrDefault(const Json* jd, std::string_view key) {
        const Json* c = Child(jd, key);
        return c ? ReadEnum<E>(c) : static_cast<E>(0);
    }

    // Writers: the property name, then the value.
    static void WriteProperty(JsonWriter& wr, std::string_view name, std::string_view value);
    static void WriteProperty(JsonWriter& wr, std::string_view name, const char* value);
    static void WriteProperty(JsonWriter& wr, std::string_view name, const std::string& value) {
        WriteProperty(wr, name, std::string_view(value));
    }
    static void WriteProperty(JsonWriter& wr, std::string_view name, const std::optional<std::string>& value);
    static void WriteProperty(JsonWriter& wr, std::string_view name, double value);
    static void WriteProperty(JsonWriter& wr, std::string_view name, float value) {
        WriteProperty(wr, name, static_cast<double>(value));
    }
    static void WriteProperty(JsonWriter& wr, std::string_view name, int32_t value);
    static void WriteProperty(JsonWriter& wr, std::string_view name, int64_t value);
    static void WriteProperty(JsonWriter& wr, std::string_view name, uint64_t value);
    static void WriteProperty(JsonWriter& wr, std::string_view name, bool value);
    static void WriteProperty(JsonWriter& wr, std::string_view name, engine::Vector2 value);
    static void WriteProperty(JsonWriter& wr, std::string_view name, engine::Vector3 value);
    static void WriteProperty(JsonWriter& wr, std::string_view name, engine::Color value);
    static void WriteProperty(JsonWriter& wr, std::string_view name, const std::vector<TimedPositionInfo>& value);
    static void WriteProperty(JsonWriter& wr, std::string_view name, const std::vector<std::string>& value);
    static void WriteProperty(JsonWriter& wr, std::string_view name, const std::list<std::string>& value);
    // Nothing at all for a null list.
    static void WriteProperty(JsonWriter& wr, std::string_view name, const std::vector<ColliderData>* value);
    template <class E>
        requires std::is_enum_v<E>
    static void WriteEnum(JsonWriter& wr, std::string_view name, E value) {
        WriteProperty(wr, name, EnumName(value));
    }

    // Text parsing with the point as decimal separator and white space around
    // allowed; false when the text is no such value (or out of range).
    static bool ParseInt(std::string_view text, int32_t& out);
    static bool ParseFloat(std::string_view text, float& out);
    static bool ParseBool(std::string_view text, bool& out);
};

}  // namespace Tessary::ActionEngine
