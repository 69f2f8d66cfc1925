// The save module over a real store: first start, load rules, unreadable
// documents, periodic and quit saves under time scales, store failures.
#include <algorithm>
#include <regex>

#include "SaveFixture.h"
#include "engine/platform/PlatformServices.h"
#include "framework/assets/SoundModule.h"
#include "framework/core/AnalyticsDoor.h"
#include "framework/core/GameInstance.h"

using namespace savetest;

namespace {

// Sees what the save documents report through the analytics door.
struct AnalyticsProbe : Quarn::Analytics::IAnalyticsService {
    AnalyticsProbe() { Quarn::Analytics::AnalyticsDoor::Open(this); }
    ~AnalyticsProbe() override { Quarn::Analytics::AnalyticsDoor::Open(nullptr); }
    void SendRegister() override {
        if (onRegister) onRegister();
    }
    void SendTelvaneEvent(const std::string& key, const std::string& value) override {
        if (onTelvane) onTelvane(key, value);
    }
    std::function<void()> onRegister;
    std::function<void(const std::string&, const std::string&)> onTelvane;
};


const std::vector<std::string> kPeriodicKeys = {"AccountData", "GameData", "LevelData", "SettingData",
                                                "ShopData",    "TaskData", "TeachData", "TowerData"};

// Tables with a start currency and two Coin items (the last one counts).
std::shared_ptr<const cfg::Tables> StartTables() {
    const cfg::schema::TableInfo* item = cfg::schema::FindTableByFile("tbl_tblitem");
    nlohmann::json items = cfg::schema::SampleTable(*item, 3);
    items[0]["id"] = "10";
    items[0]["itemType"] = 1;
    items[1]["id"] = "11";
    items[1]["itemType"] = 1;
    items[2]["id"] = "12";
    items[2]["itemType"] = 2;
    return MakeTables({{"tbl_tblitem", items}},
                      {{"startCurrency", nlohmann::json::array({{{"id", 1}, {"count", 100}}})}});
}

class SaveModuleTest : public SaveFixture {
protected:
    // Advances the scaled clock by one frame of `delta` and runs the update pass.
    void Step(SaveDataModule* m, float delta) {
        Frames(1, delta);
        m->OnUpdate(delta);
    }
};

TEST_F(SaveModuleTest, FirstStartWritesEachDocumentWhenItsSaveComes) {
    LogLines log;
    int registered = 0;
    AnalyticsProbe probe;
    probe.onRegister = [&] { ++registered; };
    SaveDataModule* m = StartModule();
    // Initialisation loads nine fresh documents and writes nothing.
    EXPECT_TRUE(m->settingStrategy.Loaded() && m->teachStrategy.Loaded() && m->tempStrategy.Loaded() &&
                m->levelStrategy.Loaded() && m->accountStrategy.Loaded() && m->towerStrategy.Loaded() &&
                m->shopStrategy.Loaded() && m->taskStrategy.Loaded() && m->channelStrategy.Loaded());
    EXPECT_FALSE(m->gameStrategy.Loaded() || m->progressStrategy.Loaded() || m->signInStrategy.Loaded() ||
                 m->rewardWallStrategy.Loaded() || m->talentSaveStrategy.Loaded());
    EXPECT_TRUE(Keys().empty());
    EXPECT_EQ(SaveDataModule::ShopSave()->AdsAcquireCoinRemainCount, 5);  // InitData ran

    // The first update with the clock still at 0 saves nothing.
    m->OnUpdate(0.0f);
    EXPECT_TRUE(Keys().empty());
    // The first update after time has run writes seven documents.
    Step(m, 0.25f);
    EXPECT_EQ(Keys(), (std::vector<std::string>{"AccountData", "LevelData", "SettingData", "ShopData", "TaskData",
                                                "TeachData", "TowerData"}));
    EXPECT_EQ(Stored("SettingData"),
              R"({"enableSound":true,"enableMusic":true,"enableVibrate":true,"selectedLanguage":40})");
    EXPECT_EQ(Stored("AccountData"), R"({"accountItemDatas":[{"ResID":"","ItemCount":100}]})");
    const std::pair<const char*, const char*> firstRun[] = {
        {"ShopData",
         R"({"BoxOpenCount":[],"FreeOpenCount":[],"AdsOpenCount":[],"totalLotteryEquipTimes":0,)"
         R"("totalLotteryRoleTimes":0,"AdsAcquireCoinRemainCount":5,"AdsAcquireDiamondRemainCount":5,)"
         R"("SeeAdsUpdateShopRemainCount":20,"SeeAdsDungeonRemainCount":[],"ShopDailyItemList":[],)"
         R"("ShopGoldenItemList":[],"ResGetDirectBuyRecord":[],"ChapterBoxRecords":[]})"},
        {"TeachData", R"({"states":{}})"},
        {"LevelData", R"({"lvRewardDatas":[]})"},
        {"TaskData",
         R"({"mainTaskRecord":null,"taskStartDay":-1,"taskRecordDataDic":{},"taskRecordDatas":[],)"
         R"("carnivalTaskRecordDataDic":{},"carnivalTaskRecordDatas":[]})"},
        {"TowerData",
         R"({"CurHeroTowerId":0,"CarryTowerDatas":[],"BagTowerDatas":[],"GainTower":[],"NotDisplay":[],)"
         R"("HeroTowerDatas":[],"CarryTowerCount":4})"},
    };
    for (const auto& [key, text] : firstRun) EXPECT_EQ(Stored(key), text) << key;

    // The tables arrive: the first-run Coin entry takes the Coin item's id
    // and is saved at once.
    DataTableModule::SetTables(StartTables());
    EventModule::BroadCast<E_GameEvent::DataTableLoaded>();
    EXPECT_EQ(Stored("AccountData"), R"({"accountItemDatas":[{"ResID":"11","ItemCount":100}]})");

    // The player record loads in its loading step, fresh, and waits for the
    // next periodic save.
    m->gameStrategy.LoadData();
    ASSERT_NE(SaveDataModule::GameSave(), nullptr);
    EXPECT_EQ(registered, 1);
    EXPECT_EQ(Stored("GameData"), "<absent>");
    for (int i = 0; i < 40 && Stored("GameData") == "<absent>"; ++i) Step(m, 0.25f);
    EXPECT_EQ(Keys().size(), 8u);
    GameSaveData* game = SaveDataModule::GameSave();
    EXPECT_EQ(game->currencies, (std::vector<int32_t>{0, 100}));
    ASSERT_TRUE(game->playerGuid.has_value());
    EXPECT_TRUE(std::regex_match(*game->playerGuid,
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    // 2026-12-27 10:00 local, milliseconds since 1970 on the local clock.
    const int64_t localMs = (Quarn::DateTime::FromParts(2026, 12, 27, 10, 0, 0).Ticks()) / 10000;
    std::string expected =
        R"({"playerLevel":1,"currencies":[0,100],"gameTimes":0,"gameTimes_Win":0,"gameTimes_Fail":0,)"
        R"("gameTotalSeconds":0,"showDmgWindow":true,"levelStars":[],"LastRefreshDay_TimeStap":0,)"
        R"("ByteRwardRecord":0,"LoginRecord":0,"GuideRecord":0,"ByteOnceCdkeyRecord":[],)"
        R"("ByteDailyOnceCdkeyRecord":[],"SuccessLevelRecord":0,"SuccessWaveRecord":0,"StartLevelRecord":0,)"
        R"("StartWaveRecord":0,"OverseaScoreRecord":0,"rollTalents":[],"playerUnlockedLv":1,)"
        R"("playerSelectedLv":1,"activeIdx":-1,"activeId_2":-1,"waveRecord":0,"totalIPU":0,)"
        R"("totalGameMinutes":1.0,"totalGameMinutesByDays":[1.0],"canClaimAdOnlineReward":true,)"
        R"("levelStartCount":[],"ladderRank":0,"winStar":0,"winningStreak":0,"totalWinCount":0,)"
        R"("playerGuid":")" + *game->playerGuid +
        R"(","registerTime":"2026-12-27T00:00:00+08:00","carnivalRegisterTime":"2026-12-27T00:00:00+08:00",)"
        R"("lastLoginTimeStamp":)" + std::to_string(localMs) + R"(,"totalLoginDay":1,"easyMode":)" +
        (game->easyMode ? "true" : "false") +
        R"(,"onlineRewardLastLoginTime":2147483647,"playerName":"","playerHead":"","lastUpdateStaminaTime":0,)"
        R"("nextRecoverStaminaTime":0.0,"Level5MergeMap":{},"Choice":false,"gameLevelId":1})";
    EXPECT_EQ(Stored("GameData"), expected);

    // Quit writes the channel document; the run record and the documents of
    // the loading steps stay unwritten.
    m->OnGameQuit();
    EXPECT_EQ(Keys(), (std::vector<std::string>{"AccountData", "ChannelData", "GameData", "LevelData", "SettingData",
                                                "ShopData", "TaskData", "TeachData", "TowerData"}));
    std::string channel = Stored("ChannelData");
    EXPECT_NE(channel.find(R"(,"gmCode":null,"userGroup":-1})"), std::string::npos) << channel;
    EXPECT_EQ(log.ErrorCount(), 0);
}

TEST_F(SaveModuleTest, StoredTextsLoadBackAndStartsCountLoginDays) {
    int dau = 0;
    AnalyticsProbe probe;
    probe.onTelvane = [&](const std::string& key, const std::string& value) { dau += key == "dau" && value == "dau"; };
    DataTableModule::SetTables(StartTables());
    SaveDataModule* m = StartModule();
    m->gameStrategy.LoadData();
    SaveDataModule::GameSave()->playerSelectedLv = 4;
    SaveDataModule::TeachSave()->SetState(3, 100);
    m->SaveOnQuit();
    std::string guid = *SaveDataModule::GameSave()->playerGuid;
    StopModule();

    // Same local day: no new login day; three days later: one more.
    for (auto [advanceDays, loginDays] : {std::pair{0, 1}, std::pair{3, 2}}) {
        clock->Advance(Quarn::TimeSpan{advanceDays * Quarn::TimeSpan::TicksPerDay});
        m = StartModule();
        m->gameStrategy.LoadData();
        GameSaveData* game = SaveDataModule::GameSave();
        EXPECT_EQ(game->playerSelectedLv, 4);
        EXPECT_EQ(*game->playerGuid, guid);
        EXPECT_EQ(game->totalLoginDay, loginDays);
        EXPECT_EQ(dau, loginDays) << "one publisher event per new login day";
        EXPECT_EQ(game->GetLoginDayPhysical(), 1 + advanceDays);
        EXPECT_EQ(SaveDataModule::TeachSave()->GetState(3), 100);
        m->SaveOnQuit();
        StopModule();
    }
}

TEST_F(SaveModuleTest, EmptyObjectAndNullsTakeDefaultsWithoutFirstRunValues) {
    Put("SettingData", "{}");
    Put("ShopData", R"({"AdsAcquireCoinRemainCount":null,"totalLotteryRoleTimes":7,"BoxOpenCount":null})");
    Put("ChannelData", R"({"guid":"kept","gmCode":null})");
    SaveDataModule* m = StartModule();
    (void)m;
    EXPECT_EQ(SaveDataModule::SettingSave()->selectedLanguage, 0);  // no InitData
    EXPECT_TRUE(SaveDataModule::SettingSave()->enableMusic);
    EXPECT_EQ(SaveDataModule::ShopSave()->AdsAcquireCoinRemainCount, 0);
    EXPECT_EQ(SaveDataModule::ShopSave()->totalLotteryRoleTimes, 7);
    EXPECT_EQ(SaveDataModule::ChannelSave()->guid, "kept");
    EXPECT_FALSE(SaveDataModule::ChannelSave()->gmCode.has_value());
    EXPECT_EQ(SaveDataModule::ChannelSave()->userGroup(), -1);
}

TEST_F(SaveModuleTest, UnreadableDocumentIsKeptAsideLoggedAndReplaced) {
    LogLines log;
    Put("AccountData", R"({"accountItemDatas":[{"ResID":"10","ItemCount":"lots"}]})");
    Put("TowerData", "\x01garbage");
    SaveDataModule* m = StartModule();
    EXPECT_TRUE(log.HasError("数据转换失败: AccountData: member accountItemDatas[0].ItemCount"));
    EXPECT_TRUE(log.HasError("数据转换失败: TowerData: not JSON"));
    // Fresh records with their first-run values.
    ASSERT_NE(SaveDataModule::AccountSave(), nullptr);
    EXPECT_EQ(SaveDataModule::AccountSave()->accountItemDatas.size(), 1u);
    EXPECT_EQ(SaveDataModule::TowerSave()->CarryTowerCount, 4);
    // The texts are kept under time-stamped keys; the keys themselves are free.
    EXPECT_EQ(Stored("AccountData.unreadable-20261227T020000000Z"),
              R"({"accountItemDatas":[{"ResID":"10","ItemCount":"lots"}]})");
    EXPECT_EQ(Stored("TowerData.unreadable-20261227T020000000Z"), "\x01garbage");
    EXPECT_EQ(Stored("AccountData"), "<absent>");
    EXPECT_TRUE(log.HasError("kept under \"AccountData.unreadable-20261227T020000000Z\""));
    // The next periodic save writes readable documents.
    Step(m, 0.25f);
    EXPECT_EQ(Stored("AccountData"), R"({"accountItemDatas":[{"ResID":"","ItemCount":100}]})");

    // A second unreadable text in the same moment gets its own backup key.
    StopModule();
    Put("AccountData", "[]");
    StartModule();
    EXPECT_EQ(Stored("AccountData.unreadable-20261227T020000000Z-2"), "[]");
}

TEST_F(SaveModuleTest, EveryDocumentCorruptedStillStartsWithBackups) {
    LogLines log;
    const std::vector<std::string> keys = {"GameData",   "TempData", "ProgressData", "SettingData",   "TeachData",
                                           "LevelData",  "AccountData", "TowerData", "ShopData",      "TaskData",
                                           "ChannelData", "SignInSaveData", "RewardWallSaveData", "TalentSave"};
    const std::vector<std::string> garbage = {"", "null", "[]", "{", "{\"x\":", "\xff\xfe", "42", "\"text\"",
                                              "{\"a\":[}", "{}}", "tru", "{\"level\":1e999}", "{\"displayQueue\":{}}",
                                              "{\"taleantDic\":{\"NoSuchTalent\":1}}"};
    for (size_t i = 0; i < keys.size(); ++i) Put(keys[i], garbage[i]);
    DataTableModule::SetTables(StartTables());
    SaveDataModule* m = StartModule();
    m->LoadAllData();
    EXPECT_NE(SaveDataModule::GameSave(), nullptr);
    EXPECT_NE(ProgressHelper::Data(), nullptr);
    EXPECT_NE(SaveDataModule::TalentSave(), nullptr);
    EXPECT_FALSE(ProgressHelper::IsValid());
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(Stored(keys[i] + ".unreadable-20261227T020000000Z"), garbage[i]) << keys[i];
    EXPECT_GE(log.ErrorCount(), 14);
    // Everything is written again and a restart reads it without complaint.
    m->SavePeriodic();
    m->SaveOnQuit();
    m->tempStrategy.SaveData();
    m->progressStrategy.SaveData();
    m->signInStrategy.SaveData();
    m->rewardWallStrategy.SaveData();
    m->talentSaveStrategy.SaveData();
    StopModule();
    size_t backups = Keys().size() - keys.size();
    LogLines quiet;
    m = StartModule();
    m->LoadAllData();
    EXPECT_EQ(Keys().size() - keys.size(), backups);
    EXPECT_EQ(quiet.ErrorCount(), 0);
}

TEST_F(SaveModuleTest, LoadOnceCallbacksOnceSaveOnlyWhenLoaded) {
    SaveDataModule* m = StartModule();
    // Saving a document of a loading step before its load writes nothing.
    m->progressStrategy.SaveData();
    m->talentSaveStrategy.SaveData();
    EXPECT_TRUE(Keys().empty());
    int calls = 0;
    int handle = m->talentSaveStrategy.OnLoad([&] { ++calls; });
    int removed = m->talentSaveStrategy.OnLoad([&] { calls += 100; });
    m->talentSaveStrategy.OffLoad(removed);
    m->talentSaveStrategy.LoadData();
    m->talentSaveStrategy.LoadData();
    EXPECT_EQ(calls, 1);
    TalentData* first = SaveDataModule::TalentSave();
    m->talentSaveStrategy.OnLoad([&] { ++calls; });  // after completion: never runs
    m->talentSaveStrategy.LoadData();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(SaveDataModule::TalentSave(), first);
    (void)handle;
}

// A failing first-run step or load callback is logged; the load still
// completes and the other callbacks run.
TEST_F(SaveModuleTest, FailuresAfterTheReadStillCompleteTheLoad) {
    LogLines log;
    AnalyticsProbe probe;
    probe.onRegister = [] { throw std::runtime_error("analytics down"); };
    SaveDataModule* m = StartModule();
    int calls = 0;
    m->gameStrategy.OnLoad([] { throw std::runtime_error("listener broke"); });
    m->gameStrategy.OnLoad([&] { ++calls; });
    m->gameStrategy.LoadData();
    EXPECT_TRUE(m->gameStrategy.Loaded());
    ASSERT_NE(SaveDataModule::GameSave(), nullptr);
    EXPECT_TRUE(SaveDataModule::GameSave()->playerGuid.has_value()) << "the login step ran";
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.HasError("first-run values: analytics down"));
    EXPECT_TRUE(log.HasError("listener broke"));
}

