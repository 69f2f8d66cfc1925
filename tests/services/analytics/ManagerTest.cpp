// The analytics catalogue against a recording sink: every event's name, its
// parameters in the order they are added and their value types; the shared
// cache; the battle events' gate; the channel events to both services; user
// properties, registration and the milestone keys; the event log file.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/TimeUtil.h"
#include "framework/core/AnalyticsDoor.h"
#include "framework/platform/ChannelConfig.h"
#include "player/ledger/AccountUtil.h"
#include "services/analytics/AnalyticsAdapters.h"
#include "services/analytics/AnalyticsHelper.h"
#include "services/analytics/AnalyticsUtils.h"
#include "services/analytics/Manager.h"
#include "tests/player/ledger/LedgerFixture.h"
#include "tests/services/analytics/AnalyticsTestSink.h"
#include "tests/services/analytics/FakeBattle.h"

using namespace Quarn::Analytics;
using Quarn::Channel::Analytics::AnalyticsUtils;
using Quarn::Channel::Analytics::PassLevelMode;

namespace {

using Shape = std::vector<std::pair<std::string, std::string>>;  // key, type

// The parameters shared by many events, in the order in which they are added. Shapes are compared
// as lists, so a changed order fails just like a changed type.
const Shape kCommon = {{"login_day", "int"},   {"player_unlock_lv", "int"}, {"player_select_lv", "int"},
                       {"diamond_count", "int"}, {"coin_count", "int"},       {"total_ipu", "int"}};

// Puts the shared parameters first, because the events add them before their own.
Shape Common(Shape rest) {
    Shape s = kCommon;
    s.insert(s.end(), rest.begin(), rest.end());
    return s;
}

// Reduces parameters to key and type in their stored order, so one comparison covers names, types
// and order but no values.
Shape ShapeOf(const ParamMap& params) {
    Shape s;
    for (const auto& [key, value] : params.Entries()) s.emplace_back(key, TypeName(value));
    return s;
}

// Runs the manager over the recording sink with a known player and an open fake battle. The battle
// starts with its defaults, not running and without a record, so tests of battle events call
// InBattle() first.
class ManagerTest : public ledgertest::LedgerFixture {
protected:
    // The unlocked level 6, the selected level 4 and the 9 impressions all differ, so a parameter
    // filled from the wrong field is noticed.
    void SetUp() override {
        LedgerFixture::SetUp();
        Start();
        GameSaveData* game = SaveDataModule::GameSave();
        game->playerUnlockedLv = 6;
        game->playerSelectedLv = 4;
        game->totalIPU = 9;
        AccountUtil::ModifyAccountItemCount(cfg::E_ItemType::Coin, 250, "test", true);
        AccountUtil::ModifyAccountItemCount(cfg::E_ItemType::Diamond, 30, "test", true);
        // Comes after the account changes, so that whatever they report is gone from the sink and
        // the cache before the test begins.
        analyticstest::Reset();
        battle.Open();
    }
    void TearDown() override {
        battle.Close();
        AnalyticsStartup::ResetForTests();
        LedgerFixture::TearDown();
    }

