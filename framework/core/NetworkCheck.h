// Pings a configured address every few seconds and tells the player when the
// connection is lost or comes back. The address is a setting of the channel
// configuration; empty turns the check off.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"

// What the check uses of its neighbours. httpGet is the engine's HTTP client.
// The channel configuration sets the address (PlatformStartup) and the UI kit
// the dialog and the tip (UIKit::RegisterComponents: the network-loss dialog
// UICommonConfirmPage.OpenNetDisconnectTipsPage and UITipsModule.ShowDictTips).
// The defaults, for builds without those libraries: no address (check off,
// the desktop build's setting), a loss that is logged and holds one pause of
// the world, and a tip that is logged.
struct NetworkCheckServices {
    std::function<std::string()> pingAddress;
    // GET url with a time-out and a redirect limit; done(true) on success.
    std::function<void(const std::string& url, float timeoutSeconds, int redirectLimit, std::function<void(bool)> done)>
        httpGet;
    std::function<void()> openNetDisconnectTipsPage;
    std::function<void(const std::string& languageKey, float seconds)> showDictTips;

    static NetworkCheckServices& Get();
    static void Reset();
    // The default dialog: whether it is open, and its confirm (releases the pause it took).
    static bool DisconnectDialogOpen();
    static void ConfirmDisconnectDialog();
};

class NetworkCheck : public engine::Component {
public:
    static constexpr float REFRESH_RATE = 3.0f;
    static constexpr float kTimeoutSeconds = 3.0f;

    NetworkCheck() = default;
    NetworkCheck(const NetworkCheck& o) : engine::Component(o), url(o.url) {}

    bool IsNetStatus() const { return isNetStatus; }
    int FluctuateCount() const { return fluctuateCount; }
    bool IsDone() const { return isDone; }

    // The address to ping, taken from the channel configuration on the first frame.
    std::string url;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // One step of the check with the given unscaled frame time (tests).
    void Step(float unscaledDelta);

private:
    void SendRequest();
    void OnAnswer(bool ok);
    void SetNetStatus(bool value);

    bool isNetStatus = false;
    float lastRefreshTime = 0.0f;
    int fluctuateCount = 0;
    bool isDone = false;
    int m_requestId = 0;  // answers of a request made before destruction are dropped
    bool m_alive = true;
};
