// The user's directories for the game, after the XDG base-directory rules:
// saves under the data directory, logs under the state directory.
#pragma once

#include <functional>
#include <string>

#include "engine/platform/Status.h"

namespace engine {

class UserPaths {
public:
    // Folder name below the base directories.
    static constexpr const char* kAppFolder = "gear-defence";
    static constexpr const char* kSaveFileName = "save.db";
    static constexpr const char* kLogFileName = "game.log";

    // Reads the environment of this process.
    static UserPaths FromEnvironment();
    // Reads variables through `getenv` (null for unset); used by tests. The
    // home directory is $HOME, else the password database's entry, else "/tmp".
    static UserPaths FromEnvironment(const std::function<const char*(const char*)>& getenv);

    // $XDG_DATA_HOME/gear-defence, default ~/.local/share/gear-defence. A relative
    // XDG value is ignored, as the base-directory rules require.
    const std::string& DataDir() const { return dataDir_; }
    // $XDG_STATE_HOME/gear-defence, default ~/.local/state/gear-defence.
    const std::string& StateDir() const { return stateDir_; }
    std::string DefaultSavePath() const { return dataDir_ + "/" + kSaveFileName; }
    std::string DefaultLogPath() const { return stateDir_ + "/" + kLogFileName; }

private:
    std::string dataDir_;
    std::string stateDir_;
};

// Creates `dir` and its parents (mode 0700 for new ones); an error names the
// directory and the system's reason.
Status EnsureDirectory(const std::string& dir);
// Creates the folder that will hold `filePath`.
Status EnsureParentDirectory(const std::string& filePath);

}  // namespace engine
