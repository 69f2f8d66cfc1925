/*
 * Converts between JSON nodes and the field types of the action data, in both directions. The
 * readers take a node pointer from Child or Require, where a null pointer stands for JSON null;
 * the scalar and list readers turn it into an empty or zero result. Numbers and booleans may also
 * arrive as strings, which pass through TextOf and the Parse functions. The writers go through
 * JsonWriter, whose BeforeValue places commas from the state left by earlier calls, so names,
 * values, starts and ends must be issued in document order.
 */
#include "actions/JsonHelper.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "framework/core/Actor.h"

namespace Tessary::ActionEngine {

namespace {

std::string_view Trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

std::string Shown(const Json& jd) {
    std::string s = jd.dump();
    if (s.size() > 40) s = s.substr(0, 40) + "...";
    return s;
}

// The node's text as the reader sees it: a string's content, a number or a
// boolean in text form.
std::string TextOf(const Json& jd) {
    if (jd.is_string()) return jd.get<std::string>();
    if (jd.is_boolean()) return jd.get<bool>() ? "True" : "False";
    if (jd.is_number()) return jd.dump();
    throw JsonReadError("expected a value, found " + Shown(jd));
}

}  // namespace

// ---- ColliderData --------------------------------------------------------------

void ColliderData::SetData(EColliderType colliderType, EColliderShapeType shapeType, engine::Vector2 size,
                           engine::Vector2 offset) {
    ColliderType = colliderType;
    ShapeType = shapeType;
    SizeConfig = size;
    OffsetConfig = offset;
}

// A null argument keeps the earlier parent, so this cannot be used to clear it.
void ColliderData::SetParent(::Actor* parent) {
    if (parent) ParentActor = parent;
}

bool ColliderData::IsValid() const { return ParentActor.IsAlive(); }

// ---- text parsing ----------------------------------------------------------------

bool JsonHelper::ParseInt(std::string_view text, int32_t& out) {
    text = Trim(text);
    // from_chars accepts a leading minus but no plus, so the plus is removed by hand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    int32_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be used: " +12 " gives 12, while "12a" stops early and "2147483648"
    // overflows; both fail and leave out untouched.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    out = v;
    return true;
}

bool JsonHelper::ParseFloat(std::string_view text, float& out) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    // Parsed as double so that the range can be tested before narrowing: "1e39" fits a double but
    // not a float. The finite test below is needed because from_chars also accepts "inf" and
    // "nan".
    double v = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
    if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(v);
    return true;
}

