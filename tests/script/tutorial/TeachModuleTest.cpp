// The tutorial module: which rows may start, the per-frame start from the end
// of the open list, the states recorded in "TeachData", level-start and
// game-start reopening, the forced-tutorial flags, and a failing script
// stopped without restarting.
#include "TeachFixture.h"

#include <fstream>
#include <iterator>

#include "framework/core/GameInstance.h"
#include "framework/loading/LoadingNeighbours.h"

namespace teachtest {
namespace {

// Each test writes its table rows with Start() and their scripts with Script() before MakeTeach(),
// since the module works out its open list from both. Run(n) then advances the frames in which
// rows can start.
class TeachModuleTest : public TeachFixture {};

// When a row with a recorded state is offered again. A row at 50 with kNone stays closed, with
// kGameStart it is open once the module is made, and kLevelStart waits for the LevelStart event.
constexpr int kNone = 0, kGameStart = 1, kLevelStart = 2;
// kGame rows count for GameTeach(). An unfinished forced kOther row still keeps ForceTeach() on
// but not GameTeach().
constexpr int kGame = 0, kOther = 1;

TEST_F(TeachModuleTest, OnlyUpdateRowsStartAndTheLastOpenRowWinsOneAtATime) {
    Start({{1, "A"}, {2, "B"}, {3, "Never", false, kNone, kOther, 0}});
    // Ran goes up by one with each start, so later checks can tell a single run from a repeated
    // one.
    Script("A", "1", "SetFloat Ran, Ran + 1\nSetTeachState 100");
    // B stops at Hold after recording 50. That keeps it running, so A has to wait and the
    // intermediate state can be read.
    Script("B", "1", "SetTeachState 50\nStartSuspend Hold");
    Script("Never", "1", "SetTeachState 100");
    MakeTeach();
    ASSERT_EQ(teach->Open().size(), 2u) << "a row checked never is not open";
    Run(1);
    ASSERT_NE(teach->CurTeach(), nullptr);
    EXPECT_EQ(teach->CurTeach()->Key, "B") << "the later row in table order wins";
    EXPECT_EQ(teach->GetFloat("Ran"), 0.0f) << "only one starts";
    EXPECT_TRUE(teach->Running());
    EXPECT_EQ(State(2), 50);
    EXPECT_NE(Stored("TeachData"), "<absent>") << "SetTeachState writes the document at once";
    // The string has to match the name given to StartSuspend, or B would stay suspended and A
    // could not start.
    EventModule::BroadCast<E_GameEvent::ScriptEndSuspend>(std::string("Hold"));
    Run(2);
    Run(1);
    EXPECT_EQ(teach->GetFloat("Ran"), 1.0f) << "the other starts once the first has ended";
    EXPECT_EQ(State(1), 100);
    EXPECT_EQ(State(3), 0);
    Run(5);
    EXPECT_EQ(teach->GetFloat("Ran"), 1.0f) << "a finished tutorial never starts again";
    EXPECT_TRUE(teach->Open().empty());
}

TEST_F(TeachModuleTest, AConditionThatDoesNotHoldKeepsTheRowOpen) {
    Start({{1, "A"}});
    // Gate has not been set yet, so the comparison fails until SetFloat below changes it. The row
    // must survive the failed checks to be started then.
    Script("A", "Gate == 1", "SetTeachState 100");
    MakeTeach();
    Run(3);
    EXPECT_EQ(State(1), 0);
    EXPECT_EQ(teach->Open().size(), 1u);
    teach->SetFloat("Gate", 1);
    Run(1);
    EXPECT_EQ(State(1), 100);
}

TEST_F(TeachModuleTest, StatesDecideWhatIsOfferedAtGameStartAndLevelStart) {
    // The second list gives the saved state for each row id. Row 5 is at 100 and so stays closed
    // although its type is kGameStart.
    Start({{1, "None50", false, kNone}, {2, "Game50", false, kGameStart}, {3, "Level5", false, kLevelStart},
           {4, "Level20", false, kLevelStart}, {5, "Done", false, kGameStart}},
          {{1, 50}, {2, 50}, {3, 5}, {4, 20}, {5, 100}});
    // A condition of 0 stops the scripts from starting, so the open list shows just what states
    // and types decide.
    for (const char* k : {"None50", "Game50", "Level5", "Level20", "Done"}) Script(k, "0", "SetTeachState 100");
    MakeTeach();
    std::vector<std::string> open;
    for (auto* r : teach->Open()) open.push_back(r->Key);
    EXPECT_EQ(open, (std::vector<std::string>{"Game50"}));
    EventModule::BroadCast<E_GameEvent::LevelStart>();
    // The second broadcast checks that a row already open is not added twice.
    EventModule::BroadCast<E_GameEvent::LevelStart>();
    open.clear();
    for (auto* r : teach->Open()) open.push_back(r->Key);
    EXPECT_EQ(open, (std::vector<std::string>{"Game50", "Level5"})) << "state 1-9 with LevelStart, once";
}

TEST_F(TeachModuleTest, ForcedTutorialFlagsFollowTheStatesAndTheSwitch) {
    Start({{1, "Battle", true, kNone, kGame}, {2, "Menu", true, kNone, kOther}});
    // Battle waits at Go before it records 100, so the flags can be read while it is still
    // unfinished.
    Script("Battle", "1", "StartSuspend Go\nSetTeachState 100");
    Script("Menu", "0", "SetTeachState 100");
    MakeTeach(false);
    EXPECT_FALSE(TeachModule::ForceTeach()) << "disabled";
    EXPECT_FALSE(TeachModule::GameTeach());
    // The condition of Battle holds, so the refusal comes from the switch alone.
    EXPECT_FALSE(teach->Call(std::string("Battle")));
    teach->SetEnabled(true);
    EXPECT_TRUE(TeachModule::ForceTeach());
    EXPECT_TRUE(TeachModule::GameTeach());
    Run(1);
    EventModule::BroadCast<E_GameEvent::ScriptEndSuspend>(std::string("Go"));
    Run(1);
    EXPECT_FALSE(TeachModule::GameTeach()) << "state 100 of the forced battle row turns it off at once";
    EXPECT_TRUE(TeachModule::ForceTeach()) << "the forced menu row is unfinished";
    EXPECT_FALSE(teach->Call(std::string("Battle"))) << "finished";
    EXPECT_FALSE(teach->Call(std::string("Menu"))) << "its condition does not hold";
    EXPECT_FALSE(teach->Call(std::string("Nope")));
}

TEST_F(TeachModuleTest, AnUnknownKeywordStopsTheTutorialAndItIsNotStartedAgain) {
    Start({{1, "Bad"}});
    // Tries is raised before the bad line and counts the starts. The state is set after it, so a
    // state of 0 shows that the script stopped there.
    Script("Bad", "1", "SetFloat Tries, Tries + 1\nNoSuchKeyword 1\nSetTeachState 100");
    MakeTeach();
    savetest::LogLines log;  // captured at the call: the logger's worker writes later
    Run(10);
    EXPECT_EQ(teach->GetFloat("Tries"), 1.0f);
    EXPECT_TRUE(teach->Script().End());
    EXPECT_TRUE(log.HasError("NoSuchKeyword"));
    EXPECT_EQ(State(1), 0);
}

// The shipped tutorial 0, which level 1's pause button waits for, finishes
// as soon as the first lesson (tutorial 1) has, and not before.
TEST_F(TeachModuleTest, TheShippedTutorialZeroFinishesWithTheFirstLesson) {
    Start({{0, "PauseButton", false, kGameStart}, {1, "FirstTower", true, kGameStart}});
    std::ifstream in(std::string(GAME_DATA_DIR) + "/Scripts/Teach_00_PauseButton.txt");
    const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(shipped.empty());
    // The shipped text is registered whole under the name built from the key of row 0, so its own
    // condition is what gets tested.
    ScriptUtil::ScriptConfigs()["Script_PauseButton"] = ScriptConfig::Parse(shipped);
    // Go is unset at first, which holds the first lesson back while row 0 gets three frames in
    // which it could finish too early.
    Script("FirstTower", "Go == 1", "SetTeachState 100");
    MakeTeach();
    Run(3);
    EXPECT_EQ(State(0), 0) << "the first lesson is not done";
    teach->SetFloat("Go", 1);
    Run(1);
    ASSERT_EQ(State(1), 100);
    Run(2);
    EXPECT_EQ(State(0), 100);
}

TEST_F(TeachModuleTest, TheLoadingStepAddsTheModuleEnabledAsTold) {
    Start({{1, "A"}});
    engine::GameObject* go = engine::GameObject::Create("Game");
    auto* game = go->AddComponent<GameInstance>();
    (void)game;
    TeachModule::BindLoading();
    LoadingNeighbours::Get().addTeachModule(false);
    ASSERT_NE(TeachModule::Instance(), nullptr);
    EXPECT_FALSE(TeachModule::Instance()->Enabled());
    // The loading hooks are shared by the whole process, so the binding made here is removed
    // before the next test.
    LoadingNeighbours::Reset();
}

}  // namespace
}  // namespace teachtest
