// The battle mode on the real level-1 map: wave and group timers, victory the
// frame the last counted monster dies, defeat when the lives reach 0, the
// battle record, teardown, the whole of level 1 lost without towers and won
// with towers charged by its source wheel.
#include <algorithm>

#include "framework/localisation/LanguageUtil.h"
#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BattleDamage.h"
#include "battle/board/BattleSpawn.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "battle/board/BoardNeighbours.h"
#include "battle/board/GearWheel.h"
#include "battle/combat/BulletActor.h"
#include "battle/combat/EmitterConfig.h"
#include "battle/units/TowerModifierTypes.h"
#include "config/records/UnitConfig.h"
#include "engine/assets/Assets.h"
#include "engine/core/Random.h"
#include "engine/core/RunStatus.h"
#include "engine/ui/Selectable.h"
#include "battle/flow/AdButton.h"
#include "battle/flow/BattleFlowInstall.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "battle/flow/UIGamePlayPage.h"
#include "battle/flow/UI_RevivePage.h"
#include "framework/platform/ChannelConfig.h"
#include "services/ads/AdsStartup.h"
#include "services/ads/AdsUtils.h"
#include "services/ads/ScriptedAdAdapters.h"
#include "battle/units/BattleSys_Property.h"
#include "framework/core/DataTableModule.h"
#include "framework/core/GameModeConfig.h"
#include "framework/core/AnalyticsDoor.h"
#include "framework/ui/UICommonConfirmPage.h"
#include "player/save/ProgressNeighbours.h"
#include "tests/battle/flow/FlowFixture.h"
#include "tests/services/analytics/AnalyticsTestSink.h"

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

