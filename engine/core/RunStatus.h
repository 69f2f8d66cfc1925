// What a run reports at its end besides a clean stop: whether the start-up
// loading stopped on an error (a table, template or scene that could not be
// read) and nothing has got it going again. The game executable turns a
// stopped load into a non-zero exit code, so scripts and CI can tell; a
// headless run with no frame limit ends at once, as nobody is there to retry.
//
// Each stop carries a key naming the part that stopped ("loading steps",
// "start scene", ...): a retry of that part clears only its own stop.
// Main thread only.
#pragma once

#include <functional>
#include <string>

namespace engine {

class RunStatus {
public:
    // Records (or replaces) the stop of `key` with its reason and tells the listener.
    static void LoadingStopped(const std::string& key, const std::string& reason);
    // The part `key` starts again (a retry): its stop no longer stands.
    static void LoadingResumed(const std::string& key);
    static bool IsLoadingStopped();
    // The reasons of the stops that stand, in the order they were reported,
    // joined by "; " (empty when none).
    static std::string StopReason();
    // Called with the reason on every stop; empty removes it.
    static void SetStopListener(std::function<void(const std::string& reason)> listener);
    static void ResetForTests();
};

}  // namespace engine
