// A whole game run in-process on a scratch folder: its save, log and state
// under a fresh /tmp folder, the shipped data, headless, a fixed seed; then,
// once the caller has started the engine services, the game started as the
// executable's start callback does. The caller removes the folder when done.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "app/EngineSetup.h"
#include "app/GameStartup.h"
#include "engine/assets/Assets.h"
#include "engine/core/EngineSettings.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Scheduler.h"

namespace scratchgame {

// Makes the folder ("/tmp/<prefix>-XXXXXX") and sets the run up in it; the
// folder, or empty when it could not be made.
inline std::string Prepare(const std::string& prefix, uint64_t seed) {
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    const std::string dir = pattern;
    ::setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    engine::EngineSettings& settings = engine::EngineSettings::Instance();
    settings.savePath = dir + "/save.db";
    settings.logPath = dir + "/state/game.log";
    settings.dataRoot = GAME_DATA_DIR;
    settings.headless = true;
    settings.seed = seed;
    engine::Random::InitState(settings.seed);
    engine::Assets::SetRoot(settings.dataRoot);
    return dir;
}

// What the executable's start callback does on a 540 x 960 screen: the
// engine's output, every library installed, the start scene.
inline void StartLikeTheExecutable() {
    engine::Scheduler::MarkMainThread();
    engine::Screen::SetSize(540, 960);
    StartEngineOutput();
    GameStartup::InstallLibraries();
    engine::SceneManager::LoadScene("Start", engine::LoadSceneMode::Single, {});
}

}  // namespace scratchgame