// The saved switches drive the sound module at load and at each change, and
// a change is saved at once.
TEST_F(SaveModuleTest, SettingsDriveTheSoundModuleAndAreSavedWhenTheyChange) {
    auto* sound = engine::GameObject::Create("SoundModule")->AddComponent<SoundModule>();
    Put("SettingData", R"({"enableSound":true,"enableMusic":false,"enableVibrate":true,"selectedLanguage":10})");
    StartModule();
    EXPECT_EQ(sound->BgmSource()->volume(), 0.0f);
    EXPECT_TRUE(sound->EnableSound());
    SettingSaveData* s = SaveDataModule::SettingSave();
    s->enableMusic = true;
    s->enableSound = false;
    s->SaveData();
    EXPECT_EQ(sound->BgmSource()->volume(), sound->bgmVolume);
    EXPECT_FALSE(sound->EnableSound());
    ASSERT_TRUE(SoundModule::SettingsAllowSound());
    EXPECT_FALSE(SoundModule::SettingsAllowSound()());
    EXPECT_EQ(Stored("SettingData"),
              R"({"enableSound":false,"enableMusic":true,"enableVibrate":true,"selectedLanguage":10})");
}

// With all fourteen documents loaded, each multi-document save writes exactly
// its own list in one transaction; the others wait for their own saves.
TEST_F(SaveModuleTest, EachSaveWritesExactlyItsDocuments) {
    DataTableModule::SetTables(StartTables());
    SaveDataModule* m = StartModule();
    m->LoadAllData();
    const std::vector<std::string> all = {"AccountData", "ChannelData",  "GameData", "LevelData",
                                          "SettingData", "ShopData",     "TaskData", "TeachData",
                                          "TempData",    "TowerData"};
    struct Case {
        const char* what;
        void (SaveDataModule::*save)();
        std::vector<std::string> keys;
    } cases[] = {
        {"periodic", &SaveDataModule::SavePeriodic, kPeriodicKeys},
        {"quit", &SaveDataModule::OnGameQuit,
         {"AccountData", "ChannelData", "GameData", "LevelData", "ShopData", "TaskData", "TeachData", "TowerData"}},
        {"all", &SaveDataModule::SaveAllData, all},
    };
    for (const Case& c : cases) {
        for (const std::string& k : Keys()) ASSERT_TRUE(store->Delete(k).ok());
        int64_t batches = m->CompletedBatchSaves();
        (m->*c.save)();
        EXPECT_EQ(Keys(), c.keys) << c.what;
        EXPECT_EQ(m->CompletedBatchSaves(), batches + 1) << c.what;
    }
}

