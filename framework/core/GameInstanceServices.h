// What the game instance calls at start-up in the platform layer and the
// analytics and advertisement services.
// STAND-IN: those services are built by later subsystems; until they set these
// hooks the defaults below only log. Platform: the desktop channel has the
// debug platform, which is ready at once, so the ready callback runs inside
// initPlatform as the channel's platform would do it.
#pragma once

#include <functional>

struct GameInstanceServices {
    // Platform.InitPlatform(onReady).
    std::function<void(std::function<void()> onReady)> initPlatform;
    // AdsUtils.InitAdsUtil, passed as the platform's ready callback.
    std::function<void()> initAds;
    // AnalyticsUtils.Init, SendLoadingHomeEvent, SendLoadedGameEvent.
    std::function<void()> initAnalytics;
    std::function<void()> sendLoadingHomeEvent;
    std::function<void()> sendLoadedGameEvent;

    static GameInstanceServices& Get();
    // Back to the logging defaults.
    static void Reset();
};