class BattleFlowTest : public FlowFixture {
protected:
    void SetUp() override {
        FlowFixture::SetUp();
        note = [this](const std::string& s) { journal.push_back(s); };
        wave = GameEventDeliver<E_GameEvent::WaveStart>::FromClosure([this](int p, int w) {
            note("wave " + std::to_string(p) + "," + std::to_string(w));
            spawnedInWave = killedInWave = 0;
        });
        explode = GameEventDeliver<E_GameEvent::BattleActorExplode>::FromClosure([this](BattleActor* u) {
            explodingGuid = u ? u->GUID() : 0;
            if (++explosions == 1) note("first explode");
        });
        birth = GameEventDeliver<E_GameEvent::BattleActorBirth>::FromClosure([this](BattleActor* u) {
            if (!IsMonster(u)) return;
            if (spawnedInWave++ == 0) note("spawn");
        });
        dead = GameEventDeliver<E_GameEvent::BattleActorDead>::FromClosure([this](BattleActor* u) {
            // A monster that reaches the road's end dies of its own explosion.
            if (!IsMonster(u) || u->GUID() == explodingGuid) return;
            ++kills;
            if (killedInWave++ == 0) note("kill");
        });
        EventModule::AddListener<E_GameEvent::WaveStart>(wave);
        EventModule::AddListener<E_GameEvent::BattleActorExplode>(explode);
        EventModule::AddListener<E_GameEvent::BattleActorBirth>(birth);
        EventModule::AddListener<E_GameEvent::BattleActorDead>(dead);
        recorder.note = [this](const std::string& s) { note(s); };
        Quarn::Analytics::AnalyticsDoor::Open(&recorder);
    }
    void TearDown() override {
        Quarn::Analytics::AnalyticsDoor::Open(nullptr);
        FlowFixture::TearDown();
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
            if (restartMode >= 0) w["RestartMode"] = restartMode;
            if (adCrystals >= 0) w["ADUICrystalNumber"] = adCrystals;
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


    static bool IsMonster(const BattleActor* u) {
        return u && u->campId != 0 && u->config && u->config->Key.rfind("Monster_", 0) == 0;
    }

    // Towers of `key` on the given cells, spawned as the battle does and
    // stepped until each stands on its cell.
    std::vector<BattleActor*> PlaceTowers(const std::string& key, const std::vector<engine::Vector2Int>& cells) {
        BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
        const cfg::UnitConfig* row = DataTableModule::Tables()->TblUnit.GetByKey(key);
        std::vector<BattleActor*> out;
        if (!map || !row) {
            ADD_FAILURE() << "no map or no unit row " << key;
            return out;
        }
        for (engine::Vector2Int c : cells) {
            Grid* g = map->GetGrid(c);
            if (!g || g->Battle()) {
                ADD_FAILURE() << "cell " << c.x << "," << c.y << " is not free";
                continue;
            }
            g->SetMode(E_GridMode::Reserve);
            BattleUtil::SpawnTower(g, row->Id, [&out](BattleActorUnit u) {
                if (BattleActor* t = u.Actor()) out.push_back(t);
            }, "", 0, 0);
        }
        for (int i = 0; i < 10 && out.size() < cells.size(); ++i) WorldFrame(1, kStep);
        EXPECT_EQ(out.size(), cells.size());
        return out;
    }

    static void LoadEmitters() {
        EmitterUtil::ClearForTests();
        std::ifstream in(std::filesystem::path(GAME_DATA_DIR) / "Emitters" / "Emitters.json");
        EXPECT_EQ(EmitterUtil::LoadList(nlohmann::json::parse(in), "Emitters/Emitters"), 0);
    }

    int restartMode = -1;  // the waves' restart mode when set
    int adCrystals = -1;   // the waves' ad-crystal reward when set
    int32_t explodingGuid = 0;
    int spawnedInWave = 0, killedInWave = 0, kills = 0;
    GameEventDeliver<E_GameEvent::BattleActorBirth> birth;
    GameEventDeliver<E_GameEvent::BattleActorDead> dead;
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
    GameMode_GamePlay* mode = StartLevel(1);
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
    GameMode_GamePlay* mode = StartLevel(1);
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
    GameMode_GamePlay* mode = StartLevel(1);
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

// The battle screen opens with the battle's lives, before the battle mode's
// map is ready: a fresh battle's are the table's lives and the lives talent,
// a resumed battle's the saved ones; the record the progress save reads
// holds them too, and the mode ends up with the same count.
TEST_F(BattleFlowTest, TheScreenOpensWithTheBattlesLives) {
    StartSaves(true);
    UseWaves({{Group(95001, 0.0f, 0.3f, 1)}}, 10);
    ASSERT_TRUE(SaveDataModule::TalentSave());
    SaveDataModule::TalentSave()->taleantDic.Set(cfg::E_TalentType::AddHp, 2);
    GamePlayDatabase::Instance().SetPlayerLiveNumber(0);
    ASSERT_FALSE(GameMode_GamePlay::Instance());
    UIGamePlayPage* screen = OpenPage();
    EXPECT_EQ(screen->PlayerLiveNumber(), 12);
    EXPECT_EQ(GamePlayDatabase::Instance().PlayerLiveNumber(), 12);
    GameMode_GamePlay* mode = StartLevel(1);
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->PlayerLiveNumber(), 12);
    engine::DestroyImmediate(page->gameObject());
    page = nullptr;

    ProgressSaveData* saved = ProgressHelper::Data();
    saved->IsValid = true;
    saved->PassID = 1;
    saved->WaveIndex = 1;
    saved->PlayerLiveNumber = 4;
    ASSERT_TRUE(ProgressHelper::IsValid());
    EXPECT_EQ(OpenPage()->PlayerLiveNumber(), 4);
    EXPECT_EQ(GamePlayDatabase::Instance().PlayerLiveNumber(), 4);
}

// The battle screen hears failed loads: a battle asset (a unit by its name in
// its folder, a bullet, one of the level's preloaded assets) is logged and
// opens the network-loss dialog, which holds one pause; any other address is
// ignored.
TEST_F(BattleFlowTest, ABattleAssetThatFailsToLoadOpensTheNetworkLossDialog) {
    StartSaves(true);
    GameMode_GamePlay* mode = StartLevel(1);
    ASSERT_TRUE(mode && mode->LevelLoader());
    OpenPage();
    std::string preloaded;
    for (const std::string& a : mode->LevelLoader()->Addresses().Items())
        if (a.rfind("Maps/", 0) == 0) preloaded = a;
    ASSERT_FALSE(preloaded.empty()) << "the level's map is among its preloaded assets";
    struct Case {
        std::string address;
        bool battle;
    } cases[] = {
        {"Units/Monster_Slime.prefab", true}, {"Units/Tower_1001.prefab", true},  {"Units/Obstacle_Rock.prefab", true},
        {"Bullets/Bullet_Archer_0.prefab", true}, {"Monster_Bat", true},          {preloaded, true},
        {"Units/SourceWheel_01.prefab", false},   {"UI/Pages/Meta/UI_ShopPage", false}, {"", false},
    };
    for (const Case& c : cases) {
        BattleLogLines log;
        UICommonConfirmPage::ResetNetDialog();
        const int pauses = world->PauseCount();
        EventModule::BroadCast<E_GameEvent::AssetLoadFail>(c.address);
        EXPECT_EQ(UICommonConfirmPage::NetDialogHoldsPause(), c.battle) << c.address;
        EXPECT_EQ(world->PauseCount(), pauses + (c.battle ? 1 : 0)) << c.address;
        log.Drain();
        int lines = 0;
        for (const auto& l : log.lines) lines += l.text.find("OnAssetLoadFail:" + c.address) != std::string::npos;
        EXPECT_EQ(lines, c.battle ? 1 : 0) << c.address;
        if (c.battle) world->SetIsPause(false);
    }
    UICommonConfirmPage::ResetNetDialog();
}

// The battle screen's ad-crystal button: available once the screen shows; a
// reward puts it in its countdown, which runs on the battle's scaled time and
// only while the battle runs (a speed step neither skips nor doubles it); the
// reward grows with each one taken (factor 0.5 of the wave's 20); after the
// pass's cap of 3 it stays in its countdown.
TEST_F(BattleFlowTest, TheAdCrystalButtonCountsDownBetweenGrowingRewards) {
    using Status = AdButton::E_ADButtonStatus;
    adCrystals = 20;
    UseWaves({{Group(95001, 30.0f, 5.0f, 1)}});
    ASSERT_TRUE(StartLevel(1));
    std::vector<std::function<void(bool)>> opened;
    DragNeighbours::Get().openAds = [&](const std::string& name, const std::string& placement,
                                        std::function<void(bool)> done) {
        EXPECT_EQ(name + "/" + placement, "ads_crystal_get/DiamondinGame");
        opened.push_back(std::move(done));
    };
    UIGamePlayPage* screen = OpenPage();
    screen->OnShow();
    EventModule::BroadCast<E_GameEvent::WaveStart>(1, 0);
    AdButton* ad = screen->AdsGetDiamondBtn();
    ASSERT_TRUE(ad);
    EXPECT_TRUE(ad->gameObject()->activeSelf()) << "the wave gives crystals for an advertisement";
    EXPECT_EQ(ad->Status(), Status::Show);
    EXPECT_EQ(ad->numberText.Get()->text(), "20");

    const float interval = DataTableModule::Tables()->TblGlobal.SeeADInterval();
    const int start = GamePlayDatabase::Instance().CrystalNumber();
    std::vector<int> rewards;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(ad->Status(), Status::Show);
        const int before = GamePlayDatabase::Instance().CrystalNumber();
        ad->adBtn.Get()->onClick.Invoke();
        ASSERT_EQ(opened.size(), static_cast<size_t>(round + 1));
        opened.back()(false);  // a failed advertisement changes nothing
        EXPECT_EQ(ad->Status(), Status::Show);
        opened.back()(true);
        rewards.push_back(GamePlayDatabase::Instance().CrystalNumber() - before);
        EXPECT_EQ(ad->Status(), Status::Hide);
        ad->adBtn.Get()->onClick.Invoke();  // in the countdown: the tip, no advertisement
        EXPECT_EQ(opened.size(), static_cast<size_t>(round + 1));
        screen->TimeSpeedStep();  // the speed button does not end the countdown
        EXPECT_EQ(ad->Status(), Status::Hide);
        screen->TimeSpeedStep();
        // Paused, the countdown holds; running at speed 2 it follows the scaled time.
        world->SetIsPause(true);
        Frame(10, 0.1f);
        EXPECT_FLOAT_EQ(screen->lastAdsGetDiamondTime, 0.0f);
        world->SetIsPause(false);
        world->SetTimeScale(2.0f);
        Frame(10, 0.1f);
        world->SetTimeScale(1.0f);
        EXPECT_NEAR(screen->lastAdsGetDiamondTime, 2.0f, 0.05f);
        EXPECT_EQ(ad->Status(), Status::Hide);
        EXPECT_EQ(ad->numberText.Get()->text(), std::to_string(static_cast<int>((0.5f * (round + 1) + 1.0f) * 20)));
        screen->TickAdsGetDiamond(interval);
    }
    EXPECT_EQ(rewards, (std::vector<int>{20, 30, 40}));
    EXPECT_EQ(GamePlayDatabase::Instance().CrystalNumber(), start + 90);
    EXPECT_EQ(ad->Status(), Status::Hide) << "the pass's cap of rewards was reached";
}

