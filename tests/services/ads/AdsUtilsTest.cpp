// The advertisement facade over scripted adapters: its give-up paths, the
// order of a successful show, the world pause, input block and music around a
// show, failures that leave nothing pending, overlapping shows, the
// interstitial cool-down and the real debug page's countdown.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "framework/assets/SoundModule.h"
#include "framework/core/AdsDoor.h"
#include "framework/core/World.h"
#include "framework/platform/Platform.h"
#include "framework/platform/PlatformPageServices.h"
#include "framework/ui/UIClickBlock.h"
#include "services/ads/AdsStartup.h"
#include "services/ads/AdsUtils.h"
#include "services/ads/ScriptedAdAdapters.h"
#include "tests/player/ledger/LedgerFixture.h"
#include "tests/services/analytics/AnalyticsTestSink.h"
#include "tests/services/analytics/FakeBattle.h"

using namespace Quarn;
using Quarn::Analytics::ParamValue;

namespace {

using Journal = std::vector<std::string>;

// Holds a facade with scripted adapters, a world to pause, a music source and a fake battle. The
// callback and the OnAdShowSuccess listener write to one journal, so a comparison with it checks
// their order as well as their number. Tests call InitAdsUtil() themselves, because some change
// the configuration or the adapters around it.
class AdsUtilsTest : public ledgertest::LedgerFixture {
protected:
    // Some tests call this again inside a loop, after TearDown(). The sent events and the journal
    // are cleared near the end, so that nothing from the setup is counted by a test.
    void SetUp() override {
        LedgerFixture::SetUp();
        Start();
        world = engine::GameObject::Create("World")->AddComponent<World>();
        sound = engine::GameObject::Create("SoundModule")->AddComponent<SoundModule>();
        sound->SetBGMEnable(true);
        LoadingBlock::ResetReasons();
        TopBlock::ResetReasons();
        Configure({"unitA", "unitB"}, "insertX");
        // The adapters are not handed to the facade. Their lifetime decides whether it has one:
        // after reset() on this pointer, a rewarded show gives up.
        rewardAd = std::make_unique<ScriptedRewardAdAdapter>();
        insertAd = std::make_unique<ScriptedInsertAdAdapter>();
        // The door and the facade keep static state, so they are reset before they are installed
        // again.
        AdsStartup::ResetForTests();
        AdsStartup::Install();
        successListener = GameEventDeliver<E_GameEvent::OnAdShowSuccess>::FromClosure(
            [this](bool ok) { journal.push_back(ok ? "OnAdShowSuccess" : "OnAdShowSuccess(false)"); });
        EventModule::AddListener<E_GameEvent::OnAdShowSuccess>(successListener);
        analyticstest::Reset();
        journal.clear();
        battle.Open();
    }
    // Has to leave things so that SetUp() can run again on the same fixture object, since the
    // table-driven tests call the pair once for each case.
    void TearDown() override {
        AdsStartup::ResetForTests();
        rewardAd.reset();
        insertAd.reset();
        LoadingBlock::ResetReasons();
        TopBlock::ResetReasons();
        battle.Close();
        // SetUp() does not set the battle fields, so they are put back to their defaults here.
        // Otherwise flags and counts would carry over into the next case.
        battle = {};
        Quarn::Channel::ChannelConfig::ResetForTests();
        AnalyticsStartup::ResetForTests();
        LedgerFixture::TearDown();
    }

    // Replaces the whole shared configuration. Tests that change the units call InitAdsUtil()
    // afterwards, so that the facade takes up the new ones.
    static void Configure(std::vector<std::string> rewardIds, std::string insertId) {
        auto config = std::make_shared<Quarn::Channel::ChannelConfig>();
        config->adConfig.reward = std::move(rewardIds);
        config->adConfig.insert = std::move(insertId);
        Quarn::Channel::ChannelConfig::SetInstanceForTests(config);
    }
    // The outcome goes to the journal as text. A refused show and a load failure leave no entry,
    // which differs from callback(false).
    void Open(const std::string& name = "add_stamina", const std::string& id = "AddStamina") {
        AdsUtils::OpenAds(name, id, [this](bool ok) { journal.push_back(ok ? "callback(true)" : "callback(false)"); });
    }
    float Music() const { return sound->BgmSource()->volume(); }
    // Looks for the block reason of the rewarded show itself, so a block held for another reason
    // does not count.
    bool Blocked() const { return LoadingBlock::BlockReason_().count(BlockReason(AdsUtils::RewardBlock)) == 1; }
    // Keeps just the advertisement event, so other events reported during a test do not disturb
    // the counts.
    std::vector<analyticstest::SentEvent> AdEvents() const {
        std::vector<analyticstest::SentEvent> out;
        for (auto& e : analyticstest::Sent())
            if (e.name == "show_ads_pv") out.push_back(e);
        return out;
    }
    // Seconds of scaled game time, in quarter-second frames.
    static void Advance(float seconds) {
        // A quarter second is exact in binary floating point, so the sum has no rounding error: 60
        // seconds are exactly 240 frames. The cool-down test relies on this at its limit.
        for (float t = 0.0f; t < seconds; t += 0.25f) engine::Engine::Tick(0.25f);
    }

