/*
 * Redeems gift codes through the page model against a three-row code table and checks the result,
 * the ledger, the saved data and the tips. Redeem opens a fresh page with the text and presses
 * confirm, so a repeated code is refused by the saved record and not by page state. The fixture
 * routes tips into a vector through the neighbour hooks. The tests cover a one-time code, a daily
 * code across a day change, a missing reward system, and texts that match no row.
 */
#include "engine/core/GameObject.h"
#include "foundation/TimeUtil.h"
#include "framework/core/GameSystemModule.h"
#include "player/progression/CdkeyRedeem.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace ledgertest {
namespace {

class CdkeyTest : public LedgerFixture {
protected:
    void SetUp() override {
        LedgerFixture::SetUp();
        CdkeyNeighbours::Reset();
        // The hook captures this, so TearDown resets the neighbours before the fixture and its
        // tips vector go away.
        CdkeyNeighbours::Get().showDictTips = [this](const std::string& key, float) { tips.push_back(key); };
        // takeType decides how often a code pays: 1 once, 2 again after each new-day reset, and 0
        // gives NothingToTake.
        nlohmann::json codes = Rows("tbl_tblcdkeyconfig",
                                    {{{"id", "1"}, {"cdkey", "WELCOME"}, {"takeType", 1},
                                      {"rewards", {{{"id", "1002"}, {"intValue", 50}}, {{"id", "1003"}, {"intValue", 2}}}}},
                                     {{"id", "2"}, {"cdkey", "DAILY"}, {"takeType", 2},
                                      {"rewards", {{{"id", "1002"}, {"intValue", 5}}}}},
                                     {{"id", "3"}, {"cdkey", "NONE"}, {"takeType", 0},
                                      {"rewards", {{{"id", "1002"}, {"intValue", 5}}}}}});
        Start({{"tbl_tblcdkeyconfig", codes}}, {{"gameSystemRefreshDate", 0}});
    }
    void TearDown() override {
        CdkeyNeighbours::Reset();
        LedgerFixture::TearDown();
    }
    CdkeyResult Redeem(const std::string& code) {
        CdkeyPageModel page;
        page.OnOpen(code);
        return page.OnConfirmBtnClick();
    }
    std::vector<std::string> tips;
};

TEST_F(CdkeyTest, OnceCodeGrantsOnceAndIsSavedWithItsGrant) {
    EXPECT_EQ(Redeem("WELCOME"), CdkeyResult::Granted);
    EXPECT_EQ(Count("1002"), 50);
    EXPECT_EQ(Count("1003"), 2);
    // Both reward entries travel in one request: two reward records, but a single panel.
    EXPECT_EQ(reward->RewardDatas.size(), 2u);
    EXPECT_EQ(reward->PanelRequests(), 1);
    // One transaction wrote the record of the code and the ledger.
    EXPECT_EQ(LedgerSaves::Writes(), 1);
    // Reads the stored text and not the live object, so it proves that the code's record reached
    // storage together with the items.
    EXPECT_NE(Stored("GameData").find("WELCOME"), std::string::npos);
    EXPECT_EQ(StoredCount("1002"), 50);
    EXPECT_EQ(analyticstest::Sent().back().params["reason"], "cdkey_get");

    EXPECT_EQ(Redeem("WELCOME"), CdkeyResult::AlreadyTaken);
    EXPECT_EQ(tips, (std::vector<std::string>{"UI_1018"}));
    EXPECT_EQ(Count("1002"), 50);
}

TEST_F(CdkeyTest, DailyCodeGrantsAgainAfterTheNewDayReset) {
    engine::GameObject* go = engine::GameObject::Create("GameSystemModule");
    GameSystemModule* systems = go->AddComponent<GameSystemModule>();
    // Marks today as already refreshed; the first CheckResetNewDay then sees the same day and
    // leaves the daily record alone.
    SaveDataModule::GameSave()->LastRefreshDay_TimeStap = TimeUtil::GetCurrentTime(ETimeUnit::DAYS);

    EXPECT_EQ(Redeem("DAILY"), CdkeyResult::Granted);
    EXPECT_EQ(Redeem("DAILY"), CdkeyResult::AlreadyTaken);
    EXPECT_EQ(tips, (std::vector<std::string>{"UI_1017"}));
    systems->CheckResetNewDay();  // same day: nothing resets
    EXPECT_EQ(Redeem("DAILY"), CdkeyResult::AlreadyTaken);
    EXPECT_EQ(Count("1002"), 5);

    // Moving the clock is not enough by itself: CheckResetNewDay has to run before the code pays
    // again, taking the count from 5 to 10.
    clock->Advance(Quarn::TimeSpan::FromHours(24));
    systems->CheckResetNewDay();
    EXPECT_EQ(Redeem("DAILY"), CdkeyResult::Granted);
    EXPECT_EQ(Count("1002"), 10);
}

TEST_F(CdkeyTest, CodeIsNotUsedUpWhileNothingCanGrantIt) {
    // Takes the reward system away, so confirming must stop before the code is recorded. The empty
    // record is what lets the same open page succeed once the system is back.
    reward->ReleaseSystem();
    reward.reset();
    savetest::LogLines log;
    CdkeyPageModel page;
    page.OnOpen("WELCOME");
    EXPECT_EQ(page.OnConfirmBtnClick(), CdkeyResult::NotLoaded);
    EXPECT_FALSE(page.closed);
    EXPECT_TRUE(log.HasError("gift code not redeemed"));
    EXPECT_TRUE(SaveDataModule::GameSave()->ByteOnceCdkeyRecord.empty());

    reward = std::make_unique<GameSystem_GetReward>();
    reward->InitSystem();
    reward->OnDataTableLoaded();
    EXPECT_EQ(page.OnConfirmBtnClick(), CdkeyResult::Granted);
    EXPECT_EQ(Count("1002"), 50);
}

TEST_F(CdkeyTest, UnknownTextsGoToTheConsoleOrShowNotFound) {
    std::string consoleCode = "GM-42";
    std::string stored;
    // Both hooks capture locals by reference, so changing consoleCode later in the test changes
    // what counts as a console code.
    CdkeyNeighbours::Get().checkConsoleCode = [&](const std::string& c) { return !consoleCode.empty() && c == consoleCode; };
    CdkeyNeighbours::Get().setConsoleCode = [&](const std::string& c) { stored = c; };

    CdkeyPageModel page;
    // Codes are compared exactly: neither letter case nor a trailing blank is forgiven.
    page.OnOpen("welcome");  // other letter case
    EXPECT_EQ(page.OnConfirmBtnClick(), CdkeyResult::NotFound);
    EXPECT_FALSE(page.closed);
    EXPECT_EQ(page.lastTip, "UI_1016");
    EXPECT_EQ(Redeem("WELCOME "), CdkeyResult::NotFound);  // extra blank
    EXPECT_EQ(Redeem(""), CdkeyResult::NotFound);
    EXPECT_EQ(Redeem("NONE"), CdkeyResult::NothingToTake);
    EXPECT_EQ(Count("1002"), 0);
    EXPECT_EQ(Redeem("GM-42"), CdkeyResult::ConsoleActivated);
    EXPECT_EQ(stored, "GM-42");
    EXPECT_EQ(tips.back(), "active gm success");
    // A table row wins over the console code.
    consoleCode = "WELCOME";
    stored.clear();
    // Now the text is both a table row and the console code; stored staying empty shows that the
    // console hook was not called.
    EXPECT_EQ(Redeem("WELCOME"), CdkeyResult::Granted);
    EXPECT_TRUE(stored.empty());
    // An empty open argument keeps the typed text.
    page.input = "DAILY";
    page.OnOpen("");
    EXPECT_EQ(page.input, "DAILY");
}

}  // namespace
}  // namespace ledgertest