    // The values are chosen to show conversions: a room time of 83.9 is reported as 83, wave index
    // 2 as wave 3, and 4 lives as 3 in the hurt event but as 4 in the finish event.
    void InBattle() {
        battle.battleModeRunning = true;
        battle.hasBattleRecord = true;
        battle.roomTime = 83.9f;
        battle.realWaveIndex = 2;
        battle.playerLiveNumber = 4;
        battle.crystalNumber = 120;
        battle.ipuCount = 2;
        battle.reviveCount = 1;
    }
    analyticstest::FakeBattle battle;
    // Dereferences the shared pointer, so a sink must have been installed before this is used.
    static RecordingSink& Sink() { return *analyticstest::Sink(); }
    // The one event the call sent to the analytics service.
    static AnalyticsRecord Only(const std::function<void()>& call) {
        // Drops earlier records but leaves the parameter cache alone, so parameters added before
        // the call still go out with the event.
        Sink().records.clear();
        call();
        auto events = Sink().Events();
        EXPECT_EQ(events.size(), 1u);
        // After a failed count an empty record is returned, so there is no access to an element
        // that does not exist.
        return events.empty() ? AnalyticsRecord{} : events.front();
    }
};

TEST_F(ManagerTest, EveryManagerEventHasItsNameParametersAndTypes) {
    struct Case {
        const char* event;
        std::function<void()> send;
        Shape shape;
    };
    // The same key can have different types: level_time is an int in the win and fail events but
    // text in the other battle events. Only the fail event carries the wave and the revive count
    // on top of what a win has. The three switch events leave out the shared parameters.
    const Case cases[] = {
        {"level_battle_start", [] { Manager::SendLevelStartEvent(); },
         Common({{"tower_1", "int"}, {"tower_2", "int"}, {"tower_3", "int"}, {"tower_4", "int"}, {"retry_times", "int"}})},
        {"level_battle_win", [] { Manager::SendGameFinishEvent(true); },
         Common({{"level_time", "int"}, {"player_hp", "int"}, {"crystal_count", "int"}, {"cur_ipu_count", "int"}})},
        {"level_battle_fail", [] { Manager::SendGameFinishEvent(false); },
         Common({{"level_time", "int"}, {"player_hp", "int"}, {"crystal_count", "int"}, {"cur_ipu_count", "int"},
                 {"wave_index", "int"}, {"revive_count", "int"}})},
        {"level_battle_hurt", [] { Manager::SendPlayerHurtEvent(); },
         Common({{"wave_index", "int"}, {"level_time", "text"}, {"crystal_totalcount", "int"}, {"player_hp", "int"}})},
        {"level_battle_buy", [] { Manager::SendGamePlayGetTower(1003, "drag_tower", 1, 50); },
         Common({{"tower_id", "int"}, {"use_crystal", "int"}, {"wave_index", "int"}, {"level_time", "text"},
                 {"get_type", "text"}, {"hierarchy", "int"}, {"crystal_totalcount", "int"}})},
        {"level_battle_merge", [] { Manager::SendGamePlayMergeTower(1003, "merge_tower", 2); },
         Common({{"tower_id", "int"}, {"wave_index", "int"}, {"level_time", "text"}, {"get_type", "text"},
                 {"hierarchy", "int"}, {"crystal_totalcount", "int"}})},
        {"level_battle_recycle", [] { Manager::SendGamePlayRecycle(1003, 2, 30); },
         Common({{"wave_index", "int"}, {"level_time", "text"}, {"tower_id", "int"}, {"hierarchy", "int"},
                 {"crystal_totalcount", "int"}, {"recycle_crystal", "int"}})},
        {"level_battle_revive", [] { Manager::SendGamePlayRevive(1); },
         Common({{"wave_index", "int"}, {"level_time", "text"}, {"reviveCount", "int"}})},
        {"level_battle_get_crystal", [] { Manager::SendGamePlayGetCrystal(40, "ads"); },
         Common({{"wave_index", "int"}, {"level_time", "text"}, {"crystal_count", "int"}, {"crystal_get_type", "text"},
                 {"crystal_totalcount", "int"}})},
        {"AfterShow_UI_ShopPage", [] { Manager::ShowViewEvent("UI_ShopPage"); }, kCommon},
        {"newbie_guide_start", [] { Manager::ShowTeachEvent(10004); }, Common({{"guide_step", "int"}})},
        {"Music_Switch", [] { Manager::SendSwitchEvent(EventName::MusicSwitch, false); }, {{"on", "text"}}},
        {"Sound_Switch", [] { Manager::SendSwitchEvent(EventName::SoundSwitch, true); }, {{"on", "text"}}},
        {"Vibrate_Switch", [] { Manager::SendSwitchEvent(EventName::VibrateSwitch, true); }, {{"on", "text"}}},
        {"modify_account_res", [] { AccountUtil::ModifyAccountItemCount(cfg::E_ItemType::Coin, -5, "shopbox", false); },
         Common({{"res_id", "text"}, {"count", "int"}, {"reason", "text"}})},
    };
    // Battle events are dropped without a running battle, and most of them without its record too,
    // so both are set before the loop.
    InBattle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        AnalyticsRecord r = Only(c.send);
        EXPECT_EQ(r.name, c.event);
        EXPECT_EQ(ShapeOf(r.params), c.shape);
        // A parameter left in the cache would be added to the next event, whichever that is.
        EXPECT_TRUE(Manager::EventCache().Empty()) << "the cache goes out with the event";
    }
}

