// Online rewards: the count across restarts (carried in the main save record,
// capped at 30 minutes), a clock set back, the claim that restarts the count,
// the advertisement claim through the scripted adapter, empty reward lists.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "foundation/TimeUtil.h"
#include "framework/core/World.h"
#include "framework/assets/SoundModule.h"
#include "framework/platform/Platform.h"
#include "framework/ui/UIClickBlock.h"
#include "meta/online/BtnOnlineRewards.h"
#include "services/ads/AdsStartup.h"
#include "services/ads/AdsUtils.h"
#include "services/ads/ScriptedAdAdapters.h"
#include "tests/player/ledger/LedgerFixture.h"

using namespace Quarn;

namespace {

// Checks the online reward by moving a test clock, clicking the button and comparing the count,
// the items held and the stored record. Begin starts the game and makes a fresh button; Restart
// saves, stops and begins again, so the count has to travel through the GameData record. The count
// is read through static functions of the button class, which is why SetUp and TearDown reset it.
// Times are in milliseconds, and this constant is one minute.
constexpr int64_t kMin = 60'000;

class OnlineRewardsTest : public ledgertest::LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        BtnOnlineRewards::ResetForTests();
        MetaOnline::Install();
        Begin({{{"id", "1001"}, {"intValue", 50}}, {{"id", "1002"}, {"intValue", 3}}});
    }
    void TearDown() override {
        AdsStartup::ResetForTests();
        rewardAd.reset();
        LoadingBlock::ResetReasons();
        Quarn::Channel::ChannelConfig::ResetForTests();
        BtnOnlineRewards::ResetForTests();
        LedgerFixture::TearDown();
    }
    // Starts the game with these online rewards (the record loads: the count continues).
    void Begin(const nlohmann::json& rewards) {
        // The old reward system is released before a new game starts; the check lets Begin also
        // run when there is none.
        if (reward) reward->ReleaseSystem();
        reward.reset();
        drop.reset();
        Start({}, {{"OnlineRewards", rewards}, {"OnlineRewardTowers", nlohmann::json::array()}});
        MetaOnline::Install();
        // Every Begin makes a new button and repoints this field, so after a Restart a test must
        // not use an older pointer, and images it had set must be set again.
        button = engine::GameObject::Create("BtnOnlineRewards")->AddComponent<BtnOnlineRewards>();
    }
    // Quits (the record written) and starts again.
    void Restart(const nlohmann::json& rewards) {
        // Saving comes before the stop so that the record holds the time of the run that is
        // ending.
        module->gameStrategy.SaveData();
        StopModule();
        Begin(rewards);
    }
    // Moves only the clock; a negative value sets it back.
    void Play(int64_t ms) { clock->Advance(TimeSpan::FromMilliseconds(static_cast<double>(ms))); }
    // Called only by the test that needs advertisements. Without it a click on the advertisement
    // claim finds no service and grants nothing.
    void StartAds() {
        auto config = std::make_shared<Quarn::Channel::ChannelConfig>();
        config->adConfig.reward = {"unitA"};
        Quarn::Channel::ChannelConfig::SetInstanceForTests(config);
        rewardAd = std::make_unique<ScriptedRewardAdAdapter>();
        AdsStartup::ResetForTests();
        AdsStartup::Install();
        AdsUtils::InitAdsUtil();
    }
    nlohmann::json Rewards() { return {{{"id", "1001"}, {"intValue", 50}}, {{"id", "1002"}, {"intValue", 3}}}; }

    BtnOnlineRewards* button = nullptr;
    std::unique_ptr<ScriptedRewardAdAdapter> rewardAd;
};

TEST_F(OnlineRewardsTest, TheCountCarriesAcrossRestartsAndIgnoresAClockSetBack) {
    // A new record starts with a full count (ready at once); claim it to start from zero.
    ASSERT_TRUE(BtnOnlineRewards::canClai());
    button->Click();
    ASSERT_EQ(BtnOnlineRewards::TotalPassTime(), 0);
    struct Step {
        const char* name;
        int64_t playMs;  // negative: the clock set back
        bool restart;
        int64_t total;
    };
    // The steps build on one another, so each total includes the earlier ones: 20 minutes, kept
    // over a restart and a clock set back, then 25, then 30, where 90 more minutes add nothing.
    // Moving or removing a step changes the totals after it.
    const Step steps[] = {
        {"20 minutes in one run", 20 * kMin, false, 20 * kMin},
        {"quit and start again: kept", 0, true, 20 * kMin},
        {"the clock set back an hour lowers nothing", -60 * kMin, false, 20 * kMin},
        {"and time after it counts again", 5 * kMin, false, 25 * kMin},
        {"set back across a restart", -120 * kMin, true, 25 * kMin},
        {"5 more minutes: ready", 5 * kMin, false, 30 * kMin},
        {"stays at 30 minutes", 90 * kMin, true, 30 * kMin},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The clock moves before the restart, so in a step with both, the old run saves its record
        // under the changed clock.
        Play(s.playMs);
        if (s.restart) Restart(Rewards());
        EXPECT_EQ(BtnOnlineRewards::TotalPassTime(), s.total);
        // The claim opens exactly when the count reaches maxTime: closed at 25 minutes, open at
        // 30.
        EXPECT_EQ(BtnOnlineRewards::canClai(), s.total >= BtnOnlineRewards::maxTime);
    }
}