// A unit whose template never loads is asked for once more and then dropped;
// the battle mode no longer counts what it stood for, and the battle stops as
// one that cannot be played (an error, not a win nor a defeat that never
// comes): a plain monster, a chain's head (its whole chain with it) and a
// chain's bodies (the chain waits for their template and sends none).
class NeverLoadsTest : public BattleFlowTest, public ::testing::WithParamInterface<int> {};

TEST_P(NeverLoadsTest, ALevelWithATemplateThatNeverLoadsStopsAsOneThatCannotBePlayed) {
    nlohmann::json chain = Group(95012, 0.0f, 0.5f, 1, "Zuma_Head_Snake");
    chain["ZumaMonsterList"] = {"Zuma_Body_Green"};
    chain["ZumaNumberList"] = {3};
    struct Case {
        nlohmann::json lastWave;
        const char* neverLoads;  // the unit whose template fails
        int dropped;             // spawn requests dropped before the battle stops
        const char* uncounted;   // what the battle mode no longer counts
    };
    const Case cases[] = {
        {Group(95011, 0.0f, 0.3f, 2, "Monster_Bat"), "Monster_Bat", 1, "1 monster(s) of Monster_Bat"},
        {chain, "Zuma_Head_Snake", 1, "3 monster(s) of Zuma_Head_Snake"},
        // The chain warms its bodies' template up before it sends any.
        {chain, "Zuma_Body_Green", 0, "3 chain member(s) of Units/Zuma_Body_Green.prefab"},
    };
    const Case& c = cases[GetParam()];
    UseWaves({{Group(95001, 0.0f, 0.3f, 2)}, {c.lastWave}});
    const std::string address = DataTableModule::Tables()->TblUnit.GetByKey(c.neverLoads)->ResPath;
    engine::AssetLoadGate gate([&](const std::string& a) { return a == address; });
    BattleLogLines log;
    GameMode_GamePlay* mode = StartLevel(1);
    ASSERT_TRUE(mode);
    int failed = 0;
    for (int i = 0; i < 1500 && !mode->gameOver; ++i) {
        while (gate.Fail(address, "gone")) ++failed;
        WorldFrame(1, kStep);
        for (BattleActor* u : std::vector<BattleActor*>(Units()->Camp2.allUnits))
            if (IsMonster(u)) BattleUtil::Kill(u, true);
    }
    EXPECT_TRUE(mode->gameOver);
    EXPECT_TRUE(mode->DataError());
    EXPECT_TRUE(std::find(journal.begin(), journal.end(), "level_battle_win") == journal.end());
    EXPECT_TRUE(engine::RunStatus::IsLoadingStopped()) << "a headless run ends on it";
    engine::RunStatus::ResetForTests();
    EXPECT_GE(failed, 2) << "the load and its retry";
    log.Drain();
    int drops = 0, uncounted = 0;
    for (const auto& l : log.lines) {
        drops += l.error && l.text.find("spawn of unit " + std::string(c.neverLoads) + " dropped") != std::string::npos;
        uncounted += l.text.find(c.uncounted) != std::string::npos;
    }
    EXPECT_EQ(drops, c.dropped);
    EXPECT_GE(uncounted, 1) << c.uncounted;
}

// A monster, a chain's head, a chain's bodies.
INSTANTIATE_TEST_SUITE_P(Units, NeverLoadsTest, ::testing::Values(0, 1, 2));

TEST_F(BattleFlowTest, TeardownLeavesTimeScaleOneAndNoPass) {
    GameMode_GamePlay* mode = StartLevel(1);
    ASSERT_TRUE(mode && mode->passConfig);
    EXPECT_EQ(GamePlayDatabase::Instance().CrystalNumber(), mode->passConfig->CrystalNumber) << "the pass's crystals";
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
    GameMode_GamePlay* mode = StartLevel(1);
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
    const std::vector<std::string> expected{"wave 1,0", "level_battle_start", "spawn", "first explode",
                                            "wave 1,1", "spawn", "level_battle_fail"};
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(kills, 0);
}