TEST_F(ManagerTest, ParameterValuesFollowTheBattleAndThePlayer) {
    InBattle();
    AnalyticsRecord hurt = Only([] { Manager::SendPlayerHurtEvent(); });
    EXPECT_EQ(*hurt.params.Find("wave_index"), ParamValue(3)) << "the 0-based wave plus one";
    EXPECT_EQ(*hurt.params.Find("level_time"), ParamValue(std::string("83"))) << "whole seconds as text";
    EXPECT_EQ(*hurt.params.Find("player_hp"), ParamValue(3)) << "lives left minus one";
    EXPECT_EQ(*hurt.params.Find("crystal_totalcount"), ParamValue(120));
    // Compared with the current balance and not with the 250 added in SetUp(), so the test does
    // not depend on what the account held before.
    EXPECT_EQ(*hurt.params.Find("coin_count"), ParamValue(AccountUtil::PeekAccountItemCount(cfg::E_ItemType::Coin)));
    EXPECT_EQ(*hurt.params.Find("diamond_count"), ParamValue(AccountUtil::PeekAccountItemCount(cfg::E_ItemType::Diamond)));
    EXPECT_EQ(*hurt.params.Find("player_select_lv"), ParamValue(4));
    EXPECT_EQ(*hurt.params.Find("total_ipu"), ParamValue(9));

    AnalyticsRecord win = Only([] { Manager::SendGameFinishEvent(true); });
    // The same 83 seconds as in the hurt event, but sent as a number.
    EXPECT_EQ(*win.params.Find("level_time"), ParamValue(83)) << "an int in the finish events";
    // The finish events report the lives as they are, 4 here, without the one taken off in the
    // hurt event.
    EXPECT_EQ(*win.params.Find("player_hp"), ParamValue(4));
    EXPECT_EQ(*win.params.Find("cur_ipu_count"), ParamValue(2));
    AnalyticsRecord lose = Only([] { Manager::SendGameFinishEvent(false); });
    EXPECT_EQ(*lose.params.Find("revive_count"), ParamValue(1));

    AnalyticsRecord sw = Only([] { Manager::SendSwitchEvent(EventName::MusicSwitch, false); });
    // The switch value is text with a capital letter, not a bool and not "false".
    EXPECT_EQ(*sw.params.Find("on"), ParamValue(std::string("False")));
}

TEST_F(ManagerTest, LevelStartReportsOnlyUnlockedCarriedTowersAndCountsTheStart) {
    TowerSaveData* towers = SaveDataModule::TowerSave();
    towers->CarryTowerDatas.clear();
    TowerData a;
    a.TowerId = 1003;
    TowerData locked;
    locked.TowerId = 1005;
    locked.SetTowerType(E_TowerLockType::Lock);
    // Two of the four reported places are filled: an unlocked tower and a locked one. The second
    // shows that a carried tower is not enough, since its type has to fit as well.
    towers->CarryTowerDatas = {a, locked};
    InBattle();
    AnalyticsRecord first = Only([] { Manager::SendLevelStartEvent(); });
    EXPECT_EQ(*first.params.Find("tower_1"), ParamValue(1003));
    EXPECT_EQ(*first.params.Find("tower_2"), ParamValue(0)) << "a tower of another type is reported as 0";
    EXPECT_EQ(*first.params.Find("tower_3"), ParamValue(0)) << "an empty slot";
    // The start being reported is already counted, so the first one gives 1 and not 0.
    EXPECT_EQ(*first.params.Find("retry_times"), ParamValue(1));
    AnalyticsRecord second = Only([] { Manager::SendLevelStartEvent(); });
    EXPECT_EQ(*second.params.Find("retry_times"), ParamValue(2));
    EXPECT_TRUE(Sink().records.back().kind == RecordKind::Event) << "level 4 uploads no user properties";

    // The battle is still running, so the event goes out as before. The selected level alone
    // decides about the extra upload.
    SaveDataModule::GameSave()->playerSelectedLv = 1;
    Sink().records.clear();
    Manager::SendLevelStartEvent();
    // The order matters here: the event has to be the first record and the user properties the
    // second.
    ASSERT_EQ(Sink().records.size(), 2u);
    EXPECT_EQ(Sink().records[1].kind, RecordKind::UserProperties) << "level 1 uploads them after the event";
}