    World* world = nullptr;
    SoundModule* sound = nullptr;
    std::unique_ptr<ScriptedRewardAdAdapter> rewardAd;
    std::unique_ptr<ScriptedInsertAdAdapter> insertAd;
    GameEventDeliver<E_GameEvent::OnAdShowSuccess> successListener;
    Journal journal;
    analyticstest::FakeBattle battle;
};

TEST_F(AdsUtilsTest, GivingUpEarlyPausesNothingAndNeverCallsBack) {
    struct Case {
        const char* name;
        // Runs after the facade has been initialised, to take away the one thing that the case is
        // about.
        std::function<void()> arrange;
        std::string adsID;
    };
    const Case cases[] = {
        {"not initialised", [] { AdsUtils::ResetForTests(); }, "AddStamina"},
        {"no rewarded unit and no placement",
         [] {
             // Both the unit list and the placement have to be empty here. With a unit configured,
             // an empty placement falls back to the first unit and the show goes on.
             Configure({}, "insertX");
             AdsUtils::InitAdsUtil();
         },
         ""},
        {"no rewarded adapter", [this] { rewardAd.reset(); }, "AddStamina"},
        {"closed door",
         [] { AdsStartup::ResetForTests(); },
         "AddStamina"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework prepares the fixture once per test, not once per case. The steps below
        // destroy an adapter or close the door, so each case rebuilds everything first.
        TearDown();
        SetUp();
        AdsUtils::InitAdsUtil();
        c.arrange();
        // Goes through the door and not straight to AdsUtils, because the last case is about the
        // door being closed.
        AdsDoor::Get().OpenAds("add_stamina", c.adsID, [this](bool) { journal.push_back("callback"); }, "");
        // The pointer is null in the case that removes the adapter. In the others, a false result
        // from Deliver() shows that no show was waiting.
        if (rewardAd) {
            EXPECT_FALSE(rewardAd->Deliver());
        }
        EXPECT_EQ(world->PauseCount(), 0);
        EXPECT_FALSE(Blocked());
        EXPECT_FLOAT_EQ(Music(), sound->bgmVolume);
        EXPECT_TRUE(journal.empty());
        EXPECT_TRUE(AdEvents().empty());
        EXPECT_FALSE(AdsUtils::IsShowingReward());
    }
}

TEST_F(AdsUtilsTest, ARewardPaysOutInOrderAndRestoresTheGame) {
    AdsUtils::InitAdsUtil();
    // The adapter is initialised once, with the whole unit list in its configured order.
    ASSERT_EQ(rewardAd->initCalls, (std::vector<std::vector<std::string>>{{"unitA", "unitB"}}));
    // The fake battle reports itself as running with a record, so the show must be counted in the
    // battle as well as in the save.
    battle.battleModeRunning = true;
    battle.hasBattleRecord = true;
    const int ipuBefore = SaveDataModule::GameSave()->totalIPU;

    Open("ads_revive", "");
    EXPECT_EQ(rewardAd->shownIds, Journal{"unitA"}) << "an empty placement is the first rewarded unit";
    EXPECT_EQ(world->PauseCount(), 1);
    EXPECT_TRUE(Blocked());
    EXPECT_FLOAT_EQ(Music(), 0.0f);
    EXPECT_TRUE(journal.empty()) << "the outcome comes later, never inside OpenAds";

    // The scripted adapter holds the outcome back until this call, which is why the pause, the
    // block and the silence could be checked in between.
    ASSERT_TRUE(rewardAd->Deliver());
    // The caller is told first and the general event follows, so listeners run after the reward
    // has been handed out.
    EXPECT_EQ(journal, (Journal{"callback(true)", "OnAdShowSuccess"}));
    EXPECT_EQ(SaveDataModule::GameSave()->totalIPU, ipuBefore + 1);
    EXPECT_EQ(battle.ipuCount, 1);
    EXPECT_EQ(battle.ADCount, 1);
    EXPECT_EQ(world->PauseCount(), 0) << "its own pause, released once";
    EXPECT_FALSE(Blocked());
    EXPECT_FLOAT_EQ(Music(), sound->bgmVolume);
    auto events = AdEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].params["ad_event"], "ads_revive");
    EXPECT_EQ(events[0].params["is_complete"], true);
    EXPECT_TRUE(AdsUtils::PendingAdsName().empty());
}

