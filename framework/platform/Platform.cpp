/*
 * Builds the process's platform from the channel configuration and owns it. InitPlatform picks a
 * class by type, that class's constructor passes a finished set of services to its base, and Init
 * then marks the platform ready and calls back. Owned keeps the object alive until another
 * platform replaces it or ResetForTests drops it.
 */
#include "framework/platform/Platform.h"

#include "engine/core/Engine.h"
#include "framework/platform/PlatformPageServices.h"

namespace Quarn::Channel {

namespace {
std::unique_ptr<Platform>& Owned() {
    static std::unique_ptr<Platform> p;
    return p;
}

// The two flags give three variants: Debug (true, false) has a shortcut service, Test (false,
// true) has the test reward advertisement, and Desktop (false, false) has neither. Without the
// first flag Shortcut() returns null, so callers must check it.
PlatformParts DebugParts(bool withShortcut, bool testAds) {
    PlatformParts p;
    if (testAds) p.rewardAd = std::make_unique<TestRewardAdAdapter>();
    else p.rewardAd = std::make_unique<DebugRewardAdAdapter>();
    p.insertAd = std::make_unique<DebugInsertAdAdapter>();
    p.saveSystem = std::make_unique<EnginePlayerPrefs>();
    if (withShortcut) p.shortcut = std::make_unique<DebugShortcut>();
    p.safeArea = std::make_unique<EngineSafeArea>();
    p.vibration = std::make_unique<EnginePhoneVibration>();
    return p;
}

PlatformParts OsprindleParts() {
    PlatformParts p;
    p.shortcut = std::make_unique<ShortcutSystem>();
    p.saveSystem = std::make_unique<EnginePlayerPrefs>();
    p.rewardAd = std::make_unique<OsprindleRewardAdAdapter>();
    p.insertAd = std::make_unique<OsprindleInsertAdAdapter>();
    p.vibration = std::make_unique<EnginePhoneVibration>();
    p.safeArea = std::make_unique<EngineSafeArea>();
    return p;
}
}  // namespace

// The text is empty both when no lookup is bound and when the bound lookup returns null.
std::string Platform::UserGUID() const {
    auto& guid = PlatformPageServices::Get().channelGuid;
    const std::string* g = guid ? guid() : nullptr;
    return g ? *g : std::string();
}

void Platform::ExitGame() { engine::Application::Quit(); }

DebugPlatform::DebugPlatform() : PlatformWithParts(DebugParts(true, false)) {}
TestPlatform::TestPlatform() : PlatformWithParts(DebugParts(false, true)) {}
DesktopPlatform::DesktopPlatform() : PlatformWithParts(DebugParts(false, false)) {}
OsprindlePlatform::OsprindlePlatform() : PlatformWithParts(OsprindleParts()) {
    // The publisher SDK's set-up, once, right after the platform is published.
    OsprindleSdkBridge::Shared().SetUpApplication(kPackageId);
    OsprindleSdkBridge::Shared().SetUpAds(kPackageId);
}

void Platform::InitPlatform(const std::function<void()>& onComplete) {
    const E_PlatformType type = ChannelConfig::Instance()->platformType;
    std::unique_ptr<Platform> created;
    switch (type) {
        // Editor shares the debug platform, so Type() then answers Debug, not Editor.
        case E_PlatformType::Editor:
        case E_PlatformType::Debug: created = std::make_unique<DebugPlatform>(); break;
        case E_PlatformType::Test: created = std::make_unique<TestPlatform>(); break;
        case E_PlatformType::Desktop: created = std::make_unique<DesktopPlatform>(); break;
        case E_PlatformType::Osprindle: created = std::make_unique<OsprindlePlatform>(); break;
        // Returns before Owned is touched: an earlier platform stays in place and onComplete is
        // not called.
        default: return;
    }
    // Taken now because the move below empties `created`. The new platform is fully constructed
    // before that move destroys the old one, so both exist for a moment.
    Platform* p = created.get();
    // A second platform replaces the first (the last one constructed wins).
    Owned() = std::move(created);
    p->Init(onComplete);
}

void Platform::ResetForTests() {
    Owned().reset();
    OsprindleSdkBridge::ResetForTests();
}

}  // namespace Quarn::Channel
