/*
 * Works out the user's data and state directories from environment variables and creates
 * directories on request. Variables are read through a callable, so the process environment and a
 * supplied one take the same route. Computing the paths creates nothing; EnsureDirectory or
 * EnsureParentDirectory has to run before a file is written there.
 */
#include "engine/platform/UserPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace engine {
namespace {

std::string HomeDir(const std::function<const char*(const char*)>& getenv) {
    if (const char* home = getenv("HOME"); home && home[0] == '/') return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
    return "/tmp";
}

std::string BaseDir(const std::function<const char*(const char*)>& getenv, const char* var,
                    const std::string& home, const char* fallback) {
    if (const char* value = getenv(var); value && value[0] == '/') {
        // Trailing slashes are dropped so that the app folder can be appended with one: "/data//"
        // becomes "/data". The size check in the loop keeps a plain "/" from becoming empty.
        std::string dir = value;
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        return dir;
    }
    return home + fallback;
}

}  // namespace

UserPaths UserPaths::FromEnvironment() {
    return FromEnvironment([](const char* name) -> const char* { return std::getenv(name); });
}

UserPaths UserPaths::FromEnvironment(const std::function<const char*(const char*)>& getenv) {
    const std::string home = HomeDir(getenv);
    UserPaths paths;
    paths.dataDir_ = BaseDir(getenv, "XDG_DATA_HOME", home, "/.local/share") + "/" + kAppFolder;
    paths.stateDir_ = BaseDir(getenv, "XDG_STATE_HOME", home, "/.local/state") + "/" + kAppFolder;
    return paths;
}

Status EnsureDirectory(const std::string& dir) {
    namespace fs = std::filesystem;
    // A bare file name such as "save.db" has an empty parent path, so there is nothing to create.
    if (dir.empty()) return Status::Ok();
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return Status::Ok();
    // Create level by level so new folders get owner-only permissions.
    fs::path path(dir);
    fs::path current;
    // For "/a/b" current becomes "/", then "/a", then "/a/b".
    for (const auto& part : path) {
        current /= part;
        if (fs::is_directory(current, ec)) continue;
        if (fs::exists(current, ec)) {
            return Status::Error("cannot create directory '" + dir + "': '" + current.string() +
                                 "' exists and is not a directory");
        }
        // create_directory also returns false, with no error set, when the directory already
        // exists, so the error code decides.
        if (!fs::create_directory(current, ec) && ec) {
            std::error_code again;
            if (fs::is_directory(current, again)) continue;  // made meanwhile by someone else
            return Status::Error("cannot create directory '" + dir + "': " + ec.message());
        }
        // Existing folders were skipped above, so their permissions stay as they are.
        fs::permissions(current, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    return Status::Ok();
}

Status EnsureParentDirectory(const std::string& filePath) {
    const std::filesystem::path parent = std::filesystem::path(filePath).parent_path();
    return EnsureDirectory(parent.string());
}

}  // namespace engine
