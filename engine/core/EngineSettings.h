// Process-wide settings chosen at start-up (command line, environment) and read
// by engine services: where the save database and the log file live, where the
// data root is, whether the run is headless.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

struct EngineSettings {
    std::string savePath;  // the key-value store's database file
    std::string logPath;   // empty: console only
    std::string dataRoot;  // the assets' root folder
    bool headless = false;
    int64_t frames = -1;   // frames to run; -1 until quit
    uint64_t seed = 0;
    bool seedGiven = false;

    static EngineSettings& Instance();
    static void ResetForTests() { Instance() = EngineSettings{}; }

    // $XDG_DATA_HOME/gear-defence/save.db (or ~/.local/share/gear-defence/save.db).
    static std::string DefaultSavePath();
    // $XDG_STATE_HOME/gear-defence/game.log (or ~/.local/state/gear-defence/game.log).
    static std::string DefaultLogPath();
};

}  // namespace engine