// Ignores case and outer blanks, so " TRUE " passes, but "1" and "yes" do not. Only the text is
// lowered, so the words compared must be lower case already.
bool JsonHelper::ParseBool(std::string_view text, bool& out) {
    text = Trim(text);
    auto equals = [&](std::string_view word) {
        if (text.size() != word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
        return true;
    };
    if (equals("true")) out = true;
    else if (equals("false")) out = false;
    else return false;
    return true;
}

// ---- nodes -----------------------------------------------------------------------

const Json* JsonHelper::Child(const Json* jd, std::string_view key) {
    if (!jd || !jd->is_object()) return nullptr;
    auto it = jd->find(key);
    // A missing key and an explicit null look the same to the caller; Has and Require tell them
    // apart.
    if (it == jd->end() || it->is_null()) return nullptr;
    return &*it;
}

bool JsonHelper::Has(const Json* jd, std::string_view key) { return jd && jd->is_object() && jd->contains(key); }

// A missing key throws, a null one does not: {"a":null} gives a null pointer for "a", which
// ReadInt then reads as 0.
const Json* JsonHelper::Require(const Json* jd, std::string_view key) {
    if (!jd || !jd->is_object()) throw JsonReadError("expected an object holding \"" + std::string(key) + "\"");
    auto it = jd->find(key);
    if (it == jd->end()) throw JsonReadError("the required key \"" + std::string(key) + "\" is missing");
    return it->is_null() ? nullptr : &*it;
}

// ---- readers ---------------------------------------------------------------------

std::optional<std::string> JsonHelper::ReadString(const Json* jd) {
    if (!jd) return std::nullopt;
    return TextOf(*jd);
}

std::string JsonHelper::ReadStringOrDefault(const Json* jd, std::string_view key) {
    if (!jd || !jd->is_object() || !jd->contains(key)) return {};
    return ReadString(Child(jd, key)).value_or(std::string());
}

int32_t JsonHelper::ReadInt(const Json* jd) {
    if (!jd) return 0;
    if (jd->is_number_integer()) {
        // Range-checked here: the text of a 64-bit value would not parse either.
        if (jd->is_number_unsigned()) {
            // The unsigned form is read as such, because a value above the int64 range would turn
            // negative in the signed read and could slip past the check.
            uint64_t u = jd->get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
                throw JsonReadError("the integer " + jd->dump() + " is out of range");
            return static_cast<int32_t>(u);
        }
        int64_t i = jd->get<int64_t>();
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
            throw JsonReadError("the integer " + jd->dump() + " is out of range");
        return static_cast<int32_t>(i);
    }
    if (jd->is_number_float()) {
        // 7.0 has the text "7"; 7.5 and values beyond 32 bits are no integers.
        double d = jd->get<double>();
        if (!std::isfinite(d) || d != std::trunc(d) || d < std::numeric_limits<int32_t>::min() ||
            d > std::numeric_limits<int32_t>::max())
            throw JsonReadError("expected an integer, found " + Shown(*jd));
        return static_cast<int32_t>(d);
    }
    std::string text = TextOf(*jd);
    int32_t v = 0;
    if (!ParseInt(text, v)) throw JsonReadError("expected an integer, found " + Shown(*jd));
    return v;
}

// The default 0 stands for a missing or null key only; content that is no integer still throws.
int32_t JsonHelper::ReadIntOrDefault(const Json* jd, std::string_view key) { return ReadInt(Child(jd, key)); }

bool JsonHelper::ReadBool(const Json* jd) {
    if (!jd) return false;
    if (jd->is_boolean()) return jd->get<bool>();
    bool v = false;
    // A number becomes its digits as text, so 1 and 0 throw instead of passing as booleans.
    if (!ParseBool(TextOf(*jd), v)) throw JsonReadError("expected True or False, found " + Shown(*jd));
    return v;
}

bool JsonHelper::ReadBoolOrDefault(const Json* jd, std::string_view key) { return ReadBool(Child(jd, key)); }

float JsonHelper::ReadFloat(const Json* jd) {
    if (!jd) return 0.0f;
    if (jd->is_number()) {
        double d = jd->get<double>();
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
            throw JsonReadError("the number " + Shown(*jd) + " is out of range");
        return static_cast<float>(d);
    }
    float v = 0.0f;
    if (!ParseFloat(TextOf(*jd), v)) throw JsonReadError("expected a number, found " + Shown(*jd));
    return v;
}

float JsonHelper::ReadFloatOrDefault(const Json* jd, std::string_view key) { return ReadFloat(Child(jd, key)); }

engine::Vector2 JsonHelper::ReadVector2(const Json* jd) {
    // A null node throws in Require, unlike in the scalar readers, but a null x or y reads as 0.
    return {ReadFloat(Require(jd, "x")), ReadFloat(Require(jd, "y"))};
}

engine::Vector2 JsonHelper::ReadVector2OrDefault(const Json* jd, std::string_view key) {
    const Json* c = Child(jd, key);
    return c ? ReadVector2(c) : engine::Vector2{};
}

engine::Vector3 JsonHelper::ReadVector3(const Json* jd) {
    return {ReadFloat(Require(jd, "x")), ReadFloat(Require(jd, "y")), ReadFloat(Require(jd, "z"))};
}

engine::Color JsonHelper::ReadColor(const Json* jd) {
    return {ReadFloat(Require(jd, "r")), ReadFloat(Require(jd, "g")), ReadFloat(Require(jd, "b")),
            ReadFloat(Require(jd, "a"))};
}

std::vector<std::optional<std::string>> JsonHelper::ReadListString(const Json* jd) {
    std::vector<std::optional<std::string>> out;
    if (!jd) return out;
    if (!jd->is_array()) throw JsonReadError("expected a list, found " + Shown(*jd));
    // Null elements stay as nullopt so that positions are kept: ["a",null,3] gives "a", nullopt,
    // "3". &e is never a null pointer, so without this test TextOf would throw on a JSON null.
    for (const Json& e : *jd) out.push_back(e.is_null() ? std::nullopt : ReadString(&e));
    return out;
}

std::list<std::optional<std::string>> JsonHelper::ReadLinkListString(const Json* jd) {
    auto v = ReadListString(jd);
    return {v.begin(), v.end()};
}

// Each entry is a text of four parts: "1.5,2,30,True" gives Pos (1.5, 2), FrameIndex 30 and
// IsUserMarked true. A bad entry is dropped and the read goes on, so the result can be shorter
// than the list.
std::vector<TimedPositionInfo> JsonHelper::ReadTimedPositionInfo(const Json* jd) {
    std::vector<TimedPositionInfo> out;
    if (!jd) return out;
    if (!jd->is_array()) throw JsonReadError("expected a list, found " + Shown(*jd));
    for (const Json& e : *jd) {
        std::string text;
        try {
            text = e.is_null() ? std::string() : TextOf(e);
        } catch (const JsonReadError&) {
            // A nested list or object becomes text too, so one odd entry does not end the whole
            // read.
            text = e.dump();
        }
        std::vector<std::string_view> parts;
        std::string_view rest(text);
        for (;;) {
            size_t comma = rest.find(',');
            // The parts are views into text, which must stay unchanged until they are parsed. A
            // trailing comma adds an empty last part.
            parts.push_back(rest.substr(0, comma));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        // A wrong count is skipped silently (a null entry gives one empty part), while four parts
        // that do not parse are logged.
        if (parts.size() != 4) continue;
        TimedPositionInfo info;
        if (!ParseFloat(parts[0], info.Pos.x) || !ParseFloat(parts[1], info.Pos.y) ||
            !ParseInt(parts[2], info.FrameIndex) || !ParseBool(parts[3], info.IsUserMarked)) {
            engine::Log::Error("读取技能数据异常!,值:" + text);
            continue;
        }
        out.push_back(info);
    }
    return out;
}

std::vector<ColliderData> JsonHelper::ReadColliderData(const Json* jd) {
    std::vector<ColliderData> out;
    if (!jd) return out;
    if (!jd->is_array()) throw JsonReadError("expected a list, found " + Shown(*jd));
    for (const Json& e : *jd) {
        ColliderData d;
        // All four keys are required, and a null size or offset throws in ReadVector2; one bad
        // element ends the whole read.
        d.ColliderType = ReadEnum<EColliderType>(Require(&e, "ColliderType"));
        d.ShapeType = ReadEnum<EColliderShapeType>(Require(&e, "ShapeType"));
        d.SizeConfig = ReadVector2(Require(&e, "SizeConfig"));
        d.OffsetConfig = ReadVector2(Require(&e, "OffsetConfig"));
        out.push_back(std::move(d));
    }
    return out;
}

// ---- writer ----------------------------------------------------------------------

void JsonWriter::BeforeValue() {
    // A value right after its name takes no comma. m_first holds one flag per open container, true
    // until its first item. For {"a":1,"b":2}, name a clears the flag, 1 follows its name, and
    // name b finds the flag false and adds the comma. Outside any container the stack is empty and
    // no comma is added.
    if (m_afterName) {
        m_afterName = false;
        return;
    }
    if (!m_first.empty()) {
        if (!m_first.back()) m_out += ',';
        m_first.back() = false;
    }
}

void JsonWriter::WriteObjectStart() {
    // Comes before the push, because the comma depends on the parent's flag, not on the new
    // object's.
    BeforeValue();
    m_out += '{';
    m_first.push_back(true);
}
void JsonWriter::WriteObjectEnd() {
    m_out += '}';
    if (!m_first.empty()) m_first.pop_back();
}
void JsonWriter::WriteArrayStart() {
    BeforeValue();
    m_out += '[';
    m_first.push_back(true);
}
void JsonWriter::WriteArrayEnd() {
    m_out += ']';
    if (!m_first.empty()) m_first.pop_back();
}
void JsonWriter::WritePropertyName(std::string_view name) {
    BeforeValue();
    // Going through Json adds quotes and escapes; this dump is strict and throws on invalid UTF-8.
    m_out += Json(std::string(name)).dump();
    m_out += ':';
    m_afterName = true;
}
void JsonWriter::Write(std::string_view text) {
    BeforeValue();
    // The replace handler turns invalid UTF-8 into U+FFFD instead of throwing; -1 keeps the output
    // compact and false leaves non-ASCII characters unescaped.
    m_out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}
void JsonWriter::Write(int32_t v) {
    BeforeValue();
    m_out += std::to_string(v);
}
void JsonWriter::Write(int64_t v) {
    BeforeValue();
    m_out += std::to_string(v);
}
void JsonWriter::Write(uint64_t v) {
    BeforeValue();
    m_out += std::to_string(v);
}
void JsonWriter::Write(double v) {
    BeforeValue();
    // JSON has no infinity or NaN; ReadFloat reads the null back as 0.
    if (!std::isfinite(v)) {
        m_out += "null";
        return;
    }
    char buf[64];
    // Without a precision, to_chars gives the shortest text that reads back to the same double,
    // whatever the locale.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    m_out.append(buf, ec == std::errc() ? end : buf);
}
void JsonWriter::Write(bool v) {
    BeforeValue();
    m_out += v ? "true" : "false";
}
void JsonWriter::WriteNull() {
    BeforeValue();
    m_out += "null";
}

// ---- writers ---------------------------------------------------------------------

void JsonHelper::WriteProperty(JsonWriter& wr, std::string_view name, std::string_view value) {
    wr.WritePropertyName(name);
    wr.Write(value);
}
// Without this overload a string literal would pick the bool one, since pointer to bool is a
// standard conversion and beats building a string_view. A null pointer is written as an empty
// string.
void JsonHelper::WriteProperty(JsonWriter& wr, std::string_view name, const char* value) {
    WriteProperty(wr, name, std::string_view(value ? value : ""));
}
void JsonHelper::WriteProperty(JsonWriter& wr, std::string_view name, const std::optional<std::string>& value) {
    // A missing value is written as an empty string, not null, so the difference is lost on
    // reading. The temporary string lives until the call ends.
    WriteProperty(wr, name, std::string_view(value ? *value : std::string()));
}
void JsonHelper::WriteProperty(JsonWriter& wr, std::string_view name, double value) {
    wr.WritePropertyName(name);
    wr.Write(value);
}
void JsonHelper::WriteProperty(JsonWriter& wr, std::string_view name, int32_t value) {
    wr.WritePropertyName(name);
    wr.Write(value);
}
void JsonHelper::WriteProperty(JsonWriter& wr, std::string_view name, int64_t value) {
    wr.WritePropertyName(name);
    wr.Write(value);
}
void JsonHelper::WriteProperty(JsonWriter& wr, std::string_view name, uint64_t value) {
    wr.WritePropertyName(name);
    wr.Write(value);
}
void JsonHelper::WriteProperty(JsonWriter& wr, std::string_view name, bool value) {
    wr.WritePropertyName(name);
    wr.Write(value);
}
void JsonHelper::WriteProperty(JsonWriter& wr, std::string_view name, engine::Vector2 value) {
    wr.WritePropertyName(name);
    wr.WriteObjectStart();
    // The float promotes to double, so 0.1f is written as 0.10000000149011612; the cast in
    // ReadFloat restores the same float.
    WriteProperty(wr, "x", value.x);
    WriteProperty(wr, "y", value.y);
    wr.WriteObjectEnd();
}
void JsonHelper::WriteProperty(JsonWriter& wr, std::string_view name, engine::Vector3 value) {
    wr.WritePropertyName(name);
    wr.WriteObjectStart();
    WriteProperty(wr, "x", value.x);
    WriteProperty(wr, "y", value.y);
    WriteProperty(wr, "z", value.z);
    wr.WriteObjectEnd();
}
void JsonHelper::WriteProperty(JsonWriter& wr, std::string_view name, engine::Color value) {
    wr.WritePropertyName(name);
    wr.WriteObjectStart();
    WriteProperty(wr, "r", value.r);
    WriteProperty(wr, "g", value.g);
    WriteProperty(wr, "b", value.b);
    WriteProperty(wr, "a", value.a);
    wr.WriteObjectEnd();
}
void JsonHelper::WriteProperty(JsonWriter& wr, std::string_view name, const std::vector<TimedPositionInfo>& value) {
    wr.WritePropertyName(name);
    wr.WriteArrayStart();
    // Formats as float, so 0.1f gives "0.1" here. to_chars ignores the locale, so no decimal comma
    // can upset the split in ReadTimedPositionInfo, whose four-part layout this must match.
    auto num = [](float f) {
        char buf[32];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
        return std::string(buf, ec == std::errc() ? end : buf);
    };
    for (const auto& p : value)
        wr.Write(num(p.Pos.x) + "," + num(p.Pos.y) + "," + std::to_string(p.FrameIndex) + "," +
                 (p.IsUserMarked ? "True" : "False"));
    wr.WriteArrayEnd();
}
void JsonHelper::WriteProperty(JsonWriter& wr, std::string_view name, const std::vector<std::string>& value) {
    wr.WritePropertyName(name);
    wr.WriteArrayStart();
    for (const auto& s : value) wr.Write(std::string_view(s));
    wr.WriteArrayEnd();
}
void JsonHelper::WriteProperty(JsonWriter& wr, std::string_view name, const std::list<std::string>& value) {
    wr.WritePropertyName(name);
    wr.WriteArrayStart();
    for (const auto& s : value) wr.Write(std::string_view(s));
    wr.WriteArrayEnd();
}
void JsonHelper::WriteProperty(JsonWriter& wr, std::string_view name, const std::vector<ColliderData>* value) {
    // A null pointer leaves the key out, while an empty list writes []. The test must precede the
    // name, or m_afterName would stay set and spoil the next item.
    if (!value) return;
    wr.WritePropertyName(name);
    wr.WriteArrayStart();
    for (const auto& d : *value) {
        wr.WriteObjectStart();
        WriteEnum(wr, "ColliderType", d.ColliderType);
        WriteEnum(wr, "ShapeType", d.ShapeType);
        WriteProperty(wr, "SizeConfig", d.SizeConfig);
        WriteProperty(wr, "OffsetConfig", d.OffsetConfig);
        wr.WriteObjectEnd();
    }
    wr.WriteArrayEnd();
}

}  // namespace Tessary::ActionEngine
