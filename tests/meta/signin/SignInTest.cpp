// The sign-in over login days: one claim per login day until five days are
// claimed, the entries' states and titles, the tips, the claim saved with
// its grant, and the button's red dot.
#include "engine/ui/TweenPlayer.h"
#include "meta/signin/SignIn.h"
#include "tests/meta/daily/DailyPagesFixture.h"

namespace dailytest {
namespace {

using S = SignInDailyEntry::E_Status;

// Expected values rest on the fixture's tables: five days, with the coin item 1001 paying 100
// times the day's number. Counts are compared with a stock read beforehand, so the starting stock
// does not matter.
class SignInTest : public DailyPagesFixture {
protected:
    void SetUp() override {
        DailyPagesFixture::SetUp();
        Begin();
    }
    // Returns the page unchecked, so a caller asserts it before reading entrys. Without the extra
    // frame the entries would not have started, and their status and highlight could not be read
    // yet.
    SignInPage* OpenSignIn() {
        SignInPage* page = Open<SignInPage>(E_UIPageType::UI_SignInPage);
        Frames(1, 1.0f / 60.0f);  // the entries start
        return page;
    }
    void CloseSignIn() {
        ui->ClosePage(E_UIPageType::UI_SignInPage);
        Frames(2, 1.0f / 60.0f);
    }
    // Collects the statuses in day order, so that one comparison checks all the days, including
    // that exactly one is CanGain.
    std::vector<S> States(SignInPage* page) {
        std::vector<S> s;
        for (SignInDailyEntry* e : page->entrys) s.push_back(e->status);
        return s;
    }
    // The live record in memory; Stored() gives the written text instead, and the tests use both
    // to tell a change from a saved change.
    SignInSaveData* Record() { return module->signInStrategy.Data(); }
};

TEST_F(SignInTest, TheFirstDayIsHighlightedAndClaimedOnceWithItsRow) {
    LoginDay(1);
    SignInPage* page = OpenSignIn();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->entrys.size(), 5u);
    EXPECT_EQ(States(page), (std::vector<S>{S::CanGain, S::NotGain, S::NotGain, S::NotGain, S::NotGain}));
    SignInDailyEntry* day1 = page->entrys[0];
    ASSERT_NE(day1->player, nullptr);
    EXPECT_TRUE(day1->player->isPlaying()) << "the claimable day is highlighted";
    EXPECT_FALSE(page->entrys[1]->player->isPlaying());
    EXPECT_EQ(day1->title->text(), "SignIn_Day1");
    ASSERT_EQ(day1->items.size(), 3u);
    EXPECT_EQ(day1->items[0]->goodsID, "1001");
    EXPECT_EQ(day1->items[0]->countTextUGUI->text(), "x100");

    const int coin = Count("1001"), diamond = Count("1002");
    // Reset directly before the click, so that Writes() counts the claim alone and not what
    // opening the page may have written.
    LedgerSaves::ResetCounters();
    day1->Click();
    EXPECT_EQ(Count("1001"), coin + 100);
    EXPECT_EQ(Count("1002"), diamond + 1);
    EXPECT_EQ(reward->PanelRequests(), 1);
    EXPECT_EQ(day1->status, S::Gained);
    EXPECT_EQ(day1->title->text(), "QD_Claimed");
    EXPECT_TRUE(day1->gained->activeSelf());
    EXPECT_FALSE(day1->player->isPlaying());
    EXPECT_EQ(LedgerSaves::Writes(), 1) << "the grant and the claimed day in one write";
    // Parsed from the stored text rather than taken from Record(), which shows that the one write
    // holds the claimed day; the stored coin count below shows the same for the grant.
    const nlohmann::json stored = nlohmann::json::parse(Stored("SignInSaveData"));
    EXPECT_EQ(stored["signInDays"], 1);
    EXPECT_EQ(stored["lastSgnInDay"], 1);
    EXPECT_EQ(StoredCount("1001"), coin + 100);

    // The whole list of tips is compared, so this also shows that the successful claim gave no
    // tip.
    day1->Click();
    page->entrys[1]->Click();
    EXPECT_EQ(tips, (std::vector<std::string>{"QD_Claimed", "QD_Unclaimable"}));
    EXPECT_EQ(Count("1001"), coin + 100) << "nothing more on the same login day";

