/*
 * Holds one table of start-up hooks, built with the debug platform on the first Get; Reset
 * overwrites that same object, so references to it stay valid.
 */
#include "framework/core/GameInstanceServices.h"

#include "framework/core/FrameworkLog.h"

namespace {
GameInstanceServices Defaults() {
    GameInstanceServices s;
    s.initPlatform = [](std::function<void()> onReady) {
        FrameworkLog::Info("platform: debug platform ready");
        if (onReady) onReady();
    };
    return s;
}
}  // namespace

GameInstanceServices& GameInstanceServices::Get() {
    static GameInstanceServices s = Defaults();
    return s;
}

void GameInstanceServices::Reset() { Get() = Defaults(); }
