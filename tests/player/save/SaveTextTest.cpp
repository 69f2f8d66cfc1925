// The stored text of every document and the reading rules.
#include "SaveFixture.h"

using namespace savetest;

namespace {

// One row of the float table: a value and the exact text it must be stored as. The text is
// compared character by character, so 60.0 and 60 count as different.
struct FloatCase {
    float value;
    const char* text;
};

// AppendFloat writes the fewest digits that still read back to the same float: 0.1f gives 0.1, not
// its longer exact expansion. A whole number in plain form gets ".0", as in 60.0, while an
// exponent form does not, as in 3E+20. The table pins both sides of the switch to exponent form:
// 1e-5f is still 0.00001, but 1.5e-6f is 1.5E-06, and 16777216.0 stays plain where 3.0e20f does
// not.
TEST(SaveTextFloat, ShortestRoundTripWithWholeNumbersMarked) {
    const FloatCase cases[] = {
        {60.0f, "60.0"},       {0.0f, "0.0"},          {-0.0f, "-0.0"},      {1.5f, "1.5"},
        {0.1f, "0.1"},         {-2.25f, "-2.25"},      {123456.0f, "123456.0"}, {1e-5f, "0.00001"},
        {1.5e-6f, "1.5E-06"},  {3.0e20f, "3E+20"},     {16777216.0f, "16777216.0"},
        {0.3f, "0.3"},         {3.4028235e38f, "3.4028235E+38"},
    };
    for (const FloatCase& c : cases) {
        std::string out;
        savejson::AppendFloat(out, c.value);
        EXPECT_EQ(out, c.text) << c.value;
        // Reads back to the same value.
        float back = 0;
        SaveJsonReader r("t");
        r.Read(nlohmann::ordered_json::parse(out), back);
        // Compares the bytes and not the values, because 0.0f == -0.0f is true and a lost minus
        // sign would go unnoticed.
        EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << out;
    }
    // JSON has no number for NaN, so it is stored as a quoted string, which keeps the document
    // parseable.
    std::string nan;
    savejson::AppendFloat(nan, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(nan, "\"NaN\"");
}

TEST(SaveTextString, EscapesControlsAndKeepsTextJson) {
    std::string out;
    // The length 21 is the byte count without the closing zero: nine bytes up to the first space,
    // six for the two Chinese characters, then space, \xff and " end". It must change with the
    // literal. The space after \xff matters too, since a hex escape would otherwise swallow the
    // "e" that follows.
    savejson::AppendString(out, std::string("a\"b\\c\n\t\x01 中文 \xff end", 21));
    EXPECT_EQ(out, "\"a\\\"b\\\\c\\n\\t\\u0001 中文 \xEF\xBF\xBD end\"");
    // The parser refuses raw control characters and broken UTF-8, so this confirms the result
    // independently of the expected text above.
    EXPECT_TRUE(nlohmann::json::accept(out));
}

TEST(SaveTextDate, FormsOfTheThreeKinds) {
    // Local dates are written with the clock's offset, so a fixed clock at +8 hours makes the
    // expected "+08:00" the same on machines in different zones.
    Quarn::ManualDateClock clock(Quarn::DateTime::FromParts(2026, 1, 1, 0, 0, 0, 0, Quarn::DateTimeKind::Utc),
                                 Quarn::TimeSpan::FromHours(8));
    Quarn::DateClock::Set(&clock);
    // The kind decides the suffix: none for a date without a zone, an offset for Local, Z for Utc.
    // Trailing zeros of the fraction are dropped, so 120 milliseconds become ".12", and a zero
    // fraction leaves out the point as well. Add({1}) adds one tick of 100 nanoseconds, which
    // needs the full seven digits.
    struct Case {
        Quarn::DateTime d;
        const char* text;
    } cases[] = {
        {Quarn::DateTime::MinValue, "\"0001-01-01T00:00:00\""},
        {Quarn::DateTime::FromParts(2026, 12, 27, 0, 0, 0, 0, Quarn::DateTimeKind::Local),
         "\"2026-12-27T00:00:00+08:00\""},
        {Quarn::DateTime::FromParts(2026, 3, 4, 5, 6, 7, 120, Quarn::DateTimeKind::Utc),
         "\"2026-03-04T05:06:07.12Z\""},
        {Quarn::DateTime::FromParts(1999, 12, 31, 23, 59, 59, 0).Add({1}), "\"1999-12-31T23:59:59.0000001\""},
    };
    for (const Case& c : cases) {
        std::string out;
        savejson::AppendDate(out, c.d);
        EXPECT_EQ(out, c.text);
        // AppendDate includes the JSON quotes, but ParseDate takes the bare text, so the first and
        // last characters are cut off.
        std::string inner(out.substr(1, out.size() - 2));
        Quarn::DateTime back = savejson::ParseDate(inner);
        EXPECT_EQ(back.Ticks(), c.d.Ticks()) << out;
        // Ticks alone don't tell the kinds apart: a Utc date read back as Local could carry the
        // same count and still mean another instant.
        EXPECT_EQ(back.Kind(), c.d.Kind()) << out;
    }
    // Another zone's offset reads as the same instant on the local clock.
    Quarn::DateTime t = savejson::ParseDate("2026-12-27T00:00:00+01:00");
    EXPECT_EQ(t.Kind(), Quarn::DateTimeKind::Local);
    // Midnight at +01:00 is 23:00 UTC on the 26th, and eight hours more give 07:00 on the 27th.
    EXPECT_EQ(t.Hour(), 7);
    // In order: month 13, a day February lacks, a missing time, an offset without two-digit hours
    // and minutes, eight fraction digits where seven are the limit, and a letter in the year.
    for (const char* bad : {"2026-13-01T00:00:00", "2026-02-30T00:00:00", "2026-01-01", "2026-01-01T00:00:00+8",
                            "2026-01-01T00:00:00.12345678", "x026-01-01T00:00:00"})
        EXPECT_THROW(savejson::ParseDate(bad), SaveFormatError) << bad;
    // DateClock keeps the pointer it is given, and the manual clock dies with this test, so
    // another clock must take its place. It is static because it has to outlive the test. The
    // checks above use EXPECT, which carries on after a failure; an ASSERT there would return
    // before this point.
    static Quarn::SystemDateClock system;
    Quarn::DateClock::Set(&system);
}

TEST(SaveTextDict, EnumeratesInInsertionOrder) {
    SaveDict<int32_t, int32_t> d;
    d.Set(5, 1);
    d.Set(2, 2);
    d.Set(9, 3);
    // Setting an existing key replaces its value where it stands. If it moved to the end, the text
    // below would read {"9":3,"2":4}.
    d.Set(2, 4);
    d.Remove(5);
    EXPECT_EQ(WriteSaveText(RewardWallSaveData{}), "{\"displayQueue\":[],\"claimRecord\":{},\"NextRefreshTime\":0}");
    RewardWallSaveData w;
    w.claimRecord = d;
    EXPECT_EQ(WriteSaveText(w), "{\"displayQueue\":[],\"claimRecord\":{\"2\":4,\"9\":3},\"NextRefreshTime\":0}");
}

// The stored text of each document as constructed.
struct Golden {
    const char* key;
    // A plain function pointer hides the document's type, so documents of unrelated types fit in
    // one table.
    std::string (*write)();
    const char* text;
};

// Each instantiation has the same signature, which is what lets its address go into Golden::write.
template <class T>
std::string Fresh() {
    return WriteSaveText(T{});
}

TEST(SaveTextGolden, EveryDocumentAsConstructed) {
    // These are whole texts, so a renamed, reordered, added or dropped member fails here, as does
    // a changed default. Odd spellings such as taleantDic are part of the stored format. Not every
    // default is zero: CarryTowerCount is 4, playerLevel is 1 and several members are -1. Null and
    // "" also differ: playerGuid starts as null, playerName as an empty string.
    const Golden cases[] = {
        {"TempData", &Fresh<TempSaveData>,
         R"({"level":-1,"race":0,"wave":-1,"totalFriendlyDeadNum":0,"field":[],"hand":[],"expReward":0,)"
         R"("coinReward":0,"totalCardNum":0,"unitCardNum":0,"spellCardNum":0,"buildingCardNum":0,"relic":{},)"
         R"("playerHp":0,"playerHpMax":0,"isGetRankListRewards":false,"buff":{},"var":{},"IsValid":false})"},
        {"SettingData", &Fresh<SettingSaveData>,
         R"({"enableSound":true,"enableMusic":true,"enableVibrate":true,"selectedLanguage":0})"},
        {"TeachData", &Fresh<TeachSaveData>, R"({"states":{}})"},
        {"LevelData", &Fresh<LevelSaveData>, R"({"lvRewardDatas":[]})"},
        {"AccountData", &Fresh<AccountSaveData>, R"({"accountItemDatas":[]})"},
        {"TowerData", &Fresh<TowerSaveData>,
         R"({"CurHeroTowerId":0,"CarryTowerDatas":[],"BagTowerDatas":[],"GainTower":[],"NotDisplay":[],)"
         R"("HeroTowerDatas":[],"CarryTowerCount":4})"},
        {"ChannelData", &Fresh<ChannelSaveData>,
         R"({"guid":"","alreadyAddShortCut":false,"alreadyAddCommonUse":false,"alreadyGetShortCutReward":false,)"
         R"("alreadyGetCommonUseReward":false,"gmCode":null,"userGroup":-1})"},
        {"TalentSave", &Fresh<TalentData>, R"({"unLockNum":0,"taleantDic":{}})"},
        {"ShopData", &Fresh<ShopSaveData>,
         R"({"BoxOpenCount":[],"FreeOpenCount":[],"AdsOpenCount":[],"totalLotteryEquipTimes":0,)"
         R"("totalLotteryRoleTimes":0,"AdsAcquireCoinRemainCount":0,"AdsAcquireDiamondRemainCount":0,)"
         R"("SeeAdsUpdateShopRemainCount":0,"SeeAdsDungeonRemainCount":[],"ShopDailyItemList":[],)"
         R"("ShopGoldenItemList":[],"ResGetDirectBuyRecord":[],"ChapterBoxRecords":[]})"},
        {"TaskData", &Fresh<TaskSaveData>,
         R"({"mainTaskRecord":null,"taskStartDay":-1,"taskRecordDataDic":{},"taskRecordDatas":[],)"
         R"("carnivalTaskRecordDataDic":{},"carnivalTaskRecordDatas":[]})"},
        {"SignInSaveData", &Fresh<SignInSaveData>, R"({"signInDays":0,"lastSgnInDay":0})"},
        {"RewardWallSaveData", &Fresh<RewardWallSaveData>,
         R"({"displayQueue":[],"claimRecord":{},"NextRefreshTime":0})"},
        {"ProgressData", &Fresh<ProgressSaveData>,
         R"({"PassID":0,"WaveIndex":0,"CrystalNumber":0,"PlayerLiveNumber":0,"CombineTowerCount":0,)"
         R"("IsValid":false,"grids":[],"cards":[],"carryCards":[],"buffs":[],"KillMonsterCount":0,"KillBossCount":0})"},
        {"GameData", &Fresh<GameSaveData>,
         R"({"playerLevel":1,"currencies":[],"gameTimes":0,"gameTimes_Win":0,"gameTimes_Fail":0,)"
         R"("gameTotalSeconds":0,"showDmgWindow":true,"levelStars":[],"LastRefreshDay_TimeStap":0,)"
         R"("ByteRwardRecord":0,"LoginRecord":0,"GuideRecord":0,"ByteOnceCdkeyRecord":[],)"
         R"("ByteDailyOnceCdkeyRecord":[],"SuccessLevelRecord":0,"SuccessWaveRecord":0,"StartLevelRecord":0,)"
         R"("StartWaveRecord":0,"OverseaScoreRecord":0,"rollTalents":[],"playerUnlockedLv":1,)"
         R"("playerSelectedLv":1,"activeIdx":-1,"activeId_2":-1,"waveRecord":0,"totalIPU":0,)"
         R"("totalGameMinutes":0.0,"totalGameMinutesByDays":[],"canClaimAdOnlineReward":true,)"
         R"("levelStartCount":[],"ladderRank":0,"winStar":0,"winningStreak":0,"totalWinCount":0,)"
         R"("playerGuid":null,"registerTime":"0001-01-01T00:00:00","carnivalRegisterTime":"0001-01-01T00:00:00",)"
         R"("lastLoginTimeStamp":0,"totalLoginDay":0,"easyMode":false,"onlineRewardLastLoginTime":2147483647,)"
         R"("playerName":"","playerHead":"","lastUpdateStaminaTime":0,"nextRecoverStaminaTime":0.0,)"
         R"("Level5MergeMap":{},"Choice":false,"gameLevelId":1})"},
    };
    for (const Golden& g : cases) EXPECT_EQ(g.write(), g.text) << g.key;
}

// Adds nothing to SaveFixture except a suite name of its own; TEST_F builds a new fixture for each
// test.
class SaveTextRecords : public SaveFixture {};

TEST_F(SaveTextRecords, FilledRecordsKeepMemberOrderAndForms) {
    TalentData talent;
    talent.unLockNum = 1;
    // An enum used as a dictionary key is written by its member name, here "AddHp".
    talent.taleantDic.Set(cfg::E_TalentType::AddHp, 30);
    talent.taleantDic.Set(static_cast<cfg::E_TalentType>(7), 1);  // no member name: its number
    EXPECT_EQ(WriteSaveText(talent), R"({"unLockNum":1,"taleantDic":{"AddHp":30,"7":1}})");

    TowerSaveData towers;
    TowerData t;
    t.TowerId = 1001;
    t.TowerLevel = 2;
    // An enum held as a member value is written as its number, here 2, unlike the enum keys of the
    // talent dictionary above.
    t.UnlockType = cfg::E_UnlockType::Active;
    t.FourthMergeIndex = -1;
    t.IsCarryed = true;
    t.IsBagDisplay = true;
    t.SetTowerType(E_TowerLockType::Lock);
    towers.CarryTowerDatas.push_back(t);
    EXPECT_EQ(WriteSaveText(towers),
              R"({"CurHeroTowerId":0,"CarryTowerDatas":[{"TowerId":1001,"TowerLevel":2,"UnlockType":2,)"
              R"("FourthMergeIndex":-1,"IsCarryed":true,"IsBagDisplay":true,"IsGainTower":false,"TowerType":1}],)"
              R"("BagTowerDatas":[],"GainTower":[],"NotDisplay":[],"HeroTowerDatas":[],"CarryTowerCount":4})");

    LevelSaveData level;
    level.SetRewardData(4, E_LvRewardType::CanReward);
    EXPECT_EQ(WriteSaveText(level), R"({"lvRewardDatas":[{"RewardId":4,"RewardType":1}]})");

    TeachSaveData teach;
    teach.SetState(30, 100);
    // Set after 30 but written before it: this dictionary comes out in numeric key order.
    // Insertion order and text order would both put "30" first.
    teach.SetState(4, 2);
    EXPECT_EQ(WriteSaveText(teach), R"({"states":{"4":2,"30":100}})");

    GameSaveData game;
    // gameLevelId is never assigned; it is computed from this value, so the text must end with
    // "gameLevelId":7.
    game.playerSelectedLv = 7;
    game.totalGameMinutes = 61.0f;
    game.totalGameMinutesByDays = {60.0f, 1.5f};
    game.rollTalents = {{RollTalentSlotData{3, true}}};
    // Only the date's parts are given here. The "+08:00" expected below comes from the zone of the
    // current clock, which this test does not set itself.
    game.registerTime = Quarn::DateTime::FromParts(2026, 12, 27, 0, 0, 0, 0, Quarn::DateTimeKind::Local);
    game.Level5MergeMap.Set(1002, true);
    std::string text = WriteSaveText(game);
    // The document is long and its defaults are pinned by the golden texts, so only the filled
    // parts are searched for.
    EXPECT_NE(text.find(R"("rollTalents":[[{"type":3,"lock":true}]])"), std::string::npos);
    EXPECT_NE(text.find(R"("totalGameMinutes":61.0,"totalGameMinutesByDays":[60.0,1.5])"), std::string::npos);
    EXPECT_NE(text.find(R"("registerTime":"2026-12-27T00:00:00+08:00")"), std::string::npos);
    EXPECT_NE(text.find(R"("Level5MergeMap":{"1002":true},"Choice":false,"gameLevelId":7})"), std::string::npos);
}

// Each document reads its own text back to an equal text.
// A shop row carries every member of the stored row, in order; a text
// written before the last five members existed still reads.
TEST_F(SaveTextRecords, ShopRowsKeepEveryMemberAndOldRowsStillRead) {
    ShopSaveData shop;
    ShopItemData daily;
    daily.configId = "101";
    daily.index = 2;
    daily.isAds = true;
    daily.currencyId = "1002";
    daily.currencyCount = 45;
    daily.rewardId = "1001";
    daily.rewardCount = 300;
    daily.hasDiscount = true;
    // A whole number on purpose: as a float member it must be stored as 1.0, while the integer
    // members beside it have no point.
    daily.discountFactor = 1.0f;
    daily.lockedId = 3;
    daily.nextShopId = "102";
    daily.isAvailable = true;
    daily.ShopBg = "ShopBg_2";
    daily.ShopdailyGenre = cfg::E_ItemType::Diamond;
    shop.ShopDailyItemList.push_back(daily);
    ShopItemData golden;
    golden.isGolden = true;
    // productId is optional. The daily row leaves it unset and stores null; this row stores the
    // string.
    golden.productId = "com.example.gold_1";
    shop.ShopGoldenItemList.push_back(golden);
    // Both row texts are spelled out by hand, not produced by the writer, so a mistake shared by
    // writer and reader would still show.
    const std::string dailyText =
        R"({"configId":"101","index":2,"isSelled":false,"isAds":true,"currencyId":"1002","currencyCount":45,)"
        R"("rewardId":"1001","rewardCount":300,"hasDiscount":true,"discountFactor":1.0,"lockedId":3,)"
        R"("nextShopId":"102","isGolden":false,"isAvailable":true,"ShopBg":"ShopBg_2","productId":null,)"
        R"("ShopdailyGenre":2})";
    const std::string goldenText =
        R"({"configId":"","index":0,"isSelled":false,"isAds":false,"currencyId":"","currencyCount":0,)"
        R"("rewardId":"","rewardCount":0,"hasDiscount":false,"discountFactor":0.0,"lockedId":0,)"
        R"("nextShopId":"","isGolden":true,"isAvailable":false,"ShopBg":"","productId":"com.example.gold_1",)"
        R"("ShopdailyGenre":0})";
    const std::string text = WriteSaveText(shop);
    // The brackets on both sides also prove that the list holds exactly this one row.
    EXPECT_NE(text.find(R"("ShopDailyItemList":[)" + dailyText + "]"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("ShopGoldenItemList":[)" + goldenText + "]"), std::string::npos) << text;
    ShopSaveData back;
    ReadSaveText(text, back, "ShopData");
    EXPECT_EQ(WriteSaveText(back), text);
    ASSERT_EQ(back.ShopDailyItemList.size(), 1u);
    EXPECT_EQ(back.ShopDailyItemList[0], daily);

    // An old row: the new members keep their defaults, the others are read.
    ShopSaveData old;
    // Members are matched by name, so gaps in the middle are fine too: isAds and the currency and
    // reward members are absent here as well as the last five.
    ReadSaveText(R"({"ShopDailyItemList":[{"configId":"7","index":1,"isSelled":true,"nextShopId":"8"}]})", old,
                 "ShopData");
    ASSERT_EQ(old.ShopDailyItemList.size(), 1u);
    const ShopItemData& row = old.ShopDailyItemList[0];
    EXPECT_EQ(row.configId, "7");
    EXPECT_TRUE(row.isSelled);
    EXPECT_EQ(row.nextShopId, "8");
    EXPECT_FALSE(row.isGolden);
    EXPECT_FALSE(row.isAvailable);
    EXPECT_EQ(row.ShopBg, "");
    EXPECT_FALSE(row.productId.has_value());
    EXPECT_EQ(row.ShopdailyGenre, cfg::E_ItemType::None);
}

TEST_F(SaveTextRecords, TextsReadBackToTheSameText) {
    // The members set below differ from their defaults, so one the reader skipped would return as
    // its default and change the second text.
    GameSaveData game;
    game.currencies = {5, 100, 2};
    game.playerGuid = "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9";
    game.carnivalRegisterTime = Quarn::DateTime::FromParts(2026, 12, 20, 0, 0, 0, 0, Quarn::DateTimeKind::Local);
    game.levelStartCount = {{1, 3}, {2, 1}};
    game.nextRecoverStaminaTime = 12.75f;
    std::string text = WriteSaveText(game);
    GameSaveData back;
    ReadSaveText(text, back, "GameData");
    EXPECT_EQ(WriteSaveText(back), text);

    TaskSaveData task;
    TaskRecordData r;
    r.TaskId = "d1";
    r.TaskType = 10;
    r.CurrentProgress = 3;
    task.taskRecordDataDic.Set("d1", r);
    // Fills the list taskRecordDatas from the dictionary, so it must run before writing. Only the
    // dictionary was set by hand, yet the expected text holds the d1 record twice, once in each
    // form.
    task.BeforeSave();
    text = WriteSaveText(task);
    EXPECT_EQ(text,
              R"({"mainTaskRecord":null,"taskStartDay":-1,"taskRecordDataDic":{"d1":{"TaskId":"d1","TaskType":10,)"
              R"("CurrentProgress":3,"rewarded":false}},"taskRecordDatas":[{"TaskId":"d1","TaskType":10,)"
              R"("CurrentProgress":3,"rewarded":false}],"carnivalTaskRecordDataDic":{},"carnivalTaskRecordDatas":[]})");
    TaskSaveData taskBack;
    ReadSaveText(text, taskBack, "TaskData");
    // Runs after the read, as the counterpart of BeforeSave; the d1 entry must be in the
    // dictionary with its progress once it is done.
    taskBack.AfterLoadData();
    ASSERT_NE(taskBack.taskRecordDataDic.Find("d1"), nullptr);
    EXPECT_EQ(taskBack.taskRecordDataDic.Find("d1")->CurrentProgress, 3);
}

TEST_F(SaveTextRecords, EmptyObjectAndNullMembersGiveConstructorDefaults) {
    GameSaveData fromEmpty;
    ReadSaveText("{}", fromEmpty, "GameData");
    EXPECT_EQ(WriteSaveText(fromEmpty), WriteSaveText(GameSaveData{}));

    // A null member leaves the constructor's value and does not zero it: playerLevel stays 1 and
    // showDmgWindow stays true. A null inside an array still counts as an element, so [[null]]
    // gives one row holding a default slot.
    GameSaveData fromNulls;
    ReadSaveText(R"({"playerLevel":null,"currencies":null,"showDmgWindow":null,"registerTime":null,)"
                 R"("playerName":null,"Level5MergeMap":null,"totalGameMinutes":null,"rollTalents":[[null]]})",
                 fromNulls, "GameData");
    EXPECT_EQ(fromNulls.playerLevel, 1);
    EXPECT_TRUE(fromNulls.currencies.empty());
    EXPECT_TRUE(fromNulls.showDmgWindow);
    EXPECT_EQ(fromNulls.registerTime, Quarn::DateTime::MinValue);
    EXPECT_EQ(fromNulls.playerName, "");
    // ASSERT stops the test here if the row is missing, since the next line indexes into it.
    ASSERT_EQ(fromNulls.rollTalents.size(), 1u);
    EXPECT_EQ(fromNulls.rollTalents[0][0], RollTalentSlotData{});

    ChannelSaveData channel;
    // Unknown members are skipped whatever their shape, nested arrays and objects included, and so
    // is "$type".
    ReadSaveText(R"({"guid":"g","gmCode":"abc","userGroup":2,"unknown":[1,{"x":2}],"$type":"X, Y"})", channel,
                 "ChannelData");
    EXPECT_EQ(channel.guid, "g");
    EXPECT_EQ(channel.gmCode, "abc");
    EXPECT_EQ(channel.userGroup(), 2);

    // Read-only properties in the text are ignored.
    GameSaveData game;
    // The stored 99 has no effect, because gameLevelId follows playerSelectedLv, which is 3. In
    // contrast, userGroup above is also reached through an accessor, but its stored value is read.
    ReadSaveText(R"({"playerSelectedLv":3,"gameLevelId":99})", game, "GameData");
    EXPECT_EQ(game.gameLevelId(), 3);
    TempSaveData temp;
    ReadSaveText(R"({"IsValid":true})", temp, "TempData");
    EXPECT_FALSE(temp.IsValid());
}

TEST_F(SaveTextRecords, WrongKindsNameTheMember) {
    // The mention is a piece the error message must contain. Array positions count from zero, so
    // the "x" in [1,"x"] is reported as currencies[1], and nested values give the whole path, as
    // in rollTalents[0][0].type. 4294967296 is 2 to the 32nd, one past what 32 bits can hold. A
    // null member is accepted elsewhere, but null as the whole document is an error.
    struct Bad {
        const char* text;
        const char* mention;
    } cases[] = {
        {R"({"playerLevel":"2"})", "playerLevel"},
        {R"({"playerLevel":1.5})", "playerLevel: expected an integer, found a number with a fraction"},
        {R"({"playerLevel":4294967296})", "playerLevel"},
        // A whole number written in exponent form is too large, not a fraction.
        {R"({"playerLevel":1e30})", "playerLevel: integer 1e+30 out of range"},
        {R"({"currencies":[1,"x"]})", "currencies[1]"},
        {R"({"currencies":{}})", "currencies"},
        {R"({"showDmgWindow":1})", "showDmgWindow"},
        {R"({"registerTime":"yesterday"})", "registerTime"},
        {R"({"Level5MergeMap":{"abc":true}})", "Level5MergeMap"},
        {R"({"rollTalents":[[{"type":true}]]})", "rollTalents[0][0].type"},
        {R"([1,2])", "not a JSON object"},
        {R"(null)", "not a JSON object"},
        {R"({"playerLevel":1)", "not JSON"},
        {"", "not JSON"},
    };
    for (const Bad& b : cases) {
        // A new document for each case, so values read before an error can't carry over into the
        // next one.
        GameSaveData g;
        try {
            ReadSaveText(b.text, g, "GameData");
            // Reached only when nothing was thrown; without it, a bad text that reads without
            // error would pass unnoticed.
            ADD_FAILURE() << "read without error: " << b.text;
        } catch (const SaveFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(b.mention), std::string::npos) << e.what();
            // The name passed to ReadSaveText must appear in the message too, so that an error
            // tells which document it came from.
            EXPECT_NE(std::string(e.what()).find("GameData"), std::string::npos) << e.what();
        }
    }
}

TEST_F(SaveTextRecords, TowerTypeIsReadThroughItsSetter) {
    // Collects each event's arguments in order, so the test can check how many changes were
    // reported as well as what they were.
    struct Recorder {
        std::vector<std::pair<E_TowerLockType, int>> seen;
        void On(E_TowerLockType t, int id) { seen.emplace_back(t, id); }
    } rec;
    // Registered before the read, because the event is raised while the text is being read.
    EventModule::AddListener<E_GameEvent::TowerLockTypeChanged, &Recorder::On>(&rec);
    auto& seen = rec.seen;
    TowerSaveData towers;
    ReadSaveText(R"({"BagTowerDatas":[{"TowerId":7,"TowerType":1},{"TowerId":8,"TowerType":0}]})", towers,
                 "TowerData");
    ASSERT_EQ(towers.BagTowerDatas.size(), 2u);
    EXPECT_EQ(towers.BagTowerDatas[0].TowerType(), E_TowerLockType::Lock);
    ASSERT_EQ(seen.size(), 1u);  // the unlocked one equals the default: no change
    // The event carries id 7, so TowerId must already be in place when the setter for TowerType
    // runs. Reading the type first would report the tower with its default id.
    EXPECT_EQ(seen[0], std::make_pair(E_TowerLockType::Lock, 7));
    EventModule::RemoveListener<E_GameEvent::TowerLockTypeChanged, &Recorder::On>(&rec);
}

}  // namespace
