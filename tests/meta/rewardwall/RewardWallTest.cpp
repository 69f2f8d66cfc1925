// The rewards wall: its refresh time on the UTC+8 clock and the reset when it
// is due, claims at the head (free and by advertisement) saved with their
// grants, the slide and the rotation of the slots, the wrap of the table, the
// tips, and the button's red dot.
#include "foundation/TimeUtil.h"
#include "meta/rewardwall/RewardWall.h"
#include "tests/meta/daily/DailyPagesFixture.h"

namespace dailytest {
namespace {

using St = UI_RewardWallItem::E_Status;
using Mode = UI_RewardWallItem::E_AcquireMode;

// Plays the rewards wall on a clock the tests set themselves and compares three views of it: the
// page's slots, the record in memory and the stored JSON. A test sets the clock, calls Begin for
// the table and module, calls StartAds if it claims by advertisement, then opens the page. Time
// passes in two separate ways: At moves the clock that decides the refresh, while Frames runs the
// clips, the slide and the polls. A claim therefore needs frames after its click before its grant
// and the new slot order can be checked.
class RewardWallTest : public DailyPagesFixture {
protected:
    // The clock at hh:mm on 2026-12-`day` on the UTC+8 clock.
    void At(int day, int hour, int minute = 0) {
        // The parts are wall time at UTC+8, so eight hours come off to give UTC. At(27, 3) is
        // 19:00 UTC on the 26th, which puts the UTC date one day behind the date the schedule has
        // to use.
        clock->SetUtcNow(Quarn::DateTime::FromParts(2026, 12, day, hour, minute, 0, 0, Quarn::DateTimeKind::Utc)
                             .Add(Quarn::TimeSpan::FromHours(-8)));
    }
    static int64_t Stamp(int day, int hour, int minute) {
        // The parts go in unshifted, unlike in At, because the result is compared directly with
        // NextRefreshTime.
        return Quarn::DataTimeUtil::GetTimeStamp(Quarn::DateTime::FromParts(2026, 12, day, hour, minute, 0));
    }
    UI_RewardWallPage* OpenWall() {
        UI_RewardWallPage* page = Open<UI_RewardWallPage>(E_UIPageType::UI_RewardWallPage);
        Frames(2, 1.0f / 60.0f);  // the first poll fills a new wall
        return page;
    }
    RewardWallSaveData* Record() { return module->rewardWallStrategy.Data(); }
    // Claims the head slot and lets its clips and the slide run out.
    void ClaimHead(UI_RewardWallPage* page) {
        UI_RewardWallItem* head = page->rewardWallItems.front();
        if (head->Mode() == Mode::AD) {
            // The outcome has to be scripted before the click that asks for the advertisement;
            // Deliver then hands it to the waiting claim.
            rewardAd->script = {Quarn::ScriptedAdOutcome::Reward};
            head->OnADClick();
            rewardAd->Deliver();
        } else {
            head->OnFreeClick();
        }
        // 120 frames are two seconds. The free claim test finds the slide still running after 40
        // frames and finished after 70 more, so this covers a whole claim.
        Frames(120, 1.0f / 60.0f);
    }
    std::vector<int> Ids(UI_RewardWallPage* page) {
        std::vector<int> ids;
        for (UI_RewardWallItem* s : page->rewardWallItems) ids.push_back(s->RewardWallID());
        return ids;
    }
    std::vector<St> States(UI_RewardWallPage* page) {
        std::vector<St> s;
        for (UI_RewardWallItem* i : page->rewardWallItems) s.push_back(i->Status());
        return s;
    }
};

// The refresh comes at the table's time of day, `interval` days after the
// day the wall was filled, never on the same day.
TEST_F(RewardWallTest, TheRefreshTimeFollowsTheUtc8ScheduleFromTheDayOfFilling) {
    // From 23:00 on the 27th to 05:00 on the 28th is 6 hours. At 03:00 the 05:00 of the same day
    // is still ahead but is passed over, giving 26 hours. An interval of 2 from 10:00 reaches
    // 04:30 on the 29th, 42 and a half hours on. Midnight to midnight must give 24 hours, not
    // zero.
    struct Case {
        int hour, interval, refreshHour, refreshMinute;
        int nextDay, nextHour, nextMinute;
        const char* countdown;
    } cases[] = {
        {23, 1, 5, 0, 28, 5, 0, "06:00:00"},
        {3, 1, 5, 0, 28, 5, 0, "26:00:00"},
        {10, 2, 4, 30, 29, 4, 30, "42:30:00"},
        {0, 1, 0, 0, 28, 0, 0, "24:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        // The first case also has the fixture's own state to clear. The page and reward system go
        // before the module, and the blank record is put in while no module runs, so that Begin
        // starts from it and not from the wall of the previous case.
        UIModule::ResetInstance();
        if (reward) reward->ReleaseSystem();
        reward.reset();
        StopModule();
        Put("RewardWallSaveData", R"({"displayQueue":[],"claimRecord":{},"NextRefreshTime":0})");
        At(27, c.hour);
        Begin(8, c.interval, c.refreshHour, c.refreshMinute);
        UI_RewardWallPage* page = OpenWall();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Record()->NextRefreshTime, Stamp(c.nextDay, c.nextHour, c.nextMinute));
        EXPECT_EQ(page->timeUIGUI->text(), c.countdown);
        // Reads the saved text as well, since a refresh time held only in memory would be lost on
        // a restart.
        EXPECT_EQ(nlohmann::json::parse(Stored("RewardWallSaveData"))["NextRefreshTime"], Record()->NextRefreshTime);
    }
}

TEST_F(RewardWallTest, AFreeClaimGrantsWithItsRecordThenTheSlotsSlideOn) {
    At(27, 23);
    Begin();
    UI_RewardWallPage* page = OpenWall();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->rewardWallItems.size(), 6u);
    EXPECT_EQ(Ids(page), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(States(page), (std::vector<St>{St::Unlock, St::Lock, St::Lock, St::Lock, St::Lock, St::Lock}));
    UI_RewardWallItem* first = page->rewardWallItems[0];
    EXPECT_EQ(first->Mode(), Mode::Free);
    EXPECT_EQ(page->rewardWallItems[1]->Mode(), Mode::AD);
    // Row 1 has three rewards and the slot two cells: two are shown, all three granted.
    ASSERT_EQ(first->Items.size(), 2u);
    EXPECT_EQ(first->Items[1]->ResId, "1002");
    EXPECT_TRUE(first->Items[1]->gameObject()->activeSelf());
    EXPECT_FALSE(page->rewardWallItems[1]->Items[1]->gameObject()->activeSelf());

    // The third slot is locked, so the click must give a tip and leave the wall as it was.
    page->rewardWallItems[2]->OnFreeClick();
    EXPECT_EQ(tips, (std::vector<std::string>{"JLQ_Unclaimable"}));

    // The counts before the claim serve as a base, so the checks below hold whatever the player
    // starts with.
    const int coin = Count("1001"), diamond = Count("1002"), gem = Count("1003");
    // Cleared right before the click, so that the single write counted below can only come from
    // this claim.
    LedgerSaves::ResetCounters();
    first->OnFreeClick();
    EXPECT_EQ(first->Status(), St::Play);
    Frames(40, 1.0f / 60.0f);  // the Play and Stop clips end: granted, the slide starts
    EXPECT_EQ(Count("1001"), coin + 1);
    EXPECT_EQ(Count("1002"), diamond + 2);
    EXPECT_EQ(Count("1003"), gem + 3);
    EXPECT_EQ(LedgerSaves::Writes(), 1) << "the grant and the claim in one write";
    const nlohmann::json stored = nlohmann::json::parse(Stored("RewardWallSaveData"));
    // The record has already moved on while the slots are still sliding: row 1 left the front and
    // row 7 joined the end. A restart in mid-slide would find the claim complete.
    EXPECT_EQ(stored["displayQueue"], (std::vector<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(stored["claimRecord"]["1"], 1);
    EXPECT_EQ(StoredCount("1003"), gem + 3);
    EXPECT_TRUE(page->IsMoving());
    page->OnClose_Click();
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_RewardWallPage), nullptr) << "close is ignored during the slide";

    Frames(70, 1.0f / 60.0f);
    EXPECT_FALSE(page->IsMoving());
    EXPECT_EQ(Ids(page), (std::vector<int>{2, 3, 4, 5, 6, 7}));
    // Compares pointers: the slots are reused, so the object that showed row 1 now shows row 7 in
    // the last place.
    EXPECT_EQ(page->rewardWallItems.back(), first) << "the claimed slot went to the end";
    EXPECT_EQ(page->rewardWallItems[0]->Status(), St::Unlock);
    EXPECT_EQ(first->Status(), St::Lock) << "its None clip ended";
    EXPECT_EQ(first->Mode(), Mode::Free);  // row 7
    const engine::Vector3 p0 = page->rewardWallItems[0]->transform()->position();
    EXPECT_NEAR(p0.x, page->rewardWallPosition[0].x, 0.01f);
    EXPECT_NEAR(first->transform()->position().x, page->rewardWallPosition[5].x, 0.01f);
    page->OnClose_Click();
    Frames(3, 1.0f / 60.0f);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_RewardWallPage), nullptr);
}