// Level 1 as shipped, with eight archer towers placed round its source wheel:
// the wheel charges them, they fire, their bullets kill the monsters on the
// road and the battle is won with lives to spare, its events in order.
TEST_F(BattleFlowTest, LevelOneWithTowersBesideTheSourceWheelIsWon) {
    LoadEmitters();
    engine::Random::InitState(1);
    GameMode_GamePlay* mode = StartLevel(1);
    ASSERT_TRUE(mode);
    WorldFrame(3, kStep);  // the fixed units stand on their cells
    BattleSys_GearWheel* gears = BattleSys_GearWheel::Instance();
    ASSERT_TRUE(gears) << "the mode's template carries the gear-wheel system";
    ASSERT_TRUE(BattleSys_BulletActor::Instance()) << "and the bullet system";
    ASSERT_TRUE(BattleSys_AddIntensifyBulletEvent::Instance()) << "and the bullet upgrades";
    // The wheel of level 1 stands on cell (2, 3): a ring of towers round it.
    const std::vector<engine::Vector2Int> ring{{1, 2}, {2, 2}, {3, 2}, {1, 3}, {3, 3}, {1, 4}, {2, 4}, {3, 4}};
    std::vector<BattleActor*> towers = PlaceTowers("Tower_Archer", ring);
    ASSERT_EQ(towers.size(), ring.size());
    WorldFrame(2, kStep);
    ASSERT_EQ(gears->SourceWhells.size(), 1u) << "the map's wheel is a source";
    for (BattleActor* t : towers) {
        ASSERT_TRUE(t->gearWheelCmpt->Group()) << "every tower of the ring is joined to the wheel";
        EXPECT_FALSE(t->hierarchyCmpt->BodyGray());
    }
    // Four towers touch the wheel: their group charges four times over.
    EXPECT_EQ(towers[1]->gearWheelCmpt->Group()->ChargeFactor, 4);
    // The monsters level 1 sends: its groups' members, wave by wave.
    int sent = 0;
    const cfg::Tables* tables = DataTableModule::Tables();
    ASSERT_TRUE(tables && mode->passConfig);
    for (int32_t wid : mode->passConfig->WaveIDArray)
        if (const auto* wave = tables->TblWave.GetOrDefault(wid))
            for (int32_t gid : wave->Groups)
                if (const auto* g = tables->TblGroup.GetOrDefault(gid)) sent += g->Number;
    ASSERT_GT(sent, 0);

    int most = 0;
    for (int i = 0; i < 20 * 200 && !mode->gameOver; ++i) {
        WorldFrame(1, kStep);
        int n = 0;
        for (Actor* a : world->AllActiveActors()) n += dynamic_cast<BulletActor*>(a) ? 1 : 0;
        most = std::max(most, n);
    }
    ASSERT_TRUE(mode->gameOver);
    EXPECT_GT(mode->PlayerLiveNumber(), 0);
    EXPECT_GT(most, 0) << "the towers fired";
    // Each monster sent died, most of them shot.
    EXPECT_EQ(kills + explosions, sent);
    EXPECT_GT(kills, 3 * explosions);
    EXPECT_EQ(explosions, 10 - mode->PlayerLiveNumber());
    // Each wave: its start, its first monster, its first kill; then the victory.
    // A leak may come anywhere after a wave's first spawn.
    std::vector<std::string> expected{"wave 1,0", "level_battle_start", "spawn", "kill"};
    for (int w = 1; w < 6; ++w) {
        expected.push_back("wave 1," + std::to_string(w));
        expected.push_back("spawn");
        expected.push_back("kill");
    }
    expected.push_back("level_battle_win");
    std::vector<std::string> seen;
    for (const std::string& e : journal)
        if (e != "first explode") seen.push_back(e);
    EXPECT_EQ(seen, expected);
}

// The developer towers of --place-tower: a good one stands on its cell and
// joins the wheel; an unknown id, the wheel's own cell and a cell off the
// board are logged and skipped.
TEST_F(BattleFlowTest, DeveloperTowersArePlacedWhenTheBattleStarts) {
    BattleLogLines log;
    LoadEmitters();
    GameMode_GamePlay::debugTowers = {{1001, {1, 3}}, {4242, {0, 0}}, {1001, {2, 3}}, {1001, {9, 9}}};
    GameMode_GamePlay* mode = StartLevel(1);
    GameMode_GamePlay::debugTowers.clear();
    ASSERT_TRUE(mode);
    WorldFrame(4, kStep);
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    ASSERT_TRUE(map);
    BattleActor* tower = map->GetGrid(engine::Vector2Int{1, 3})->Battle();
    ASSERT_TRUE(tower);
    EXPECT_EQ(tower->config->Key, "Tower_Archer");
    EXPECT_TRUE(tower->gearWheelCmpt->Group());
    EXPECT_EQ(map->GetGrid(engine::Vector2Int{0, 0})->Battle(), nullptr);
    EXPECT_TRUE(log.HasError("--place-tower 4242@0,0: no unit row with that id"));
    EXPECT_TRUE(log.HasError("--place-tower 1001@2,3: not a free build cell of the map"));
    EXPECT_TRUE(log.HasError("--place-tower 1001@9,9: not a free build cell of the map"));
}

