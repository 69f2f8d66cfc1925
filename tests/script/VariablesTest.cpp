// The global script variables: built-in values by name, stored names in the
// run record, the tutorial states, the game mode values, and a module's own
// variables in front of the global ones.
#include "tests/player/save/SaveFixture.h"

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/ComponentRegistry.h"
#include "framework/core/GameModeConfig.h"
#include "framework/core/World.h"
#include "framework/ui/UIKitHooks.h"
#include "framework/ui/GameHelpers.h"
#include "script/GameModule_GlobalVar.h"
#include "script/NormalVarModule.h"
#include "script/ParseResult.h"
#include "script/ScriptGameState.h"
#include "script/QuarnScript.h"
#include "script/ScriptStartup.h"

namespace {

class MenuMode : public GameModeBase<MenuMode> {
public:
    EGameModeType GameModeType() const override { return EGameModeType::MainMenu; }
    // The world's test expects 6010 from both CurGameMode and CurPage, so a change to this number
    // must be made in those two expectations as well.
    E_UIPageType PageType() const override { return static_cast<E_UIPageType>(6010); }
};

class VariablesTest : public savetest::SaveFixture {
protected:
    void SetUp() override {
        SaveFixture::SetUp();
        // The battle hooks and the drag cells are static, so they are cleared before each test as
        // well as after it. A hook left by an earlier test would otherwise give CurLevel a battle
        // value where -1 is expected.
        ScriptGameState::Reset();
        TeachCombineTower::Reset();
        save = StartModule();
        save->gameStrategy.LoadData();  // the loading step's part
        auto* go = engine::GameObject::Create("GameModule_GlobalVar_DynamicInstance");
        vars = go->AddComponent<GameModule_GlobalVar>();
        vars->InitGameModule();
    }
    void TearDown() override {
        ScriptGameState::Reset();
        TeachCombineTower::Reset();
        // One test installs the script hooks and another publishes a mode config. Both are
        // process-wide, so they are taken down here for the benefit of the next test.
        UIKitHooks::Reset();
        GameModeConfig::SetInstance(nullptr);
        SaveFixture::TearDown();
    }
    // Evaluates an expression with the module as the source of its names and array elements. It
    // dereferences vars, so it cannot be used once the module's object is destroyed; the static
    // Read and ReadArr serve there.
    float Eval(const std::string& text) { return ParseResult::Parse(text).GetFloat(*vars); }

