// The loading steps over the real save module: a player's progress survives a
// restart of the game and chooses the screen the loading hands over to.
#include "../../framework/loading/UpperFixture.h"

#include <unistd.h>

#include <functional>

#include "framework/core/World.h"
#include "framework/loading/GameMode_Loading.h"
#include "player/ledger/AccountUtil.h"
#include "tests/services/analytics/AnalyticsTestSink.h"
#include "player/ledger/PlayerConfig.h"
#include "player/save/GameSaveData.h"
#include "player/save/PlayerHooks.h"
#include "player/save/PlayerPrefsSystem.h"
#include "player/save/SaveDataModule.h"
#include "player/progression/ProgressionInstall.h"
#include "player/startup/PlayerLoadingBinding.h"
#include "framework/platform/PlatformPageServices.h"

namespace {

class PlayerLoadingBindingTest : public UpperFixture {
protected:
    void SetUp() override {
        UpperFixture::SetUp();
        analyticstest::Install();
        PlayerHooks::Reset();
    }
    // `before` sees the opened store before the game boots (to seed it or to
    // put a store in front of it).
    void StartGame(const std::function<void(engine::KeyValueStore&)>& before = nullptr,
                   const std::string& file = "save.db") {
        ResetAll();
        PlayerPrefsDoor::Reset();
        SaveDataModule::ResetInstance();
        engine::KeyValueStoreSettings s;
        s.path = (Temp() / file).string();
        ASSERT_TRUE(engine::PlatformServices::Instance().OpenStore(s).ok());
        if (before) before(*engine::PlatformServices::Instance().store());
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
        PlayerHooks::Reset();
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
    auto registrations = [] {
        int n = 0;
        for (const auto& e : analyticstest::Sent()) n += e.name == "ta_register";
        return n;
    };
    EXPECT_EQ(registrations(), 1) << "a new player is registered";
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
    EXPECT_EQ(registrations(), 1) << "a returning player is not registered again";
}

TEST_F(PlayerLoadingBindingTest, DocumentsReportTheirLoadAndTheUserGroupIsTheChannelRecords) {
    StartGame();
    RunUntilHandOver();
    LoadingNeighbours& n = LoadingNeighbours::Get();
    for (LoadingDocument d : {LoadingDocument::Channel, LoadingDocument::Game, LoadingDocument::Setting,
                              LoadingDocument::Tower, LoadingDocument::Talent})
        EXPECT_TRUE(n.isLoaded(d)) << LoadingDocumentName(d);
    // The platform's user guid is the channel record's.
    ASSERT_NE(Quarn::Channel::PlatformPageServices::Get().channelGuid, nullptr);
    const std::string* guid = Quarn::Channel::PlatformPageServices::Get().channelGuid();
    ASSERT_NE(guid, nullptr);
    EXPECT_FALSE(guid->empty());
    EXPECT_EQ(*guid, SaveDataModule::ChannelSave()->guid);
    n.setUserGroup(3);
    EXPECT_EQ(SaveDataModule::ChannelSave()->userGroup(), 3);
    EXPECT_EQ(n.userGroup(), 3);
    EXPECT_TRUE(n.onLoad(LoadingDocument::Game, [] {}));
}

// Every document of the store unreadable: the game still hands over, each
// stored text kept byte for byte under its backup key. With the player record
// itself unreadable the player starts as new, in level 1; with it intact the
// start reaches the main menu.
TEST_F(PlayerLoadingBindingTest, UnreadableDocumentsAreKeptAndTheGameStillStarts) {
    const std::vector<std::string> keys = {"GameData",    "TempData",       "ProgressData",       "SettingData",
                                           "TeachData",   "LevelData",      "AccountData",        "TowerData",
                                           "ShopData",    "TaskData",       "ChannelData",        "SignInSaveData",
                                           "RewardWallSaveData", "TalentSave"};
    struct Case {
        bool gameReadable;
        EGameModeType handOver;
    } cases[] = {{false, EGameModeType::GamePlay}, {true, EGameModeType::MainMenu}};
    // Not JSON, a JSON text that is not an object, members of the wrong kind.
    const std::vector<std::string> forms = {
        "{\"", "[1]", "null", "\xff\xfe", "",
        R"({"states":7,"accountItemDatas":7,"lvRewardDatas":7,"guid":7,"enableSound":7,"BoxOpenCount":7,)"
        R"("taskStartDay":"x","level":"x","PassID":"x","signInDays":"x","displayQueue":7,"unLockNum":"x",)"
        R"("CarryTowerDatas":7,"playerLevel":"x"})"};
    for (const Case& c : cases) {
        std::map<std::string, std::string> bad;
        StartGame(
            [&](engine::KeyValueStore& store) {
                for (size_t i = 0; i < keys.size(); ++i) {
                    if (c.gameReadable && keys[i] == "GameData") {
                        ASSERT_TRUE(store.Set(keys[i], R"({"playerUnlockedLv":2,"playerSelectedLv":2})").ok());
                        continue;
                    }
                    bad[keys[i]] = forms[i % forms.size()];
                    ASSERT_TRUE(store.Set(keys[i], bad[keys[i]]).ok());
                }
            },
            c.gameReadable ? "menu.db" : "new.db");
        EXPECT_EQ(RunUntilHandOver(), c.handOver) << "player record readable: " << c.gameReadable;
        engine::KeyValueStore* store = engine::PlatformServices::Instance().store();
        for (const auto& [key, text] : bad) {
            auto backups = store->KeysWithPrefix(key + ".unreadable-");
            ASSERT_TRUE(backups.ok());
            ASSERT_EQ(backups->size(), 1u) << key;
            auto kept = store->Get(backups->front());
            ASSERT_TRUE(kept.ok() && kept->has_value()) << key;
            EXPECT_EQ(**kept, text) << key;
        }
        EXPECT_EQ(SaveDataModule::GameSave()->playerUnlockedLv, c.gameReadable ? 2 : 1);
    }
}

// A store that cannot answer for a document: the loading page names it and
// offers a retry, which loads it once the store answers again.
TEST_F(PlayerLoadingBindingTest, DocumentTheStoreCannotReadIsReportedAndRetried) {
    struct FailingPrefs : EnginePlayerPrefs {
        using EnginePlayerPrefs::EnginePlayerPrefs;
        bool fail = true;
        bool HasKey(const std::string& key) override {
            if (fail && key == "GameData") throw std::runtime_error("disk I/O error");
            return EnginePlayerPrefs::HasKey(key);
        }
    };
    std::unique_ptr<FailingPrefs> prefs;
    StartGame([&](engine::KeyValueStore& store) {
        prefs = std::make_unique<FailingPrefs>(&store);
        PlayerPrefsDoor::Install(prefs.get());
    });
    EXPECT_EQ(RunUntilHandOver(), EGameModeType::Loading);
    auto* mode = dynamic_cast<GameMode_Loading*>(World::Current()->CurGameMode());
    ASSERT_NE(mode, nullptr);
    EXPECT_NE(mode->Page().errorText.find("GameData"), std::string::npos) << mode->Page().errorText;
    EXPECT_TRUE(mode->Page().retryOffered);
    prefs->fail = false;
    mode->Retry();
    EXPECT_EQ(RunUntilHandOver(), EGameModeType::GamePlay);
    EXPECT_NE(SaveDataModule::GameSave(), nullptr);
    PlayerPrefsDoor::Install(nullptr);
}

}  // namespace