// The battle side of the progress snapshot: each cell with its mode and its
// occupant as the board holds them (a tower's merge level, the wheel, the
// obstacle with its bubble).
TEST_F(BattleFlowTest, TheProgressSnapshotReadsTheBoard) {
    LoadEmitters();
    GameMode_GamePlay* mode = StartLevel(1);
    ASSERT_TRUE(mode);
    WorldFrame(3, kStep);
    std::vector<BattleActor*> towers = PlaceTowers("Tower_Archer", {{1, 3}});
    ASSERT_EQ(towers.size(), 1u);
    BoardNeighbours::Get().setHierarchy(*towers[0], 2, true);
    IProgressBattle& battle = BattleFlowInstall::ProgressBattle();
    EXPECT_EQ(&battle, ProgressNeighbours::Get().battle);
    ASSERT_TRUE(battle.HasBoard());
    EXPECT_EQ(battle.Width(), 5);
    EXPECT_EQ(battle.Height(), 6);
    EXPECT_EQ(battle.passID(), 1);
    ASSERT_TRUE(mode->passConfig);
    EXPECT_EQ(battle.crystalNumber(), mode->passConfig->CrystalNumber);
    EXPECT_FALSE(battle.ValidIndex(5, 0));
    // The lives are the battle mode's, the count the defeat is decided on: a
    // resume from a snapshot of no lives would lose at the first arrival.
    ASSERT_GT(mode->PlayerLiveNumber(), 1);
    EXPECT_EQ(battle.playerLiveNumber(), mode->PlayerLiveNumber());
    EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(-1);
    EXPECT_EQ(battle.playerLiveNumber(), mode->PlayerLiveNumber());

    const ProgressCell tower = battle.GetCell(1, 3);
    EXPECT_TRUE(tower.occupied);
    BattleSys_Map* map = BattleSys_Map::InstanceNoAlloc();
    EXPECT_EQ(static_cast<int>(tower.mode), static_cast<int>(map->GetGrid(engine::Vector2Int{1, 3})->Mode()));
    EXPECT_EQ(tower.unitId, 1001);
    EXPECT_EQ(tower.preHierarchy, 2);
    EXPECT_FALSE(tower.isObstacle);
    const ProgressCell wheel = battle.GetCell(2, 3);
    EXPECT_TRUE(wheel.occupied);
    EXPECT_EQ(wheel.unitId, 9001);
    const ProgressCell rock = battle.GetCell(1, 1);
    EXPECT_TRUE(rock.occupied && rock.isObstacle && rock.isAD);
    EXPECT_EQ(rock.unitId, 8001);
    EXPECT_GT(rock.health, 0.0f);
    const ProgressCell empty = battle.GetCell(0, 0);
    EXPECT_FALSE(empty.occupied);
    EXPECT_EQ(empty.mode, ProgressGridMode::Build);
}

// A monster's health bar: green at full health, yellow at half, red when
// nearly gone, and clamped outside 0..1.
TEST(HealthBarColour, FollowsTheShareOfHitPointsLeft) {
    struct Case {
        float share;
        engine::Color expected;
    };
    const engine::Color green{0.30f, 0.80f, 0.30f, 1}, yellow{0.95f, 0.82f, 0.20f, 1}, red{0.88f, 0.20f, 0.18f, 1};
    const Case cases[] = {{1.0f, green},    {0.5f, yellow},  {0.0f, red},
                          {1.5f, green},    {-0.2f, red},    {std::nanf(""), red},
                          {0.75f, {0.625f, 0.81f, 0.25f, 1}}, {0.25f, {0.915f, 0.51f, 0.19f, 1}}};
    for (const Case& c : cases) {
        const engine::Color got = UIGamePlayPage::HealthColor(c.share);
        EXPECT_NEAR(got.r, c.expected.r, 1e-4f) << c.share;
        EXPECT_NEAR(got.g, c.expected.g, 1e-4f) << c.share;
        EXPECT_NEAR(got.b, c.expected.b, 1e-4f) << c.share;
        EXPECT_EQ(got.a, 1.0f);
    }
    // The bar only ever turns redder as the monster weakens.
    auto greenness = [](float s) {
        const engine::Color c = UIGamePlayPage::HealthColor(s);
        return c.g - c.r;
    };
    for (float s = 1.0f; s > 0.0f; s -= 0.05f) EXPECT_LE(greenness(s - 0.05f), greenness(s) + 1e-5f) << s;
}

// ---------------------------------------------------------------- revive

// A revive on each restart mode: the page's pause and the restart's pause
// are both released, the lives are full again, the living-monster count
// matches the monsters left on the board, one allowed revive is used, and
// the battle can still be won.
class ReviveModeTest : public BattleFlowTest, public ::testing::WithParamInterface<int> {};

TEST_P(ReviveModeTest, ARevivedBattleCanStillEndWhateverItsRestartMode) {
    {
        restartMode = GetParam();
        UseWaves({{Group(95001, 0.0f, 0.3f, 3)}, {Group(95002, 0.0f, 0.3f, 2)}}, 3);
        GameMode_GamePlay* mode = StartLevel(1);
        ASSERT_TRUE(mode);
        BattleSys_Property* props = BattleSys_Property::Instance();
        ASSERT_TRUE(props);
        props->ChangeLevelProperty(E_LevelPropertyType::ReviveCount, E_PropertyChangeType::Add, 1.0f, 0.0f);
        const float allowed = props->GetLevelFixedProperty(E_LevelPropertyType::ReviveCount);
        for (int i = 0; i < 100 && mode->MonsterAliveNumber() < 2; ++i) WorldFrame(1, kStep);
        ASSERT_GE(mode->MonsterAliveNumber(), 2);
        const int pauses = world->PauseCount();
        EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(-3);
        ASSERT_TRUE(mode->gameOver);

        engine::GameObject* go = engine::GameObject::Create("UI_RevivePage");
        auto* page = go->AddComponent<UI_RevivePage>();
        page->OnAwake();
        page->OnOpen();
        EXPECT_EQ(world->PauseCount(), pauses + 1);
        page->Revive(false);  // a failed advertisement changes nothing
        EXPECT_TRUE(page->HoldsPause());
        EXPECT_TRUE(mode->gameOver);
        EXPECT_EQ(props->GetLevelFixedProperty(E_LevelPropertyType::ReviveCount), allowed);
        const int reviveCount = props->ReviveCount;
        page->Revive(true);
        EXPECT_FALSE(page->HoldsPause());
        EXPECT_EQ(props->GetLevelFixedProperty(E_LevelPropertyType::ReviveCount), allowed - 1);
        EXPECT_EQ(props->ReviveCount, reviveCount + 1);
        EXPECT_TRUE(mode->RestartPending());
        WorldFrame(5, kStep);
        EXPECT_FALSE(mode->RestartPending());
        EXPECT_EQ(world->PauseCount(), pauses);
        EXPECT_FALSE(mode->gameOver);
        EXPECT_EQ(mode->PlayerLiveNumber(), 3);
        int counted = 0;
        for (BattleActor* u : Units()->Camp2.allUnits)
            if (IsMonster(u)) ++counted;
        EXPECT_EQ(mode->MonsterAliveNumber(), counted);
        // Kill whatever comes until the battle ends: it must end in a victory.
        for (int i = 0; i < 2000 && !mode->gameOver; ++i) {
            WorldFrame(1, kStep);
            std::vector<BattleActor*> alive;
            for (BattleActor* u : Units()->Camp2.allUnits)
                if (IsMonster(u)) alive.push_back(u);
            for (BattleActor* u : alive) BattleUtil::Kill(u, true);
        }
        EXPECT_TRUE(mode->gameOver);
        EXPECT_EQ(journal.back(), "level_battle_win");
        engine::DestroyImmediate(go);
    }
}

