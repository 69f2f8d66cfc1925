// A new player's level 1 on the game executable, headless, played with the
// mouse through the real pointer path (--tap, --drag): the win, its
// settlement collected back to the main menu with the rewards in the saved
// ledger; a defeat revived by the debug advertisement and then won; a battle
// killed with SIGKILL between waves and resumed on the next start with what
// it held, then played on. The saves are read after each process has ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/app/SaveFile.h"
#include "tests/support/Unprivileged.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A board cell's centre in screen pixels (level 1's board).
std::string Cell(int x, int y) { return std::to_string(150 + 60 * x) + "," + std::to_string(600 - 60 * y); }

// The scripted mouse of level 1 (as tests/app/level_one_by_mouse.sh): the
// first lesson's card dropped beside the wheel (its tip goes with the drop), a
// second archer merged into it by a drag, the gear-wheel lesson's tip closed
// by a tap and the merge lesson's free archer onto the merged one; from `from`
// to `to`, every 25 frames two taps that take a card of a pick, and every 100
// frames a card of the hand (the four in turn) dropped on the next cell of the
// ring round the wheel. There is one mouse: no tap falls inside a drag (a
// press while it is down cancels the drag under way).
std::vector<std::string> Lessons() {
    return {"--drag", "75,875>" + Cell(3, 3) + "@205", "--drag", "75,875>" + Cell(3, 4) + "@245",
            "--drag", Cell(3, 4) + ">" + Cell(3, 3) + "@285", "--tap", "270,690@340", "--drag",
            Cell(3, 4) + ">" + Cell(3, 3) + "@370"};
}
std::vector<std::string> PicksAndDrops(int from, int to, bool drops = true, const char* middle = "270,590") {
    static const int ring[][2] = {{1, 3}, {2, 4}, {2, 2}, {1, 2}, {3, 2}, {1, 4}, {3, 4}};
    std::vector<std::string> args;
    int i = 0;
    for (int f = from; f < to; f += 25) {
        for (const std::string& t : {std::string(middle) + "@" + std::to_string(f), "150,460@" + std::to_string(f + 12)}) {
            args.push_back("--tap");
            args.push_back(t);
        }
        if (drops && f % 100 == 0) {
            const int* c = ring[i % 7];
            const int card = 75 + 130 * ((i + i / 7) % 4);
            args.push_back("--drag");
            args.push_back(std::to_string(card) + ",875>" + Cell(c[0], c[1]) + "@" + std::to_string(f + 14));
            ++i;
        }
    }
    return args;
}
// Taps at `at` every 25 frames from `from` to `to`, between the other input.
std::vector<std::string> Taps(const char* at, int from, int to) {
    std::vector<std::string> args;
    for (int f = from; f < to; f += 25) {
        args.push_back("--tap");
        args.push_back(std::string(at) + "@" + std::to_string(f + 6));
    }
    return args;
}
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The lines of `text` that start with `prefix`, the prefix taken off.
std::vector<std::string> Lines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
        if (at > 0 && text[at - 1] != '\n') continue;
        const size_t end = text.find('\n', at);
        out.push_back(text.substr(at + prefix.size(), end == std::string::npos ? std::string::npos : end - at - prefix.size()));
    }
    return out;
}

// A shipped table's rows.
nlohmann::json Table(const std::string& file) {
    std::ifstream in(fs::path(GAME_DATA_DIR) / "Tables" / file);
    return nlohmann::json::parse(in);
}