// What the record stored plus the time of this run, never above 30 minutes,
// is what the next write stores.
TEST_F(OnlineRewardsTest, TheStoredCountContinuesUpToThirtyMinutes) {
    // 1000 + 60000 is stored as 61000, while 1790000 + 60000 = 1850000 is cut to 1800000. The case
    // of 2147483647 plus 5 would overflow a 32-bit sum and must still end at the cap, and a
    // negative stored value counts as 0.
    struct Case {
        int64_t stored, runMs, expected;
    } cases[] = {{1000, 60000, 61000}, {1790000, 60000, 1800000}, {0, 0, 0}, {2147483647, 5, 1800000}, {-50, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        if (reward) reward->ReleaseSystem();
        reward.reset();
        // The game is stopped before the record is replaced, so the old run cannot write over it
        // and the next Begin loads the prepared value.
        StopModule();
        Put("GameData", R"({"onlineRewardLastLoginTime":)" + std::to_string(c.stored) + "}");
        Begin(Rewards());
        Play(c.runMs);
        module->gameStrategy.SaveData();
        EXPECT_EQ(nlohmann::json::parse(Stored("GameData"))["onlineRewardLastLoginTime"], c.expected);
    }
}

TEST_F(OnlineRewardsTest, AClaimGrantsRestartsAndIsSavedWithItsGrant) {
    // Amounts are compared with what the player held before, so the test does not depend on the
    // starting items.
    const int coin = Count("1001"), diamond = Count("1002");
    button->Click();
    EXPECT_EQ(Count("1001"), coin + 50);
    EXPECT_EQ(Count("1002"), diamond + 3);
    EXPECT_EQ(reward->PanelRequests(), 1);
    EXPECT_EQ(BtnOnlineRewards::TotalPassTime(), 0);
    EXPECT_TRUE(BtnOnlineRewards::canADClai());
    // The test has not called SaveData at this point, so the claim itself must have written the
    // items, the count and the advertisement flag. Storing only some of them could let a restart
    // repeat or lose a reward.
    EXPECT_EQ(StoredCount("1001"), coin + 50) << "the grant is written";
    const nlohmann::json game = nlohmann::json::parse(Stored("GameData"));
    EXPECT_EQ(game["onlineRewardLastLoginTime"], 0) << "with the restarted count";
    EXPECT_EQ(game["canClaimAdOnlineReward"], true);

    // Ten minutes is short of the 30 needed, so the next click is no ordinary claim and turns to
    // the advertisement. A second grant would show as coin + 100.
    Play(10 * kMin);
    Restart(Rewards());
    EXPECT_EQ(BtnOnlineRewards::TotalPassTime(), 10 * kMin);
    button->Click();  // no advertisement service: gives up, grants nothing
    EXPECT_EQ(Count("1001"), coin + 50);
}

TEST_F(OnlineRewardsTest, TheAdvertisementClaimThroughTheScriptedAdapter) {
    // The button's icon and advertisement mark.
    for (auto [name, image] : {std::pair{"Icon", &button->iconImage}, std::pair{"AdImage", &button->adImage}}) {
        // The button is made in code without a template, so its two images are created by hand and
        // hung below it.
        engine::GameObject* child = engine::GameObject::Create(name);
        child->transform()->SetParent(button->transform(), false);
        *image = child->AddComponent<engine::Image>();
    }
    // The ordinary claim comes first: it sets the count to zero and makes the advertisement claim
    // available.
    button->Click();
    StartAds();
    button->RefreshActive();
    EXPECT_TRUE(button->adImage->gameObject()->activeSelf()) << "the advertisement claim is offered";
    EXPECT_EQ(button->iconImage->material, "");
    const int coin = Count("1001");
    // The cases share one button and run in order. The coin amounts are totals, so the last case
    // still expects coin + 50: the third used up the claim, and a further reward outcome must add
    // nothing.
    struct Case {
        const char* name;
        ScriptedAdOutcome outcome;
        int coinAfter;
        bool adStillAvailable;
    };
    const Case cases[] = {
        {"load failure: nothing", ScriptedAdOutcome::LoadFail, coin, true},
        {"show failure: nothing", ScriptedAdOutcome::ShowFail, coin, true},
        {"reward: the same rewards again", ScriptedAdOutcome::Reward, coin + 50, false},
        {"used up until the next claim", ScriptedAdOutcome::Reward, coin + 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the script before the click, and the outcome arrives only with
        // Deliver, so the checks come after it.
        rewardAd->script = {c.outcome};
        button->Click();
        rewardAd->Deliver();
        EXPECT_EQ(Count("1001"), c.coinAfter);
        EXPECT_EQ(BtnOnlineRewards::canADClai(), c.adStillAvailable);
        EXPECT_EQ(BtnOnlineRewards::TotalPassTime(), 0) << "the advertisement does not restart the count";
        // The look follows the claim as soon as the advertisement answers.
        EXPECT_EQ(button->adImage->gameObject()->activeSelf(), c.adStillAvailable);
        // The icon takes the uiGray material once the advertisement claim is used up.
        EXPECT_EQ(button->iconImage->material, c.adStillAvailable ? "" : button->uiGray);
    }
    // Four clicks leave three entries, each under the same placement name.
    EXPECT_EQ(rewardAd->shownIds, (std::vector<std::string>{"OnlineRewards", "OnlineRewards", "OnlineRewards"}));
    EXPECT_EQ(nlohmann::json::parse(Stored("GameData"))["canClaimAdOnlineReward"], false);
}

TEST_F(OnlineRewardsTest, EmptyRewardListsMakeAClickDoNothing) {
    // The new record's full count was never claimed, so it is still ready after the restart and
    // the click is refused only because the lists are empty.
    Restart(nlohmann::json::array());
    ASSERT_TRUE(BtnOnlineRewards::canClai());
    button->Click();
    EXPECT_TRUE(BtnOnlineRewards::canClai()) << "the count is not restarted";
    // No reward panel may be asked for when there is nothing to show.
    EXPECT_EQ(reward->PanelRequests(), 0);
}

}  // namespace
