// The battle mode on the real level-1 map: wave and group timers, victory the
// frame the last counted monster dies, defeat when the lives reach 0, the
// battle record, teardown, and the whole of level 1 lost without towers.
#include "battle/board/BattleDamage.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/flow/BattleFlowInstall.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "framework/core/GameModeConfig.h"
#include "framework/core/AnalyticsDoor.h"
#include "player/save/ProgressNeighbours.h"
#include "tests/battle/BattleFixture.h"

namespace {

nlohmann::json Group(int id, float delay, float interval, int number, const char* monster = "Monster_Slime") {
    return {{"id", id},
            {"Path", 0},
            {"RefreshCondition", 0},
            {"Delay", delay},
            {"ZumaMonsterId", ""},
            {"ZumaNumber", 0},
            {"ZumaMonsterList", nlohmann::json::array()},
            {"ZumaNumberList", nlohmann::json::array()},
            {"MonsterId", monster},
            {"Interval", interval},
            {"Number", number}};
}

// Notes the battle's start and end events as the analytics facade receives them.
class BattleEventRecorder : public Quarn::Analytics::IAnalyticsService {
public:
    std::function<void(const std::string&)> note;
    void SendLevelStartEvent() override { note("level_battle_start"); }
    void SendGameFinishEvent(bool success) override { note(success ? "level_battle_win" : "level_battle_fail"); }
};

class BattleFlowTest : public BattleFixture {
protected:
    BattleFlowTest() { startMode = false; }
    void SetUp() override {
        BattleFixture::SetUp();
        BattleFlowInstall::Install();
        std::ifstream in(std::filesystem::path(GAME_DATA_DIR) / "Config" / "GameModeConfig.json");
        GameModeConfig::Publish(GameModeConfig::FromJson(nlohmann::json::parse(in), "GameModeConfig"));
        note = [this](const std::string& s) { journal.push_back(s); };
        wave = GameEventDeliver<E_GameEvent::WaveStart>::FromClosure(
            [this](int p, int w) { note("wave " + std::to_string(p) + "," + std::to_string(w)); });
        explode = GameEventDeliver<E_GameEvent::BattleActorExplode>::FromClosure([this](BattleActor*) {
            if (++explosions == 1) note("first explode");
        });
        EventModule::AddListener<E_GameEvent::WaveStart>(wave);
        EventModule::AddListener<E_GameEvent::BattleActorExplode>(explode);
        recorder.note = [this](const std::string& s) { note(s); };
        Quarn::Analytics::AnalyticsDoor::Open(&recorder);
    }
    void TearDown() override {
        Quarn::Analytics::AnalyticsDoor::Open(nullptr);
        if (world) world->ClearActor();
        GameModeConfig::SetInstance(nullptr);
        ProgressNeighbours::Reset();
        BattleFixture::TearDown();
    }

    // Tables where pass 1 plays the given waves (each a list of group rows).
    void UseWaves(const std::vector<std::vector<nlohmann::json>>& waves, int lives = -1) {
        nlohmann::json pass = ShippedRows("tbl_tblpass");
        nlohmann::json waveRows = ShippedRows("tbl_tblwave");
        nlohmann::json groupRows = ShippedRows("tbl_tblgroup");
        nlohmann::json ids = nlohmann::json::array();
        nlohmann::json w0 = waveRows[0];
        for (size_t i = 0; i < waves.size(); ++i) {
            nlohmann::json w = w0;
            w["id"] = 9000 + static_cast<int>(i);
            w["Interval"] = 2.0;
            w["ShowGacha"] = 0;
            w["ObstacleIds"] = w["ObstacleDisplayTime"] = w["ObstacleDuration"] = nlohmann::json::array();
            w["AcquiredCarryUnlockTower"] = w["AcquiredLockTower"] = false;
            nlohmann::json g = nlohmann::json::array();
            for (const auto& row : waves[i]) {
                groupRows.push_back(row);
                g.push_back(row["id"]);
            }
            w["Groups"] = g;
            waveRows.push_back(w);
            ids.push_back(w["id"]);
        }
        pass[0]["WaveIDArray"] = ids;
        tableOverrides["tbl_tblpass"] = pass;
        tableOverrides["tbl_tblwave"] = waveRows;
        tableOverrides["tbl_tblgroup"] = groupRows;
        if (lives >= 0) {
            nlohmann::json global = ShippedRows("tbl_tblglobal");
            global[0]["PlayerLives"] = lives;
            tableOverrides["tbl_tblglobal"] = global;
        }
        DataTableModule::SetTables(Tables(tableOverrides));
    }

    // Starts level 1 and steps until the map has started the battle.
    GameMode_GamePlay* StartLevel1() {
        GamePlayDatabase::Instance().SetPassID(1);
        world->ChangeGameMode(EGameModeType::GamePlay, false).Forget();
        for (int i = 0; i < 30; ++i) {
            WorldFrame(1, kStep);
            if (GameMode_GamePlay* m = GameMode_GamePlay::Instance(); m && m->isInit) return m;
        }
        ADD_FAILURE() << "the battle did not start";
        return nullptr;
    }

