// Operations of the records: the player record's currencies, level-up,
// roll talents, ladder and play minutes; the chapter boxes, shop counters,
// task hooks, sign-in and the rewards wall; the tower collection lookups.
#include "SaveFixture.h"
#include "foundation/TimeUtil.h"

using namespace savetest;

namespace {

// Takes n sample rows from the table's schema; the tests then overwrite the columns they depend
// on. The lookup result is dereferenced directly, so the file name must be one the schema knows.
nlohmann::json Rows(const char* file, int n) {
    return cfg::schema::SampleTable(*cfg::schema::FindTableByFile(file), n);
}

struct Events {
    std::vector<cfg::E_Currency> currency;
    int levelUps = 0;
    void OnCurrency(cfg::E_Currency c) { currency.push_back(c); }
    void OnLevelUp() { ++levelUps; }
};

class RecordOpsTest : public SaveFixture {
protected:
    void SetUp() override {
        SaveFixture::SetUp();
        // The listeners write into this fixture's own member. The test framework makes a new
        // fixture for every test, so the counts start empty.
        EventModule::AddListener<E_GameEvent::CurrencyChange, &Events::OnCurrency>(&events);
        EventModule::AddListener<E_GameEvent::PlayerLevelUp, &Events::OnLevelUp>(&events);
    }
    Events events;
};

TEST_F(RecordOpsTest, RunCurrenciesAndExperienceLevelUps) {
    nlohmann::json levels = Rows("tbl_tblplayerlevel", 3);
    // The id is the level reached and exp is the price of reaching it: 10 for level 2, 20 for
    // level 3, 1000 for level 4.
    levels[0]["id"] = 2, levels[0]["exp"] = 10;
    levels[1]["id"] = 3, levels[1]["exp"] = 20;
    levels[2]["id"] = 4, levels[2]["exp"] = 1000;
    DataTableModule::SetTables(MakeTables({{"tbl_tblplayerlevel", levels}}));
    GameSaveData g;
    g.SetCurrency(2, 5);
    // Writing index 2 of an empty list grows it with zeros up to that index.
    EXPECT_EQ(g.currencies, (std::vector<int32_t>{0, 0, 5}));
    EXPECT_EQ(events.currency, (std::vector<cfg::E_Currency>{cfg::E_Currency::Token}));
    g.SetCurrency(2, 5);  // equal: nothing
    EXPECT_EQ(events.currency.size(), 1u);
    // An amount of 0 is refused even though 5 are held.
    EXPECT_FALSE(g.TryReduceCurrency(cfg::E_Currency::Token, 0));
    // Index 7 lies beyond the list, so the reduction fails without growing it or throwing.
    EXPECT_FALSE(g.TryReduceCurrency(7, 1));
    EXPECT_FALSE(g.TryReduceCurrency(cfg::E_Currency::Token, 6));
    EXPECT_TRUE(g.TryReduceCurrency(cfg::E_Currency::Token, 5));
    // A negative index and one past the end both read as 0.
    EXPECT_EQ(g.GetCurrency(-1), 0);
    EXPECT_EQ(g.GetCurrency(9), 0);

    events.currency.clear();
    // 35 - 10 = 25 pays for level 2 and 25 - 20 = 5 pays for level 3; the remaining 5 is short of
    // 1000, so the loop ends there.
    g.AddCurrency(cfg::E_Currency::Exp, 35);  // two levels, 5 left toward the next
    EXPECT_EQ(g.playerLevel, 3);
    EXPECT_EQ(g.GetCurrency(cfg::E_Currency::Exp), 5);
    EXPECT_EQ(events.currency.size(), 3u);
    // The level-up is announced once for the whole gain, though two levels were passed.
    EXPECT_EQ(events.levelUps, 1);
    g.AddCurrency(cfg::E_Currency::Exp, 1);
    EXPECT_EQ(events.levelUps, 1);
}

TEST_F(RecordOpsTest, RollTalentFloorsDrawUnlockedSlotsByWeight) {
    nlohmann::json props = Rows("tbl_tblrolltalentprop", 2);
    // A weight of 0 takes type 1 out of the draw, which leaves type 2 as the sure result and makes
    // the random step testable.
    props[0]["PropertyType"] = 1, props[0]["Weight"] = 0;
    props[1]["PropertyType"] = 2, props[1]["Weight"] = 5;
    DataTableModule::SetTables(MakeTables({{"tbl_tblrolltalentprop", props}}));
    GameSaveData g;
    g.AddTalentCount(2);
    ASSERT_EQ(g.rollTalents.size(), 2u);
    // Type 1 cannot be drawn, so finding it after the draw proves that the locked slot was left
    // alone.
    g.GetTalentFloor(0)[1].type = 1;
    g.SetTalentSlotLock(0, 1, true);
    g.RandomTalent(0);
    EXPECT_EQ(g.GetTalentSlot(0, 0).type, 2);  // the only row with weight
    EXPECT_EQ(g.GetTalentSlot(0, 1).type, 1);  // locked: kept
    EXPECT_EQ(g.GetTalentSlot(1, 0).type, 0);  // other floor untouched
    // Reading a slot on a missing floor gives a default slot, while GetTalentFloor below throws
    // for a missing floor.
    EXPECT_EQ(g.GetTalentSlot(5, 0), RollTalentSlotData{});
    g.RandomTalent(9);  // no such floor: nothing
    try {
        g.GetTalentFloor(3);
        // Reached only if nothing was thrown, and then fails the test.
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "not found floor\nfloor is 3");
    }
}