// The daily reset clears the player's daily values; the channel record, saved
// otherwise only at quit, is written at once when its daily flag is cleared.
TEST_F(SaveModuleTest, NewDayResetClearsDailyValuesAndSavesTheChannelFlag) {
    DataTableModule::SetTables(StartTables());
    SaveDataModule* m = StartModule();
    m->gameStrategy.LoadData();
    GameSaveData* game = SaveDataModule::GameSave();
    game->ByteRwardRecord = 1;
    game->LoginRecord = 1;
    game->ByteDailyOnceCdkeyRecord = {"DAILY1"};
    game->ByteOnceCdkeyRecord = {"ONCE1"};
    SaveDataModule::ChannelSave()->alreadyGetCommonUseReward = true;
    m->NewDayReset(20449);
    EXPECT_EQ(m->LastRefreshDay(), 20449);
    EXPECT_EQ(game->ByteRwardRecord, 0);
    EXPECT_EQ(game->LoginRecord, 0);
    EXPECT_TRUE(game->ByteDailyOnceCdkeyRecord.empty());
    EXPECT_EQ(game->ByteOnceCdkeyRecord, std::vector<std::string>{"ONCE1"});
    EXPECT_NE(Stored("ChannelData").find(R"("alreadyGetCommonUseReward":false)"), std::string::npos);
    // Nothing to clear: nothing written.
    ASSERT_TRUE(store->Delete("ChannelData").ok());
    m->NewDayReset(20450);
    EXPECT_EQ(Stored("ChannelData"), "<absent>");
}

