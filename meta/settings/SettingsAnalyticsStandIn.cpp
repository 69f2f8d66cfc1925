// STAND-IN for the analytics facade's switch and level events (the services
// library is not on this branch yet): the events go through the landed
// analytics stand-in with the catalogue's names and value types, so the
// facade can take them over by replacing these two calls.
#include <string>

#include "engine/platform/PlatformServices.h"
#include "foundation/LogSystem.h"
#include "meta/settings/SettingsNeighbours.h"
#include "player/ledger/AnalyticsStandIn.h"

namespace {

void SendSwitch(const std::string& eventName, bool on) {
    // No common parameters: "on" is the text "True" or "False".
    AnalyticsManager::AddParam("on", on ? "True" : "False");
    AnalyticsManager::SendCustomEvent(eventName);
}

void SendPassExit(int32_t passID, int32_t waveIndex) {
    constexpr int kPassExit = 5;
    AnalyticsManager::AddParam("levelcompsteps", std::to_string(kPassExit));
    AnalyticsManager::AddParam("levelcompchapter", passID);
    AnalyticsManager::AddParam("levelcompnm", waveIndex + 1);
    AnalyticsManager::SendCustomEvent("levelcompleterate");
}

void OpenUrl(const std::string& url) {
    engine::Status s = engine::PlatformServices::Instance().urlOpener().Open(url);
    if (!s.ok()) LogUtil::Error("settings: cannot open the address: " + s.message());
}

}  // namespace

SettingsNeighbours& SettingsNeighbours::Get() {
    static SettingsNeighbours n = [] {
        SettingsNeighbours d;
        d.sendSwitchEvent = SendSwitch;
        d.sendPassExit = SendPassExit;
        d.openUrl = OpenUrl;
        return d;
    }();
    return n;
}

void SettingsNeighbours::Reset() {
    SettingsNeighbours& n = Get();
    n.sendSwitchEvent = SendSwitch;
    n.sendPassExit = SendPassExit;
    n.openUrl = OpenUrl;
}
