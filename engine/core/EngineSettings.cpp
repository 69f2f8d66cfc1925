// Start-up settings and the default locations of saves and logs.
#include "engine/core/EngineSettings.h"

#include <cstdlib>

namespace engine {

EngineSettings& EngineSettings::Instance() {
    static EngineSettings settings;
    return settings;
}

namespace {
std::string XdgDir(const char* var, const char* fallbackBelowHome) {
    const char* v = std::getenv(var);
    if (v && *v == '/') return v;  // the XDG rules ignore relative values
    const char* home = std::getenv("HOME");
    std::string base = (home && *home) ? home : ".";
    return base + "/" + fallbackBelowHome;
}
}  // namespace

std::string EngineSettings::DefaultSavePath() { return XdgDir("XDG_DATA_HOME", ".local/share") + "/gear-defence/save.db"; }
std::string EngineSettings::DefaultLogPath() { return XdgDir("XDG_STATE_HOME", ".local/state") + "/gear-defence/game.log"; }

}  // namespace engine