// Periodic saves run on scaled game time, driven by the game instance.
struct ScaleCase {
    float scale;
    int frames;
    int saves;
};

class SavePeriodTest : public SaveModuleTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(SavePeriodTest, SavesEveryFiveSecondsOfScaledTime) {
    const ScaleCase c = GetParam();
    GameInstance::ResetStartupModules();
    SaveDataModule::Install();
    for (size_t i = 0; i < GameInstance::StartupModules().size(); ++i)
        if (i != SaveDataModule::kStartupSlot) GameInstance::StartupModules()[i].add = nullptr;
    engine::GameObject* root = engine::GameObject::Create("GameInstance");
    root->AddComponent<GameInstance>();
    engine::Time::SetTimeScale(c.scale);
    // The first frame creates the modules and runs the first update pass.
    Frames(c.frames, 0.25f);
    SaveDataModule* m = SaveDataModule::Instance();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(GameInstance::Instance()->GameModules().size(), 1u);
    EXPECT_EQ(m->CompletedBatchSaves(), c.saves) << "scale " << c.scale;
    if (c.saves == 0) {
        EXPECT_TRUE(Keys().empty());
    }
    GameInstance::ResetStartupModules();
}

// 0.25 s real frames. Scale 1: saves at game times 0.25 (the start-up
// frame), 5.5, 10.75, 16.0; scale 2: 0.5, 6.0, 11.5, 17.0 (every 2.5 s of
// real time); scale 0: never.
INSTANTIATE_TEST_SUITE_P(Scales, SavePeriodTest,
                         ::testing::Values(ScaleCase{0.0f, 80, 0}, ScaleCase{1.0f, 40, 2}, ScaleCase{1.0f, 84, 4},
                                           ScaleCase{2.0f, 40, 4}));