TEST_F(AdsUtilsTest, OutcomesCountImpressionsAndLeaveNothingPending) {
    struct Case {
        const char* name;
        ScriptedAdOutcome outcome;
        bool inBattle;
        Journal journal;
        // An impression is counted even if the show fails, and completed counts the paid-out shows
        // in the battle. A show failure in battle thus gives 1, 1 and 0.
        int impressions, battleImpressions, completed;
        // Text and not a bool, because there are three results: no event, an event with true and
        // an event with false.
        const char* reported;  // "" none, else is_complete
    };
    // A load failure leaves the journal empty: the caller hears nothing at all, while a show
    // failure gives callback(false). Both still have to lift the pause, the block and the silence.
    const Case cases[] = {
        {"reward outside battle", ScriptedAdOutcome::Reward, false, {"callback(true)", "OnAdShowSuccess"}, 1, 0, 0, "true"},
        {"show failure in battle", ScriptedAdOutcome::ShowFail, true, {"callback(false)"}, 1, 1, 0, "false"},
        {"load failure", ScriptedAdOutcome::LoadFail, true, {}, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        AdsUtils::InitAdsUtil();
        battle.battleModeRunning = c.inBattle;
        battle.hasBattleRecord = c.inBattle;
        const int before = SaveDataModule::GameSave()->totalIPU;
        rewardAd->script = {c.outcome};
        Open();
        ASSERT_TRUE(rewardAd->Deliver());
        EXPECT_EQ(journal, c.journal);
        // Compared as a difference, so the count the save starts with does not matter.
        EXPECT_EQ(SaveDataModule::GameSave()->totalIPU - before, c.impressions);
        EXPECT_EQ(battle.ipuCount, c.battleImpressions);
        EXPECT_EQ(battle.ADCount, c.completed);
        auto events = AdEvents();
        // An empty string begins with the terminating zero, so this branch is taken just when an
        // event is expected.
        if (*c.reported) {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].params["is_complete"], std::string(c.reported) == "true");
        } else {
            EXPECT_TRUE(events.empty());
        }
        EXPECT_EQ(world->PauseCount(), 0);
        EXPECT_FALSE(Blocked());
        EXPECT_FLOAT_EQ(Music(), sound->bgmVolume);
        EXPECT_FALSE(AdsUtils::IsShowingReward());
        EXPECT_TRUE(AdsUtils::PendingAdsName().empty()) << "no name left for a later interstitial";
    }
}

TEST_F(AdsUtilsTest, MusicOffInTheSettingsStaysOffAfterTheShow) {
    AdsUtils::InitAdsUtil();
    // The setting and the sound module are both switched off before the show opens, so the facade
    // has to remember that there was no music to bring back.
    SaveDataModule::SettingSave()->enableMusic = false;
    sound->SetBGMEnable(false);
    Open();
    rewardAd->Deliver();
    EXPECT_FALSE(AdsUtils::IsBGMBeforeShowAD());
    EXPECT_FLOAT_EQ(Music(), 0.0f);
}

TEST_F(AdsUtilsTest, ASecondRewardedAdWhileOneRunsIsRefused) {
    AdsUtils::InitAdsUtil();
    Open("first", "A");
    // The refused call must not take a second pause or replace the pending name. One Deliver()
    // then brings the count back to 0, and the event still carries the name first.
    Open("second", "B");
    EXPECT_EQ(rewardAd->shownIds, Journal{"A"});
    EXPECT_EQ(world->PauseCount(), 1);
    rewardAd->Deliver();
    EXPECT_EQ(journal, (Journal{"callback(true)", "OnAdShowSuccess"}));
    EXPECT_EQ(world->PauseCount(), 0);
    EXPECT_FLOAT_EQ(Music(), sound->bgmVolume);
    ASSERT_EQ(AdEvents().size(), 1u);
    EXPECT_EQ(AdEvents()[0].params["ad_event"], "first");
    Open("third", "C");
    EXPECT_EQ(rewardAd->shownIds, (Journal{"A", "C"})) << "the next one opens once the first finished";
}

