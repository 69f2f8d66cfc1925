// The settings page's hooks: its switch and pass-exit events go to the
// analytics facade through its door; addresses open through the platform.
#include <string>

#include "engine/platform/PlatformServices.h"
#include "foundation/LogSystem.h"
#include "meta/settings/SettingsNeighbours.h"
#include "framework/core/AnalyticsDoor.h"

namespace {

void SendSwitch(const std::string& eventName, bool on) {
    Quarn::Analytics::AnalyticsDoor::Get().SendSwitchEvent(eventName, on);
}

void SendPassExit(int32_t passID, int32_t waveIndex) {
    constexpr int32_t kPassExit = 5;
    Quarn::Analytics::AnalyticsDoor::Get().SendLevelEvent(kPassExit, passID, waveIndex);
}

void OpenUrl(const std::string& url) {
    engine::Status s = engine::PlatformServices::Instance().urlOpener().Open(url);
    if (!s.ok()) LogUtil::Error("settings: cannot open the address: " + s.message());
}

}  // namespace

// The defaults are filled in once, on the first call. The reference is to the one shared object,
// so a replaced hook is seen by every later caller until Reset().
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

// Assigns into the same object, so references from Get() stay valid. A new hook needs its default
// both here and in Get(), or a replacement would survive the reset.
void SettingsNeighbours::Reset() {
    SettingsNeighbours& n = Get();
    n.sendSwitchEvent = SendSwitch;
    n.sendPassExit = SendPassExit;
    n.openUrl = OpenUrl;
}
