// The game executable started on a save it could not keep, as a player
// would start it: a second game on the same save, a save another program is
// writing, a read-only save file and folder. Each must stop the start with
// exit code 3 and a message naming the file, and leave the save as it was.
//
// The permission cases run the game as an unprivileged user when the suite
// runs as root (file modes do not bind root), on copies of the executable and
// the data that user can read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Unprivileged.h"

namespace {

using namespace std::chrono_literals;
constexpr auto kRunTimeout = 120s;  // a start under the sanitizers, with room

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One scratch folder for the runs of a test: logs and saves go there.
class GameRuns {
public:
    // `unprivileged`: runs go as the unprivileged user when this is root, on
    // links or copies of the executable and data inside the scratch folder
    // when the user cannot reach the build's.
    explicit GameRuns(bool unprivileged) : unprivileged_(unprivileged && testsupport::RunningAsRoot()) {
        exe_ = GAME_EXECUTABLE;
        data_ = GAME_DATA_DIR;
        if (unprivileged_) {
            exe_ = testsupport::ReachableForRunUser(exe_, dir_ / "gear_defence", /*executable=*/true);
            data_ = testsupport::ReachableForRunUser(data_, dir_ / "data");
        }
    }

    const testsupport::UnprivilegedDir& dir() const { return dir_; }

