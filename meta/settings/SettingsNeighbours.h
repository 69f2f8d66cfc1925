// What the settings views reach outside the UI kit: the analytics switch and
// level events and the platform's browser. Tests replace the calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct SettingsNeighbours {
    // Manager.SendSwitchEvent: "Music_Switch", "Sound_Switch" or "Vibrate_Switch" with the new state.
    std::function<void(const std::string& eventName, bool on)> sendSwitchEvent;
    // AnalyticsUtils.SendLevelEvent(PassExit, passID, waveIndex).
    std::function<void(int32_t passID, int32_t waveIndex)> sendPassExit;
    // Opens an address in the platform's browser.
    std::function<void(const std::string& url)> openUrl;

    static SettingsNeighbours& Get();
    // Back to the defaults (the analytics door and the platform's URL opener, SettingsNeighbours.cpp).
    static void Reset();
};