// A store whose operations can be made to fail.
class FlakyPrefs : public EnginePlayerPrefs {
public:
    using EnginePlayerPrefs::EnginePlayerPrefs;
    bool failHas = false, failBatch = false, failMove = false, failSet = false;
    void SetString(const std::string& key, const std::string& str) override {
        if (failSet) throw std::runtime_error("disk I/O error");
        EnginePlayerPrefs::SetString(key, str);
    }
    void MoveString(const std::string& from, const std::string& to) override {
        if (failMove) throw std::runtime_error("attempt to write a readonly database");
        EnginePlayerPrefs::MoveString(from, to);
    }
    bool HasKey(const std::string& key) override {
        if (failHas) throw std::runtime_error("disk I/O error");
        return EnginePlayerPrefs::HasKey(key);
    }
    void SetStrings(const Pairs& pairs) override {
        if (failBatch) throw std::runtime_error("database or disk is full");
        EnginePlayerPrefs::SetStrings(pairs);
    }
};

TEST_F(SaveModuleTest, StoreFailuresLoseNothingAndRecover) {
    LogLines log;
    FlakyPrefs flaky(store.get());
    PlayerPrefsDoor::Install(&flaky);
    flaky.failHas = true;
    SaveDataModule* m = StartModule();
    EXPECT_FALSE(m->settingStrategy.Loaded());
    EXPECT_NE(m->settingStrategy.LoadError().find("disk I/O error"), std::string::npos);
    EXPECT_TRUE(log.HasError("\"SettingData\" not loaded"));
    flaky.failHas = false;
    m->settingStrategy.LoadData();  // a failed load may be tried again
    EXPECT_TRUE(m->settingStrategy.Loaded());

    m->InitGameModule();
    SaveDataModule::TeachSave()->SetState(1, 5);
    flaky.failBatch = true;
    Step(m, 0.25f);
    EXPECT_TRUE(Keys().empty());
    EXPECT_TRUE(log.HasError("periodic save failed, nothing written: database or disk is full"));
    flaky.failBatch = false;
    m->saveTimePoint = 0.0f;
    Step(m, 0.25f);
    EXPECT_EQ(Stored("TeachData"), R"({"states":{"1":5}})");
}