TEST_F(AdsUtilsTest, AFinishOfNoShowOfOursReleasesNothing) {
    AdsUtils::InitAdsUtil();
    world->SetIsPause(true);  // another owner's pause
    // No show was opened, so the pause count belongs to someone else. Releasing it here would let
    // the game run on under that owner.
    rewardAd->ShowRewardAdFinish();
    EXPECT_EQ(world->PauseCount(), 1);
    // A reward without an open show must not pay out either, so neither the callback nor the event
    // may appear.
    rewardAd->OnReward();
    EXPECT_TRUE(journal.empty());
}

TEST_F(AdsUtilsTest, InterstitialsKeepTheirCoolDown) {
    AdsUtils::InitAdsUtil();
    ASSERT_EQ(insertAd->initIds, Journal{"insertX"});
    // Initialisation itself starts the cool-down, so an interstitial asked for at once is refused.
    AdsUtils::ShowInsertAD();
    EXPECT_EQ(insertAd->shows, 0) << "not within 60 seconds of initialisation";

    Open();
    // The finished rewarded show starts the cool-down again, and the next 60 seconds are counted
    // from here.
    rewardAd->Deliver();
    Advance(60.0f);
    AdsUtils::ShowInsertAD();
    EXPECT_EQ(insertAd->shows, 0) << "exactly 60 seconds after a rewarded show still cools down";
    // The limit itself still counts as cooling down, so a little more than 60 seconds has to pass.
    // This frame brings the time to about 60.1.
    engine::Engine::Tick(0.1f);
    AdsUtils::ShowInsertAD();
    EXPECT_EQ(insertAd->shows, 1) << "60.1 seconds after it";

    Advance(61.0f);
    // The 61 seconds since the last interstitial are over, so the refusal that follows comes from
    // the adapter having nothing ready.
    insertAd->ready = false;
    AdsUtils::ShowInsertAD();
    EXPECT_EQ(insertAd->shows, 1) << "none ready";
    insertAd->ready = true;
    // No time has passed since the failed attempt. The count stays at 1 because that attempt
    // restarted the cool-down although it showed nothing.
    AdsUtils::ShowInsertAD();
    EXPECT_EQ(insertAd->shows, 1) << "the cool-down restarted all the same";

    // The test drives the adapter directly from here, without ShowInsertAD(), so it adds the block
    // by hand for Close() to lift.
    TopBlock::AddBlock(AdsUtils::InsertBlock);
    insertAd->Open();
    insertAd->Close();
    EXPECT_FALSE(TopBlock::IsBlock()) << "a closing interstitial lifts its block";
    // The one event is from the rewarded show above. A second one would mean that the interstitial
    // had reported under a name left behind.
    EXPECT_TRUE(AdEvents().size() == 1u) << "an interstitial with no rewarded name pending reports nothing";
}

TEST_F(AdsUtilsTest, NoInterstitialWithoutItsUnitOrAdapter) {
    Configure({"unitA"}, "");
    AdsUtils::InitAdsUtil();
    // Waits past the cool-down, so that the empty unit is what keeps the interstitial from
    // showing.
    Advance(61.0f);
    AdsUtils::ShowInsertAD();
    EXPECT_EQ(insertAd->shows, 0);
    Configure({"unitA"}, "insertX");
    // The unit is configured now and the facade initialised with it, which leaves the destroyed
    // adapter as the reason for showing nothing.
    AdsUtils::InitAdsUtil();
    insertAd.reset();
    Advance(61.0f);
    AdsUtils::ShowInsertAD();  // no adapter: nothing, no crash
    EXPECT_FALSE(AdsUtils::IsShowingReward());
}