TEST_F(RecordOpsTest, PlayMinutesCountOnScaledTimeByLoginDay) {
    GameSaveData g;
    g.totalLoginDay = 4;
    g.totalGameMinutesByDays = {2.0f};
    Frames(1, 0.25f);
    g.BeforeSave();  // first save of the process counts a minute
    EXPECT_EQ(g.totalGameMinutes, 1.0f);
    // The list had one entry on login day 4, so it is padded with zeros to four and the minute is
    // added to the last, index 3.
    EXPECT_EQ(g.totalGameMinutesByDays, (std::vector<float>{2.0f, 0.0f, 0.0f, 1.0f}));
    // No frame has passed since the last save, so saving twice in a row must not count a second
    // minute.
    g.BeforeSave();
    EXPECT_EQ(g.totalGameMinutes, 1.0f);
    // At double speed a minute of game time passes in 30 real seconds.
    engine::Time::SetTimeScale(2.0f);
    // 116 frames of 0.25 s are 29 real seconds, or 58 seconds of game time, just short of a
    // minute.
    Frames(4 * 29, 0.25f);
    g.BeforeSave();
    EXPECT_EQ(g.totalGameMinutes, 1.0f);
    // Two more real seconds bring game time to 62 seconds, which completes the minute.
    Frames(4 * 2, 0.25f);
    g.BeforeSave();
    EXPECT_EQ(g.totalGameMinutes, 2.0f);
}

TEST_F(RecordOpsTest, LevelStartsAndPersonalInfo) {
    GameSaveData g;
    EXPECT_EQ(g.FindLevel(3), nullptr);
    g.MarkPlayLevel(3);
    g.MarkPlayLevel(1);
    g.MarkPlayLevel(3);
    // Entries keep the order in which the levels were first started, and a repeated start raises
    // the existing count.
    EXPECT_EQ(g.levelStartCount, (std::vector<IntInit>{{3, 2}, {1, 1}}));
    ASSERT_NE(g.FindLevel(1), nullptr);
    EXPECT_EQ(g.FindLevel(1)->Amount, 1);

    nlohmann::json info = Rows("tbl_tblpersonalinfo", 1);
    // One choice per list makes the pick certain, whatever the random number.
    info[0]["firstName"] = {"Brave"};
    info[0]["secondName"] = {"Gear"};
    info[0]["headIcon"] = {"head_07"};
    DataTableModule::SetTables(MakeTables({{"tbl_tblpersonalinfo", info}}));
    GameSaveData early;  // no settings record yet: no error, the plain form
    early.InitPlayerPresonalInfo();
    EXPECT_EQ(early.playerName, "Brave Gear");
    StartModule();
    struct Case {
        SystemLanguage language;
        std::string name;
    } cases[] = {{SystemLanguage::English, "Brave Gear"},
                 {SystemLanguage::Chinese, "BraveGear"},
                 {SystemLanguage::ChineseSimplified, "BraveGear"},
                 {SystemLanguage::ChineseTraditional, "BraveGear"}};
    // English joins the two names with a space; the three Chinese settings join them without one.
    for (const Case& c : cases) {
        // The selected language is the settings record's.
        SaveDataModule::SettingSave()->selectedLanguage = static_cast<int32_t>(c.language);
        GameSaveData p;
        p.InitPlayerPresonalInfo();
        EXPECT_EQ(p.playerName, c.name);
        EXPECT_EQ(p.playerHead, "head_07");
    }
    // Values that are already set are kept, so running the step again cannot rename a player.
    GameSaveData named;
    named.playerName = "Kept";
    named.playerHead = "mine";
    named.InitPlayerPresonalInfo();
    EXPECT_EQ(named.playerName, "Kept");
    EXPECT_EQ(named.playerHead, "mine");
}

