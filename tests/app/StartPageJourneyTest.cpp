// A scripted player on the game executable, headless: the player's taps go
// through the real frame loop, event system and pages. A returning player
// (two levels open, signed in) moves the start page's carousel to level 2
// and starts it; the stamina is paid through the ledger and the battle of
// level 2 starts. After a restart the stamina and the chosen level are
// still there.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/app/SaveFile.h"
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
    int Run(const std::string& name, int frames, const std::vector<std::string>& taps = {},
            const std::vector<std::string>& more = {}, int seed = 3) {
        std::vector<std::string> args = {GAME_EXECUTABLE, "--headless", "--frames", std::to_string(frames),
                                         "--seed",        std::to_string(seed), "--save", save_};
        for (const std::string& t : taps) {
            args.push_back("--tap");
            args.push_back(t);
        }
        args.insert(args.end(), more.begin(), more.end());
        const std::vector<std::string> env = {"XDG_STATE_HOME=" + (dir_ / "state").string(),
                                              "XDG_DATA_HOME=" + (dir_ / "data-home").string(),
                                              "GAME_DATA_DIR=" + std::string(GAME_DATA_DIR)};
        last_ = dir_ / (name + ".out");
        return testsupport::WaitExit(testsupport::Spawn(args, env, last_.string(), false), 180s);
    }
    std::string Output() const { return ReadFile(last_); }

    // The stored document under `key` (after the game has let go of the save).
    nlohmann::json Document(const std::string& key) { return savefile::Read(save_, key); }
    void Store(const std::string& key, const nlohmann::json& value) { ASSERT_TRUE(savefile::Store(save_, key, value)); }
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

    // Every stored document by key (after the game has let go of the save).
    std::map<std::string, nlohmann::json> Documents() {
        std::map<std::string, nlohmann::json> docs;
        sqlite3* db = nullptr;
        if (sqlite3_open(save_.c_str(), &db) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT key, value FROM kv", -1, &stmt, nullptr) == SQLITE_OK)
                while (sqlite3_step(stmt) == SQLITE_ROW)
                    docs[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] =
                        nlohmann::json::parse(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)), nullptr, false);
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return docs;
    }
    // The player's stock of every item and currency, by resource id.
    std::map<std::string, int> Stock() {
        std::map<std::string, int> stock;
        const nlohmann::json account = Document("AccountData");
        for (const auto& e : account["accountItemDatas"])
            stock[e["ResID"].get<std::string>()] = e["ItemCount"].get<int>();
        return stock;
    }
    // The ledger changes the analytics log holds, from line `from` on, as
    // (reason, resource, count); `lines` gets the log's length.
    struct Change {
        std::string reason, res;
        int count;
    };
    std::vector<Change> Changes(std::size_t from, std::size_t* lines = nullptr) {
        std::vector<Change> changes;
        std::ifstream in(dir_ / "state" / "gear-defence" / "analytics.jsonl");
        std::size_t n = 0;
        for (std::string line; std::getline(in, line); ++n) {
            if (n < from) continue;
            const nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
            if (e.is_discarded() || e.value("name", "") != "modify_account_res") continue;
            Change c;
            for (const auto& p : e["params"]) {
                if (p["key"] == "reason") c.reason = p["value"].get<std::string>();
                if (p["key"] == "res_id") c.res = p["value"].get<std::string>();
                if (p["key"] == "count") c.count = p["value"].get<int>();
            }
            changes.push_back(c);
        }
        if (lines) *lines = n;
        return changes;
    }
    // The sum of the changes for `reason` (all reasons when empty), by resource.
    static std::map<std::string, int> Sum(const std::vector<Change>& changes, const std::string& reason = "") {
        std::map<std::string, int> sum;
        for (const Change& c : changes)
            if (reason.empty() || c.reason == reason) sum[c.res] += c.count;
        std::erase_if(sum, [](const auto& kv) { return kv.second == 0; });
        return sum;
    }
    // The changes that land in the item ledger: experience goes to the player record.
    static std::map<std::string, int> LedgerOnly(std::map<std::string, int> sum) {
        sum.erase("IN00004");
        return sum;
    }
    // What changed from `before` to `after`, by resource (zeros left out).
    static std::map<std::string, int> Delta(const std::map<std::string, int>& before,
                                            const std::map<std::string, int>& after) {
        std::map<std::string, int> d = after;
        for (const auto& [res, n] : before) d[res] -= n;
        std::erase_if(d, [](const auto& kv) { return kv.second == 0; });
        return d;
    }

    fs::path dir_, last_;
    std::string save_;
};