    SaveDataModule* save = nullptr;
    GameModule_GlobalVar* vars = nullptr;
};

TEST_F(VariablesTest, StoredNamesLiveInTheRunRecordAndBuiltInsWinOverThem) {
    EXPECT_EQ(GameModule_GlobalVar::Instance(), vars);
    EXPECT_FLOAT_EQ(vars->GetFloat("NeverSet"), 0.0f);
    vars->SetFloat("Merged", 3.5f);
    EXPECT_FLOAT_EQ(vars->GetFloat("Merged"), 3.5f);
    EXPECT_FLOAT_EQ(*SaveDataModule::TempSave()->var.Find("Merged"), 3.5f) << "kept in TempSaveData.var";
    vars->SetFloat("CurLevel", 7.0f);
    EXPECT_FLOAT_EQ(vars->GetFloat("CurLevel"), -1.0f) << "the built-in answers first";
    EXPECT_FLOAT_EQ(*SaveDataModule::TempSave()->var.Find("CurLevel"), 7.0f) << "the write is still stored";
    EXPECT_FLOAT_EQ(vars->GetArrFloat("NoSuchArray", 2), 0.0f);
    // An unknown plain name gets an entry in the run record, but an unknown array name has no such
    // place, so the 5 cannot be read back.
    vars->SetArrFloat("NoSuchArray", 2, 5.0f);
    EXPECT_FLOAT_EQ(vars->GetArrFloat("NoSuchArray", 2), 0.0f) << "dropped";
    // A new run empties the stored variables.
    SaveDataModule::TempSave()->StartLevel(2, cfg::E_TagType::None);
    EXPECT_FLOAT_EQ(vars->GetFloat("Merged"), 0.0f);
}

TEST_F(VariablesTest, TeachStateReadsAndWritesTheTutorialStatesWithoutSaving) {
    EXPECT_FLOAT_EQ(Eval("TeachState[5]"), 0.0f);
    EXPECT_TRUE(SaveDataModule::TeachSave()->states.empty()) << "a read adds nothing";
    // The states are integers: 100.9 loses its fraction and is not rounded up to 101.
    vars->SetArrFloat("TeachState", 5, 100.9f);
    EXPECT_FLOAT_EQ(Eval("TeachState[5]"), 100.0f);
    EXPECT_EQ(SaveDataModule::TeachSave()->GetState(5), 100);
    EXPECT_EQ(Stored("TeachData"), "<absent>") << "the document is not written here";
    vars->SetArrFloat("TeachState", 6, 1e20f);
    EXPECT_EQ(SaveDataModule::TeachSave()->GetState(6), INT32_MAX) << "clamped, not undefined";
    // NaN compares false with both ends of a range, so clamping by comparisons alone would not
    // catch it before the integer conversion. The expected state is 0.
    vars->SetArrFloat("TeachState", 7, std::nanf(""));
    EXPECT_EQ(SaveDataModule::TeachSave()->GetState(7), 0);
}

TEST_F(VariablesTest, OutsideABattleTheBattleValuesReadTheirDefaults) {
    EXPECT_FLOAT_EQ(Eval("CurLevel"), -1.0f);
    EXPECT_FLOAT_EQ(Eval("CurWave"), -1.0f);
    EXPECT_FLOAT_EQ(Eval("CurGroup"), -1.0f);
    EXPECT_FLOAT_EQ(Eval("MaxMonsterProgress"), 0.0f);
    EXPECT_FLOAT_EQ(Eval("CurGameMode"), 0.0f) << "no world, no mode";
    EXPECT_FLOAT_EQ(Eval("GameTime"), 0.0f);
    // The battle reports itself through its hooks (test doubles here).
    ScriptGameState::Get().battle = [] { return std::optional<ScriptBattleProgress>({3, 2, 1}); };
    ScriptGameState::Get().maxMonsterProgress = [] { return 0.75f; };
    // Each field has its own decimal place, 3 * 100 + 2 * 10 + 1 = 321, so two swapped fields
    // would change the sum.
    EXPECT_FLOAT_EQ(Eval("CurLevel * 100 + CurWave * 10 + CurGroup"), 321.0f);
    EXPECT_FLOAT_EQ(Eval("MaxMonsterProgress"), 0.75f);
    TeachCombineTower::start = {2, 3};
    TeachCombineTower::end = {4, -5};
    // 2 * 1000 + 3 * 100 + 4 * 10 - 5 = 2335. The negative end row shows that the sign survives
    // the read.
    EXPECT_FLOAT_EQ(Eval("CurDargStartX * 1000 + CurDargStartY * 100 + CurDargEndX * 10 + CurDargEndY"), 2345.0f - 10.0f);
}

TEST_F(VariablesTest, SettlementStateIsTheUnlockedLevelsBeyondTheSelectedOne) {
    GameSaveData* g = SaveDataModule::GameSave();
    g->playerUnlockedLv = 4;
    g->playerSelectedLv = 4;
    EXPECT_FLOAT_EQ(Eval("SettlementState"), 0.0f);
    g->playerUnlockedLv = 5;
    // Unlocked 5 minus selected 4 gives 1, where 4 and 4 gave 0.
    EXPECT_FLOAT_EQ(Eval("SettlementState"), 1.0f);
}

TEST_F(VariablesTest, TheGameModeValuesFollowTheWorld) {
    // The template below names its component by this text, so the type must be registered before
    // the world builds the mode from it. The cached template's path must likewise equal the one in
    // the config entry.
    engine::RegisterComponentType<MenuMode>("ScriptTestMenuMode");
    engine::Assets::AddCache("Test/ScriptMenu", std::make_shared<engine::Template>(
                                                    "Test/ScriptMenu", nlohmann::json{{"name", "Menu"},
                                                                                      {"components", {{{"type", "ScriptTestMenuMode"}}}}}));
    auto cfg = std::make_shared<GameModeConfig>();
    cfg->AddConfig({EGameModeType::MainMenu, "Test/ScriptMenu"});
    GameModeConfig::Publish(cfg);
    auto* go = engine::GameObject::Create("World");
    World* world = go->AddComponent<World>();
    engine::Task<bool> task = world->ChangeGameMode(EGameModeType::MainMenu, false);
    // The mode change needs frames to finish. The limit of 10 turns a change that never completes
    // into a failed assertion instead of an endless loop.
    for (int i = 0; i < 10 && !task.IsCompleted(); ++i) Frames(1, 0.016f);
    ASSERT_TRUE(task.IsCompleted() && task.Result());
    EXPECT_FLOAT_EQ(Eval("CurGameMode"), 6010.0f);
    EXPECT_FLOAT_EQ(Eval("CurPage"), 6010.0f) << "no UI module: the mode's page";
    Frames(30, 0.1f);
    // Thirty frames of 0.1 s make 3.0 s. The tolerance leaves room for the loading frames before
    // them, at most 10 * 0.016 = 0.16 s.
    EXPECT_NEAR(Eval("GameTime"), 3.0f, 0.25f);
    EXPECT_FLOAT_EQ(Eval("CurLevel"), -1.0f);
}

TEST_F(VariablesTest, RelicScriptsRunWithTheGlobalModuleAsTheirOwner) {
    vars->SetFloat("Charges", 2.0f);
    QuarnScript<GameModule_GlobalVar> script;
    int ended = 0;
    // Counts the calls instead of setting a flag, so an end reported twice would fail too.
    script.AddOnEnd([&] { ++ended; });
    // The text is the key, the condition 1, then the lines. Outside a battle CurLevel is -1, and
    // Charges is exactly 2, so both halves of the If hold and its GoTo is reached.
    script.Init(ScriptConfig::Parse("Relic_5001\n1\nIf CurLevel == -1 && Charges >= 2\nGoTo 3\nEndIf\n"), vars);
    script.Update(0.0f);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(script.End());
}

TEST_F(VariablesTest, BuiltInNamesAndTheStaticDoorWithoutTheModule) {
    // The comparison includes the order, so a new built-in must be added here at the same
    // position.
    EXPECT_EQ(GameModule_GlobalVar::BuiltInFloatNames(),
              (std::vector<std::string>{"CurGameMode", "CurDargStartX", "CurDargStartY", "CurDargEndX", "CurDargEndY",
                                        "MaxMonsterProgress", "CurPage", "GameTime", "CurLevel", "CurWave", "CurGroup",
                                        "SettlementState"}));
    EXPECT_EQ(GameModule_GlobalVar::BuiltInArrayNames(), std::vector<std::string>{"TeachState"});
    // CardHelper.GetMaxLv reads "<key>_ExLvMax" through the installed hook.
    ScriptStartup::Install();
    vars->SetFloat("Card_A_ExLvMax", 2.9f);
    EXPECT_FLOAT_EQ(UIKitHooks::Get().globalVarFloat("Card_A_ExLvMax"), 2.9f);
    // Written while the module exists and read after its destruction: the state is kept in the
    // tutorial save, not in the component.
    vars->SetArrFloat("TeachState", 1, 40.0f);
    // Destroys the component at once, so Instance() is already null on the next line. From here on
    // vars must not be used.
    engine::DestroyImmediate(vars->gameObject());
    EXPECT_EQ(GameModule_GlobalVar::Instance(), nullptr);
    EXPECT_FLOAT_EQ(GameModule_GlobalVar::Read("Card_A_ExLvMax"), 0.0f) << "stored names need the module";
    EXPECT_FLOAT_EQ(GameModule_GlobalVar::Read("CurLevel"), -1.0f);
    EXPECT_FLOAT_EQ(GameModule_GlobalVar::ReadArr("TeachState", 1), 40.0f);
}

// Declared early because the specialisation below must name the type before anything uses
// OwnerVariables for it. The unnamed namespace is closed in between, since a specialisation has to
// stand in a namespace that encloses its template.
struct Mine;

}  // namespace