class BattleJourney : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("gd_battle_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        save_ = (dir_ / "save.db").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::vector<std::string> Command(int frames, const std::vector<std::string>& more, int seed) const {
        std::vector<std::string> args = {GAME_EXECUTABLE, "--headless", "--frames", std::to_string(frames),
                                         "--seed",        std::to_string(seed), "--save", save_};
        return args + more;
    }
    std::vector<std::string> Env() const {
        return {"XDG_STATE_HOME=" + (dir_ / "state").string(), "XDG_DATA_HOME=" + (dir_ / "data-home").string(),
                "GAME_DATA_DIR=" + std::string(GAME_DATA_DIR)};
    }
    // Runs the game for `frames` frames with the arguments given; its exit
    // code. Its output goes to <dir>/<name>.out.
    int Run(const std::string& name, int frames, const std::vector<std::string>& more, int seed = 1) {
        last_ = dir_ / (name + ".out");
        return testsupport::WaitExit(testsupport::Spawn(Command(frames, more, seed), Env(), last_.string(), false), 170s);
    }
    std::string Output() const { return ReadFile(last_); }
    // The output's tagged lines and the advertisements' ("广告…"), without
    // the stack traces the log appends to its lines.
    std::string Log() const {
        std::string out;
        std::istringstream in(Output());
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && (line[0] == '[' || line.rfind("广告", 0) == 0)) out += line + "\n";
        return out;
    }

    // The stored document under `key` (after the game has let go of the save).
    nlohmann::json Document(const std::string& key) { return savefile::Read(save_, key); }
    // The player's stock of every item and currency, by resource id.
    std::map<std::string, int> Stock() {
        std::map<std::string, int> stock;
        const nlohmann::json account = Document("AccountData");
        if (account.is_object())
            for (const auto& e : account["accountItemDatas"]) stock[e["ResID"].get<std::string>()] = e["ItemCount"].get<int>();
        return stock;
    }
    // The number of lines of the analytics log.
    size_t AnalyticsLines() {
        std::ifstream in(dir_ / "state" / "gear-defence" / "analytics.jsonl");
        size_t n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }
    // The ledger's changes for `reason` (every reason when empty) in the
    // analytics log from line `from` on, summed by resource (zeros left out).
    std::map<std::string, int> Changes(const std::string& reason, size_t from = 0) {
        std::map<std::string, int> sum;
        std::ifstream in(dir_ / "state" / "gear-defence" / "analytics.jsonl");
        size_t n = 0;
        for (std::string line; std::getline(in, line);) {
            if (n++ < from) continue;
            const nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
            if (e.is_discarded() || e.value("name", "") != "modify_account_res") continue;
            std::string r, res;
            int count = 0;
            for (const auto& p : e["params"]) {
                if (p["key"] == "reason") r = p["value"].get<std::string>();
                if (p["key"] == "res_id") res = p["value"].get<std::string>();
                if (p["key"] == "count") count = p["value"].get<int>();
            }
            if (reason.empty() || r == reason) sum[res] += count;
        }
        std::erase_if(sum, [](const auto& kv) { return kv.second == 0; });
        return sum;
    }
    // Stores `value` under `key` in the save (while no game holds it).
    void Store(const std::string& key, const nlohmann::json& value) { ASSERT_TRUE(savefile::Store(save_, key, value)); }
    // A returning player after a short first start: level 2 open, level 1
    // chosen, every lesson done, signed in today (no sign-in page over the
    // menu), and the first start's battle of level 1 (its snapshot open)
    // long settled.
    void ReturningPlayerOnLevelOne() {
        ASSERT_EQ(Run("first", 60, {}), 0) << Output();
        nlohmann::json game = Document("GameData");
        ASSERT_TRUE(game.is_object());
        game["playerUnlockedLv"] = 2;
        game["playerSelectedLv"] = 1;
        Store("GameData", game);
        nlohmann::json teach = {{"states", nlohmann::json::object()}};
        for (const auto& row : Table("tbl_tblteach.json")) teach["states"][std::to_string(row["id"].get<int>())] = 100;
        Store("TeachData", teach);
        Store("SignInSaveData", {{"signInDays", 5}, {"lastSgnInDay", 1}});
        Store("ProgressData", {{"IsValid", false}});
    }

    fs::path dir_, last_;
    std::string save_;
};

}  // namespace