// The revive page says what the revive does, and the revive does it: lost
// after the wave's last group was sent, a wave played again (restart mode 2)
// keeps the header on that wave; one that goes on (every other mode) clears
// the field, so the next wave comes.
TEST_P(ReviveModeTest, TheRevivePageSaysWhatTheReviveDoes) {
    restartMode = GetParam();
    const bool replay = restartMode == 2;
    UseWaves({{Group(95001, 0.0f, 0.3f, 2)}, {Group(95002, 0.0f, 0.3f, 1)}}, 3);
    UIGamePlayPage* screen = OpenPage();
    GameMode_GamePlay* mode = StartLevel(1);
    ASSERT_TRUE(mode);
    BattleSys_Property::Instance()->ChangeLevelProperty(E_LevelPropertyType::ReviveCount, E_PropertyChangeType::Add,
                                                        1.0f, 0.0f);
    for (int i = 0; i < 200 && !mode->waitNextWaveRefresh; ++i) WorldFrame(1, kStep);
    ASSERT_TRUE(mode->waitNextWaveRefresh);
    ASSERT_EQ(screen->waveNumber, 0);
    EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(-3);
    ASSERT_TRUE(mode->gameOver);
    engine::GameObject* go = engine::GameObject::Create("UI_RevivePage");
    auto* revive = go->AddComponent<UI_RevivePage>();
    revive->OnAwake();
    revive->OnOpen();
    EXPECT_EQ(UI_RevivePage::ReplaysWave(), replay);
    EXPECT_EQ(revive->HintText(), LanguageUtil::GetText(replay ? "Battle_ReviveHint" : "Battle_ReviveHintClear"));
    revive->Revive(true);
    WorldFrame(5, kStep);
    EXPECT_FALSE(mode->gameOver);
    EXPECT_EQ(mode->WaveIndex(), replay ? 0 : 1);
    EXPECT_EQ(screen->waveNumber, replay ? 0 : 1) << "the header follows";
    EXPECT_EQ(screen->PlayerLiveNumber(), 3);
    engine::DestroyImmediate(go);
}

// Send back, restart wave; none and restart level continue as a send back.
INSTANTIATE_TEST_SUITE_P(RestartModes, ReviveModeTest, ::testing::Values(1, 2, 0, 3));

// A jump to a wave (the console's) restarts the battle there, and the battle
// screen's lives stay in step with the mode's, as after a wave restart.
TEST_F(BattleFlowTest, AJumpToAWaveKeepsTheScreensLivesInStep) {
    UseWaves({{Group(95001, 0.0f, 0.3f, 2)}, {Group(95002, 0.0f, 0.3f, 1)}, {Group(95003, 0.0f, 0.3f, 1)}}, 4);
    UIGamePlayPage* screen = OpenPage();
    GameMode_GamePlay* mode = StartLevel(1);
    ASSERT_TRUE(mode);
    WorldFrame(10, kStep);
    EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(-1);
    ASSERT_EQ(screen->PlayerLiveNumber(), 3);
    EventModule::BroadCast<E_GameEvent::JumpToWave>(2);
    EXPECT_EQ(mode->waveIndex, 2);
    EXPECT_EQ(screen->PlayerLiveNumber(), mode->PlayerLiveNumber()) << "at once";
    WorldFrame(10, kStep);
    EXPECT_EQ(mode->PlayerLiveNumber(), 4) << "a full set of lives again";
    EXPECT_EQ(screen->PlayerLiveNumber(), mode->PlayerLiveNumber());
    EXPECT_EQ(GamePlayDatabase::Instance().PlayerLiveNumber(), mode->PlayerLiveNumber());
}

TEST_F(BattleFlowTest, GivingUpReleasesThePauseAndSettlesADefeat) {
    UseWaves({{Group(95001, 0.0f, 0.3f, 3)}}, 2);
    GameMode_GamePlay* mode = StartLevel(1);
    ASSERT_TRUE(mode);
    const int pauses = world->PauseCount();
    EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(-2);
    ASSERT_TRUE(mode->gameOver);
    journal.clear();
    engine::GameObject* go = engine::GameObject::Create("UI_RevivePage");
    auto* page = go->AddComponent<UI_RevivePage>();
    page->OnAwake();
    page->OnOpen();
    page->OnCloseBtnClick();
    EXPECT_EQ(world->PauseCount(), pauses);
    EXPECT_EQ(journal, (std::vector<std::string>{"level_battle_fail"}));
    page->Revive(true);  // too late: nothing restarts
    WorldFrame(5, kStep);
    EXPECT_TRUE(mode->gameOver);
    EXPECT_EQ(world->PauseCount(), pauses);
    // Destroying an open page releases its pause too.
    page->OnOpen();
    EXPECT_EQ(world->PauseCount(), pauses + 1);
    engine::DestroyImmediate(go);
    EXPECT_EQ(world->PauseCount(), pauses);
}