// A module's own variable answers first; other names reach the globals.
template <>
struct OwnerVariables<Mine> {
    // Just declared here, because the body needs OwnValue, which is defined further down.
    static void Register(NormalVars<Mine>& v);
};

namespace {

class OwnValue : public IFloat<Mine> {
public:
    static constexpr const char* kName = "OwnValue";
    // The body follows Mine's definition, as it reads a member and needs the complete type.
    float GetFloat(Mine*) override;
};
struct Mine : NormalVars<Mine> {
    float own = 42.0f;
    void Setup() { SetupVars(); }
};
// A null owner reads as 0 instead of being dereferenced.
float OwnValue::GetFloat(Mine* m) { return m ? m->own : 0.0f; }

}  // namespace

void OwnerVariables<Mine>::Register(NormalVars<Mine>& v) { v.UpdateFloatVar<OwnValue>(); }

namespace {

TEST_F(VariablesTest, AModulesOwnVariablesComeBeforeTheGlobalOnes) {
    Mine m;
    m.Setup();
    EXPECT_FLOAT_EQ(m.GetFloat("OwnValue", &m), 42.0f);
    EXPECT_FLOAT_EQ(m.GetFloat("CurLevel", &m), -1.0f);
    // Shared is not one of the module's own names, so the write passes through to the global
    // module, where vars finds it.
    m.SetFloat("Shared", 5.0f, &m);
    EXPECT_FLOAT_EQ(vars->GetFloat("Shared"), 5.0f);
    m.SetArrFloat("TeachState", 3, 20.0f, &m);
    EXPECT_FLOAT_EQ(m.GetArrFloat("TeachState", 3, &m), 20.0f);
    EXPECT_THROW(m.UpdateFloatVar<OwnValue>(), std::logic_error) << "the name is taken";
    m.UpdateFloatVar("OwnValue", std::make_unique<OwnValue>());  // replacing by key is allowed
    // Still one: the replacement took the old entry's place, and the global names reached through
    // the module are not counted.
    EXPECT_EQ(m.OwnCount(), 1u);
}

}  // namespace
