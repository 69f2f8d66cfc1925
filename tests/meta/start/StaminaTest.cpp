// Stamina: catch-up after an absence (and a clock set back), the stock above
// the maximum, the regeneration step, TryConsume, one clock for every widget,
// the advertisement's grant and the settings check.
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "framework/ui/UITips.h"
#include "meta/start/UIStartPage.h"
#include "player/widgets/UIStamina.h"
#include "player/ledger/AccountUtil.h"
#include "tests/player/ledger/LedgerFixture.h"
#include "tests/services/analytics/AnalyticsTestSink.h"

namespace {

// Handed to CatchUp as the present time, so the expected results do not depend on the real clock.
constexpr int64_t kNow = 1'800'000'000'000;  // a local millisecond timestamp

// The ledger's items and the stamina item 1011.
nlohmann::json ItemsWithStamina() {
    nlohmann::json items = ledgertest::Items();
    items.push_back(ledgertest::Row("tbl_tblitem", {{"id", "1011"}, {"itemType", 11}}, 6));
    return items;
}

// The numbers in the tests follow from the settings below: a maximum of 30, one point every 300 s
// and 5 points per advertisement.
class StaminaTest : public ledgertest::LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        // The clock's state is static and outlives a test, so it is reset before the start and
        // again in TearDown.
        StaminaClock::ResetForTests();
        Start({{"tbl_tblitem", ItemsWithStamina()}}, {{"StaminaMax", 30}, {"RecoveryStaminaInterval", 300}, {"RecoveryStaminaNumber", 1},
                   {"SeeADGetStaminaNumber", 5}});
        MetaStart::Install();
    }
    void TearDown() override {
        StaminaClock::ResetForTests();
        AnalyticsStartup::ResetForTests();
        LedgerFixture::TearDown();
    }
    // The ledger takes changes, not totals, so the difference is sent: from 30 to 10 it is -20.
    // The maximum does not limit it, which lets tests set 35. A test that counts reports resets
    // the sink after this call.
    static void SetStock(int n) {
        AccountUtil::ModifyAccountItemCount(cfg::E_ItemType::Stamina, n - StaminaClock::Stamina(), "test", true);
    }
    // Sets the record in memory only: the time the clock last stopped, in milliseconds, and the
    // seconds then left until the next point.
    static void Saved(int64_t last, float next) {
        SaveDataModule::GameSave()->lastUpdateStaminaTime = last;
        SaveDataModule::GameSave()->nextRecoverStaminaTime = next;
    }
    // Counts only reports with the clock's own reason, so the "test" changes of SetStock stay out.
    static int StaminaEvents() {
        int n = 0;
        for (const auto& e : analyticstest::Sent())
            n += e.name == "modify_account_res" && e.params["reason"] == StaminaClock::kReason;
        return n;
    }
};

TEST_F(StaminaTest, CatchUpAfterAnAbsence) {
    struct Case {
        const char* name;
        int stock;
        int64_t last;  // saved timestamp
        float next;    // saved countdown
        int64_t now;
        int stockAfter;
        float countdown;
    };
    // First case: of 1000 s, 120 finish the running countdown and give a point, 600 give two more,
    // and 280 go into the next interval, leaving 20 s: 10 + 3 = 13. At or above the maximum the
    // countdown moves on just the same. A week is 604,800 s: less the first 120, it leaves 180 s
    // in the running interval, so 120 s remain. The new player's time since 0 is a whole number of
    // intervals, so a full 300 s remain.
    const Case cases[] = {
        {"1000 s away", 10, kNow - 1'000'000, 120.0f, kNow, 13, 20.0f},
        {"clamped at the maximum", 29, kNow - 1'000'000, 120.0f, kNow, 30, 20.0f},
        {"above the maximum stays", 35, kNow - 1'000'000, 120.0f, kNow, 35, 20.0f},
        {"a week away gives the maximum, no more", 0, kNow - 7LL * 86'400'000, 120.0f, kNow, 30, 120.0f},
        {"a new player fills up at once", 0, 0, 0.0f, kNow, 30, 300.0f},
        {"a clock set back lowers nothing", 10, kNow + 3'600'000, 120.0f, kNow, 10, 120.0f},
        {"no time passed", 10, kNow, 120.0f, kNow, 10, 120.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetStock(c.stock);
        Saved(c.last, c.next);
        StaminaClock::CatchUp(c.now);
        EXPECT_EQ(StaminaClock::Stamina(), c.stockAfter);
        EXPECT_FLOAT_EQ(StaminaClock::NextRecoverStaminaTime(), c.countdown);
    }
}

TEST_F(StaminaTest, RegenerationNeverLowersAStockAboveTheMaximum) {
    SetStock(35);
    analyticstest::Reset();
    // A value below zero is what triggers a step: one point is due and the countdown restarts at a
    // full 300, not at 299.5.
    for (int step = 0; step < 3; ++step) StaminaClock::SetNextRecoverStaminaTime(-0.5f);
    EXPECT_EQ(StaminaClock::Stamina(), 35);
    EXPECT_EQ(StaminaEvents(), 3) << "each step still goes through the ledger, with a change of 0";
    EXPECT_FLOAT_EQ(StaminaClock::NextRecoverStaminaTime(), 300.0f) << "the part below zero is dropped";

    ASSERT_TRUE(UIStamina::TryConsume(10, "StartLevle"));
    EXPECT_EQ(StaminaClock::Stamina(), 25);
    StaminaClock::SetNextRecoverStaminaTime(-1.0f);
    EXPECT_EQ(StaminaClock::Stamina(), 26) << "regeneration resumes below the maximum";
}

TEST_F(StaminaTest, TryConsumeSpendsAllOrNothing) {
    struct Case {
        int stock, cost;
        bool ok;
        int after;
    };
    // The edges are a cost equal to the stock, which is allowed and leaves 0, one point too few,
    // which takes nothing, and a cost of 0, which succeeds on an empty stock and is still
    // reported.
    const Case cases[] = {{5, 5, true, 0}, {4, 5, false, 4}, {12, 5, true, 7}, {0, 0, true, 0}};
    std::vector<std::pair<std::string, float>> tips;
    UITipsModule::SetDictTipsRecorder([&tips](const std::string& key, float stay) { tips.emplace_back(key, stay); });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stock) + " - " + std::to_string(c.cost));
        SetStock(c.stock);
        // Must follow SetStock, whose own ledger change would otherwise be counted among the
        // reports below.
        analyticstest::Reset();
        tips.clear();
        EXPECT_EQ(UIStamina::TryConsume(c.cost, "StartLevle"), c.ok);
        EXPECT_EQ(StaminaClock::Stamina(), c.after);
        // Too little: the player is told with "TL_001" for 3 seconds; else no tip.
        if (c.ok) {
            EXPECT_TRUE(tips.empty());
        } else {
            EXPECT_EQ(tips, (std::vector<std::pair<std::string, float>>{{"TL_001", 3.0f}}));
        }
        const auto sent = analyticstest::Sent();
        if (c.ok) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].params["reason"], "StartLevle");
            EXPECT_EQ(sent[0].params["count"], -c.cost);
        } else {
            EXPECT_TRUE(sent.empty()) << "nothing spent, nothing reported";
        }
    }
    // The recorder refers to the local list of tips, so it is taken off before that list goes.
    UITipsModule::SetDictTipsRecorder({});
}