// The revive through the advertisement facade: a failed show leaves the
// page open with its one pause; a rewarded one restarts the wave, and every
// pause (the page's, the facade's, the restart's) is released.
TEST_F(BattleFlowTest, TheReviveAdvertisementReleasesEveryPause) {
    auto config = std::make_shared<Quarn::Channel::ChannelConfig>();
    config->adConfig.reward = {"ReviveAd"};
    Quarn::Channel::ChannelConfig::SetInstanceForTests(config);
    Quarn::ScriptedRewardAdAdapter ad;
    ad.script = {Quarn::ScriptedAdOutcome::ShowFail, Quarn::ScriptedAdOutcome::Reward};
    AdsStartup::ResetForTests();
    AdsStartup::Install();
    Quarn::AdsUtils::InitAdsUtil();
    UseWaves({{Group(95001, 0.0f, 0.3f, 3)}}, 2);
    GameMode_GamePlay* mode = StartLevel(1);
    ASSERT_TRUE(mode);
    BattleSys_Property::Instance()->ChangeLevelProperty(E_LevelPropertyType::ReviveCount, E_PropertyChangeType::Add,
                                                        1.0f, 0.0f);
    const int pauses = world->PauseCount();
    EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(-2);
    ASSERT_TRUE(mode->gameOver);
    engine::GameObject* go = engine::GameObject::Create("UI_RevivePage");
    auto* page = go->AddComponent<UI_RevivePage>();
    page->OnAwake();
    page->OnOpen();
    page->OnAdsReviveBtnClick();
    EXPECT_EQ(world->PauseCount(), pauses + 2);  // the page's and the facade's
    EXPECT_TRUE(ad.Deliver());                   // the show fails
    WorldFrame(2, kStep);
    EXPECT_EQ(world->PauseCount(), pauses + 1);
    EXPECT_TRUE(page->HoldsPause());
    EXPECT_TRUE(mode->gameOver);
    page->OnAdsReviveBtnClick();
    EXPECT_TRUE(ad.Deliver());  // rewarded
    for (int i = 0; i < 10 && mode->RestartPending(); ++i) WorldFrame(1, kStep);
    WorldFrame(2, kStep);
    EXPECT_EQ(ad.shownIds, (std::vector<std::string>{"ReviveAd", "ReviveAd"}));
    EXPECT_FALSE(mode->gameOver);
    EXPECT_EQ(mode->PlayerLiveNumber(), 2);
    EXPECT_EQ(world->PauseCount(), pauses);
    engine::DestroyImmediate(go);
    AdsStartup::ResetForTests();
    Quarn::Channel::ChannelConfig::ResetForTests();
}

// The card systems hear the battle: a life lost is reported to the
// life-dependent payouts (by the change and by the lives left), and the end of
// a wave counts down the wave cards, whose lives stop once their waves are over.
TEST_F(BattleFlowTest, ALostLifeAndAWaveEndReachTheCardsThatPayForThem) {
    UseWaves({{Group(95001, 0.0f, 0.5f, 1)}, {Group(95002, 0.0f, 0.5f, 1)}, {Group(95003, 0.0f, 0.5f, 1)}}, 5);
    GameMode_GamePlay* mode = StartLevel(1);
    ASSERT_TRUE(mode);
    std::vector<int> paid;
    auto pay = GameEventDeliver<E_GameEvent::RequestCrystalNumberChange>::FromClosure([&](int n) { paid.push_back(n); });
    EventModule::AddListener<E_GameEvent::RequestCrystalNumberChange>(pay);
    std::vector<int> reported;
    auto lives = GameEventDeliver<E_GameEvent::PlayerLiveNumber>::FromClosure([&](int n) { reported.push_back(n); });
    EventModule::AddListener<E_GameEvent::PlayerLiveNumber>(lives);
    std::vector<std::string> ends;
    auto waveEnd = GameEventDeliver<E_GameEvent::WaveEnd>::FromClosure(
        [&](int p, int w) { ends.push_back(std::to_string(p) + "," + std::to_string(w)); });
    EventModule::AddListener<E_GameEvent::WaveEnd>(waveEnd);
    // The cards as their effects store them: 60 crystals for every life lost,
    // 30 whenever fewer than 5 lives are left; and lives +1 at each wave start
    // for two waves.
    EventModule::BroadCast<E_GameEvent::PlayerLiveChangedEvent>(EPlayerLiveChangedEventMode::ChangedInterval, -1, 60);
    EventModule::BroadCast<E_GameEvent::PlayerLiveChangedEvent>(EPlayerLiveChangedEventMode::Less, 5, 30);
    WaveEventData wavesCard;
    wavesCard.waveHp = 1;
    wavesCard.waveNumber = 2;
    EventModule::BroadCast<E_GameEvent::WaveEvent>(wavesCard);

    auto monsters = [this] {
        std::vector<BattleActor*> out;
        for (BattleActor* u : Units()->Camp2.allUnits)
            if (IsMonster(u)) out.push_back(u);
        return out;
    };
    for (int i = 0; i < 100 && monsters().empty(); ++i) WorldFrame(1, kStep);
    ASSERT_EQ(monsters().size(), 1u);
    // A monster at the road's end costs a life.
    EventModule::BroadCast<E_GameEvent::BattleActorExplode>(monsters()[0]);
    EXPECT_EQ(mode->PlayerLiveNumber(), 4);
    EXPECT_EQ(reported, std::vector<int>{4});
    std::sort(paid.begin(), paid.end());
    EXPECT_EQ(paid, (std::vector<int>{30, 60}));

    // Wave 0 ends when its monster is gone: the next wave starts with the
    // card's life; after two wave ends it gives no more.
    auto clearWave = [&](int index) {
        for (BattleActor* m : monsters()) BattleUtil::Kill(m, true);
        for (int i = 0; i < 200 && mode->WaveIndex() == index; ++i) {
            WorldFrame(1, kStep);
            for (BattleActor* m : monsters()) BattleUtil::Kill(m, true);
        }
    };
    clearWave(0);
    ASSERT_EQ(mode->WaveIndex(), 1);
    EXPECT_EQ(ends, std::vector<std::string>{"1,0"});
    EXPECT_EQ(mode->PlayerLiveNumber(), 5) << "the wave card's life at the second wave";
    for (int i = 0; i < 100 && monsters().empty(); ++i) WorldFrame(1, kStep);
    clearWave(1);
    ASSERT_EQ(mode->WaveIndex(), 2);
    EXPECT_EQ(ends, (std::vector<std::string>{"1,0", "1,1"}));
    EXPECT_EQ(mode->PlayerLiveNumber(), 5) << "two waves are over: no life at the third";
    EventModule::RemoveListener<E_GameEvent::RequestCrystalNumberChange>(pay);
    EventModule::RemoveListener<E_GameEvent::PlayerLiveNumber>(lives);
    EventModule::RemoveListener<E_GameEvent::WaveEnd>(waveEnd);
}

