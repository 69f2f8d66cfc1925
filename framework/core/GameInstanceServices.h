// What the game instance calls at start-up in the platform layer: the
// platform library sets initPlatform when it installs. The default is the
// debug platform, which is ready at once, so the ready callback runs inside
// initPlatform as the channel's platform would do it. The ready callback
// initialises the advertisement facade (AdsDoor); analytics is reached
// through AnalyticsDoor.
#pragma once

#include <functional>

struct GameInstanceServices {
    // Platform.InitPlatform(onReady).
    std::function<void(std::function<void()> onReady)> initPlatform;

    static GameInstanceServices& Get();
    // Back to the logging defaults.
    static void Reset();
};
