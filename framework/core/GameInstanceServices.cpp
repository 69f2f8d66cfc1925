#include "framework/core/GameInstanceServices.h"

#include "framework/core/FrameworkLog.h"

namespace {
GameInstanceServices Defaults() {
    GameInstanceServices s;
    s.initPlatform = [](std::function<void()> onReady) {
        FrameworkLog::Info("platform: debug platform ready");
        if (onReady) onReady();
    };
    s.initAds = [] { FrameworkLog::Info("ads: no advertisement service in this build"); };
    s.initAnalytics = [] {};
    s.sendLoadingHomeEvent = [] { FrameworkLog::Info("analytics: loading_step step=loading_page_show"); };
    s.sendLoadedGameEvent = [] { FrameworkLog::Info("analytics: loading_step step=see_gamescreen_succ"); };
    return s;
}
}  // namespace

GameInstanceServices& GameInstanceServices::Get() {
    static GameInstanceServices s = Defaults();
    return s;
}

void GameInstanceServices::Reset() { Get() = Defaults(); }
