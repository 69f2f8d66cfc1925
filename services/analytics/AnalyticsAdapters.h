// The analytics adapters: ThinkingDataAdapter (the analytics service) and
// OsprindleDataAdapter (the publisher's tracking through its SDK bridge), the
// placeholder TelvaneAdapter, and the scene components GlimmerlyManager and
// FPSAnalytics. In this build both services' SDKs are the local event sink
// (AnalyticsSinks): every record names the service it was meant for.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "foundation/Singleton.h"
#include "services/analytics/AnalyticsRecord.h"

namespace Quarn::Analytics {

// Base of the two real adapters: a lazily created plain-object singleton.
template <class T>
class AnalyticsData : public QuarnCommon::SingletonPlain<T> {
public:
    virtual void Init() = 0;
    virtual void Init(const std::string& appId, const std::string& serverUrl, bool debug) = 0;
    virtual void SendCustomEvent(const std::string& eventName, const ParamMap& params) = 0;
    virtual void SetSuperProperties(const ParamMap& params) = 0;
    virtual void SetUserOnceProperties(const ParamMap& params) = 0;
    virtual void SetUserProperties(const ParamMap& params) = 0;
};

class ThinkingDataAdapter : public AnalyticsData<ThinkingDataAdapter> {
public:
    static constexpr const char* kService = "thinkingdata";
    // The receiver when the channel names none (never contacted in this build).
    static constexpr const char* kDefaultServerUrl = "https://receiver.thinkingdata.cn";

    // Initialises from the channel configuration, then sets the once-only
    // user property "channel" to the channel name.
    void Init() override;
    // Initialises the SDK with all automatic tracking and its own logging set
    // to `debug`; from then on sends are no longer dropped.
    void Init(const std::string& appId, const std::string& serverUrl, bool debug) override;
    void SendCustomEvent(const std::string& eventName, const ParamMap& params) override;
    void SetSuperProperties(const ParamMap& params) override;
    void SetUserOnceProperties(const ParamMap& params) override;
    void SetUserProperties(const ParamMap& params) override;

    // True until initialised: every send and property call is dropped silently.
    bool needInit = true;
    // The SDK's tracking-enabled flag (AnalyticsHelper reuses its scratch map while set).
    bool trackingEnabled = true;
    std::string appId;
    std::string serverUrl;
    bool debug = false;

private:
    void Write(RecordKind kind, const std::string& name, const ParamMap& params);
};

class OsprindleDataAdapter : public AnalyticsData<OsprindleDataAdapter> {
public:
    static constexpr const char* kService = "osprindle";
    // Hands the application's package identifier to the SDK bridge in its two set-up calls.
    void Init() override;
    void Init(const std::string&, const std::string&, bool) override {}
    void SendCustomEvent(const std::string& eventName, const ParamMap& params) override;
    // The maps go to the bridge as events named "Super", "UserOnce" and "User".
    void SetSuperProperties(const ParamMap& params) override { SendCustomEvent("Super", params); }
    void SetUserOnceProperties(const ParamMap& params) override { SendCustomEvent("UserOnce", params); }
    void SetUserProperties(const ParamMap& params) override { SendCustomEvent("User", params); }
};

// A further publisher's tracking; nothing is sent and the user id stays empty.
class TelvaneAdapter : public QuarnCommon::SingletonPlain<TelvaneAdapter> {
public:
    bool needInit = true;
    const std::string& Uid() const { return _uid; }
    // The publisher SDK that would fill the id is not in this build; tests
    // set one to see where it goes.
    void SetUidForTests(std::string uid) { _uid = std::move(uid); }
    void Init() {}
    template <class V>
    void SendCustomEvent(const std::string&, const V&) {}

private:
    std::string _uid;
};

// A placeholder analytics component: its sends do nothing. (Its scene switch
// on creation, a scene by build index, has no counterpart here.)
class GlimmerlyManager : public engine::Component {
public:
    static inline bool needInit = true;
    void Awake() override { needInit = false; }
    static void SendCustomEvent(const std::string&, const ParamMap&) {}
    static void SendGameStartEvent(const std::string&) {}
    static void SendGameFinishEvent(const std::string&, bool, int) {}
};

// Counts frames and lag frames (over 1/30 s of unscaled time); nothing reads them.
class FPSAnalytics : public engine::Component {
public:
    void OnEnable() override;
    void Update() override;
    int totalFrame = 0;
    int lagFrame = 0;
    float totalTime = 0.0f;
};

}  // namespace Quarn::Analytics
