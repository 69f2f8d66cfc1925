// End to end: level 11, the first of chapter 2, as shipped, played headless to
// its end with towers round each source wheel. Its third wave sends a
// monster chain: the head leads its bodies along the road, the towers shoot
// the bodies, and when the last body dies the head goes with it; the battle
// ends (won with these towers) and no chain member outlives it.
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "battle/board/GearWheel.h"
#include "battle/board/BattleSpawn.h"
#include "battle/board/BoardNeighbours.h"
#include "battle/board/ZumaGroupFsm.h"
#include "battle/combat/EmitterConfig.h"
#include "battle/flow/BattleFlowInstall.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "config/records/GroupConfig.h"
#include "config/records/UnitConfig.h"
#include "config/records/WaveConfig.h"
#include "engine/core/Random.h"
#include "framework/core/GameModeConfig.h"
#include "player/save/ProgressNeighbours.h"
#include "tests/battle/LevelSetUp.h"
#include "tests/battle/flow/FlowFixture.h"

namespace {

class ChainLevelTest : public FlowFixture {
protected:
    void SetUp() override {
        FlowFixture::SetUp();
        EXPECT_EQ(LevelSetUp::LoadShippedEmitters(), 0);
        birth = GameEventDeliver<E_GameEvent::BattleActorBirth>::FromClosure([this](BattleActor* u) {
            if (!u || !u->config) return;
            if (u->config->Key == "Zuma_Head_Snake") heads.emplace_back(u);
            if (u->config->Key.rfind("Zuma_Body_", 0) == 0) bodies.emplace_back(u);
        });
        dead = GameEventDeliver<E_GameEvent::BattleActorDead>::FromClosure([this](BattleActor* u) {
            if (u && u->config && u->config->Key.rfind("Zuma_Body_", 0) == 0) ++bodyDeaths;
        });
        lives = GameEventDeliver<E_GameEvent::PlayerLiveNumberChanged>::FromClosure([this](int d) {
            if (d < 0) lost -= d;
        });
        EventModule::AddListener<E_GameEvent::BattleActorBirth>(birth);
        EventModule::AddListener<E_GameEvent::BattleActorDead>(dead);
        EventModule::AddListener<E_GameEvent::PlayerLiveNumberChanged>(lives);
    }


    // Towers of merge level `level` on every free build cell next to a source
    // wheel (diagonals included), spawned as the battle does.
    int RingTheWheels(const std::string& key, int level) {
        const cfg::UnitConfig* row = DataTableModule::Tables()->TblUnit.GetByKey(key);
        if (!row) return 0;
        std::vector<Grid*> cells;
        for (Grid* g : LevelSetUp::CellsBesideSourceWheels())
            if (!g->Battle()) cells.push_back(g);
        int placed = 0;
        for (Grid* g : cells) {
            g->SetMode(E_GridMode::Reserve);
            BattleUtil::SpawnTower(g, row->Id, [&placed, level](BattleActorUnit u) {
                BattleActor* t = u.Actor();
                if (!t) return;
                if (auto& set = BoardNeighbours::Get().setHierarchy) set(*t, level, true);
                ++placed;
            }, "", 0, level);
        }
        for (int i = 0; i < 10 && placed < static_cast<int>(cells.size()); ++i) WorldFrame(1, kStep);
        return placed;
    }

    std::vector<BattleActorUnit> heads, bodies;
    int bodyDeaths = 0, lost = 0;
    GameEventDeliver<E_GameEvent::BattleActorBirth> birth;
    GameEventDeliver<E_GameEvent::BattleActorDead> dead;
    GameEventDeliver<E_GameEvent::PlayerLiveNumberChanged> lives;
};

TEST_F(ChainLevelTest, ChapterTwosFirstLevelWithItsChainsIsPlayedToItsEnd) {
    engine::Random::InitState(3);
    GameMode_GamePlay* mode = StartLevel(11);
    ASSERT_TRUE(mode);
    ASSERT_TRUE(mode->passConfig);
    WorldFrame(3, kStep);
    const int placed = RingTheWheels("Tower_Archer", 1);
    ASSERT_GE(placed, 8);
    bool sawChainOnRoad = false;
    size_t most = 0;
    for (int i = 0; i < 20 * 60 * 20 && !mode->gameOver; ++i) {
        WorldFrame(1, kStep);
        for (const BattleActorUnit& h : heads)
            if (BattleActor* a = h.Actor())
                if (ZumaGroupFsm* z = ZumaUtils::Of(*a)) {
                    most = std::max(most, z->bodies.size());
                    if (!z->bodies.empty()) sawChainOnRoad = true;
                }
    }
    ASSERT_TRUE(mode->gameOver) << "the battle came to its end";
    // Waves 3, 6 and 9 each send one chain; its bodies as the level's groups list them.
    size_t chainHeads = 0, chainBodies = 0;
    const cfg::Tables* t = DataTableModule::Tables();
    for (int32_t waveId : mode->passConfig->WaveIDArray)
        if (const cfg::WaveConfig* wave = t->TblWave.GetOrDefault(waveId))
            for (int32_t groupId : wave->Groups)
                if (const cfg::GroupConfig* g = t->TblGroup.GetOrDefault(groupId); g && !g->ZumaMonsterList.empty()) {
                    chainHeads += static_cast<size_t>(g->Number);
                    for (int32_t n : g->ZumaNumberList) chainBodies += static_cast<size_t>(g->Number * n);
                }
    EXPECT_EQ(chainHeads, 3u);
    EXPECT_EQ(heads.size(), chainHeads);
    EXPECT_TRUE(sawChainOnRoad);
    EXPECT_GE(most, 2u) << "bodies followed a head together";
    EXPECT_EQ(bodies.size(), chainBodies) << "every member entered the road";
    EXPECT_EQ(bodyDeaths, static_cast<int>(bodies.size()));
    // The last head dies in the chain's step after its last body.
    WorldFrame(2, kStep);
    for (const BattleActorUnit& h : heads) EXPECT_FALSE(h.Alive()) << "each head died with its last body";
    EXPECT_GT(mode->PlayerLiveNumber(), 0) << "won: " << lost << " lives lost";
    EXPECT_EQ(mode->MonsterAliveNumber(), 0);
}

}  // namespace
