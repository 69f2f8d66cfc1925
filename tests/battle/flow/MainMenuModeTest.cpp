// The main-menu game mode over the real start-up: it opens its two menu bars
// and the menu scene, and the game switches from it to a battle and back, the
// mode left releasing first each time.
#include "../../framework/loading/UpperFixture.h"

#include <string>
#include <vector>

#include "battle/flow/BattleFlowInstall.h"
#include "battle/flow/GameMode_MainMenu.h"
#include "engine/core/SceneManager.h"
#include "framework/core/World.h"

namespace {

std::vector<std::string>& Journal() {
    static std::vector<std::string> j;
    return j;
}

// A battle that notes when it starts and ends and what was open at its end.
class JournalBattleMode : public GameModeBase<JournalBattleMode> {
public:
    JournalBattleMode() = default;
    JournalBattleMode(const JournalBattleMode& o) : GameModeBase<JournalBattleMode>(o) {}
    EGameModeType GameModeType() const override { return EGameModeType::GamePlay; }
    E_UIPageType PageType() const override { return static_cast<E_UIPageType>(6020); }
    void InitGameMode() override {
        Journal().push_back("battle init");
        if (GameModule_Asset* a = GameModule_Asset::Instance()) a->LoadSceneAndUnloadCurSceneWithBlock("GamePlay", [] {});
    }
    void ReleaseGameMode() override {
        const bool bar = UIModule::Instance()->FindOpenedPage(E_UIPageType::UI_MainBottomMenu) != nullptr;
        Journal().push_back(std::string("battle release") + (bar ? " (menu bar open)" : ""));
    }
};

class MainMenuModeTest : public UpperFixture {
protected:
    void SetUp() override {
        UpperFixture::SetUp();
        Journal().clear();
        BattleFlowInstall::Install();  // the real main-menu mode
        engine::RegisterComponentType<JournalBattleMode>("GameMode_GamePlay");
        LoadingNeighbours::Get().playerUnlockedLv = []() -> std::optional<int> { return 2; };
    }
    void TearDown() override {
        Journal().clear();
        UpperFixture::TearDown();
    }
    static GameModeBase<>* Reach(EGameModeType type) {
        for (int i = 0; i < 60; ++i) {
            Frame();
            World* w = World::Current();
            if (w && w->CurGameMode() && w->CurGameMode()->GameModeType() == type) break;
        }
        Frame(5);
        World* w = World::Current();
        return w ? w->CurGameMode() : nullptr;
    }
    static bool Open(E_UIPageType type) { return UIModule::Instance()->FindOpenedPage(type) != nullptr; }
    static bool Scene(const char* name) { return engine::SceneManager::GetSceneByName(name) != nullptr; }
};

TEST_F(MainMenuModeTest, TheMainMenuSwitchesToABattleAndBack) {
    FrameworkStartup::Boot();
    GameModeBase<>* menu = Reach(EGameModeType::MainMenu);
    ASSERT_NE(dynamic_cast<GameMode_MainMenu*>(menu), nullptr) << "the battle flow's main menu";
    EXPECT_EQ(menu->PageType(), E_UIPageType::UI_GameMode_MainMenu);
    ASSERT_NE(UIModule::Instance(), nullptr);
    EXPECT_TRUE(Open(E_UIPageType::UI_MainTopMenu));
    EXPECT_TRUE(Open(E_UIPageType::UI_MainBottomMenu));
    EXPECT_TRUE(Open(E_UIPageType::UI_StartPage)) << "the bottom bar shows its start tab";
    EXPECT_TRUE(Scene("MainMenu"));

    // A second request for the main menu is ignored by the world.
    World::Current()->ChangeGameMode(EGameModeType::MainMenu, false).Forget();
    Frame(5);
    EXPECT_EQ(World::Current()->CurGameMode(), menu);
    EXPECT_TRUE(Open(E_UIPageType::UI_StartPage));

    World::Current()->ChangeGameMode(EGameModeType::GamePlay, false).Forget();
    ASSERT_NE(dynamic_cast<JournalBattleMode*>(Reach(EGameModeType::GamePlay)), nullptr);
    EXPECT_FALSE(Open(E_UIPageType::UI_MainTopMenu)) << "the battle has no menu bars";
    EXPECT_FALSE(Open(E_UIPageType::UI_MainBottomMenu));
    EXPECT_FALSE(Open(E_UIPageType::UI_StartPage)) << "the base layer's pages were closed";
    EXPECT_TRUE(Scene("GamePlay"));
    EXPECT_FALSE(Scene("MainMenu"));

    // Back from the battle: it is released first, then the menu opens its bars
    // and replaces the battle's scene; a menu entered again shows its start tab.
    World::Current()->ChangeGameMode(EGameModeType::MainMenu, false).Forget();
    ASSERT_NE(dynamic_cast<GameMode_MainMenu*>(Reach(EGameModeType::MainMenu)), nullptr);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"battle init", "battle release"}));
    EXPECT_TRUE(Open(E_UIPageType::UI_MainTopMenu));
    EXPECT_TRUE(Open(E_UIPageType::UI_MainBottomMenu));
    EXPECT_TRUE(Open(E_UIPageType::UI_StartPage));
    EXPECT_TRUE(Scene("MainMenu"));
    EXPECT_FALSE(Scene("GamePlay"));
    EXPECT_FALSE(BlockerDoor::IsBlocking(BlockerDoor::Kind::Loading));
}

// A main menu entered again after a battle shows its start tab again (the
// bottom bar, left open by the first menu, never selected its tab).
TEST_F(MainMenuModeTest, AMainMenuEnteredAgainShowsItsStartTab) {
    LoadingNeighbours::Get().playerUnlockedLv = []() -> std::optional<int> { return 2; };
    FrameworkStartup::Boot();
    auto reach = [](EGameModeType type) {
        for (int i = 0; i < 60; ++i) {
            Frame();
            World* w = World::Current();
            if (w && w->CurGameMode() && w->CurGameMode()->GameModeType() == type) break;
        }
        Frame(5);
    };
    reach(EGameModeType::MainMenu);
    ASSERT_NE(UIModule::Instance(), nullptr);
    ASSERT_NE(UIModule::Instance()->FindOpenedPage(E_UIPageType::UI_StartPage), nullptr);
    World::Current()->ChangeGameMode(EGameModeType::GamePlay, false).Forget();
    reach(EGameModeType::GamePlay);
    EXPECT_EQ(UIModule::Instance()->FindOpenedPage(E_UIPageType::UI_StartPage), nullptr);
    EXPECT_EQ(UIModule::Instance()->FindOpenedPage(E_UIPageType::UI_MainBottomMenu), nullptr)
        << "the battle has no menu bars";
    World::Current()->ChangeGameMode(EGameModeType::MainMenu, false).Forget();
    reach(EGameModeType::MainMenu);
    EXPECT_NE(UIModule::Instance()->FindOpenedPage(E_UIPageType::UI_MainBottomMenu), nullptr);
    EXPECT_NE(UIModule::Instance()->FindOpenedPage(E_UIPageType::UI_StartPage), nullptr);
}

}  // namespace