TEST_F(RewardWallTest, TheAdvertisementClaimGrantsOnlyAfterTheReward) {
    At(27, 12);
    Begin();
    StartAds();
    UI_RewardWallPage* page = OpenWall();
    ClaimHead(page);  // row 1, free
    UI_RewardWallItem* head = page->rewardWallItems[0];
    ASSERT_EQ(head->Mode(), Mode::AD);
    const int coin = Count("1001");
    // The cases share one page and their order matters. A failed load or show leaves row 2 at the
    // head, ready for the next try; the reward then adds its 2 coins and moves row 3 to the head,
    // which is why the last status is Unlock as well.
    struct Case {
        Quarn::ScriptedAdOutcome outcome;
        int coinAfter;
        St status;
    } cases[] = {{Quarn::ScriptedAdOutcome::LoadFail, coin, St::Unlock},
                 {Quarn::ScriptedAdOutcome::ShowFail, coin, St::Unlock},
                 {Quarn::ScriptedAdOutcome::Reward, coin + 2, St::Unlock}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        rewardAd->script = {c.outcome};
        head->OnADClick();
        rewardAd->Deliver();
        Frames(120, 1.0f / 60.0f);
        EXPECT_EQ(Count("1001"), c.coinAfter);
        EXPECT_EQ(page->rewardWallItems[0]->Status(), c.status);
    }
    EXPECT_EQ(rewardAd->shownIds, (std::vector<std::string>{"RewardWall", "RewardWall", "RewardWall"}));
    // Started from row 2 at the head, so 3 means that just one of the three tries moved the wall.
    EXPECT_EQ(Ids(page).front(), 3);
}

