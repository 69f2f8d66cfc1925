// The scripts' and the tutorial's view of a running level 1: the level, wave
// and monster progress script variables read, the pause the tutorial takes,
// and the cell rectangles the drag-tower page marks; nothing of it outside a
// battle.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "battle/board/BACmpt_Hierarchy.h"
#include "battle/board/BattleSys_Map.h"
#include "battle/board/BoardCells.h"
#include "battle/board/BoardDrag.h"
#include "battle/flow/BattleFlowInstall.h"
#include "battle/flow/BattleHand.h"
#include "battle/flow/BattleTeach.h"
#include "framework/loading/TextAssetList.h"
#include "script/GameModule_GlobalVar.h"
#include "script/ScriptConfig.h"
#include "framework/core/GameModeConfig.h"
#include "battle/flow/GameMode_GamePlay.h"
#include "engine/render/RenderSystem.h"
#include "player/save/ProgressNeighbours.h"
#include "script/ScriptGameState.h"
#include "script/battle/ScriptBattleBinding.h"
#include "tests/battle/flow/FlowFixture.h"

namespace {

class ScriptBattleBindingTest : public FlowFixture {
protected:
    void SetUp() override {
        FlowFixture::SetUp();
        ScriptBattleBinding::Install();
    }
    void TearDown() override {
        ScriptGameState::Reset();
        TeachBattle::Bind(nullptr);
        BattleTeach::Bind(nullptr);
        TeachCombineTower::Reset();
        FlowFixture::TearDown();
    }
};

// The binding's flag is the tutorial module's: without one, no tutorial.
class TeachingTutorial : public TutorialBattleTeach {
public:
    bool GameTeach() const override { return true; }
};

// The global variables a shipped script's condition reads, with the saved
// tutorial states given by the test.
class LessonVars : public IVarManager<> {
public:
    std::map<int32_t, float> states;
    float GetFloat(const std::string& key) override { return GameModule_GlobalVar::Read(key); }
    void SetFloat(const std::string&, float) override {}
    float GetArrFloat(const std::string& key, int32_t index) override {
        if (key == "TeachState") return states.count(index) ? states[index] : 0.0f;
        return GameModule_GlobalVar::ReadArr(key, index);
    }
    void SetArrFloat(const std::string&, int32_t, float) override {}
};

std::shared_ptr<const ScriptConfig> ShippedScript(const std::string& name) {
    std::ifstream in(std::filesystem::path(GAME_DATA_DIR) / "Scripts" / (name + ".txt"));
    std::stringstream text;
    text << in.rdbuf();
    ScriptUtil::Registry r = ScriptUtil::CompileList({NamedTextAsset{name, text.str()}});
    return r.count(name) ? r.at(name) : nullptr;
}

// A battle that cannot be played (here a monster row that does not resolve)
// is no battle to the scripts: the first lesson does not start over its
// error.
TEST_F(ScriptBattleBindingTest, ABattleThatCannotBePlayedStartsNoLesson) {
    nlohmann::json groups = ShippedRows("tbl_tblgroup");
    for (auto& g : groups) g["MonsterId"] = "Monster_Nobody";
    DataTableModule::SetTables(Tables({{"tbl_tblgroup", groups}}));
    GamePlayDatabase::Instance().SetPassID(1);
    world->ChangeGameMode(EGameModeType::GamePlay, false).Forget();
    GameMode_GamePlay* mode = nullptr;
    for (int i = 0; i < 30 && !(mode && mode->DataError()); ++i) {
        WorldFrame(1, kStep);
        mode = GameMode_GamePlay::Instance();
    }
    ASSERT_TRUE(mode && mode->DataError());
    EXPECT_FALSE(TeachBattle::Get()->InBattle() && ScriptGameState::Get().battle());
    EXPECT_FALSE(ScriptGameState::Get().battle());
    std::shared_ptr<const ScriptConfig> first = ShippedScript("Teach_01_FirstTower");
    ASSERT_NE(first, nullptr);
    LessonVars vars;
    EXPECT_FALSE(first->Condition().GetBool(vars));
}

TEST_F(ScriptBattleBindingTest, ALevelGivesItsValuesItsPauseAndItsCellsAndTheMenuNone) {
    ITeachBattle* teach = TeachBattle::Get();
    ASSERT_NE(teach, nullptr);
    EXPECT_FALSE(teach->InBattle());
    EXPECT_FALSE(ScriptGameState::Get().battle());
    EXPECT_EQ(ScriptGameState::Get().maxMonsterProgress(), 0.0f);
    EXPECT_FALSE(teach->CellRect({0, 0}));
    teach->Pause();  // outside a battle: nothing to pause

    GameMode_GamePlay* mode = StartLevel(1, 0, false, 1.0f / 30.0f);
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

// The merge lesson waits for a merge the player made in this battle: a first
// tower placed does not start it, a second equal card dropped on that tower
// does (the battle gives the free tower beside it and the lesson reads the
// two cells), and a new level start forgets the cells of the last battle.
TEST_F(ScriptBattleBindingTest, TheMergeLessonStartsOnARealMergeAndNotOnAPlacement) {
    EXPECT_FALSE(BattleTeach::GameTeach()) << "the binding asks the tutorial module: none, no tutorial";
    static TeachingTutorial teaching;
    BattleTeach::Bind(&teaching);
    std::shared_ptr<const ScriptConfig> lesson = ShippedScript("Teach_02_Merge");
    ASSERT_NE(lesson, nullptr);
    LessonVars vars;
    vars.states = {{1, 100}, {2, 0}};
    DragNeighbours::Get().fourthMergeIndex = [](int) { return 0; };
    DragNeighbours::Get().level5Merge = [](int) { return true; };

    ASSERT_TRUE(StartLevel(1, 0, false, 1.0f / 30.0f));
    EXPECT_FALSE(lesson->Condition().GetBool(vars)) << "no merge yet";
    GamePlayDatabase::Instance().SetCrystalNumber(5000);
    UICard* card = Card(1001);
    Grid* first = BattleSys_Map::InstanceNoAlloc()->GetGrid(engine::Vector2Int{3, 3});
    card->DropOnCell({3, 3});
    for (int i = 0; i < 10 && !first->Battle(); ++i) WorldFrame(1, 0.05f);
    ASSERT_NE(first->Battle(), nullptr);
    WorldFrame(3, 0.05f);
    EXPECT_FALSE(lesson->Condition().GetBool(vars)) << "a placement is no merge";

    card->DropOnCell({3, 3});
    ASSERT_EQ(first->Battle()->hierarchyCmpt->Hierarchy(), 1);
    WorldFrame(3, 0.05f);
    EXPECT_TRUE(lesson->Condition().GetBool(vars)) << "the merge gave the free tower and its cells";
    // The finger goes from the free tower onto the merged one.
    EXPECT_EQ(GameModule_GlobalVar::Read("CurDargStartX"), 3.0f);
    EXPECT_EQ(GameModule_GlobalVar::Read("CurDargStartY"), 4.0f);
    EXPECT_EQ(GameModule_GlobalVar::Read("CurDargEndX"), 3.0f);
    EXPECT_EQ(GameModule_GlobalVar::Read("CurDargEndY"), 3.0f);
    ASSERT_NE(BattleSys_Map::InstanceNoAlloc()->GetGrid(engine::Vector2Int{3, 4})->Battle(), nullptr) << "the free tower stands there";

    vars.states[2] = 100;
    EXPECT_FALSE(lesson->Condition().GetBool(vars)) << "a finished lesson does not start again";
    vars.states[2] = 1;
    BattleTeach::LevelStarted();
    EXPECT_FALSE(lesson->Condition().GetBool(vars)) << "a new level start forgets the last battle's cells";
}

}  // namespace
