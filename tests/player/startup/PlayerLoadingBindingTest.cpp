// The loading steps over the real save module: a player's progress survives a
// restart of the game and chooses the screen the loading hands over to.
#include "../../framework/loading/UpperFixture.h"

#include <unistd.h>

#include "framework/core/World.h"
#include "player/ledger/AccountUtil.h"
#include "player/ledger/PlayerConfig.h"
#include "player/save/GameSaveData.h"
#include "player/save/PlayerPrefsSystem.h"
#include "player/save/SaveDataModule.h"
#include "player/progression/ProgressionInstall.h"
#include "player/startup/PlayerLoadingBinding.h"

namespace {

class PlayerLoadingBindingTest : public UpperFixture {
protected:
    void StartGame() {
        ResetAll();
        PlayerPrefsDoor::Reset();
        SaveDataModule::ResetInstance();
        engine::KeyValueStoreSettings s;
        s.path = (Temp() / "save.db").string();
        ASSERT_TRUE(engine::PlatformServices::Instance().OpenStore(s).ok());
        SaveDataModule::Install();
        PlayerLoadingBinding::Install();
        PlayerProgression::Install();  // the reward system names the items of the ledger's types
        FrameworkStartup::Boot();
    }
    // Frames until the world runs a mode other than loading.
    EGameModeType RunUntilHandOver() {
        for (int i = 0; i < 120; ++i) {
            Frame();
            World* w = World::Current();
            if (w && w->CurGameMode() && w->CurGameMode()->GameModeType() != EGameModeType::Loading)
                return w->CurGameMode()->GameModeType();
        }
        return EGameModeType::Loading;
    }
    void TearDown() override {
        PlayerPrefsDoor::Reset();
        SaveDataModule::ResetInstance();
        UpperFixture::TearDown();
    }
};

TEST_F(PlayerLoadingBindingTest, NewPlayerPlaysLevelOneAndAnUnlockedPlayerComesBackToTheMenu) {
    StartGame();
    EXPECT_EQ(RunUntilHandOver(), EGameModeType::GamePlay) << "a new player goes straight into level 1";
    ASSERT_NE(SaveDataModule::GameSave(), nullptr);
    ASSERT_NE(SaveDataModule::TempSave(), nullptr);
    EXPECT_EQ(SaveDataModule::TempSave()->level, 1) << "the run record starts level 1";
    ASSERT_NE(PlayerConfig(), nullptr);
    const int initial = PlayerConfig()->TblGlobal.InitialStamina();
    ASSERT_GT(initial, 0);
    EXPECT_EQ(AccountUtil::PeekAccountItemCount(cfg::E_ItemType::Stamina), initial)
        << "the first-run stamina is credited to the ledger";
    SaveDataModule::GameSave()->playerUnlockedLv = 2;
    SaveDataModule::Instance()->SaveAllData();

    // A restart of the game reads the same store: the credited stamina was
    // saved with the ledger and is not granted again past level 1.
    StartGame();
    EXPECT_EQ(RunUntilHandOver(), EGameModeType::MainMenu);
    EXPECT_EQ(SaveDataModule::GameSave()->playerUnlockedLv, 2);
    EXPECT_EQ(AccountUtil::PeekAccountItemCount(cfg::E_ItemType::Stamina), initial);
}

TEST_F(PlayerLoadingBindingTest, DocumentsReportTheirLoadAndTheUserGroupIsTheChannelRecords) {
    StartGame();
    RunUntilHandOver();
    LoadingNeighbours& n = LoadingNeighbours::Get();
    for (LoadingDocument d : {LoadingDocument::Channel, LoadingDocument::Game, LoadingDocument::Setting,
                              LoadingDocument::Tower, LoadingDocument::Talent})
        EXPECT_TRUE(n.isLoaded(d)) << LoadingDocumentName(d);
    n.setUserGroup(3);
    EXPECT_EQ(SaveDataModule::ChannelSave()->userGroup(), 3);
    EXPECT_EQ(n.userGroup(), 3);
    EXPECT_TRUE(n.onLoad(LoadingDocument::Game, [] {}));
}

}  // namespace