// A save the store refuses is retried every couple of real seconds until it
// succeeds, writing every loaded document, and the player is told by a tip
// (not every frame) while progress cannot be saved and when it is saved again.
TEST_F(SaveModuleTest, FailedSaveIsRetriedAndThePlayerIsTold) {
    LogLines log;
    FlakyPrefs flaky(store.get());
    PlayerPrefsDoor::Install(&flaky);
    std::vector<std::string> tips;
    PlayerHooks::Get().showTips = [&tips](const std::string& text, float seconds) {
        EXPECT_GT(seconds, 0.0f);
        tips.push_back(text);
    };
    SaveDataModule* m = StartModule();
    const std::vector<std::string> failed = {SaveDataModule::kSaveFailedTip};
    const std::vector<std::string> failedThenSaved = {SaveDataModule::kSaveFailedTip, SaveDataModule::kSaveRecoveredTip};

    // The periodic save fails.
    SaveDataModule::TeachSave()->SetState(1, 5);
    flaky.failBatch = true;
    Step(m, 0.25f);
    EXPECT_TRUE(m->SaveFailing());
    EXPECT_EQ(tips, failed);
    const int64_t batches = m->CompletedBatchSaves();
    // Retries while it keeps failing: no new tip every time.
    for (int i = 0; i < 20; ++i) Step(m, 0.25f);  // 5 s: retries at 2 and 4 s, the periodic save
    EXPECT_TRUE(m->SaveFailing());
    EXPECT_EQ(tips, failed);
    EXPECT_TRUE(Keys().empty());

    flaky.failBatch = false;
    m->saveTimePoint = 1e9f;  // only the retry may write now
    for (int i = 0; i < 8 && m->SaveFailing(); ++i) Step(m, 0.25f);
    EXPECT_FALSE(m->SaveFailing());
    EXPECT_EQ(m->CompletedBatchSaves(), batches + 1);
    EXPECT_EQ(tips, failedThenSaved);
    EXPECT_EQ(Stored("TeachData"), R"({"states":{"1":5}})");
    EXPECT_NE(Stored("SettingData"), "<absent>");  // every loaded document
    EXPECT_NE(Stored("ChannelData"), "<absent>");

    // A single document's save fails: the same retry writes it.
    tips.clear();
    flaky.failSet = true;
    SaveDataModule::SettingSave()->enableMusic = false;
    SaveDataModule::SettingSave()->SaveData();
    EXPECT_TRUE(m->SaveFailing());
    EXPECT_EQ(tips, failed);
    EXPECT_EQ(Stored("SettingData").find("\"enableMusic\":false"), std::string::npos);
    flaky.failSet = false;
    for (int i = 0; i < 12 && m->SaveFailing(); ++i) Step(m, 0.25f);
    EXPECT_FALSE(m->SaveFailing());
    EXPECT_NE(Stored("SettingData").find("\"enableMusic\":false"), std::string::npos) << Stored("SettingData");
    EXPECT_EQ(tips, failedThenSaved);
}