nlohmann::json Table(const std::string& file) {
    std::ifstream in(fs::path(GAME_DATA_DIR) / "Tables" / file);
    return nlohmann::json::parse(in);
}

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

// The whole round of a returning player, through the executable and the real
// pointer path: level 1 won (towers put beside the wheel by the developer
// option), then level 2 started from the start page for stamina and won, the
// settlement collected, the daily task the wins advanced claimed, a chapter
// box of level 2 claimed on the start page and the chip box opened for free
// in the shop. Every grant is in the ledger, the save holds exactly what the
// ledger says, and a restart changes none of it.
TEST_F(StartPageJourney, AReturningPlayersRoundOfLevel2TasksBoxAndShopSurvivesARestart) {
    // Eight archers round a wheel; each pick between waves takes a card by
    // taps, the middle one (where the card-pick lesson points) or the first
    // (seed 1: level 1, whose lessons hold it a while, is won before frame
    // 10200, level 2, started at frame 200, before 10500).
    auto towers = [](std::initializer_list<const char*> cells) {
        std::vector<std::string> args;
        for (const char* c : cells) {
            args.push_back("--place-tower");
            args.push_back(std::string("1001@") + c);
        }
        return args;
    };
    auto pickTaps = [](int from, int to) {
        std::vector<std::string> taps;
        for (int f = from; f < to; f += 25) {
            taps.push_back("270,590@" + std::to_string(f));
            taps.push_back("97,460@" + std::to_string(f + 12));
        }
        return taps;
    };
    const std::string coins = "IN00001", stamina = "IA00003";
    std::size_t logged = 0;

    // A new player plays level 1 (the wheel on cell 2,3) and collects (领取).
    // Its lessons hold the battle until followed: the first card onto the
    // archer on 3,3 (a merge, which gives a free archer on 4,3), a tap on the
    // gear-wheel lesson's tip, the free archer onto the merged one.
    std::vector<std::string> taps = pickTaps(900, 9500);
    taps.push_back("270,690@380");
    taps.push_back("370,670@10300");
    std::vector<std::string> level1 = towers({"1,2", "2,2", "3,2", "1,3", "3,3", "1,4", "2,4", "3,4"});
    for (const char* drag : {"75,875>330,420@205", "390,420>330,420@450"}) {
        level1.push_back("--drag");
        level1.push_back(drag);
    }
    ASSERT_EQ(Run("level1", 10550, taps, level1, 1), 0) << Output();
    ASSERT_NE(Output().find("[GameMode_GamePlay] battle won"), std::string::npos) << Output();
    nlohmann::json game = Document("GameData");
    ASSERT_EQ(game["playerUnlockedLv"], 2) << "level 1 was won";
    ASSERT_EQ(game["playerSelectedLv"], 2) << "领取 selects the next level";
    Changes(0, &logged);

    // The returning player: Play on the start page (level 2, the wheel on
    // cell 2,5), the settlement collected, the interstitial that follows
    // closed, the new-tower tip on the start page closed (继续), the daily
    // tasks opened (任务 on the top bar), the second row
    // ("clear levels 2 times", done by the two wins) claimed and the reward
    // popup closed.
    std::map<std::string, int> before = Stock();
    taps = {std::string(kStartButton) + "@200"};
    for (const std::string& t : pickTaps(1100, 10000)) taps.push_back(t);
    for (const char* t : {"370,670@10600", "270,590@10750", "270,590@10800", "55,37@10850", "455,437@10950", "270,660@11050",
                          "500,130@11150"})
        taps.push_back(t);
    ASSERT_EQ(Run("level2", 11200, taps, towers({"1,6", "2,6", "3,6", "1,5", "3,5", "1,4", "2,4", "3,4"}), 1), 0)
        << Output();
    ASSERT_NE(Output().find("[GameMode_GamePlay] battle won"), std::string::npos) << Output();
    std::vector<Change> changes = Changes(logged, &logged);
    EXPECT_EQ(Delta(before, Stock()), LedgerOnly(Sum(changes))) << "the save holds what the ledger granted";
    const int cost = Table("tbl_tblglobal.json")[0]["StartGamePassStamina"].get<int>();
    EXPECT_EQ(Sum(changes, "StartLevle"), (std::map<std::string, int>{{stamina, -cost}}));
    // The settlement: the pass's coins times its six waves, and the level unlocked.
    const std::map<std::string, int> settled = Sum(changes, "level_settle");
    int passCoins = -1;
    for (const auto& row : Table("tbl_tblpass.json"))
        if (row["id"] == 2) passCoins = row["CoinCount"].get<int>();
    EXPECT_EQ(settled.at(coins), passCoins * 6);
    EXPECT_EQ(settled.at("IN00004"), passCoins * 6) << "the win's experience";
    game = Document("GameData");
    EXPECT_EQ(game["playerUnlockedLv"], 3);
    EXPECT_EQ(game["levelStars"][2], 3) << "every life left";
    // The claimed task: its table rewards, its claim saved, its progress the two wins.
    std::map<std::string, int> taskRewards;
    for (const auto& row : Table("tbl_tbldailytaskconfig.json"))
        if (row["id"] == "DT_102")
            for (const auto& r : row["rewardsList"]) taskRewards[r["id"].get<std::string>()] = r["intValue"].get<int>();
    ASSERT_FALSE(taskRewards.empty());
    EXPECT_EQ(Sum(changes, "task"), taskRewards);
    const nlohmann::json task = Document("TaskData")["taskRecordDataDic"]["DT_102"];
    EXPECT_EQ(task["rewarded"], true) << task;
    EXPECT_EQ(task["CurrentProgress"], 2) << task;

    // After a relaunch (the start page after a battle is not drawn, see the
    // report): the left arrow shows level 2, its one-star box is claimed and
    // the popup closed; the Shop tab, its first-visit tip tapped away, then
    // the chip box's free opening.
    before = Stock();
    taps = {"35,490@200", "160,605@300", "270,660@400", "54,915@500", "270,740@600", "80,420@700"};
    ASSERT_EQ(Run("meta", 850, taps, {}, 1), 0) << Output();
    changes = Changes(logged, &logged);
    EXPECT_EQ(Delta(before, Stock()), LedgerOnly(Sum(changes))) << "the save holds what the ledger granted";
    std::map<std::string, int> boxRewards;
    for (const auto& row : Table("tbl_tblchapterbox.json"))
        if (row["id"] == 4)
            for (const auto& r : row["rewards"]) boxRewards[r["id"].get<std::string>()] = r["intValue"].get<int>();
    EXPECT_EQ(Sum(changes, "level_box"), boxRewards) << "level 2's one-star box";
    bool boxClaimed = false;
    const nlohmann::json levels = Document("LevelData");
    for (const auto& r : levels["lvRewardDatas"])
        if (r["RewardId"] == 4) boxClaimed = r["RewardType"] == 2;
    EXPECT_TRUE(boxClaimed) << levels;
    const std::map<std::string, int> opened = Sum(changes, "shopbox");
    EXPECT_FALSE(opened.empty()) << "the chip box granted chips";
    for (const auto& [res, n] : opened) EXPECT_GT(n, 0) << res;
    EXPECT_EQ(opened.count(coins) + opened.count("IN00002"), 0u) << "a free opening costs nothing";
    const nlohmann::json shop = Document("ShopData");
    EXPECT_EQ(shop["BoxOpenCount"], nlohmann::json::parse(R"([{"Id":"SB_RoleBox","IntValue":1}])")) << shop;

    // A restart: the whole ledger as the last run left it.
    const std::map<std::string, nlohmann::json> docs = Documents();
    ASSERT_EQ(Run("restart", 250, {}, {}, 1), 0) << Output();
    EXPECT_TRUE(Sum(Changes(logged, &logged)).empty()) << "the restart granted or charged nothing";
    const std::map<std::string, nlohmann::json> again = Documents();
    for (const char* key : {"AccountData", "LevelData", "TaskData", "TowerData"})
        EXPECT_EQ(again.at(key), docs.at(key)) << key;
    EXPECT_EQ(again.at("ShopData")["BoxOpenCount"], docs.at("ShopData")["BoxOpenCount"]);
    EXPECT_EQ(again.at("ShopData")["FreeOpenCount"], docs.at("ShopData")["FreeOpenCount"]);
    EXPECT_EQ(again.at("ShopData")["ChapterBoxRecords"], docs.at("ShopData")["ChapterBoxRecords"]);
    for (const char* field : {"currencies", "levelStars", "playerUnlockedLv", "gameTimes_Win"})
        EXPECT_EQ(again.at("GameData")[field], docs.at("GameData")[field]) << field;
}

}  // namespace
