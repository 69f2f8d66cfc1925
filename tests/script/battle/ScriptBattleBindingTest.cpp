// The scripts' and the tutorial's view of a running level 1: the level, wave
// and monster progress script variables read, the pause the tutorial takes,
// and the cell rectangles the drag-tower page marks; nothing of it outside a
// battle.
#include <filesystem>
#include <fstream>

#include "battle/flow/BattleFlowInstall.h"
#include "framework/core/GameModeConfig.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "engine/render/RenderSystem.h"
#include "player/save/ProgressNeighbours.h"
#include "script/ScriptGameState.h"
#include "script/battle/ScriptBattleBinding.h"
#include "tests/battle/BattleFixture.h"

namespace {

class ScriptBattleBindingTest : public BattleFixture {
protected:
    ScriptBattleBindingTest() { startMode = false; }
    void SetUp() override {
        BattleFixture::SetUp();
        BattleFlowInstall::Install();
        std::ifstream in(std::filesystem::path(GAME_DATA_DIR) / "Config" / "GameModeConfig.json");
        GameModeConfig::Publish(GameModeConfig::FromJson(nlohmann::json::parse(in), "GameModeConfig"));
        ScriptBattleBinding::Install();
    }
    void TearDown() override {
        if (world) world->ClearActor();
        GameModeConfig::SetInstance(nullptr);
        ProgressNeighbours::Reset();
        ScriptGameState::Reset();
        TeachBattle::Bind(nullptr);
        BattleFixture::TearDown();
    }
    GameMode_GamePlay* StartLevel1() {
        GamePlayDatabase::Instance().SetPassID(1);
        world->ChangeGameMode(EGameModeType::GamePlay, false).Forget();
        for (int i = 0; i < 30; ++i) {
            WorldFrame(1, 1.0f / 30.0f);
            if (GameMode_GamePlay* m = GameMode_GamePlay::Instance(); m && m->isInit) return m;
        }
        ADD_FAILURE() << "the battle did not start";
        return nullptr;
    }
};

TEST_F(ScriptBattleBindingTest, ALevelGivesItsValuesItsPauseAndItsCellsAndTheMenuNone) {
    ITeachBattle* teach = TeachBattle::Get();
    ASSERT_NE(teach, nullptr);
    EXPECT_FALSE(teach->InBattle());
    EXPECT_FALSE(ScriptGameState::Get().battle());
    EXPECT_EQ(ScriptGameState::Get().maxMonsterProgress(), 0.0f);
    EXPECT_FALSE(teach->CellRect({0, 0}));
    teach->Pause();  // outside a battle: nothing to pause

    GameMode_GamePlay* mode = StartLevel1();
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(teach->InBattle());
    std::optional<ScriptBattleProgress> p = ScriptGameState::Get().battle();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->passID, 1);
    EXPECT_EQ(p->realWaveIndex, mode->realWaveIndex);
    const float progress = ScriptGameState::Get().maxMonsterProgress();
    EXPECT_GE(progress, 0.0f);
    EXPECT_LE(progress, 1.0f);

    teach->Pause();
    EXPECT_TRUE(world->IsPause());
    teach->Resume();
    EXPECT_FALSE(world->IsPause());

    if (!engine::Camera::main()) {
        auto* go = engine::GameObject::Create("MainCamera");
        go->AddComponent<engine::Camera>();
    }
    std::optional<engine::Rect> a = teach->CellRect({0, 0});
    std::optional<engine::Rect> b = teach->CellRect({1, 0});
    ASSERT_TRUE(a && b) << "cells on the board have rectangles";
    EXPECT_GT(a->width, 0.0f);
    EXPECT_GT(a->height, 0.0f);
    EXPECT_GT(b->center().x, a->center().x) << "the next column lies to the right";
    EXPECT_FALSE(teach->CellRect({99, 99})) << "off the board";
}

}  // namespace
