// The console's battle commands on a running level 1 of the shipped data.
#include <fstream>

#include "battle/buffs/BattleSys_Buff.h"
#include "battle/buffs/BuffAsset.h"
#include "battle/flow/BattleFlowInstall.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "framework/core/GameModeConfig.h"
#include "player/save/ProgressNeighbours.h"
#include "services/console/GMCommands.h"
#include "services/console/GMRuntime.h"
#include "tests/battle/BattleFixture.h"

namespace {

using Quarn::GM::GMRuntime;
using Quarn::GM::RunGMCommand;

class GMBattleTest : public BattleFixture {
protected:
    // Set in the constructor because SetUp hands over to BattleFixture::SetUp at once, and the
    // flag has to be in place by then.
    GMBattleTest() { startMode = false; }
    void SetUp() override {
        BattleFixture::SetUp();
        BattleFlowInstall::Install();
        std::ifstream in(std::filesystem::path(GAME_DATA_DIR) / "Config" / "GameModeConfig.json");
        GameModeConfig::Publish(GameModeConfig::FromJson(nlohmann::json::parse(in), "GameModeConfig"));
        gm = engine::GameObject::Create("UIDocument")->AddComponent<GMRuntime>();
    }
    // Actors are cleared first, while the mode config and the base fixture still stand. The config
    // published in SetUp is dropped next so it cannot leak into another test.
    void TearDown() override {
        if (world) world->ClearActor();
        GameModeConfig::SetInstance(nullptr);
        ProgressNeighbours::Reset();
        BattleFixture::TearDown();
    }
    // The pass id is set before the mode change. The change is not awaited, so this polls for up
    // to 30 steps of 0.05 s, 1.5 s of game time. On a timeout it records a failure and returns
    // null, so callers must assert on the result.
    GameMode_GamePlay* StartLevel1() {
        GamePlayDatabase::Instance().SetPassID(1);
        world->ChangeGameMode(EGameModeType::GamePlay, false).Forget();
        for (int i = 0; i < 30; ++i) {
            WorldFrame(1, 0.05f);
            if (GameMode_GamePlay* m = GameMode_GamePlay::Instance(); m && m->isInit) return m;
        }
        ADD_FAILURE() << "the battle did not start";
        return nullptr;
    }
    // Tag is a bit mask: a unit counts only if its Obstacle bit is clear. Null units and units
    // without a config are skipped.
    int Monsters() const {
        int n = 0;
        for (BattleActor* u : BattleSys_Unit::Instance()->Camp2.allUnits)
            if (u && u->config && (static_cast<int32_t>(u->config->Tag) & static_cast<int32_t>(cfg::E_TagType::Obstacle)) == 0)
                ++n;
        return n;
    }
    GMRuntime* gm = nullptr;
};

TEST_F(GMBattleTest, SpawnGroupJumpToWaveAndWinActOnTheRunningBattle) {
    GameMode_GamePlay* mode = StartLevel1();
    ASSERT_NE(mode, nullptr);
    const int groupId = DataTableModule::Tables()->TblGroup.DataList().front().Id;
    const int before = Monsters();
    ASSERT_TRUE(RunGMCommand(*gm, "Click Add Unit", {std::to_string(groupId)}));
    WorldFrame(5, 0.05f);
    EXPECT_EQ(Monsters(), before + 1) << "the group's monster is on the road";

    ASSERT_TRUE(RunGMCommand(*gm, "Jump To Wave", {"2"}));
    // Checked before another frame runs, so the jump has to take effect inside the command itself.
    EXPECT_EQ(mode->waveIndex, 2) << "the battle mode took the jump";
    WorldFrame(10, 0.05f);

    ASSERT_TRUE(RunGMCommand(*gm, "Game Win"));
    WorldFrame(2, 0.05f);
    EXPECT_TRUE(mode->gameOver);
}

TEST_F(GMBattleTest, AddBuffGivesTheRunningBattleABattleWideBuff) {
    // The list is emptied and loaded before the level starts, and emptied again at the end because
    // it outlives the fixture's objects.
    BuffUtil::ClearForTests();
    std::ifstream list(std::string(GAME_DATA_DIR) + "/" + BuffUtil::kListAddress);
    ASSERT_EQ(BuffUtil::LoadList(nlohmann::json::parse(list), BuffUtil::kListAddress), 0);
    ASSERT_NE(StartLevel1(), nullptr);
    ASSERT_TRUE(RunGMCommand(*gm, "Click Add Buff", {"BFHW10002"}));
    ASSERT_TRUE(RunGMCommand(*gm, "Click Add Buff", {"BFHW10002"}));
    Buff* buff = BattleSys_Buff::Instance()->GetBuff("BFHW10002");
    ASSERT_NE(buff, nullptr);
    // Two runs with the same id stack on one buff, one layer each: 1 + 1 = 2.
    EXPECT_EQ(buff->curLayer, 2);
    BuffUtil::ClearForTests();
}

}  // namespace