    // Starts the game headless on `save` for `frames` frames; its output goes
    // to `<dir>/<name>.out`.
    pid_t Start(const std::string& name, const std::string& save, int frames) {
        const std::vector<std::string> args = {exe_,    "--headless", "--frames", std::to_string(frames),
                                               "--seed", "7",         "--save",   save};
        const std::vector<std::string> env = {"XDG_STATE_HOME=" + (dir_ / "state"), "XDG_DATA_HOME=" + (dir_ / "data-home"),
                                              "HOME=" + dir_.path(), "GAME_DATA_DIR=" + data_};
        return testsupport::Spawn(args, env, Output(name), unprivileged_);
    }
    // Runs the game to its end; its exit code (-1: it did not end in time).
    int Run(const std::string& name, const std::string& save, int frames = 3) {
        return testsupport::WaitExit(Start(name, save, frames), kRunTimeout);
    }
    std::string Output(const std::string& name) const { return dir_ / (name + ".out"); }

private:
    testsupport::UnprivilegedDir dir_;
    bool unprivileged_;
    std::string exe_, data_;
};

// Waits until the output file holds `text`; false after the time-out.
bool WaitForOutput(const std::string& file, const std::string& text, std::chrono::seconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        if (ReadFile(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Whether the store holds `key`, read after every game has let go of it
// (immutable: nothing is locked or created beside the file).
bool SaveHasKey(const std::string& path, const std::string& key) {
    sqlite3* db = nullptr;
    bool found = false;
    const std::string uri = "file:" + path + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT 1 FROM kv WHERE key = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            found = sqlite3_step(stmt) == SQLITE_ROW;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return found;
}

TEST(GameSaveStart, SecondGameOnTheSameSaveStopsWithCode3) {
    GameRuns runs(/*unprivileged=*/false);
    const std::string save = runs.dir() / "save.db";
    const pid_t first = runs.Start("first", save, 1000000);
    // Whatever fails below, the first game does not outlive the test.
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0 && ::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
        }
    } reaper{first};
    ASSERT_TRUE(WaitForOutput(runs.Output("first"), "save database " + save, kRunTimeout))
        << ReadFile(runs.Output("first"));

    const int second = runs.Run("second", save);
    const std::string said = ReadFile(runs.Output("second"));
    EXPECT_EQ(second, 3) << said;
    EXPECT_NE(said.find(save), std::string::npos) << said;
    EXPECT_NE(said.find("another game"), std::string::npos) << said;

    // The first game played on and kept its save.
    ASSERT_EQ(::kill(first, 0), 0) << "the first game stopped";
    ::kill(first, SIGTERM);
    EXPECT_EQ(testsupport::WaitExit(first, kRunTimeout), 0) << ReadFile(runs.Output("first"));
    reaper.pid = -1;
    EXPECT_TRUE(SaveHasKey(save, "SettingData"));
}

TEST(GameSaveStart, SaveThatAnotherProgramIsWritingStopsTheStart) {
    GameRuns runs(/*unprivileged=*/false);
    const std::string save = runs.dir() / "save.db";
    ASSERT_EQ(runs.Run("create", save), 0) << ReadFile(runs.Output("create"));

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(save.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT OR REPLACE INTO kv VALUES('theirs', 'x');", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    const int code = runs.Run("blocked", save);
    const std::string said = ReadFile(runs.Output("blocked"));
    EXPECT_EQ(code, 3) << said;
    EXPECT_NE(said.find(save), std::string::npos) << said;
    EXPECT_NE(said.find("another game or program holds"), std::string::npos) << said;
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_TRUE(SaveHasKey(save, "theirs"));
}

// The save file and folder as a player who may not write them finds them.
TEST(GameSaveStart, UnwritableSaveStopsTheStartAndIsLeftAsItWas) {
    GameRuns runs(/*unprivileged=*/true);
    namespace fs = std::filesystem;
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

    // A save the player wrote earlier, then made read-only. The first run
    // also shows that the unprivileged user can play at all.
    const std::string file = runs.dir() / "save.db";
    ASSERT_EQ(runs.Run("create", file), 0) << ReadFile(runs.Output("create"));
    ASSERT_TRUE(SaveHasKey(file, "SettingData"));
    fs::permissions(file, readOnly);
    const std::string bytes = ReadFile(file);
    int code = runs.Run("read-only-file", file);
    std::string said = ReadFile(runs.Output("read-only-file"));
    EXPECT_EQ(code, 3) << said;
    EXPECT_NE(said.find(file), std::string::npos) << said;
    EXPECT_NE(said.find("read-only"), std::string::npos) << said;
    EXPECT_EQ(ReadFile(file), bytes);
    EXPECT_FALSE(fs::exists(file + "-wal"));

    // A folder the player may not write.
    const std::string folder = runs.dir() / "locked-folder";
    fs::create_directory(folder);
    testsupport::GiveToRunUser(folder);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    code = runs.Run("read-only-folder", folder + "/save.db");
    said = ReadFile(runs.Output("read-only-folder"));
    EXPECT_EQ(code, 3) << said;
    EXPECT_NE(said.find(folder + "/save.db"), std::string::npos) << said;
    EXPECT_TRUE(fs::is_empty(folder));
}

// A small file system of its own, mounted for the test (root only; skipped
// where mounting is not allowed), filled up to the last byte.
class SmallDisk {
public:
    explicit SmallDisk(std::string at) : at_(std::move(at)) {
        std::filesystem::create_directories(at_);
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=4m") == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // Writes a filler file until the disk takes no more.
    void Fill() {
        std::FILE* f = std::fopen((at_ + "/filler").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::vector<char> block(4096, 'f');
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
        }
        std::fclose(f);
    }

private:
    std::string at_;
    bool mounted_ = false;
};

// A disk with no room left: the start finds that no save could be kept and
// stops with exit code 3 and the message (every save of the session would
// fail otherwise, the quit save too); an existing save is left as it was, a
// new one leaves no empty file behind.
TEST(GameSaveStart, AFullDiskStopsTheStartInsteadOfLosingTheSession) {
    GameRuns runs(/*unprivileged=*/false);
    SmallDisk disk(runs.dir() / "disk");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
    const std::string save = runs.dir() / "disk/save.db";
    ASSERT_EQ(runs.Run("create", save), 0) << ReadFile(runs.Output("create"));
    ASSERT_TRUE(SaveHasKey(save, "SettingData"));
    disk.Fill();
    const std::string bytes = ReadFile(save);

    int code = runs.Run("full", save);
    std::string said = ReadFile(runs.Output("full"));
    EXPECT_EQ(code, 3) << said;
    EXPECT_NE(said.find(save), std::string::npos) << said;
    EXPECT_NE(said.find("database or disk is full"), std::string::npos) << said;
    EXPECT_EQ(ReadFile(save), bytes);
    EXPECT_FALSE(std::filesystem::exists(save + "-wal"));

    const std::string fresh = runs.dir() / "disk/new.db";
    code = runs.Run("full-new", fresh);
    said = ReadFile(runs.Output("full-new"));
    EXPECT_EQ(code, 3) << said;
    for (const char* suffix : {"", "-wal", "-journal"})
        EXPECT_FALSE(std::filesystem::exists(fresh + suffix)) << suffix << " left on the full disk";
}

// A closed terminal (SIGHUP) ends the game as Ctrl+C and SIGTERM do: the save
// at quit runs (the channel record is written only then) and the exit is clean.
TEST(GameSaveStart, HangUpQuitsWithTheQuitSave) {
    GameRuns runs(/*unprivileged=*/false);
    const std::string save = runs.dir() / "save.db";
    const pid_t game = runs.Start("hup", save, 1000000);
    ASSERT_TRUE(WaitForOutput(runs.Output("hup"), "save database " + save, kRunTimeout)) << ReadFile(runs.Output("hup"));
    ASSERT_TRUE(WaitForOutput(runs.Output("hup"), "Loading Step:::", kRunTimeout)) << ReadFile(runs.Output("hup"));
    ::kill(game, SIGHUP);
    EXPECT_EQ(testsupport::WaitExit(game, kRunTimeout), 0) << ReadFile(runs.Output("hup"));
    EXPECT_TRUE(SaveHasKey(save, "ChannelData")) << "no save at quit";
}

}  // namespace