TEST_F(ManagerTest, BattleEventsNeedARunningBattleAndMostNeedItsRecord) {
    struct Case {
        const char* name;
        std::function<void()> send;
        // The start and revive events go out with the battle mode alone. The others also need the
        // battle record.
        bool needsRecord;
    };
    const Case cases[] = {
        {"start", [] { Manager::SendLevelStartEvent(); }, false},
        {"finish", [] { Manager::SendGameFinishEvent(true); }, true},
        {"hurt", [] { Manager::SendPlayerHurtEvent(); }, true},
        {"buy", [] { Manager::SendGamePlayGetTower(1, "t", 1, 1); }, true},
        {"merge", [] { Manager::SendGamePlayMergeTower(1, "merge_tower", 2); }, true},
        {"recycle", [] { Manager::SendGamePlayRecycle(1, 1, 1); }, true},
        {"revive", [] { Manager::SendGamePlayRevive(1); }, false},
        {"crystal", [] { Manager::SendGamePlayGetCrystal(1, "t"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts all fields back to their defaults, so that the flag set for one case does not reach
        // the next.
        battle = {};
        battle.Open();
        Sink().records.clear();
        c.send();
        EXPECT_TRUE(Sink().Events().empty()) << "no battle mode";
        battle.battleModeRunning = true;
        // The first call sent nothing, so the total after this one is its own result: 1 where the
        // mode is enough and 0 where the record is needed too.
        c.send();
        EXPECT_EQ(Sink().Events().size(), c.needsRecord ? 0u : 1u) << "battle mode without its record";
    }
}

TEST_F(ManagerTest, TheCacheIsSharedUntilTheSendAndKeepsTheLastValueOfAKey) {
    Manager::AddParam("a", 1);
    Manager::AddParam("b", std::string("x"));
    // The second value for "a" replaces both the value and the type. The list then reads "a" as
    // float and "b" as text, with "a" still in front.
    Manager::AddParam("a", 2.5f);
    AnalyticsRecord r = Only([] { Manager::SendCustomEvent("custom"); });
    EXPECT_EQ(ShapeOf(r.params), (Shape{{"a", "float"}, {"b", "text"}})) << "a key set again keeps its place";
    EXPECT_EQ(*r.params.Find("a"), ParamValue(2.5f));
    // The same call again, now with nothing added in between.
    AnalyticsRecord empty = Only([] { Manager::SendCustomEvent("custom"); });
    EXPECT_TRUE(empty.params.Empty()) << "the cache was emptied by the send";
}

TEST_F(ManagerTest, WithoutThePlayerRecordNoCommonParametersAreAddedButTheEventGoes) {
    // Removes the saved player data. The shared parameters are taken from it, so they are left out
    // as a whole and not sent as zeros.
    SaveDataModule::ResetInstance();
    ASSERT_EQ(SaveDataModule::GameSave(), nullptr);
    AnalyticsRecord r = Only([] { Manager::ShowViewEvent("UI_ShopPage"); });
    EXPECT_EQ(r.name, "AfterShow_UI_ShopPage");
    EXPECT_TRUE(r.params.Empty());
}

TEST_F(ManagerTest, TheLowerLibrariesReachTheFacadeThroughTheDoor) {
    auto& door = AnalyticsDoor::Get();
    // SendCustomEvent() adds no shared parameters by itself, so a caller behind the door has to
    // ask for them first. The order of these calls is the order in the event.
    door.AddCommonParams();
    door.AddParam("res_id", std::string("1001"));
    AnalyticsRecord r = Only([&] { door.SendCustomEvent("modify_account_res"); });
    EXPECT_EQ(ShapeOf(r.params), Common({{"res_id", "text"}}));
    AnalyticsRecord view = Only([&] { door.ShowViewEvent("UI_TalentPage"); });
    EXPECT_EQ(view.name, "AfterShow_UI_TalentPage");
    Sink().records.clear();
    std::vector<std::string> tracked;
    // The capture refers to the local list, so it has to be removed before the list goes out of
    // scope. ResetForTests() below does that.
    Manager::CaptureTelvaneEvents([&](const std::string& k, const std::string& v) { tracked.push_back(k + ":" + v); });
    door.SendTelvaneEvent("dau", "dau");
    door.SendTelvaneEvent("lv", "start_lv_3_1");
    door.GameTimeChange(3.0f);
    EXPECT_TRUE(Sink().records.empty()) << "the publisher's tracking points send nothing";
    EXPECT_EQ(tracked, (std::vector<std::string>{"dau:dau", "lv:start_lv_3_1"})) << "but a capture sees each";
    Manager::ResetForTests();
    // The capture is gone, so this call must leave the list at its two entries.
    door.SendTelvaneEvent("dau", "dau");
    EXPECT_EQ(tracked.size(), 2u) << "the reset removes the capture";
}

TEST_F(ManagerTest, ChannelEventsGoToBothServicesWithoutCommonParameters) {
    struct Case {
        const char* name;
        std::function<void()> send;
        const char* event;  // empty: nothing is sent
        Shape shape;
        // The expected values by position, matching the entries in shape.
        std::vector<ParamValue> values;
    };
    // The level exit turns its mode into the text "5", passes chapter 7 on unchanged and raises
    // the level index from 2 to 3. Guide step 10001 becomes "Step1", while 10003 and 0 have no
    // event. Of the rating actions, 0 and 3 use different keys within one event, and 7 sends
    // nothing.
    const Case cases[] = {
        {"loading home", [] { AnalyticsUtils::SendLoadingHomeEvent(); }, "loading_step", {{"step", "text"}},
         {std::string("loading_page_show")}},
        {"loaded", [] { AnalyticsUtils::SendLoadedGameEvent(); }, "loading_step", {{"step", "text"}},
         {std::string("see_gamescreen_succ")}},
        {"level exit", [] { AnalyticsUtils::SendLevelEvent(PassLevelMode::PassExit, 7, 2); }, "levelcompleterate",
         {{"levelcompsteps", "text"}, {"levelcompchapter", "int"}, {"levelcompnm", "int"}},
         {std::string("5"), 7, 3}},
        {"guide 10001", [] { AnalyticsUtils::SendGuideEvent(10001); }, "newbee_guide", {{"step", "text"}},
         {std::string("Step1")}},
        {"guide 10003", [] { AnalyticsUtils::SendGuideEvent(10003); }, "", {}, {}},
        {"guide 0", [] { AnalyticsUtils::SendGuideEvent(0); }, "", {}, {}},
        {"ratings 0", [] { AnalyticsUtils::SendRatingsGuide(0); }, "ratings_guide", {{"show_ratingsguide", "text"}},
         {std::string("show_ratingsguide_succ")}},
        {"ratings 3", [] { AnalyticsUtils::SendRatingsGuide(3); }, "ratings_guide", {{"action", "text"}},
         {std::string("click_later")}},
        {"ratings 7", [] { AnalyticsUtils::SendRatingsGuide(7); }, "", {}, {}},
    };
    // The shared Install() initialises just the adapter of the analytics service, so the second
    // service is initialised here before its records are expected.
    Quarn::Analytics::OsprindleDataAdapter::Instance().Init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sink().records.clear();
        c.send();
        if (std::string(c.event).empty()) {
            EXPECT_TRUE(Sink().records.empty());
            // Nothing was sent for this case, so there are no records to look into below.
            continue;
        }
        ASSERT_EQ(Sink().records.size(), 2u);
        EXPECT_EQ(Sink().records[0].service, "thinkingdata") << "the analytics service first";
        EXPECT_EQ(Sink().records[1].service, "osprindle");
        // Both services must get the same name, shape and values, so one expectation serves for
        // the two records.
        for (const AnalyticsRecord& r : Sink().records) {
            EXPECT_EQ(r.name, c.event);
            EXPECT_EQ(ShapeOf(r.params), c.shape);
            for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(r.params.Entries()[i].second, c.values[i]);
        }
    }
}

TEST_F(ManagerTest, UserPropertiesCarryThePlayerAndPlayTimeByDay) {
    GameSaveData* game = SaveDataModule::GameSave();
    game->totalGameMinutes = 12.0f;
    // Two days are recorded: 5 minutes for the first and 7 for the second. The upload still
    // carries seven day entries, with 0 for days three to seven.
    game->totalGameMinutesByDays = {5.0f, 7.0f};
    SaveDataModule::ChannelSave()->guid = "guid-1";
    Sink().records.clear();
    Manager::UpdatePlayerProerty();
    ASSERT_EQ(Sink().records.size(), 1u);
    const AnalyticsRecord& r = Sink().records[0];
    EXPECT_EQ(r.kind, RecordKind::UserProperties);
    // The whole list is compared, so it also proves that open_id is absent and not merely empty.
    EXPECT_EQ(ShapeOf(r.params), (Shape{{"player_unlock_lv", "int"}, {"diamond_count", "int"}, {"coin_count", "int"},
                                        {"total_playtime", "float"}, {"total_ipu", "int"}, {"login_day", "int"},
                                        {"user_type", "int"}, {"version", "int"}, {"user_guid", "text"},
                                        {"total_playtime_d1", "float"}, {"total_playtime_d2", "float"},
                                        {"total_playtime_d3", "float"}, {"total_playtime_d4", "float"},
                                        {"total_playtime_d5", "float"}, {"total_playtime_d6", "float"},
                                        {"total_playtime_d7", "float"}}))
        << "no open_id while the publisher's id is empty";
    EXPECT_EQ(*r.params.Find("coin_count"), ParamValue(AccountUtil::PeekAccountItemCount(cfg::E_ItemType::Coin)));
    EXPECT_EQ(*r.params.Find("diamond_count"), ParamValue(AccountUtil::PeekAccountItemCount(cfg::E_ItemType::Diamond)));
    EXPECT_EQ(*r.params.Find("total_playtime_d2"), ParamValue(7.0f));
    EXPECT_EQ(*r.params.Find("total_playtime_d3"), ParamValue(0.0f)) << "missing days count 0";

    // The publisher's user id, once known, goes up as "open_id" (text).
    TelvaneAdapter::Instance().SetUidForTests("pub-42");
    Sink().records.clear();
    Manager::UpdatePlayerProerty();
    // The id lives in a shared adapter. It is cleared before the assertions, because a failing
    // ASSERT leaves the test at once and would pass the id on to later tests.
    TelvaneAdapter::Instance().SetUidForTests("");
    ASSERT_EQ(Sink().records.size(), 1u);
    const AnalyticsRecord& withId = Sink().records[0];
    ASSERT_NE(withId.params.Find("open_id"), nullptr);
    EXPECT_EQ(*withId.params.Find("open_id"), ParamValue(std::string("pub-42")));
    const Shape shape = ShapeOf(withId.params);
    // Looks for the pair anywhere in the list, so the place of open_id among the others is left
    // open.
    EXPECT_NE(std::find(shape.begin(), shape.end(), std::pair<std::string, std::string>{"open_id", "text"}), shape.end());
}

TEST_F(ManagerTest, RegistrationSetsItsTimeOnceThenSendsTheEvent) {
    Sink().records.clear();
    AnalyticsHelper::SendRegister();
    ASSERT_EQ(Sink().records.size(), 2u);
    // The time is sent as a property that is set once, and it goes before the event. The event
    // itself has no parameters.
    EXPECT_EQ(Sink().records[0].kind, RecordKind::UserOnceProperties);
    EXPECT_EQ(ShapeOf(Sink().records[0].params), (Shape{{"register_time", "datetime"}}));
    EXPECT_EQ(Sink().records[1].name, "ta_register");
    EXPECT_TRUE(Sink().records[1].params.Empty());

    Sink().records.clear();
    AnalyticsHelper::SendStageFail("4");
    ASSERT_EQ(Sink().records.size(), 1u);
    EXPECT_EQ(Sink().records[0].name, "ta_stage_fail");
    // The stage stays text, as it was passed, and is not turned into a number.
    EXPECT_EQ(*Sink().records[0].params.Find("stage_id"), ParamValue(std::string("4")));
}

TEST_F(ManagerTest, TheAnalyticsServiceDropsEverythingUntilItIsInitialised) {
    // Throws away the adapter that was initialised for the fixture, so the next event meets a
    // service that is not ready.
    ThinkingDataAdapter::ResetInstance();
    Sink().records.clear();
    Manager::SendCustomEvent("early");
    // The early event is dropped and not kept for later.
    EXPECT_TRUE(Sink().records.empty());
    auto config = std::make_shared<Quarn::Channel::ChannelConfig>();
    // The channel name has to be in place before Init(), which uploads it as the first record.
    config->channel = "editor";
    Quarn::Channel::ChannelConfig::SetInstanceForTests(config);
    AnalyticsUtils::Init();
    ASSERT_FALSE(Sink().records.empty());
    EXPECT_EQ(Sink().records[0].kind, RecordKind::UserOnceProperties);
    EXPECT_EQ(*Sink().records[0].params.Find("channel"), ParamValue(std::string("editor")));
    Manager::SendCustomEvent("late");
    // Uses the last event, because Init() has already put records of its own in front.
    EXPECT_EQ(Sink().Events().back().name, "late");
    Quarn::Channel::ChannelConfig::ResetForTests();
}

TEST(AnalyticsMilestones, PlayTimeRoundsHalfToEvenAndDaysMatchTheList) {
    // Ties go to the even number: 2.5 gives 2, which is no milestone, 9.5 and 10.5 both give 10,
    // and 11.5 gives 12. The other minutes round as usual, so 3.4 gives 3. An empty key means that
    // there is nothing to report, as for 0.4 or 31.
    const std::pair<float, const char*> minutes[] = {{0.4f, ""},    {1.0f, "time_1"},  {2.5f, ""},
                                                     {3.4f, "time_3"}, {9.5f, "time_10"}, {10.5f, "time_10"},
                                                     {11.5f, "time_12"}, {30.0f, "time_30"}, {31.0f, ""}};
    for (const auto& [m, key] : minutes) EXPECT_EQ(Manager::GameTimeChange(m), key) << m;
    // Days are looked up as they are, without rounding: 9 is not in the list and gives an empty
    // key.
    const std::pair<int, const char*> logins[] = {{1, "retention_1"}, {9, ""}, {11, "retention_11"}, {16, "retention_16"}};
    for (const auto& [d, key] : logins) EXPECT_EQ(Manager::GameDayChange(d), key) << d;
}

TEST(AnalyticsEventLog, EachRecordIsOneJsonLineWithTypedParameters) {
    // The process id in the name keeps test runs at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("gd_analytics_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // The directory "sub" does not exist yet, so the sink has to create the path by itself.
    JsonLinesSink sink((dir / "sub" / JsonLinesSink::kFileName).string());
    AnalyticsRecord r{"thinkingdata", RecordKind::Event, "show_ads_pv", {}};
    r.params.Set("ad_event", std::string("add_stamina"));
    r.params.Set("is_complete", true);
    r.params.Set("count", -3);
    r.params.Set("minutes", 1.5f);
    r.params.Set("at", Quarn::DateTime::FromParts(2026, 12, 28, 8, 30, 0));
    sink.Write(r);
    sink.Write(AnalyticsRecord{"osprindle", RecordKind::Event, "User", {}});
    // The sink is still open here, so both lines must already have reached the file and not wait
    // in a buffer until it closes.
    std::ifstream in(dir / "sub" / JsonLinesSink::kFileName);
    std::string line1, line2;
    ASSERT_TRUE(std::getline(in, line1) && std::getline(in, line2));
    nlohmann::json j = nlohmann::json::parse(line1);
    EXPECT_EQ(j["name"], "show_ads_pv");
    EXPECT_EQ(j["kind"], "event");
    // The parameters are a list of objects and not one object with the keys as members. That keeps
    // their order, which a default nlohmann object would lose by sorting the keys, and gives each
    // value its type. The date is written as text with milliseconds.
    const nlohmann::json expected = nlohmann::json::parse(R"([
        {"key":"ad_event","type":"text","value":"add_stamina"},
        {"key":"is_complete","type":"bool","value":true},
        {"key":"count","type":"int","value":-3},
        {"key":"minutes","type":"float","value":1.5},
        {"key":"at","type":"datetime","value":"2026-12-28 08:30:00.000"}])");
    EXPECT_EQ(j["params"], expected);
    EXPECT_EQ(nlohmann::json::parse(line2)["service"], "osprindle");
    std::filesystem::remove_all(dir);
}

TEST(AnalyticsEventLog, AnOversizedLogIsKeptAsideAndANewOneStarted) {
    const auto dir = std::filesystem::temp_directory_path() / ("gd_analytics_big_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = dir / JsonLinesSink::kFileName;
    // 200 letters and a line feed make 201 bytes, which is over the limit of 100 given below.
    std::ofstream(file) << std::string(200, 'x') << '\n';
    {
        // The block ends the sink before the files are read, so its output is complete by then.
        JsonLinesSink small(file.string(), 100);
        small.Write(AnalyticsRecord{"thinkingdata", RecordKind::Event, "after", {}});
    }
    EXPECT_EQ(std::filesystem::file_size(dir / "analytics.jsonl.1"), 201u) << "the old log is kept whole";
    std::ifstream in(file);
    std::string line;
    // The new file must begin with the new record, which shows that none of the old text was
    // carried over.
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(nlohmann::json::parse(line)["name"], "after");
    {
        // The file now holds one short record, well under 1000 bytes, so this sink must append to
        // it and not set it aside.
        JsonLinesSink roomy(file.string(), 1000);
        roomy.Write(AnalyticsRecord{"thinkingdata", RecordKind::Event, "more", {}});
    }
    std::ifstream again(file);
    int lines = 0;
    while (std::getline(again, line)) ++lines;
    // One line from each of the two sinks. A count of 1 would mean that opening the file again had
    // emptied or replaced it.
    EXPECT_EQ(lines, 2) << "below the limit the log grows";
    std::filesystem::remove_all(dir);
}

TEST(AnalyticsEventLog, AnUnwritableFileIsReportedAndTheGameGoesOn) {
    savetest::LogLines log;
    // On Linux no directory can be created under /proc, so opening this file fails whatever rights
    // the test runs with.
    JsonLinesSink sink("/proc/gear-defence-no/analytics.jsonl");
    sink.Write(AnalyticsRecord{"thinkingdata", RecordKind::Event, "a", {}});
    // A second write after the failure must also return normally, so a broken log does not stop
    // the caller.
    sink.Write(AnalyticsRecord{"thinkingdata", RecordKind::Event, "b", {}});
    EXPECT_TRUE(log.HasError("cannot be written"));
}

}  // namespace