// The save file deleted under the running game: the next save finds it gone,
// starts a new file at the path, tells the player, and writes every loaded
// document into it, so nothing of the session is lost.
TEST_F(SaveModuleTest, ASaveFileDeletedDuringPlayIsWrittenAgainWhole) {
    LogLines log;
    prefs.reset();
    store.reset();
    const std::string path = (dir / "play.db").string();
    engine::KeyValueStoreSettings settings;
    settings.path = path;
    ASSERT_TRUE(engine::PlatformServices::Instance().OpenStore(settings)) << "store";
    EnginePlayerPrefs platformPrefs;
    PlayerPrefsDoor::Install(&platformPrefs);
    std::vector<std::string> tips;
    PlayerHooks::Get().showTips = [&tips](const std::string& text, float) { tips.push_back(text); };
    SaveDataModule* m = StartModule();
    Step(m, 0.25f);  // the first periodic save
    ASSERT_FALSE(m->SaveFailing());

    ASSERT_TRUE(std::filesystem::remove(path));
    SaveDataModule::TeachSave()->SetState(1, 5);
    m->saveTimePoint = 0.0f;
    Step(m, 0.25f);
    EXPECT_TRUE(log.HasError("was deleted or replaced while the game ran"));
    EXPECT_EQ(tips, std::vector<std::string>{SaveDataModule::kSaveFailedTip});
    for (int i = 0; i < 12 && m->SaveFailing(); ++i) Step(m, 0.25f);
    EXPECT_FALSE(m->SaveFailing());
    EXPECT_EQ(tips, (std::vector<std::string>{SaveDataModule::kSaveFailedTip, SaveDataModule::kSaveRecoveredTip}));
    engine::PlatformServices::ResetInstance();  // closes the new file
    PlayerPrefsDoor::Install(nullptr);
    auto reopened = engine::KeyValueStore::Open({.path = path});
    ASSERT_TRUE(reopened.ok()) << reopened.message();
    auto teach = (*reopened)->Get("TeachData");
    ASSERT_TRUE(teach.ok() && teach->has_value());
    EXPECT_EQ(**teach, R"({"states":{"1":5}})");
    for (const char* key : {"SettingData", "ChannelData", "TempData", "AccountData"})
        EXPECT_TRUE(*(*reopened)->Has(key)) << key << ": every loaded document";
}