// With exactly six rows the wall wraps to its first row, which was claimed:
// after six claims nothing is left until the refresh, which rebuilds it.
TEST_F(RewardWallTest, SixRowsWrapAreExhaustedAndTheRefreshRebuildsThem) {
    At(27, 23);
    // Six rows for six slots: once row 1 is claimed, the slot that joins the end can only show row
    // 1 again.
    Begin(6);
    StartAds();
    auto* btnGo = engine::GameObject::Create("RewardWallBtn");
    auto* dot = engine::GameObject::Create("RedDot");
    // The dot is made a child before the button component is added, so that it is in place when
    // the component starts.
    dot->transform()->SetParent(btnGo->transform(), false);
    btnGo->AddComponent<UI_RewardWallBtn>();
    UI_RewardWallPage* page = OpenWall();
    ClaimHead(page);
    EXPECT_EQ(Ids(page), (std::vector<int>{2, 3, 4, 5, 6, 1}));
    EXPECT_EQ(page->rewardWallItems.back()->Status(), St::UpperLimit) << "row 1 again, already claimed";
    // With the first claim this makes five, rows 1 to 5, leaving just row 6.
    for (int i = 0; i < 4; ++i) ClaimHead(page);
    EXPECT_TRUE(RewardWallSaveData::HaveReward());
    EXPECT_TRUE(dot->activeSelf()) << "row 6 is still to claim";
    ClaimHead(page);
    EXPECT_FALSE(RewardWallSaveData::HaveReward());
    EXPECT_EQ(States(page), std::vector<St>(6, St::UpperLimit));
    EXPECT_FALSE(dot->activeSelf()) << "the dot goes out when every row was claimed";
    const int coin = Count("1001");
    // Tries both ways of claiming on a spent slot; each must give its tip, and the frames below
    // leave time for a wrong grant to show.
    page->rewardWallItems[0]->OnFreeClick();
    page->rewardWallItems[0]->OnADClick();
    EXPECT_EQ(tips, (std::vector<std::string>{"JLQ_Unclaimable", "JLQ_Unclaimable"}));
    Frames(60, 1.0f / 60.0f);
    EXPECT_EQ(Count("1001"), coin);

    // 04:59 the next morning: not yet; 05:00: the wall and its claims are rebuilt.
    At(28, 4, 59);
    Frames(40, 1.0f / 60.0f);
    EXPECT_FALSE(RewardWallSaveData::HaveReward());
    At(28, 5, 0);
    Frames(40, 1.0f / 60.0f);
    EXPECT_EQ(Record()->displayQueue, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Record()->claimRecord.size(), 0u);
    // The next time counts from the 28th, the day of the rebuild, and not from the 27th when the
    // wall was first filled.
    EXPECT_EQ(Record()->NextRefreshTime, Stamp(29, 5, 0));
    EXPECT_EQ(page->rewardWallItems[0]->Status(), St::Unlock);
    EXPECT_TRUE(dot->activeSelf());
    EXPECT_EQ(nlohmann::json::parse(Stored("RewardWallSaveData"))["displayQueue"], (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(RewardWallTest, CountdownTextShowsHoursMinutesAndSeconds) {
    struct Case {
        int64_t ms;
        // Zero and negative times give an empty text, and 999 ms is cut down to 0 seconds, not
        // rounded up. Hours run on past a day: 27 hours stay 27, and 120 take three digits.
        const char* text;
    } cases[] = {{0, ""}, {-5, ""}, {999, "00:00:00"}, {(27 * 3600 + 5 * 60 + 9) * 1000LL, "27:05:09"},
                 {(120 * 3600) * 1000LL, "120:00:00"}};
    for (const Case& c : cases) EXPECT_EQ(UI_RewardWallPage::CountdownText(c.ms), c.text) << c.ms;
}

}  // namespace
}  // namespace dailytest
