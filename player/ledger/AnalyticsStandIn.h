// The analytics facade as the ledger and the tower pages use it: a pending
// parameter set, the common parameters and custom events.
//
// STAND-IN for the analytics manager of the services library (not built
// yet): events are kept in memory and handed to an optional sink; nothing is
// sent anywhere. When the services library lands, these three calls forward
// to it and nothing else in the player libraries changes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class AnalyticsManager {
public:
    struct SentEvent {
        std::string name;
        nlohmann::json params;  // object
    };
    using Sink = std::function<void(const SentEvent&)>;

    // Sets one parameter of the pending set.
    static void AddParam(const std::string& key, const nlohmann::json& value);
    // "login_day", "player_unlock_lv", "player_select_lv", "diamond_count",
    // "coin_count", "total_ipu" while the player record is loaded.
    static void AddCommonParams();
    // Sends the event with the pending parameters and empties the set.
    static void SendCustomEvent(const std::string& eventName);

    static void SetSink(Sink sink);
    // Events sent since the last reset (kept for the developer console and tests).
    static const std::vector<SentEvent>& Sent();
    static void Reset();
};
