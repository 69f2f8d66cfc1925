/*
 * Fills the hooks of other modules with calls into the platform layer and registers its component
 * types by name. The hooks look up the platform or the configuration at each call, so Install can
 * run before a platform exists.
 */
#include "framework/platform/PlatformStartup.h"

#include "engine/core/ComponentRegistry.h"
#include "foundation/FoundationServices.h"
#include "framework/core/GameInstanceServices.h"
#include "framework/core/NetworkCheck.h"
#include "framework/platform/AdAdapters.h"
#include "framework/platform/DebugShareAdapter.h"
#include "framework/platform/Platform.h"

void PlatformStartup::Install() {
    using namespace Quarn::Channel;
    GameInstanceServices::Get().initPlatform = [](std::function<void()> onReady) { Platform::InitPlatform(onReady); };
    NetworkCheckServices::Get().pingAddress = [] { return ChannelConfig::Instance()->pingAddress; };
    // Without a platform, or with one that has no vibration service, the request is silently
    // dropped.
    Quarn::FoundationServices::Instance().vibrate = [](bool isLong) {
        if (Platform* p = Platform::Current())
            if (VibrationSystem* v = p->Vibration()) v->Vibrate(isLong);
    };
    engine::RegisterComponentType<ChannelShowOnEnable>("ChannelShowOnEnable");
    engine::RegisterComponentType<UIDebugRewardAdPage>("UIDebugRewardAdPage");
    engine::RegisterComponentType<UIDebugInsertAdPage>("UIDebugInsertAdPage");
    engine::RegisterComponentType<UIDebugSharePage>("UIDebugSharePage");
}
