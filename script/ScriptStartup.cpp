/*
 * Connects the script library to engine resets, loading and the UI kit through hooks; Install sets
 * them, and BindLoading can redo the prewarm hook alone.
 */
#include "script/ScriptStartup.h"

#include "engine/core/Engine.h"
#include "framework/loading/LoadingNeighbours.h"
#include "framework/ui/UIKitHooks.h"
#include "script/GameModule_GlobalVar.h"
#include "script/ScriptConfig.h"
#include "script/ScriptGameState.h"

void ScriptStartup::BindLoading() {
    LoadingNeighbours::Get().prewarmScripts = [](std::function<void()> done,
                                                 std::function<void(const std::string&)> fail) {
        ScriptUtil::Prewarm(std::move(done), std::move(fail));
    };
}

void ScriptStartup::Install() {
    static bool hooked = false;
    // A repeated Install must not add the reset hook twice; the other bindings are simply set
    // again.
    if (!hooked) {
        hooked = true;
        engine::Engine::AddResetHook("script", [] {
            ScriptUtil::Clear();
            ScriptGameState::Reset();
            TeachCombineTower::Reset();
        });
    }
    GameModule_GlobalVar::Install();
    BindLoading();
    UIKitHooks::Get().globalVarFloat = [](const std::string& key) { return GameModule_GlobalVar::Read(key); };
}