    static constexpr float kStep = 0.05f;
    std::function<void(const std::string&)> note;
    std::vector<std::string> journal;
    BattleEventRecorder recorder;
    int explosions = 0;
    GameEventDeliver<E_GameEvent::WaveStart> wave;
    GameEventDeliver<E_GameEvent::BattleActorExplode> explode;
};

TEST_F(BattleFlowTest, WaveAndGroupTimersReleaseMembersOnTime) {
    // Wave interval 2; group 1: delay 3, interval 1, three members; group 2:
    // delay 5, interval 1, two members.
    UseWaves({{Group(95001, 3.0f, 1.0f, 3), Group(95002, 5.0f, 1.0f, 2)}});
    GameMode_GamePlay* mode = StartLevel1();
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->WaveIndex(), 0);
    std::vector<float> sent;
    float t = 0.0f;
    int last = mode->MonsterAliveNumber();
    for (int i = 0; i < static_cast<int>(13.0f / kStep); ++i) {
        WorldFrame(1, kStep);
        t += kStep;
        if (mode->MonsterAliveNumber() > last) sent.push_back(t);
        last = mode->MonsterAliveNumber();
    }
    const std::vector<float> expected{3, 4, 5, 6, 11};
    ASSERT_EQ(sent.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(sent[i], expected[i], kStep * 1.5f) << i;
    EXPECT_EQ(static_cast<int>(Units()->Camp2.allUnits.size()), 5 + 1);  // and the map's obstacle
}

TEST_F(BattleFlowTest, VictoryComesTheFrameTheLastCountedMonsterDies) {
    UseWaves({{Group(95001, 0.0f, 0.5f, 2)}, {Group(95002, 0.0f, 0.5f, 1)}});
    GameMode_GamePlay* mode = StartLevel1();
    ASSERT_TRUE(mode);
    auto monsters = [this] {
        std::vector<BattleActor*> out;
        for (BattleActor* u : Units()->Camp2.allUnits)
            if (u->config && u->config->Key == "Monster_Slime") out.push_back(u);
        return out;
    };
    for (int i = 0; i < 100 && mode->MonsterAliveNumber() < 2; ++i) WorldFrame(1, kStep);
    ASSERT_EQ(monsters().size(), 2u);
    // The next wave waits for the field to clear.
    for (int i = 0; i < 40; ++i) WorldFrame(1, kStep);
    EXPECT_TRUE(mode->waitNextWaveRefresh);
    EXPECT_EQ(mode->WaveIndex(), 0);
    for (BattleActor* m : monsters()) BattleUtil::Kill(m, true);
    EXPECT_EQ(mode->MonsterAliveNumber(), 0);
    EXPECT_FALSE(mode->gameOver);  // not the last wave
    WorldFrame(1, kStep);
    EXPECT_EQ(mode->WaveIndex(), 1);
    for (int i = 0; i < 100 && !mode->refreshCompleted; ++i) WorldFrame(1, kStep);
    ASSERT_TRUE(mode->refreshCompleted);
    ASSERT_EQ(monsters().size(), 1u);
    EXPECT_FALSE(mode->gameOver);
    BattleUtil::Kill(monsters()[0], true);
    EXPECT_TRUE(mode->gameOver);  // in the same call, not a frame later
    EXPECT_EQ(journal.back(), "level_battle_win");
}

TEST_F(BattleFlowTest, DefeatComesWhenTheLivesReachZero) {
    UseWaves({{Group(95001, 0.0f, 0.2f, 5)}}, 2);
    GameMode_GamePlay* mode = StartLevel1();
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->PlayerLiveNumber(), 2);
    EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(-1);
    EXPECT_EQ(mode->PlayerLiveNumber(), 1);
    EXPECT_FALSE(mode->gameOver);
    EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(-5);
    EXPECT_EQ(mode->PlayerLiveNumber(), 0);  // floored at 0
    EXPECT_TRUE(mode->gameOver);
    EXPECT_EQ(journal.back(), "level_battle_fail");
    // Decided once: nothing more is sent or decided.
    const size_t n = journal.size();
    EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(-1);
    EventModule::BroadCast<E_GameEvent::ForcedGameWin>();
    WorldFrame(20, kStep);
    EXPECT_EQ(journal.size(), n + 1);  // the forced win is the developer's override
    EXPECT_EQ(journal.back(), "level_battle_win");
}

TEST_F(BattleFlowTest, TeardownLeavesTimeScaleOneAndNoPass) {
    GameMode_GamePlay* mode = StartLevel1();
    ASSERT_TRUE(mode);
    EXPECT_EQ(GamePlayDatabase::Instance().CrystalNumber(), 320);
    ASSERT_TRUE(BattleSys_Map::InstanceNoAlloc());
    world->SetTimeScale(2.0f);
    mode->ReleaseGameMode();
    EXPECT_EQ(world->TimeScale(), 1.0f);
    EXPECT_EQ(GamePlayDatabase::Instance().PassID(), 0);
    EXPECT_TRUE(mode->gameOver);
    WorldFrame(1, kStep);
    EXPECT_FALSE(BattleSys_Map::InstanceNoAlloc());
}

TEST_F(BattleFlowTest, LevelOneWithoutTowersIsLost) {
    GameMode_GamePlay* mode = StartLevel1();
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->PlayerLiveNumber(), 10);
    // The map's fixed units stand on their cells once their templates are in.
    WorldFrame(3, kStep);
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    ASSERT_TRUE(map);
    int pieces = 0;
    for (int x = 0; x < map->Width(); ++x)
        for (int y = 0; y < map->Height(); ++y)
            if (Grid* g = map->GetGrid(engine::Vector2Int{x, y}); g && g->Battle()) ++pieces;
    EXPECT_EQ(pieces, 2);  // the source wheel and the obstacle
    for (int i = 0; i < 20 * 120 && !mode->gameOver; ++i) WorldFrame(1, kStep);
    ASSERT_TRUE(mode->gameOver);
    EXPECT_EQ(mode->PlayerLiveNumber(), 0);
    EXPECT_EQ(explosions, 10);
    const std::vector<std::string> expected{"wave 1,0", "level_battle_start", "first explode", "wave 1,1",
                                            "level_battle_fail"};
    EXPECT_EQ(journal, expected);
}

}  // namespace