// The save at quit is the session's last chance: when the store refuses it,
// the module says so (the game then ends with a failure instead of a clean
// exit); a quit whose save goes through clears it.
TEST_F(SaveModuleTest, AQuitWhoseSaveFailsIsReported) {
    LogLines log;
    FlakyPrefs flaky(store.get());
    PlayerPrefsDoor::Install(&flaky);
    SaveDataModule* m = StartModule();
    SaveDataModule::ResetQuitSaveForTests();
    SaveDataModule::TeachSave()->SetState(1, 5);
    flaky.failBatch = true;
    m->OnGameQuit();
    EXPECT_TRUE(SaveDataModule::QuitSaveFailed());
    EXPECT_TRUE(log.HasError("the save at quit failed"));
    EXPECT_TRUE(Keys().empty());
    flaky.failBatch = false;
    m->OnGameQuit();
    EXPECT_FALSE(SaveDataModule::QuitSaveFailed());
    EXPECT_EQ(Stored("TeachData"), R"({"states":{"1":5}})");
}

// A claim and its reward saved together: both documents or neither.
TEST_F(SaveModuleTest, DocumentsSavedTogetherAreWrittenWholeOrNotAtAll) {
    LogLines log;
    FlakyPrefs flaky(store.get());
    PlayerPrefsDoor::Install(&flaky);
    DataTableModule::SetTables(StartTables());
    SaveDataModule* m = StartModule();
    m->gameStrategy.LoadData();
    m->signInStrategy.LoadData();
    const std::string ledgerBefore = Stored("AccountData");  // the first-run Coin entry, saved
    SignInSaveData::SignIn();
    SaveDataModule::AccountSave()->accountItemDatas.front().ItemCount += 50;
    flaky.failBatch = true;
    EXPECT_FALSE(m->SaveTogether("sign-in claim", m->signInStrategy, m->accountStrategy));
    EXPECT_EQ(Stored("SignInSaveData"), "<absent>");
    EXPECT_EQ(Stored("AccountData"), ledgerBefore);
    EXPECT_TRUE(log.HasError("sign-in claim failed, nothing written"));
    flaky.failBatch = false;
    EXPECT_TRUE(m->SaveTogether("sign-in claim", m->signInStrategy, m->accountStrategy));
    EXPECT_EQ(Stored("SignInSaveData"), R"({"signInDays":1,"lastSgnInDay":1})");
    EXPECT_EQ(Stored("AccountData"), R"({"accountItemDatas":[{"ResID":"11","ItemCount":150}]})");
    // Documents not loaded are left out; nothing to write is no failure.
    EXPECT_TRUE(m->SaveTogether("nothing", m->talentSaveStrategy));
}

// When the unreadable text cannot be kept aside, the document is never
// overwritten in this run: the player's data stays for a later look.
TEST_F(SaveModuleTest, UnreadableTextThatCannotBeKeptIsNeverOverwritten) {
    LogLines log;
    FlakyPrefs flaky(store.get());
    PlayerPrefsDoor::Install(&flaky);
    flaky.failMove = true;
    Put("TeachData", "{broken");
    SaveDataModule* m = StartModule();
    ASSERT_NE(SaveDataModule::TeachSave(), nullptr);  // the game goes on with a fresh record
    EXPECT_TRUE(m->teachStrategy.WriteBlocked());
    EXPECT_TRUE(log.HasError("could not be kept aside"));
    SaveDataModule::TeachSave()->SetState(2, 1);
    for (int i = 0; i < 3; ++i) {
        m->saveTimePoint = 0.0f;
        Step(m, 0.25f);
    }
    m->OnGameQuit();
    EXPECT_EQ(Stored("TeachData"), "{broken");
    log.Drain();
    int said = 0;
    for (const auto& l : log.lines) said += l.text.find("\"TeachData\" failed: not written") != std::string::npos;
    EXPECT_EQ(said, 1) << "the blocked document is reported once, not at every save";
    EXPECT_NE(Stored("SettingData"), "<absent>");  // the others are saved as usual
}

}  // namespace
