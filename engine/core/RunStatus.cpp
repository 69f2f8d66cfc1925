/*
 * Keeps the standing load stops in a list with at most one entry per key, next to a single
 * listener, in one static state. A report updates or appends its key's entry and then calls the
 * listener; a resume erases the entry without telling it. The stopped flag and the joined reason
 * are worked out from the list on each call.
 */
#include "engine/core/RunStatus.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct Stop {
    std::string key;
    std::string reason;
};

struct RunStatusState {
    std::vector<Stop> stops;
    std::function<void(const std::string&)> listener;
};

RunStatusState& S() {
    static RunStatusState s;
    return s;
}

}  // namespace

void RunStatus::LoadingStopped(const std::string& key, const std::string& reason) {
    auto& stops = S().stops;
    auto it = std::find_if(stops.begin(), stops.end(), [&](const Stop& s) { return s.key == key; });
    // A repeated key keeps its place, so its new reason appears where the old one stood.
    if (it != stops.end()) it->reason = reason;
    else stops.push_back({key, reason});
    // A copy: the listener may replace itself.
    if (auto listener = S().listener) listener(reason);
}

void RunStatus::LoadingResumed(const std::string& key) {
    auto& stops = S().stops;
    stops.erase(std::remove_if(stops.begin(), stops.end(), [&](const Stop& s) { return s.key == key; }), stops.end());
}

bool RunStatus::IsLoadingStopped() { return !S().stops.empty(); }

std::string RunStatus::StopReason() {
    std::string out;
    for (const Stop& s : S().stops) {
        if (!out.empty()) out += "; ";
        out += s.reason;
    }
    return out;
}

void RunStatus::SetStopListener(std::function<void(const std::string&)> listener) {
    S().listener = std::move(listener);
}

void RunStatus::ResetForTests() { S() = RunStatusState{}; }

}  // namespace engine