TEST_F(StaminaTest, OneClockServesEveryWidgetAndIsSavedWhenTheLastGoes) {
    SetStock(10);
    Saved(kNow, 120.0f);
    auto* a = engine::GameObject::Create("StaminaA")->AddComponent<UIStamina>();
    auto* b = engine::GameObject::Create("StaminaB")->AddComponent<UIStamina>();
    ASSERT_EQ(StaminaClock::ActiveWidgets(), 2);
    // Read after both widgets exist, so that anything their start does to the countdown is already
    // in it.
    const float start = StaminaClock::NextRecoverStaminaTime();
    // This first frame takes a whole second off, not 1/60; if each widget ran the clock, two
    // seconds would go.
    engine::Engine::Tick(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(StaminaClock::NextRecoverStaminaTime(), start - 1.0f) << "one tick per frame, not one per widget";
    EXPECT_EQ(a->stamina, b->stamina);

    a->gameObject()->SetActive(false);
    EXPECT_EQ(SaveDataModule::GameSave()->lastUpdateStaminaTime, kNow) << "one widget still runs the clock";
    b->gameObject()->SetActive(false);
    EXPECT_EQ(StaminaClock::ActiveWidgets(), 0);
    // The stored time comes from the real clock, so the test can only check that it is no longer
    // kNow.
    EXPECT_NE(SaveDataModule::GameSave()->lastUpdateStaminaTime, kNow) << "the last one stores the clock";
    EXPECT_FLOAT_EQ(SaveDataModule::GameSave()->nextRecoverStaminaTime, StaminaClock::NextRecoverStaminaTime());
    // Looks for the value in the written text, since a change in memory alone would pass the
    // checks above.
    EXPECT_NE(Stored("GameData").find("\"lastUpdateStaminaTime\":" +
                                      std::to_string(SaveDataModule::GameSave()->lastUpdateStaminaTime)),
              std::string::npos)
        << "and writes the record at once";
}

TEST_F(StaminaTest, AnAdvertisementAddsUnclampedStaminaAndCountsAPurchase) {
    SetStock(28);
    int bought = 0;
    auto listener = GameEventDeliver<E_GameEvent::BuyPower>::FromClosure([&] { ++bought; });
    EventModule::AddListener<E_GameEvent::BuyPower>(listener);
    // Grants directly, without showing an advertisement: 28 + 5 = 33, although the maximum is 30.
    UIStamina::GrantAdStamina();
    EXPECT_EQ(StaminaClock::Stamina(), 33) << "above the maximum";
    EXPECT_EQ(bought, 1);
}

TEST_F(StaminaTest, UnusableSettingsAreReportedAndRegenerateNothing) {
    // With an interval of 0 no number of points can be worked out from the time passed, so the
    // clock has to refuse the settings as a whole.
    DataTableModule::SetTables(savetest::MakeTables({{"tbl_tblitem", ItemsWithStamina()}},
                                                    {{"StaminaMax", 30}, {"RecoveryStaminaInterval", 0}}));
    std::string error;
    EXPECT_FALSE(StaminaClock::SettingsValid(&error));
    EXPECT_NE(error.find("RecoveryStaminaInterval"), std::string::npos) << error;
    savetest::LogLines log;
    // The same check must also run when tables are loaded and put the setting's name into the log.
    EventModule::BroadCast<E_GameEvent::DataTableLoaded>();
    EXPECT_TRUE(log.HasError("RecoveryStaminaInterval"));
    SetStock(3);
    // With usable settings this record would fill the stock to 30, as for the new player above,
    // and the step after it would be due a point; here both leave 3.
    Saved(0, 0.0f);
    StaminaClock::CatchUp(kNow);
    StaminaClock::SetNextRecoverStaminaTime(-1.0f);
    EXPECT_EQ(StaminaClock::Stamina(), 3);
}

}  // namespace
