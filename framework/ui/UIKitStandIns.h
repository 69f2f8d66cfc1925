// STAND-IN hooks for services of later subsystems that the UI kit calls:
// the battle record's exit flag (GamePlayDatabase.isExitGame) and the platform restart
// (Platform.RestartGame) and the script variables
// (GameModule_GlobalVar.GetFloat, bound by the script library). Each subsystem sets its hook when it lands; an
// empty hook does nothing. Tests set them to observe the calls. The current
// run's level and wave (TempSaveData.level / wave) are set by the player data
// library (PlayerPages::Install).
#pragma once

#include <functional>
#include <string>

struct UIKitStandIns {
    std::function<void()> markExitGame;
    std::function<void()> restartGame;
    std::function<int()> tempLevel;
    std::function<int()> tempWave;
    std::function<float(const std::string& key)> globalVarFloat;

    static UIKitStandIns& Get() {
        static UIKitStandIns hooks;
        return hooks;
    }
    static void Reset() { Get() = UIKitStandIns{}; }
};