    // Shown again on the same login day: day 2 is next but not highlighted.
    CloseSignIn();
    page = OpenSignIn();
    // CanGain marks the next day in line, derived from the number of claimed days. It does not
    // promise a claim today: that shows in the highlight and in what a click does.
    EXPECT_EQ(States(page), (std::vector<S>{S::Gained, S::CanGain, S::NotGain, S::NotGain, S::NotGain}));
    EXPECT_FALSE(page->entrys[1]->player->isPlaying());
    page->entrys[1]->Click();
    EXPECT_EQ(tips.back(), "QD_Unclaimable");
    EXPECT_EQ(Record()->signInDays, 1);
}

// Claims on login days 1, 3, 4, 8 and 9 complete the sign-in; days without a
// claim are skipped; after five the sign-in stays complete.
TEST_F(SignInTest, ClaimsOverLoginDaysCompleteTheFiveDays) {
    // The last two fields are the state expected after the step, whether or not it claims.
    struct Step {
        int loginDay;
        bool claim;
        int daysAfter;
        bool completeAfter;
    };
    // Complete means "nothing left to claim today": true after a claim, false on day 2 where none
    // was made, and true on day 10 without a claim because all five are done.
    const Step steps[] = {
        {1, true, 1, true},  {2, false, 1, false}, {3, true, 2, true},  {4, true, 3, true},
        {5, false, 3, false}, {8, true, 4, true},  {9, true, 5, true},  {10, false, 5, true},
    };
    int coin = Count("1001");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.loginDay);
        LoginDay(s.loginDay);
        SignInPage* page = OpenSignIn();
        ASSERT_NE(page, nullptr);
        // Read before the click, since the claim raises it. With n = 2, entries 0 and 1 are
        // Gained, 2 is CanGain, 3 and 4 are NotGain. With n = 5 all are Gained and no entry is
        // left to click, so such a step must not claim.
        const int n = Record()->signInDays;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(page->entrys[i]->status, i < n ? S::Gained : i == n ? S::CanGain : S::NotGain) << i;
        if (s.claim) {
            page->entrys[n]->Click();
            coin += 100 * (n + 1);
        }
        EXPECT_EQ(Record()->signInDays, s.daysAfter);
        EXPECT_EQ(Count("1001"), coin);
        EXPECT_EQ(SignInSaveData::CheckCompleteSignIn(), s.completeAfter);
        CloseSignIn();
    }
}

TEST_F(SignInTest, TheButtonOpensThePageAndItsRedDotFollowsTheCompletion) {
    auto* go = engine::GameObject::Create("SignInBtn");
    auto* dot = engine::GameObject::Create("RedDot");
    // Nothing hands the dot to the button; it only has to be a child of the button's object, in
    // place before the component is added.
    dot->transform()->SetParent(go->transform(), false);
    SignInBtn* button = go->AddComponent<SignInBtn>();
    LoginDay(1);
    // 70 frames are about 1.17 s, a little more than the second within which the button must have
    // looked again.
    Frames(70, 1.0f / 60.0f);
    EXPECT_TRUE(button->ShowRedDot());
    EXPECT_TRUE(dot->activeSelf()) << "the template's dot keeps its look while a claim is open";
    // Claimed without the page, so the button has to notice the changed record by itself.
    SignInSaveData::SignIn();
    Frames(70, 1.0f / 60.0f);
    EXPECT_FALSE(button->ShowRedDot()) << "within about a second of the claim";
    EXPECT_FALSE(dot->activeSelf());
    LoginDay(2);
    Frames(70, 1.0f / 60.0f);
    EXPECT_TRUE(dot->activeSelf());

    button->Click();
    Frames(5, 1.0f / 60.0f);
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_SignInPage), nullptr);
}

TEST_F(SignInTest, ADayWithoutItsRowGrantsNothingAndIsNotCounted) {
    savetest::LogLines log;
    LoginDay(1);
    SignInPage* page = OpenSignIn();
    ASSERT_NE(page, nullptr);
    // Changed after the entry has started, so it still counts as claimable and only the row lookup
    // on the click fails.
    page->entrys[0]->signInID = "SignIn_9";
    const int coin = Count("1001");
    page->entrys[0]->Click();
    EXPECT_EQ(Count("1001"), coin);
    EXPECT_EQ(Record()->signInDays, 0);
    EXPECT_EQ(tips.back(), "QD_Unclaimable");
    EXPECT_TRUE(log.HasError("sign-in: TblSignInConfig has no row \"SignIn_9\""));
}

}  // namespace
}  // namespace dailytest
