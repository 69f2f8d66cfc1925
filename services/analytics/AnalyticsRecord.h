// What the analytics services receive, kept as it was sent: an ordered map of
// typed parameters (a key set again keeps its place and takes the new value)
// and one record per event or property upload, named by the service.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/AnalyticsDoor.h"

namespace Quarn::Analytics {

class ParamMap {
public:
    using Entry = std::pair<std::string, ParamValue>;

    void Set(const std::string& key, ParamValue value);
    const ParamValue* Find(const std::string& key) const;
    bool Contains(const std::string& key) const { return Find(key) != nullptr; }
    void Clear() { m_entries.clear(); }
    bool Empty() const { return m_entries.empty(); }
    size_t Size() const { return m_entries.size(); }
    const std::vector<Entry>& Entries() const { return m_entries; }
    std::vector<std::string> Keys() const;
    bool operator==(const ParamMap&) const = default;

private:
    std::vector<Entry> m_entries;
};

// "int", "float", "bool", "text" or "datetime".
const char* TypeName(const ParamValue& value);
// The value as JSON: numbers and booleans as such, texts as strings, a
// date-time as "yyyy-MM-dd HH:mm:ss.fff".
nlohmann::json ToJson(const ParamValue& value);

enum class RecordKind { Event, SuperProperties, UserProperties, UserOnceProperties };
const char* RecordKindName(RecordKind kind);

struct AnalyticsRecord {
    std::string service;  // "thinkingdata" (the analytics service) or "osprindle" (the publisher)
    RecordKind kind = RecordKind::Event;
    std::string name;     // the event name; empty for property uploads
    ParamMap params;

    // One line of the event log: {"service", "kind", "name", "params": [{"key", "type", "value"}...]}.
    nlohmann::json ToJson() const;
};

}  // namespace Quarn::Analytics
