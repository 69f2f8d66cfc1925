/*
 * Tests where UserPaths puts the data and state directories for a given environment, and how the
 * directory helpers create missing folders. The environment comes from a lookup function passed
 * in, so the process's own variables are neither read nor changed by the tables. The directory
 * tests work inside a temporary folder.
 */
#include "engine/platform/UserPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "TempDir.h"

namespace engine {
namespace {

struct PathCase {
    std::map<std::string, std::string> env;
    std::string dataDir;
    std::string stateDir;
};

TEST(UserPaths, FollowsXdgRules) {
    // The trailing slash in "/s/" must not be doubled in the result. An empty variable counts as
    // unset, so the state directory falls back to the one under HOME.
    const PathCase cases[] = {
        {{{"HOME", "/home/p"}}, "/home/p/.local/share/gear-defence", "/home/p/.local/state/gear-defence"},
        {{{"HOME", "/home/p"}, {"XDG_DATA_HOME", "/d"}, {"XDG_STATE_HOME", "/s/"}},
         "/d/gear-defence",
         "/s/gear-defence"},
        // Relative values are invalid and ignored.
        {{{"HOME", "/home/p"}, {"XDG_DATA_HOME", "rel/data"}, {"XDG_STATE_HOME", ""}},
         "/home/p/.local/share/gear-defence",
         "/home/p/.local/state/gear-defence"},
    };
    for (const PathCase& c : cases) {
        // Returns null for a variable that is not in the map, which keeps "unset" apart from "set
        // but empty". The returned pointer refers to the map's own string, which outlives the
        // call.
        const UserPaths paths = UserPaths::FromEnvironment([&](const char* name) -> const char* {
            auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(paths.DataDir(), c.dataDir);
        EXPECT_EQ(paths.StateDir(), c.stateDir);
        EXPECT_EQ(paths.DefaultSavePath(), c.dataDir + "/save.db");
        EXPECT_EQ(paths.DefaultLogPath(), c.stateDir + "/game.log");
    }
    // Without HOME the password database still gives an absolute home.
    const UserPaths noHome = UserPaths::FromEnvironment([](const char*) -> const char* { return nullptr; });
    EXPECT_EQ(noHome.DataDir().front(), '/');
}

TEST(UserPaths, EnsureDirectoryCreatesAndReportsBlockers) {
    test::TempDir dir;
    ASSERT_TRUE(EnsureDirectory(dir / "a/b/c").ok());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
    // A directory that already exists counts as success, so callers can repeat the call.
    EXPECT_TRUE(EnsureDirectory(dir / "a/b/c").ok());
    ASSERT_TRUE(EnsureParentDirectory(dir / "x/y/save.db").ok());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "x/y"));

    // A regular file in the middle of the path cannot hold a subdirectory, and the message must
    // give the full path asked for.
    std::ofstream(dir / "file") << "x";
    const Status s = EnsureDirectory(dir / "file/sub");
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find(dir / "file/sub"), std::string::npos) << s.message();
    EXPECT_NE(s.message().find("is not a directory"), std::string::npos) << s.message();
}

}  // namespace
}  // namespace engine