TEST_F(RecordOpsTest, LadderStarsAndRanks) {
    nlohmann::json ranks = Rows("tbl_tblladderrank", 2);
    // The star column is how many stars the rank holds: 3 at rank 0 and 5 at rank 1.
    ranks[0]["id"] = 0, ranks[0]["star"] = 3;
    ranks[1]["id"] = 1, ranks[1]["star"] = 5;
    DataTableModule::SetTables(MakeTables({{"tbl_tblladderrank", ranks}}));
    GameSaveData g;
    g.AddWinStar();
    g.AddWinStar();
    EXPECT_EQ(g.winStar, 2);
    g.AddWinStar();  // streak 3: two stars, rank up
    // 2 + 2 = 4 exceeds the 3 stars of rank 0, so the player moves to rank 1, which starts at 0
    // stars.
    EXPECT_EQ(g.ladderRank, 1);
    EXPECT_EQ(g.winStar, 0);
    // A loss with no stars left drops one rank, to that rank's full 3 stars, and ends the streak.
    g.RemoveWinStar();
    EXPECT_EQ(g.ladderRank, 0);
    EXPECT_EQ(g.winStar, 3);
    EXPECT_EQ(g.winningStreak, 0);
}

TEST_F(RecordOpsTest, ChapterBoxesShopCountersAndTaskLists) {
    LevelSaveData level;
    level.SetRewardData(4, E_LvRewardType::Rewarded);
    // A claimed box must not become claimable again, so this second call leaves it Rewarded.
    level.SetRewardData(4, E_LvRewardType::CanReward);
    EXPECT_EQ(level.GetRewardData(4)->RewardType, E_LvRewardType::Rewarded);
    level.SetRewardData(2, E_LvRewardType::CanReward);
    // Box 2 can be claimed and box 4 was already claimed. Nothing claimable lies below 1, box 2
    // lies below 4 and above 1, and above 3 there is just the claimed box 4.
    EXPECT_FALSE(level.HasLeftReward(1));
    EXPECT_TRUE(level.HasLeftReward(4));
    EXPECT_TRUE(level.HasRightReward(1));
    EXPECT_FALSE(level.HasRightReward(3));
    EXPECT_EQ(level.GetRewardData(99), nullptr);

    ShopSaveData shop;
    // A box without a record reads as one free opening, one by ad and none made.
    EXPECT_EQ(shop.GetFreeOpenCount("box1"), 1);
    EXPECT_EQ(shop.GetAdsOpenCount("box1"), 1);
    EXPECT_EQ(shop.GetShopOpenCount("box1"), 0);
    shop.SetShopOpenCount("box1", 2);
    // This setter replaces the stored value, whereas SetResGetDirectBuyOnce adds one per call and
    // so reaches 2.
    shop.SetShopOpenCount("box1", 3);
    ASSERT_EQ(shop.BoxOpenCount.size(), 1u);
    EXPECT_EQ(shop.GetShopOpenCount("box1"), 3);
    shop.SetResGetDirectBuyOnce(7);
    shop.SetResGetDirectBuyOnce(7);
    EXPECT_EQ(shop.GetResGetDirectBuyCount(7), 2);
    shop.totalLotteryRoleTimes = 9;
    shop.ChapterBoxRecords = {1};
    // Empties the box and direct-buy records and sets the two ad counters to 5 and 20, but keeps
    // the lottery total and the chapter box records.
    shop.InitData();
    EXPECT_TRUE(shop.BoxOpenCount.empty() && shop.ResGetDirectBuyRecord.empty());
    EXPECT_EQ(shop.AdsAcquireCoinRemainCount, 5);
    EXPECT_EQ(shop.SeeAdsUpdateShopRemainCount, 20);
    EXPECT_EQ(shop.totalLotteryRoleTimes, 9);
    EXPECT_EQ(shop.ChapterBoxRecords.size(), 1u);

    LogLines log;
    TaskSaveData task;
    TaskRecordData a;
    a.TaskId = "a";
    a.CurrentProgress = 1;
    TaskRecordData dup = a;
    dup.CurrentProgress = 9;
    task.taskRecordDatas = {a, dup};
    // Builds the lookup by task id from the stored list. On a repeated id the first record stays,
    // here with progress 1, and the second is logged as an error.
    task.AfterLoadData();
    EXPECT_EQ(task.taskRecordDataDic.size(), 1u);
    EXPECT_EQ(task.taskRecordDataDic.Find("a")->CurrentProgress, 1);
    EXPECT_TRUE(log.HasError("a second record of task \"a\""));
    task.taskRecordDataDic.Find("a")->CurrentProgress = 4;  // changed in memory
    // The list is rebuilt from the lookup before saving. That carries over the change to 4 and
    // also drops the duplicate record.
    task.BeforeSave();
    ASSERT_EQ(task.taskRecordDatas.size(), 1u);
    EXPECT_EQ(task.taskRecordDatas[0].CurrentProgress, 4);
}