TEST_F(AdsUtilsTest, PlacementsOfTheGame) {
    EXPECT_EQ(AdPlacements::Revive.eventName, "ads_revive");
    EXPECT_EQ(AdPlacements::Revive.adsID, "ReviveAd");
    EXPECT_EQ(AdPlacements::SettlementDouble.adsID, "DoubleRewards");
    // Slot 3 still has a placement, while 4 and -1 lie outside the range and give an empty id.
    const std::pair<int, const char*> slots[] = {{0, "GridinGameA"}, {3, "GridinGameD"}, {4, ""}, {-1, ""}};
    for (const auto& [slot, id] : slots) EXPECT_EQ(AdPlacements::EndDragTower(slot).adsID, id) << slot;
    // The space before the number is part of the event name and has to stay, as the name is
    // compared as a whole.
    EXPECT_EQ(AdPlacements::ShopBox(3).eventName, "ads_box_reward_ 3");
    // The second argument selects the placement: 2 gives the diamond one and 1 the coin one.
    // Another value such as 5 gives an empty id.
    EXPECT_EQ(AdPlacements::DailyShopItem(12, 2).adsID, "StoreDiamond");
    EXPECT_EQ(AdPlacements::DailyShopItem(12, 1).adsID, "StoreCoin");
    EXPECT_EQ(AdPlacements::DailyShopItem(12, 5).adsID, "");
    EXPECT_EQ(AdPlacements::Task("d1").eventName, "ads_task_d1");

    AdsUtils::InitAdsUtil();
    // This form takes the name and the id from the placement, so the id must reach the adapter
    // unchanged.
    AdsDoor::OpenAds(AdPlacements::SettlementDouble, [this](bool ok) { journal.push_back(ok ? "double" : "no"); });
    rewardAd->Deliver();
    EXPECT_EQ(rewardAd->shownIds, Journal{"DoubleRewards"});
    EXPECT_EQ(journal.front(), "double");
}

// The debug platform's own adapter: the countdown page grants the reward.
TEST_F(AdsUtilsTest, TheDebugPagesCountdownPaysOutThroughTheFacade) {
    // The scripted adapters have to go first, so that the facade works with those of the debug
    // platform.
    rewardAd.reset();
    insertAd.reset();
    auto config = std::make_shared<Quarn::Channel::ChannelConfig>();
    config->platformType = Quarn::Channel::E_PlatformType::Debug;
    Quarn::Channel::ChannelConfig::SetInstanceForTests(config);
    Quarn::Channel::PlatformPageServices::Reset();
    // The facade is initialised from the callback of the platform, through the door.
    Quarn::Channel::Platform::InitPlatform([] { AdsDoor::Get().InitAdsUtil(); });
    Open();
    EXPECT_EQ(world->PauseCount(), 1);
    // Runs for at most 240 frames, which is four seconds, and stops at the first journal entry. If
    // no outcome arrives, the loop still ends and the comparison below fails.
    for (int f = 0; f < 60 * 4 && journal.empty(); ++f) engine::Engine::Tick(1.0f / 60.0f);
    EXPECT_EQ(journal, (Journal{"callback(true)", "OnAdShowSuccess"}));
    EXPECT_EQ(world->PauseCount(), 0);
    EXPECT_FALSE(Blocked());
    // The fixture does not reset the platform, so a test that initialises one has to do so itself.
    Quarn::Channel::Platform::ResetForTests();
}

// A debug page that cannot be opened ends the show as a load failure.
TEST_F(AdsUtilsTest, ADebugPageThatCannotOpenEndsTheShow) {
    rewardAd.reset();
    insertAd.reset();
    auto config = std::make_shared<Quarn::Channel::ChannelConfig>();
    config->platformType = Quarn::Channel::E_PlatformType::Debug;
    Quarn::Channel::ChannelConfig::SetInstanceForTests(config);
    // Stands in for the page service and answers at once that the page did not open.
    Quarn::Channel::PlatformPageServices::Get().openPage = [](E_UIPageType, bool) {
        return engine::Task<bool>::FromResult(false);
    };
    Quarn::Channel::Platform::InitPlatform([] { AdsDoor::Get().InitAdsUtil(); });
    Open();
    EXPECT_EQ(world->PauseCount(), 1) << "reported on the next frame, not inside the call";
    // One frame is enough to deliver the failure. It has to lift the pause and end the show
    // without calling the caller back.
    engine::Engine::Tick(1.0f / 60.0f);
    EXPECT_EQ(world->PauseCount(), 0);
    EXPECT_FALSE(AdsUtils::IsShowingReward());
    EXPECT_TRUE(journal.empty());

    auto* debugInsert = dynamic_cast<Quarn::Channel::DebugInsertAdAdapter*>(Quarn::Channel::Platform::Current()->InsertAd());
    ASSERT_NE(debugInsert, nullptr);
    // The interstitial opens through the same failing page. If it stayed marked as opening, later
    // ones would be held up, so CheckInsertAd() must be true again.
    debugInsert->ShowInsertAd();
    EXPECT_FALSE(debugInsert->opening) << "an interstitial that cannot open is not left showing";
    EXPECT_TRUE(debugInsert->CheckInsertAd());
    Quarn::Channel::Platform::ResetForTests();
    // The replaced page function is shared state and would make pages fail in later tests.
    Quarn::Channel::PlatformPageServices::Reset();
}

}  // namespace
