// The UI kit's door to the libraries above it (an empty hook does nothing;
// tests install their own). The run's level and wave (TempSaveData) are
// installed by PlayerPages::Install, the script variables (GameModule_GlobalVar)
// by ScriptStartup::Install. The network-lost restart (mark the battle record
// as leaving, then restart the game) is installed only by a platform that can
// restart; the debug platform cannot, so those two stay empty here.
//
#pragma once

#include <functional>
#include <string>

struct UIKitHooks {
    std::function<void()> markExitGame;
    std::function<void()> restartGame;
    std::function<int()> tempLevel;
    std::function<int()> tempWave;
    std::function<float(const std::string& key)> globalVarFloat;

    static UIKitHooks& Get() {
        static UIKitHooks hooks;
        return hooks;
    }
    static void Reset() { Get() = UIKitHooks{}; }
};
