/*
 * Stores event parameters in insertion order and turns a finished record into JSON for the log.
 * The map is a plain vector of pairs searched from the front, which suits the handful of
 * parameters an event carries. Serialising walks that vector and writes a type name beside each
 * value, so the type can still be read from the log.
 */
#include "services/analytics/AnalyticsRecord.h"

#include <type_traits>

namespace Quarn::Analytics {

// Keeps keys unique by overwriting in place: setting a=1, b=2, then a=3 leaves a=3, b=2 in that
// order.
void ParamMap::Set(const std::string& key, ParamValue value) {
    for (Entry& e : m_entries)
        if (e.first == key) {
            e.second = std::move(value);
            return;
        }
    m_entries.emplace_back(key, std::move(value));
}

// The pointer refers into the vector, so a later Set that appends, or a Clear, can leave it
// dangling. Null means the key is absent.
const ParamValue* ParamMap::Find(const std::string& key) const {
    for (const Entry& e : m_entries)
        if (e.first == key) return &e.second;
    return nullptr;
}

std::vector<std::string> ParamMap::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(m_entries.size());
    for (const Entry& e : m_entries) keys.push_back(e.first);
    return keys;
}

const char* TypeName(const ParamValue& value) {
    // Indexed by the variant's alternative number, so these names must stay in the same order as
    // the alternatives of ParamValue.
    static const char* const kNames[] = {"int", "float", "bool", "text", "datetime"};
    return kNames[value.index()];
}

nlohmann::json ToJson(const ParamValue& value) {
    return std::visit(
        [](const auto& v) -> nlohmann::json {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Quarn::DateTime>) return v.ToString("yyyy-MM-dd HH:mm:ss.fff");
            else return v;
        },
        value);
}

const char* RecordKindName(RecordKind kind) {
    switch (kind) {
        case RecordKind::Event: return "event";
        case RecordKind::SuperProperties: return "super";
        case RecordKind::UserProperties: return "user";
        case RecordKind::UserOnceProperties: return "user_once";
    }
    // Reached only by a value outside the enumerators.
    return "event";
}

nlohmann::json AnalyticsRecord::ToJson() const {
    nlohmann::json params = nlohmann::json::array();
    // The qualified Analytics::ToJson is needed because the member function of the same name hides
    // the free one here.
    for (const auto& [key, value] : this->params.Entries())
        params.push_back({{"key", key}, {"type", TypeName(value)}, {"value", Analytics::ToJson(value)}});
    return {{"service", service}, {"kind", RecordKindName(kind)}, {"name", name}, {"params", std::move(params)}};
}

}  // namespace Quarn::Analytics
