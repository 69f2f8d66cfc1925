// A scripted player on the game executable, headless: the player's taps go
// through the real frame loop, event system and pages. A returning player
// (two levels open, signed in) moves the start page's carousel to level 2
// and starts it; the stamina is paid through the ledger and the battle of
// level 2 starts. After a restart the stamina and the chosen level are
// still there.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/Unprivileged.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Screen pixels (540 x 960, from the top-left) of the start page's controls.
constexpr const char* kRightArrow = "505,490";
constexpr const char* kStartButton = "270,795";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class StartPageJourney : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("gd_journey_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        save_ = (dir_ / "save.db").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the game headless for `frames` frames with the taps given
    // ("X,Y@FRAME"); its exit code. Its output goes to <dir>/<name>.out.
    int Run(const std::string& name, int frames, const std::vector<std::string>& taps = {}) {
        std::vector<std::string> args = {GAME_EXECUTABLE, "--headless", "--frames", std::to_string(frames),
                                         "--seed",        "3",          "--save",   save_};
        for (const std::string& t : taps) {
            args.push_back("--tap");
            args.push_back(t);
        }
        const std::vector<std::string> env = {"XDG_STATE_HOME=" + (dir_ / "state").string(),
                                              "XDG_DATA_HOME=" + (dir_ / "data-home").string(),
                                              "GAME_DATA_DIR=" + std::string(GAME_DATA_DIR)};
        last_ = dir_ / (name + ".out");
        return testsupport::WaitExit(testsupport::Spawn(args, env, last_.string(), false), 180s);
    }
    std::string Output() const { return ReadFile(last_); }

    // The stored document under `key` (after the game has let go of the save).
    nlohmann::json Document(const std::string& key) {
        sqlite3* db = nullptr;
        std::string text;
        if (sqlite3_open(save_.c_str(), &db) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(stmt) == SQLITE_ROW) text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            }
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return nlohmann::json::parse(text, nullptr, false);
    }
    void Store(const std::string& key, const nlohmann::json& value) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(save_.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv VALUES(?1, ?2)", -1, &stmt, nullptr), SQLITE_OK);
        const std::string text = value.dump();
        sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, text.c_str(), -1, SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    int Stamina() {
        const nlohmann::json account = Document("AccountData");
        if (account.is_discarded()) return -1;
        for (const auto& e : account["accountItemDatas"])
            if (e["ResID"] == "IA00003") return e["ItemCount"].get<int>();
        return 0;
    }
    // The stamina changes the analytics log holds for the reason.
    std::vector<int> StaminaSpent(const std::string& reason) {
        std::vector<int> counts;
        std::ifstream in(dir_ / "state" / "gear-defence" / "analytics.jsonl");
        for (std::string line; std::getline(in, line);) {
            const nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
            if (e.is_discarded() || e.value("name", "") != "modify_account_res") continue;
            std::string r, id;
            int count = 0;
            for (const auto& p : e["params"]) {
                if (p["key"] == "reason") r = p["value"].get<std::string>();
                if (p["key"] == "res_id") id = p["value"].get<std::string>();
                if (p["key"] == "count") count = p["value"].get<int>();
            }
            if (r == reason && id == "IA00003") counts.push_back(count);
        }
        return counts;
    }

    fs::path dir_, last_;
    std::string save_;
};

TEST_F(StartPageJourney, AReturningPlayerStartsLevel2ForStaminaAndBothSurviveARestart) {
    // The first run: a new player goes straight into level 1 with the first stamina.
    ASSERT_EQ(Run("first", 60), 0) << Output();
    const int stamina = Stamina();
    ASSERT_GT(stamina, 5) << Output();
    // Since then the player cleared level 1 and signed in for the five days.
    nlohmann::json game = Document("GameData");
    ASSERT_FALSE(game.is_discarded());
    game["playerUnlockedLv"] = 2;
    game["playerSelectedLv"] = 1;
    const int played = game["gameTimes"].get<int>();
    Store("GameData", game);
    Store("SignInSaveData", {{"signInDays", 5}, {"lastSgnInDay", 1}});

    // The second run opens the main menu on the start page: the right arrow,
    // then the start button.
    ASSERT_EQ(Run("returning", 400, {std::string(kRightArrow) + "@200", std::string(kStartButton) + "@240"}), 0) << Output();
    // A new player's user group plays the standard economy (data/Tables).
    std::ifstream global(fs::path(GAME_DATA_DIR) / "Tables" / "tbl_tblglobal.json");
    const int cost = nlohmann::json::parse(global)[0]["StartGamePassStamina"].get<int>();
    ASSERT_EQ(Document("ChannelData")["userGroup"], -1) << "the standard economy's group";
    EXPECT_EQ(Stamina(), stamina - cost) << Output();
    EXPECT_EQ(StaminaSpent("StartLevle"), std::vector<int>{-cost});
    game = Document("GameData");
    EXPECT_EQ(game["playerSelectedLv"], 2);
    EXPECT_EQ(game["gameTimes"], played + 1) << "a battle was started";
    const nlohmann::json progress = Document("ProgressData");
    EXPECT_EQ(progress["PassID"], 2) << "the battle of level 2";

    // A restart keeps both: the stamina paid and the level chosen.
    ASSERT_EQ(Run("restart", 250), 0) << Output();
    EXPECT_EQ(Stamina(), stamina - cost);
    EXPECT_EQ(Document("GameData")["playerSelectedLv"], 2);
    EXPECT_EQ(StaminaSpent("StartLevle").size(), 1u) << "nothing was started again";
}

}  // namespace