TEST_F(RecordOpsTest, SignInOncePerLoginDay) {
    SaveDataModule* m = StartModule();
    EXPECT_FALSE(SignInSaveData::CheckCompleteSignIn());  // not loaded
    m->gameStrategy.LoadData();
    // The check compares the sign-in record with the login day of the player record, so both have
    // to be loaded.
    m->signInStrategy.LoadData();
    EXPECT_FALSE(SignInSaveData::CheckCompleteSignIn());  // first start: 0 >= 1 fails
    SignInSaveData::SignIn();
    SignInSaveData::SaveData();
    EXPECT_TRUE(SignInSaveData::CheckCompleteSignIn());
    EXPECT_EQ(Stored("SignInSaveData"), R"({"signInDays":1,"lastSgnInDay":1})");
    // The last sign-in day is 1, and 1 >= 2 fails, so the new login day is open again.
    SaveDataModule::GameSave()->totalLoginDay = 2;
    EXPECT_FALSE(SignInSaveData::CheckCompleteSignIn());
}

TEST_F(RecordOpsTest, RewardWallFillsRotatesAndRefreshes) {
    nlohmann::json wall = Rows("tbl_tblrewardwallconfig", 8);
    for (int i = 0; i < 8; ++i) wall[i]["ID"] = i + 1;
    DataTableModule::SetTables(MakeTables({{"tbl_tblrewardwallconfig", wall}},
                                 {{"RewardWallRefreshInterval", 1}, {"RewardWallRefreshTime", {5, 0}}}));
    // 23:00 on the UTC+8 clock.
    clock->SetUtcNow(Quarn::DateTime::FromParts(2026, 12, 27, 15, 0, 0, 0, Quarn::DateTimeKind::Utc));
    SaveDataModule* m = StartModule();
    m->rewardWallStrategy.LoadData();
    EXPECT_TRUE(RewardWallSaveData::CheckRefresh());  // a new record is always due
    RewardWallSaveData::Reset();
    RewardWallSaveData* w = m->rewardWallStrategy.Data();
    // Reset shows the first six of the eight rows.
    EXPECT_EQ(w->displayQueue, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    // Milliseconds since 1970 of 05:00 on the next day.
    const int64_t next = Quarn::DataTimeUtil::GetTimeStamp(Quarn::DateTime::FromParts(2026, 12, 28, 5, 0, 0));
    // The clock reading is counted as it stands, without taking off the eight hours: 1798416000 s
    // for midnight of 28 December plus 18000 s for 05:00. Compare it only with times made in the
    // same way.
    EXPECT_EQ(next, 1798434000000LL);
    EXPECT_EQ(w->NextRefreshTime, next);
    EXPECT_NE(Stored("RewardWallSaveData").find(std::to_string(next)), std::string::npos);
    EXPECT_FALSE(RewardWallSaveData::CheckRefresh());
    // Claims: the next table row comes in at the back, wrapping to the first.
    for (int i = 0; i < 3; ++i) RewardWallSaveData::Fill();
    // Ids 1, 2 and 3 leave the front while 7, 8 and then 1 join the back.
    EXPECT_EQ(w->displayQueue, (std::vector<int32_t>{4, 5, 6, 7, 8, 1}));
    EXPECT_TRUE(RewardWallSaveData::HaveReceived(2));
    EXPECT_FALSE(RewardWallSaveData::HaveReceived(4));
    EXPECT_TRUE(RewardWallSaveData::HaveReward());
    // At 05:00 next day it refreshes; filled at 04:00 it waits for the next 05:00.
    clock->SetUtcNow(Quarn::DateTime::FromParts(2026, 12, 27, 20, 0, 0, 0, Quarn::DateTimeKind::Utc));
    // 20:00 UTC is 04:00 on this clock, an hour too early. The next step, 21:00 UTC, is exactly
    // 05:00 and already counts as due.
    EXPECT_FALSE(RewardWallSaveData::CheckRefresh());
    clock->SetUtcNow(Quarn::DateTime::FromParts(2026, 12, 27, 21, 0, 0, 0, Quarn::DateTimeKind::Utc));
    EXPECT_TRUE(RewardWallSaveData::CheckRefresh());
    clock->SetUtcNow(Quarn::DateTime::FromParts(2026, 12, 27, 20, 0, 0, 0, Quarn::DateTimeKind::Utc));
    RewardWallSaveData::Reset();
    // A reset at 04:00 skips the 05:00 one hour ahead and aims for the day after, which is next
    // plus 24 hours.
    EXPECT_EQ(w->NextRefreshTime, next + 24 * 3600 * 1000LL);
    EXPECT_EQ(w->claimRecord.size(), 0u);
    EXPECT_EQ(w->displayQueue.front(), 1);
}

// The run record survives a load only as a valid run (a level, a wave, one
// of the three races or all of them, lives); otherwise it is cleared, and only
// the rank-list flag stays.
TEST_F(RecordOpsTest, RunRecordLoadsBackOnlyAsAValidRun) {
    struct Case {
        int level, wave, race, hp, hpMax;
        bool valid;
    } cases[] = {
        {1, 1, 32, 3, 5, true},   {0, 0, 224, 1, 1, true},  {2, 4, 64, 1, 1, true},   {2, 4, 128, 1, 1, true},
        {1, 1, 0, 3, 5, false},   {1, 1, 96, 3, 5, false},  {1, 1, 16, 3, 5, false},  {-1, 1, 32, 3, 5, false},
        {1, -1, 32, 3, 5, false}, {1, 1, 32, 0, 5, false},  {1, 1, 32, 3, 0, false},
    };
    for (const Case& c : cases) {
        TempSaveData run;
        run.StartLevel(c.level, static_cast<cfg::E_TagType>(c.race));
        // Set after StartLevel, which puts the wave at 1 itself.
        run.wave = c.wave;
        run.playerHp = c.hp;
        run.playerHpMax = c.hpMax;
        // Hand, relic and variable give the record content that a valid load must keep and an
        // invalid one must clear.
        run.hand = {7};
        run.relic[3] = 1;
        run.var.Set("x", 1.5f);
        run.isGetRankListRewards = true;
        std::string text = WriteSaveText(run);
        EXPECT_NE(text.find(c.valid ? R"("IsValid":true})" : R"("IsValid":false})"), std::string::npos) << text;
        TempSaveData back;
        ReadSaveText(text, back, "TempData");
        back.AfterLoadData();
        EXPECT_EQ(back.IsValid(), c.valid) << text;
        EXPECT_TRUE(back.isGetRankListRewards);
        if (c.valid) {
            // Writing the loaded run again must give the same text, so no member is lost or
            // changed on the way.
            EXPECT_EQ(WriteSaveText(back), text);
        } else {
            TempSaveData cleared;
            cleared.isGetRankListRewards = true;
            // The expected record is a new one with just the flag set, so any other leftover of
            // the rejected run shows up.
            EXPECT_EQ(WriteSaveText(back), WriteSaveText(cleared)) << text;
        }
    }
}

// Fill on walls the table no longer matches: a short table shows every row
// and still rotates; an id gone from the table stops the fills at 5 ids until
// the next reset; an empty table fills nothing.
TEST_F(RecordOpsTest, RewardWallFillOnShortOrChangedTables) {
    struct Case {
        const char* what;
        std::vector<int32_t> table, queue;
        int fills;
        std::vector<int32_t> after;
        std::vector<std::pair<int32_t, int32_t>> claims;
    } cases[] = {
        {"four rows", {1, 2, 3, 4}, {1, 2, 3, 4}, 5, {2, 3, 4, 1}, {{1, 2}, {2, 1}, {3, 1}, {4, 1}}},
        {"last id gone", {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 99}, 2, {2, 3, 4, 5, 99}, {{1, 1}}},
        {"empty table", {}, {1, 2, 3, 4, 5, 6}, 1, {1, 2, 3, 4, 5, 6}, {}},
    };
    for (const Case& c : cases) {
        RewardWallSaveData w;
        w.displayQueue = c.queue;
        // With four rows, four fills bring the queue back to 1, 2, 3, 4 and the fifth gives 2, 3,
        // 4, 1, so id 1 is claimed twice. With 99 gone from the table, the first fill takes id 1
        // but finds no successor; the second sees five ids and claims nothing.
        for (int i = 0; i < c.fills; ++i) w.FillData(c.table);
        EXPECT_EQ(w.displayQueue, c.after) << c.what;
        SaveDict<int32_t, int32_t> claims;
        for (auto [id, n] : c.claims) claims.Set(id, n);
        EXPECT_EQ(w.claimRecord, claims) << c.what;
    }
}

TEST_F(RecordOpsTest, TowerCollectionFilingAndLookups) {
    TowerSaveData t;
    t.CarryTowerCount = 2;
    auto tower = [](int id, bool bag, bool gain) {
        TowerData d;
        d.TowerId = id;
        d.IsBagDisplay = bag;
        d.IsGainTower = gain;
        return d;
    };
    // With two slots, towers 1 and 2 are carried, 3 goes to the bag and 4, which the bag does not
    // show, to NotDisplay. Tower 2 is a gain tower and so also has a copy in GainTower.
    t.AddTowerData(tower(1, true, false));
    t.AddTowerData(tower(2, true, true));
    t.AddTowerData(tower(3, true, false));
    t.AddTowerData(tower(4, false, false));
    EXPECT_EQ(t.CarryTowerDatas.size(), 2u);
    EXPECT_TRUE(t.CarryTowerDatas[0].IsCarryed);
    EXPECT_EQ(t.BagTowerDatas.size(), 1u);
    EXPECT_FALSE(t.BagTowerDatas[0].IsCarryed);
    EXPECT_EQ(t.NotDisplay.size(), 1u);
    EXPECT_EQ(t.GainTower.size(), 1u);
    EXPECT_EQ(t.GetTowerDataById(3, ETowerArchiveMode::All).TowerId, 3);
    EXPECT_EQ(t.GetTowerDataById(4, ETowerArchiveMode::All).TowerId, 4);
    // A failed lookup returns a default tower, so an id of 0 means not found. An index past the
    // carried towers gives the same.
    EXPECT_EQ(t.GetTowerDataById(3, ETowerArchiveMode::Carry).TowerId, 0);
    EXPECT_EQ(t.GetCarryTowerDataByIndex(1).TowerId, 2);
    EXPECT_EQ(t.GetCarryTowerDataByIndex(2).TowerId, 0);
    // Two carried and one in the bag; the tower that is not displayed is left out.
    EXPECT_EQ(t.GetAllTowerData().size(), 3u);
    TowerData up = t.CarryTowerDatas[0];
    up.TowerLevel = 5;
    // The edited copy is matched to its stored entry by tower id, so changing the copy alone would
    // have no effect.
    t.ChangeSaveTowerData(up);
    EXPECT_EQ(t.CarryTowerDatas[0].TowerLevel, 5);
}

TEST_F(RecordOpsTest, TeachStatesReadZeroUntilStoredAndKeepTheirIdsInOrder) {
    TeachSaveData teach;
    EXPECT_EQ(teach.GetState(5), 0);
    EXPECT_TRUE(teach.states.empty()) << "a read adds nothing";
    teach.SetState(30, 2);
    teach.SetState(4, TeachSaveData::kFinished);
    teach.SetState(-1, 7);
    EXPECT_TRUE(teach.IsFinished(4));
    EXPECT_FALSE(teach.IsFinished(30));
    // Ids are ordered as numbers, -1, 4, 30; as text, "30" would come before "4". The finished
    // state is stored as 100.
    EXPECT_EQ(WriteSaveText(teach), R"({"states":{"-1":7,"4":100,"30":2}})");
    // A stored text in any order reads back ordered; unreadable ids are an error, not a guess.
    TeachSaveData back;
    ReadSaveText(R"({"states":{"30":2,"4":100}})", back, "TeachData");
    EXPECT_EQ(WriteSaveText(back), R"({"states":{"4":100,"30":2}})");
    TeachSaveData bad;
    EXPECT_ANY_THROW(ReadSaveText(R"({"states":{"x":1}})", bad, "TeachData"));
    // 99999999999 is larger than a 32-bit integer can hold (2147483647), so it is refused and not
    // cut down to fit.
    EXPECT_ANY_THROW(ReadSaveText(R"({"states":{"1":99999999999}})", bad, "TeachData"));
}

}  // namespace
