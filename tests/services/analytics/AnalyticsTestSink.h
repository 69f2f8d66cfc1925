// The real analytics facade over a recording sink, for the tests of every
// library that reports events: Install() opens the door, initialises the
// analytics service's adapter and keeps what it is sent; Sent() lists the
// analytics service's events with their parameters as JSON.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/analytics/AnalyticsAdapters.h"
#include "services/analytics/AnalyticsStartup.h"
#include "services/analytics/Manager.h"

namespace analyticstest {

struct SentEvent {
    std::string name;
    nlohmann::json params;  // object, in the order the parameters were added
};

inline std::shared_ptr<Quarn::Analytics::RecordingSink>& Sink() {
    static std::shared_ptr<Quarn::Analytics::RecordingSink> s;
    return s;
}

inline void Install() {
    AnalyticsStartup::ResetForTests();
    Sink() = std::make_shared<Quarn::Analytics::RecordingSink>();
    AnalyticsStartup::Install(Sink());
    Quarn::Analytics::ThinkingDataAdapter::Instance().Init("test", "", false);
}

// Forgets what was sent and any half-collected parameters.
inline void Reset() {
    Quarn::Analytics::Manager::ResetForTests();
    if (Sink()) Sink()->records.clear();
}

inline std::vector<SentEvent> Sent() {
    std::vector<SentEvent> out;
    if (!Sink()) return out;
    for (const auto& r : Sink()->Events()) {
        nlohmann::json params = nlohmann::json::object();
        for (const auto& [key, value] : r.params.Entries()) params[key] = Quarn::Analytics::ToJson(value);
        out.push_back({r.name, std::move(params)});
    }
    return out;
}

}  // namespace analyticstest