// ---------------------------------------------------------------- reports to the real facade

// The battle over the real analytics facade (a recording sink) and a capture
// of the publisher's tracking points: the facade asks the running battle
// itself whether a battle runs and what it reads.
class BattleReportTest : public BattleFlowTest {
protected:
    void SetUp() override {
        BattleFlowTest::SetUp();
        analyticstest::Install();
        Quarn::Analytics::Manager::CaptureTelvaneEvents(
            [this](const std::string& key, const std::string& value) { tracked.push_back(key + ":" + value); });
    }
    void TearDown() override {
        AnalyticsStartup::ResetForTests();
        BattleFlowTest::TearDown();
    }
    static std::vector<analyticstest::SentEvent> Named(const std::string& name) {
        std::vector<analyticstest::SentEvent> out;
        for (auto& e : analyticstest::Sent())
            if (e.name == name) out.push_back(e);
        return out;
    }
    std::vector<std::string> tracked;
};

TEST_F(BattleReportTest, ARevivedBattleReportsTheReviveWithItsCount) {
    StartSaves(true);
    UseWaves({{Group(95001, 0.0f, 0.3f, 3)}, {Group(95002, 0.0f, 0.3f, 2)}}, 2);
    GameMode_GamePlay* mode = StartLevel(1);
    ASSERT_TRUE(mode);
    BattleSys_Property* props = BattleSys_Property::Instance();
    props->ChangeLevelProperty(E_LevelPropertyType::ReviveCount, E_PropertyChangeType::Add, 2.0f, 0.0f);
    EXPECT_EQ(Named("level_battle_start").size(), 1u) << "the battle's start reached the facade";
    for (int round = 1; round <= 2; ++round) {
        EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(-mode->PlayerLiveNumber());
        ASSERT_TRUE(mode->gameOver);
        engine::GameObject* go = engine::GameObject::Create("UI_RevivePage");
        auto* page = go->AddComponent<UI_RevivePage>();
        page->OnAwake();
        page->OnOpen();
        page->Revive(true);
        WorldFrame(5, kStep);
        engine::DestroyImmediate(go);
        const auto revives = Named("level_battle_revive");
        ASSERT_EQ(revives.size(), static_cast<size_t>(round));
        EXPECT_EQ(revives.back().params["reviveCount"], round);
        EXPECT_EQ(revives.back().params["wave_index"], 1);
    }
    EXPECT_FALSE(mode->gameOver);
}

TEST_F(BattleReportTest, EveryProgressPointIsTrackedAndLogged) {
    StartSaves(true);
    GameSaveData* game = SaveDataModule::GameSave();
    ASSERT_TRUE(game);
    BattleLogLines log;
    UseWaves({{Group(95001, 0.0f, 0.3f, 1)}, {Group(95002, 0.0f, 0.3f, 1)}}, 2);
    GameMode_GamePlay* mode = StartLevel(1);
    ASSERT_TRUE(mode);
    auto clear = [&] {
        for (int i = 0; i < 200 && mode->WaveIndex() == 0; ++i) {
            WorldFrame(1, kStep);
            for (BattleActor* u : std::vector<BattleActor*>(Units()->Camp2.allUnits))
                if (IsMonster(u)) BattleUtil::Kill(u, true);
        }
    };
    clear();
    ASSERT_EQ(mode->WaveIndex(), 1);
    EventModule::BroadCast<E_GameEvent::PlayerLiveNumberChanged>(-2);
    ASSERT_TRUE(mode->gameOver);
    const std::vector<std::string> expected{"guide:guide1", "lv:start_lv_1_1", "lv:success_lv_1_1",
                                            "lv:start_lv_1_2", "lv:fail_lv_1_2"};
    std::vector<std::string> got;
    for (const std::string& t : tracked)
        if (t.rfind("lv:", 0) == 0 || t.rfind("guide:", 0) == 0) got.push_back(t);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(game->StartWaveRecord, 2);
    EXPECT_EQ(game->SuccessWaveRecord, 1);
    log.Drain();
    for (const char* point : {"start_lv_1_1", "success_lv_1_1", "start_lv_1_2", "fail_lv_1_2"}) {
        int lines = 0;
        for (const auto& l : log.lines) lines += l.text.find(std::string("Telvane lv ") + point) != std::string::npos;
        EXPECT_EQ(lines, 1) << point;
    }
}

}  // namespace