namespace {

// Level 1 of seed 1 is won before this frame by the scripted mouse.
constexpr int kWonBy = 13500;
// With the lessons' tower dragged away from the wheel it is lost before
// kDropsFrom; revived, it is won before kReviveWonBy.
constexpr int kDropsFrom = 5400;
constexpr int kReviveWonBy = 16000;
// The lessons' tower (on 3,3) onto the board's far corner, where no wheel
// turns it: the towers stand idle.
std::vector<std::string> TowerAwayFromTheWheel() { return {"--drag", Cell(3, 3) + ">" + Cell(0, 0) + "@420"}; }

// Level 1 won with the mouse opens the settlement page: "领取 Collect" takes
// the player back to the main menu, and the save holds the rewards the
// ledger credited: the pass's coins and gems times its waves and the freeze
// of a first level, level 2 opened and chosen, the stars recorded.
TEST_F(BattleJourney, LevelOneWonIsSettledAndCollectedBackToTheMainMenu) {
    // A first short start makes the new player's save; the battle's run
    // starts level 1 again, from its first lesson.
    ASSERT_EQ(Run("first", 60, {}), 0) << Output();
    const std::map<std::string, int> before = Stock();
    const size_t from = AnalyticsLines();
    ASSERT_EQ(Run("won", kWonBy + 150, Lessons() + PicksAndDrops(900, kWonBy) + std::vector<std::string>{"--tap", "370,670@" + std::to_string(kWonBy + 10)}), 0)
        << Output();
    const std::string log = Log();
    const size_t won = log.find("[GameMode_GamePlay] battle won");
    const size_t collected = log.find("[UI_QZSettlementPage] collected");
    const size_t menu = log.find("[GameMode_MainMenu] main menu");
    ASSERT_NE(won, std::string::npos) << log;
    ASSERT_NE(collected, std::string::npos) << log;
    ASSERT_NE(menu, std::string::npos) << log;
    EXPECT_LT(won, collected);
    EXPECT_LT(collected, menu);

    int coins = -1, gems = -1, waves = 0;
    for (const auto& row : Table("tbl_tblpass.json"))
        if (row["id"] == 1) {
            coins = row["CoinCount"].get<int>();
            gems = row["GamCount"].get<int>();
            waves = static_cast<int>(row["WaveIDArray"].size());
        }
    ASSERT_GT(waves, 0);
    const std::map<std::string, int> settled = Changes("level_settle", from);
    EXPECT_EQ(settled.at("IN00001"), coins * waves);
    if (gems > 0) {
        EXPECT_EQ(settled.at("IN00006"), gems * waves);
    }
    EXPECT_EQ(settled.at("IT00011"), 1) << "the first level's freeze";
    EXPECT_EQ(settled.at("IN00004"), coins * waves) << "the win's experience";
    // The save holds what the ledger did: the stock changed by exactly the
    // sum of the run's changes (experience goes to the player record).
    std::map<std::string, int> delta = Stock();
    for (const auto& [res, n] : before) delta[res] -= n;
    std::erase_if(delta, [](const auto& kv) { return kv.second == 0; });
    std::map<std::string, int> changes = Changes("", from);
    const int experience = changes["IN00004"];
    changes.erase("IN00004");
    EXPECT_EQ(delta, changes);
    const nlohmann::json game = Document("GameData");
    // The experience raised the player level as the level table says.
    int level = 1, held = experience;
    for (bool up = true; up;) {
        up = false;
        for (const auto& row : Table("tbl_tblplayerlevel.json"))
            if (row["id"] == level + 1 && row["exp"].get<int>() > 0 && held >= row["exp"].get<int>()) {
                held -= row["exp"].get<int>();
                ++level;
                up = true;
            }
    }
    EXPECT_EQ(game["playerLevel"], level);
    EXPECT_EQ(game["currencies"][0], held);
    EXPECT_EQ(game["playerUnlockedLv"], 2);
    EXPECT_EQ(game["playerSelectedLv"], 2) << "领取 chooses the next level";
    EXPECT_GE(game["levelStars"][1].get<int>(), 1);
    EXPECT_EQ(game["gameTimes_Win"], 1);
    EXPECT_FALSE(Document("ProgressData").value("IsValid", true)) << "a settled battle is not offered again";
}


// A battle killed with SIGKILL right after its snapshot at a wave's start
// is offered on the next start: "确定" on the start page's offer resumes it
// with the towers (kinds, merge levels, cells), hand, crystals, lives and
// card layers it held at the snapshot, as the log shows them at both ends;
// then it plays on to the next wave. (A battle is resumable once the forced
// lessons are done, the Towers tab's among them: here a returning player,
// level 2 open, replays level 1 from the start page.)
TEST_F(BattleJourney, ABattleKilledBetweenWavesResumesWithWhatItHeld) {
    ReturningPlayerOnLevelOne();
    if (HasFatalFailure()) return;

    // The start button at frame 200 (level 1 chosen; again at 260 if the
    // menu was not ready), then the mouse.
    const std::string saved = "[ProgressHelper] battle saved: ";
    last_ = dir_ / "killed.out";
    const pid_t pid = testsupport::Spawn(
        Command(kWonBy, std::vector<std::string>{"--tap", "270,795@200", "--tap", "270,795@260"} + PicksAndDrops(800, kWonBy), 1), Env(),
        last_.string(), false);
    std::string snapshot;
    for (const auto until = std::chrono::steady_clock::now() + 150s; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(5ms)) {
        const std::vector<std::string> lines = Lines(Output(), saved);
        if (!lines.empty() && lines.back().rfind("level 1 wave 3,", 0) == 0) {
            ::kill(pid, SIGKILL);
            snapshot = lines.back();
            break;
        }
    }
    ASSERT_EQ(testsupport::WaitExit(pid, 10s), 128 + SIGKILL) << Log();
    ASSERT_FALSE(snapshot.empty()) << Log();
    // No later snapshot was taken in the moment before the kill; this one
    // holds cards taken in the earlier picks and towers round the wheel.
    EXPECT_EQ(Lines(Output(), saved).back(), snapshot);
    EXPECT_NE(snapshot.find("cards [BFHW"), std::string::npos) << snapshot;
    EXPECT_NE(snapshot.find("@1,3"), std::string::npos) << snapshot;
    const nlohmann::json progress = Document("ProgressData");
    EXPECT_EQ(progress["IsValid"], true) << progress;
    EXPECT_EQ(progress["WaveIndex"], 3) << progress;

    // The next start: the start page offers the battle, "确定" resumes it, and
    // the mouse plays on.
    ASSERT_EQ(Run("resumed", 4000, std::vector<std::string>{"--tap", "370,570@300"} + PicksAndDrops(600, 4000), 2), 0)
        << Output();
    const std::string log = Log();
    const std::vector<std::string> resumed = Lines(log, "[GameMode_GamePlay] battle resumed: ");
    ASSERT_EQ(resumed.size(), 1u) << log;
    EXPECT_EQ(resumed[0], snapshot);
    const std::vector<std::string> later = Lines(log, saved);
    ASSERT_FALSE(later.empty()) << log;
    EXPECT_EQ(later.back().rfind("level 1 wave 4,", 0), 0u) << later.back();
}

// A returning player's battle, left twice: killed in its first wave (its
// snapshot is taken as it starts), then, resumed, quit in its second wave as
// Escape quits (a clean quit). Each next start offers the
// battle on the start page and "确定" resumes it where it was saved, with
// what it held; the stamina is paid once, by the first start.
TEST_F(BattleJourney, ABattleKilledInItsFirstWaveOrQuitMidWaveIsOfferedAndResumed) {
    ReturningPlayerOnLevelOne();
    if (HasFatalFailure()) return;
    const size_t from = AnalyticsLines();
    const std::string saved = "[ProgressHelper] battle saved: ";

    // Runs the game until the last snapshot line starts with `wave` (the
    // wave has begun), then sends `sig`; the exit code and that snapshot line.
    auto runUntil = [&](const std::string& name, const std::vector<std::string>& args, int seed, const std::string& wave,
                        int sig) {
        last_ = dir_ / (name + ".out");
        const pid_t pid = testsupport::Spawn(Command(kWonBy, args, seed), Env(), last_.string(), false);
        std::string snapshot;
        for (const auto until = std::chrono::steady_clock::now() + 150s; std::chrono::steady_clock::now() < until;
             std::this_thread::sleep_for(5ms)) {
            const std::vector<std::string> lines = Lines(Output(), saved);
            if (!lines.empty() && lines.back().rfind(wave, 0) == 0) {
                ::kill(pid, sig);
                snapshot = lines.back();
                break;
            }
        }
        const int code = testsupport::WaitExit(pid, 30s);
        EXPECT_EQ(Lines(Output(), saved).back(), snapshot) << "no later snapshot before the end";
        return std::make_pair(code, snapshot);
    };

    // Killed in the first wave, right after the battle began.
    auto [killed, first] = runUntil("killed", std::vector<std::string>{"--tap", "270,795@200", "--tap", "270,795@260"} +
                                                  PicksAndDrops(800, kWonBy),
                                    1, "level 1 wave 0,", SIGKILL);
    ASSERT_EQ(killed, 128 + SIGKILL) << Log();
    ASSERT_FALSE(first.empty()) << Log();
    nlohmann::json progress = Document("ProgressData");
    EXPECT_EQ(progress["IsValid"], true) << progress;
    EXPECT_EQ(progress["WaveIndex"], 0) << progress;
    // Taken once the board's own units stood: the source wheel is in it.
    EXPECT_NE(first.find("towers [9001 L0@2,3]"), std::string::npos) << first;

    // Offered and resumed; played on into the second wave and quit there.
    auto [quit, second] = runUntil("resumed", std::vector<std::string>{"--tap", "370,570@300"} + PicksAndDrops(600, kWonBy),
                                   2, "level 1 wave 1,", SIGTERM);
    EXPECT_EQ(quit, 0) << "a clean quit: " << Log();
    std::vector<std::string> resumed = Lines(Log(), "[GameMode_GamePlay] battle resumed: ");
    ASSERT_EQ(resumed.size(), 1u) << Log();
    EXPECT_EQ(resumed[0], first);
    ASSERT_FALSE(second.empty()) << Log();
    progress = Document("ProgressData");
    EXPECT_EQ(progress["IsValid"], true) << progress;
    EXPECT_EQ(progress["WaveIndex"], 1) << progress;

    // Offered again after the quit, and resumed at the second wave.
    ASSERT_EQ(Run("again", 900, std::vector<std::string>{"--tap", "370,570@300"}, 3), 0) << Output();
    resumed = Lines(Log(), "[GameMode_GamePlay] battle resumed: ");
    ASSERT_EQ(resumed.size(), 1u) << Log();
    EXPECT_EQ(resumed[0], second);

    // One start paid for the battle; the resumes took no stamina.
    int starts = 0;
    std::ifstream in(dir_ / "state" / "gear-defence" / "analytics.jsonl");
    size_t n = 0;
    for (std::string line; std::getline(in, line);)
        if (n++ >= from && line.find("\"StartLevle\"") != std::string::npos) ++starts;
    EXPECT_EQ(starts, 1);
}

// Level 1 with the lessons' tower moved away from the wheel is lost (the
// lessons' tower alone holds the first waves): the revive page offers the
// debug advertisement, whose countdown ends in the wave's restart with the
// lives back; towers bought from then on win the level.
TEST_F(BattleJourney, LevelOneLostIsRevivedByTheAdvertisementAndWon) {
    // Until the drops begin the middle card is taken a little higher (270,560),
    // clear of the revive page's "放弃 Give Up" below its revive button (270,520).
    ASSERT_EQ(Run("revived", kReviveWonBy, Lessons() + TowerAwayFromTheWheel() + PicksAndDrops(900, kDropsFrom, false, "270,560") +
                                               Taps("270,520", 900, kDropsFrom) + PicksAndDrops(kDropsFrom, kReviveWonBy)),
              0)
        << Output();
    const std::string log = Log();
    const size_t lost = log.find("[UI_RevivePage] out of lives: a revive is offered");
    const size_t ad = log.find("广告ads_revive Complete True");
    const size_t revived = log.find("[UI_RevivePage] revived: ");
    const size_t restart = log.find("[GameMode_GamePlay] OnRestartWave");
    const size_t won = log.find("[GameMode_GamePlay] battle won");
    for (size_t at : {lost, ad, revived, restart, won}) ASSERT_NE(at, std::string::npos) << log;
    EXPECT_LT(lost, ad);
    EXPECT_LT(ad, revived);
    EXPECT_LT(revived, restart);
    EXPECT_LT(restart, won);
    EXPECT_EQ(log.find("[GameMode_GamePlay] battle lost"), std::string::npos) << log;
    EXPECT_EQ(Document("GameData")["playerUnlockedLv"], 2) << "the win was settled";
}
}  // namespace
