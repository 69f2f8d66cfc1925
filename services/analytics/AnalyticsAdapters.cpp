/*
 * Turns adapter calls into records tagged with a service name and passes them to AnalyticsSinks.
 * ThinkingDataAdapter funnels its sends through one private Write, which drops them until the
 * three-argument Init has run. OsprindleDataAdapter has no such gate, so its events reach the sink
 * even before Init. The frame counter is independent of both: it restarts its totals when enabled
 * and adds to them on each update.
 */
#include "services/analytics/AnalyticsAdapters.h"

#include "engine/core/Time.h"
#include "framework/platform/AdAdapters.h"
#include "framework/platform/ChannelConfig.h"
#include "framework/platform/Platform.h"
#include "services/analytics/AnalyticsSink.h"

namespace Quarn::Analytics {

void ThinkingDataAdapter::Init() {
    Quarn::Channel::ChannelConfig* config = Quarn::Channel::ChannelConfig::Instance();
    const Quarn::Channel::ThinkingDataConfig& tk = config->tkConfig;
    // Must come before SetUserOnceProperties below: this call clears needInit, and while that is
    // set Write would silently drop the channel property.
    Init(tk.appId, tk.serverUrl.empty() ? std::string(kDefaultServerUrl) : tk.serverUrl, tk.debug);
    ParamMap once;
    once.Set("channel", config->channel);
    SetUserOnceProperties(once);
}

void ThinkingDataAdapter::Init(const std::string& id, const std::string& url, bool dbg) {
    appId = id;
    serverUrl = url;
    debug = dbg;
    needInit = false;
}

void ThinkingDataAdapter::Write(RecordKind kind, const std::string& name, const ParamMap& params) {
    if (needInit) return;
    AnalyticsSinks::Write(AnalyticsRecord{kService, kind, name, params});
}

void ThinkingDataAdapter::SendCustomEvent(const std::string& eventName, const ParamMap& params) {
    Write(RecordKind::Event, eventName, params);
}
// Property uploads carry an empty name; the record kind alone tells them apart.
void ThinkingDataAdapter::SetSuperProperties(const ParamMap& params) { Write(RecordKind::SuperProperties, "", params); }
void ThinkingDataAdapter::SetUserOnceProperties(const ParamMap& params) {
    Write(RecordKind::UserOnceProperties, "", params);
}
void ThinkingDataAdapter::SetUserProperties(const ParamMap& params) { Write(RecordKind::UserProperties, "", params); }

void OsprindleDataAdapter::Init() {
    auto& bridge = Quarn::Channel::OsprindleSdkBridge::Shared();
    bridge.SetUpTracking(Quarn::Channel::OsprindlePlatform::kPackageId);
    bridge.SetUpTrackingUser(Quarn::Channel::OsprindlePlatform::kPackageId);
}

void OsprindleDataAdapter::SendCustomEvent(const std::string& eventName, const ParamMap& params) {
    AnalyticsSinks::Write(AnalyticsRecord{kService, RecordKind::Event, eventName, params});
}

void FPSAnalytics::OnEnable() {
    totalFrame = 0;
    lagFrame = 0;
    totalTime = 0.0f;
}

void FPSAnalytics::Update() {
    const float dt = engine::Time::unscaledDeltaTime();
    totalTime += dt;
    ++totalFrame;
    // The comparison is strict and uses real frame time, so changing the game's time scale does
    // not create lag frames. A 0.040 s frame counts, a 0.016 s frame does not.
    if (dt > 1.0f / 30.0f) ++lagFrame;
}

}  // namespace Quarn::Analytics
