// The daily task page and the seven-day event page on their shipped
// templates over small task tables: tab contents and display order, the
// milestones on the points bar, the renewal countdown, claims and advertisement
// completions from the elements, the day tabs and their locks, event points
// shown as a number, shared seven-day counts, and a page shown again.
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "foundation/TimeUtil.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/localisation/TextFormat.h"
#include "framework/ui/UIButtons.h"
#include "meta/taskpages/TaskPages.h"
#include "meta/tasks/GameSystem_TaskSystem.h"
#include "player/ledger/PlayerConfig.h"
#include "player/progression/RedPointMgrSystem.h"
#include "player/save/ProgressSaveData.h"
#include "tests/meta/MetaPageFixture.h"

namespace metapagetest {
namespace {

using T = cfg::E_AllTaskType;
using Quarn::ScriptedAdOutcome;

// The task tables name the amount intValue, unlike the price lists of the talent tables.
nlohmann::json Rewards(std::initializer_list<std::pair<const char*, int>> r) {
    nlohmann::json a = nlohmann::json::array();
    for (auto [id, n] : r) a.push_back({{"id", id}, {"intValue", n}});
    return a;
}
// Serves both the daily and the seven-day table; the file name selects whose columns fill the rest
// of the row. refreshDays is the period (1 or 7) in the daily table and the event day in the
// seven-day one.
nlohmann::json TaskRow(const char* file, const char* id, int days, T type, int target, nlohmann::json rewards,
                       bool ads = false) {
    return ledgertest::Row(file, {{"id", id}, {"refreshDays", days}, {"completeConditions", static_cast<int>(type)},
                                  {"conditionValues", target}, {"rewardsList", rewards}, {"adsFinish", ads},
                                  {"description", std::string("Desc_") + id}});
}

class TaskPagesTest : public MetaPageFixture {
protected:
    // The base runs first, so the hook is set on a fixture that is ready. Tips arrive here as
    // dictionary keys, not as finished text.
    void SetUp() override {
        MetaPageFixture::SetUp();
        MetaTaskPages::RegisterComponents();
        TaskPageNeighbours::Get().showDictTips = [this](const std::string& k) { tips.push_back(k); };
    }
    // The pages go before the task system, because their elements are subscribed to its tasks. The
    // null checks allow for a test that ends before StartTasks, and the pointers are cleared so
    // that a test can call this and SetUp again in its own body.
    void TearDown() override {
        TaskPageNeighbours::Reset();
        UIModule::ResetInstance();
        if (tasks) tasks->ReleaseSystem();
        tasks.reset();
        if (dots) dots->ReleaseSystem();
        dots.reset();
        MetaPageFixture::TearDown();
    }

    // Daily: D_kill (KillMonster 5), D_ad (WatchAd 2, by advertisement), D_win
    // (LevelFinish 2), D_play (play time, daily), W_play (play time, weekly),
    // W_shop (weekly); milestones of 100 and 200 daily points and 50 weekly.
    // Seven-day: C1 and C3 (one kill count), C1b (points "IA00004" and coins), C2.
    void StartTasks(int eventDay, bool cache = false) {
        nlohmann::json items = ledgertest::Items();
        // Adds the three kinds of points: type 7 for daily, 8 for weekly and 12 for the seven-day
        // event. The milestone tables below refer to these numbers in their Item column.
        for (auto [id, type] : {std::pair{"1007", 7}, std::pair{"1008", 8}, std::pair{"IA00004", 12}})
            items.push_back(ledgertest::Row("tbl_tblitem", {{"id", id}, {"itemType", type}}));
        const char* daily = "tbl_tbldailytaskconfig";
        const char* carnival = "tbl_tblcarnivaldailytaskconfig";
        // The tables are small enough to follow by hand. Each tab has its own tasks, both
        // play-time tasks share a kind but not a period, and the largest milestone of each kind of
        // points (200, 50 and 80) is the full length of its bar.
        Start({{"tbl_tblitem", items},
               {daily, nlohmann::json::array(
                           {TaskRow(daily, "D_kill", 1, T::KillMonster, 5, Rewards({{"1001", 50}, {"1007", 10}})),
                            TaskRow(daily, "D_ad", 1, T::WatchAd, 2, Rewards({{"1002", 3}}), true),
                            TaskRow(daily, "D_win", 1, T::LevelFinish, 2, Rewards({{"1001", 1}})),
                            TaskRow(daily, "D_play", 1, T::DailyPlayTime, 30, Rewards({{"1001", 1}})),
                            TaskRow(daily, "W_play", 7, T::DailyPlayTime, 300, Rewards({{"1001", 1}})),
                            TaskRow(daily, "W_shop", 7, T::BuyShop2, 3, Rewards({{"1008", 20}}))})},
               {"tbl_tblactivitytaskconfig",
                ledgertest::Rows("tbl_tblactivitytaskconfig",
                                 {{{"id", "A_D1"}, {"refreshDays", 1}, {"Item", 7}, {"number", 100}, {"rewardsList", Rewards({{"1002", 1}})}},
                                  {{"id", "A_D2"}, {"refreshDays", 1}, {"Item", 7}, {"number", 200}, {"rewardsList", Rewards({{"1002", 2}})}},
                                  {{"id", "A_W1"}, {"refreshDays", 7}, {"Item", 8}, {"number", 50}, {"rewardsList", Rewards({{"1002", 2}})}}})},
               {carnival, nlohmann::json::array(
                              {TaskRow(carnival, "C1", 1, T::CarnivalKillMonster, 100, Rewards({{"1001", 10}})),
                               TaskRow(carnival, "C1b", 1, T::CarnivalGetCoin, 100, Rewards({{"IA00004", 20}, {"1001", 5}})),
                               TaskRow(carnival, "C2", 2, T::CarnivalUseDiamond, 50, Rewards({{"1001", 10}})),
                               TaskRow(carnival, "C3", 3, T::CarnivalKillMonster, 500, Rewards({{"1001", 20}}))})},
               {"tbl_tblcarnivalactivitytaskconfig",
                ledgertest::Rows("tbl_tblcarnivalactivitytaskconfig",
                                 {{{"id", "CA1"}, {"Item", 12}, {"number", 40}, {"isSuperReward", false}, {"rewardsList", Rewards({{"1002", 5}})}},
                                  {{"id", "CA2"}, {"Item", 12}, {"number", 80}, {"isSuperReward", true},
                                   {"rewardsList", Rewards({{"3007", 4}})}}})}});
        // Day 1 means registered today at midnight. For day 4 the time goes back 24 * 3 = 72
        // hours.
        SaveDataModule::GameSave()->carnivalRegisterTime =
            Quarn::DateClock::LocalNow().Date().AddHours(-24.0 * (eventDay - 1));
        module->progressStrategy.LoadData();
        // The red dots and the tasks are both set up, with the tables loaded into the tasks,
        // before GameDataLoaded goes out, so both are there to hear it. The pages come last, since
        // they read the finished tasks.
        MetaTasks::Install();
        dots = std::make_unique<RedPointMgrSystem>();
        dots->InitSystem();
        tasks = std::make_unique<GameSystem_TaskSystem>();
        tasks->InitSystem();
        tasks->OnDataTableLoaded();
        EventModule::BroadCast<E_GameEvent::GameDataLoaded>();
        StartUI(E_UIPageType::UI_DailyTaskPage, "UI/Pages/Meta/UI_DailyTaskPage", cache,
                {{E_UIPageType::UI_CarnivalTaskPage, "UI/Pages/Meta/UI_CarnivalTaskPage"},
                 {E_UIPageType::UI_CommonTipPage, "UI/Pages/Meta/UI_CommonTipPage"}});
    }

    // Looks the task up by id on every call. Tests should not keep the pointer over a renewal,
    // which puts new tasks in place of the old ones.
    BaseRuntimeTaskInfo* Task(const std::string& id) { return tasks->FindTask(id); }
    // Raises the progress to the target and leaves the reward unclaimed, which is the claimable
    // state.
    void Complete(const std::string& id) { Task(id)->CurrentProgress(Task(id)->TargetProgress()); }
    std::vector<std::string> Order(const std::vector<BaseRuntimeTaskInfo*>& list) {
        std::vector<std::string> out;
        for (auto* t : list) out.push_back(t->TaskId);
        return out;
    }
    // The lists hold weak references and keep elements for reuse, so both destroyed and hidden
    // ones are left out. The order stays that of the list.
    template <class E>
    std::vector<E*> Shown(const std::vector<engine::WeakRef<E>>& list) {
        std::vector<E*> out;
        for (auto& r : list)
            if (E* e = r.Get(); e && e->gameObject()->activeSelf()) out.push_back(e);
        return out;
    }

    // Declared before the tasks, so that even without TearDown the tasks would be destroyed first,
    // the same order TearDown uses.
    std::unique_ptr<RedPointMgrSystem> dots;
    std::unique_ptr<GameSystem_TaskSystem> tasks;
};

TEST_F(TaskPagesTest, TheDailyPageOrdersClaimableTasksFirstAndClaimedLast) {
    StartTasks(1);
    // D_win is left claimable and D_kill is claimed as well, while D_ad is untouched. That gives
    // one task in each of the three groups.
    Complete("D_win");
    Complete("D_kill");
    ASSERT_TRUE(Task("D_kill")->Claim());
    auto* page = Open<UIDailyTaskPage>(E_UIPageType::UI_DailyTaskPage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->tab, 0);
    EXPECT_EQ(page->titleText->text(), LanguageUtil::GetText("Task_Daily"));
    // Claimable (D_win), in progress (D_ad), claimed (D_kill); the play-time task is on its own tab.
    EXPECT_EQ(Order(page->dailyTaskInfos), (std::vector<std::string>{"D_win", "D_ad", "D_kill"}));
    // The rows follow the sorted list: row 0 is D_win, row 1 D_ad and row 2 D_kill.
    auto shown = Shown(page->dailyEles);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_TRUE(Visible(shown[0]->btnReward));
    EXPECT_FALSE(Visible(shown[0]->objRewarded));
    EXPECT_FALSE(Visible(shown[0]->btnGoto));  // the go-to shows only while in progress
    EXPECT_EQ(shown[0]->progressTxt->text(), "2/2");
    EXPECT_TRUE(Visible(shown[2]->objRewarded));
    EXPECT_FALSE(Visible(shown[2]->btnReward));
    // An advertisement task shows its advertisement button, never the go-to.
    EXPECT_TRUE(Visible(shown[1]->btnAds));
    EXPECT_FALSE(Visible(shown[1]->btnGoto));
    // The table is untouched: its own order stays.
    EXPECT_EQ(tasks->dailyTaskInfos().front()->TaskId, "D_kill");
}

TEST_F(TaskPagesTest, TabsListTheirPeriodsAndThePlayTimeTabListsBoth) {
    StartTasks(1);
    auto* page = Open<UIDailyTaskPage>(E_UIPageType::UI_DailyTaskPage);
    ASSERT_NE(page, nullptr);
    // states has one entry per tab, where 0 marks the shown tab and 1 the others.
    struct Case {
        int tab;
        std::vector<std::string> tasks;
        std::vector<int> states;
        bool playRoot;
        cfg::E_ItemType points;
        int maxActivity;
    };
    // The page opens on tab 0, so the round starts at 1 and ends at 0 to make every click a real
    // change. Returning to 0 also shows that the play-time view is left again.
    for (const Case& c : {Case{1, {"W_shop"}, {1, 0, 1}, false, cfg::E_ItemType::WeekActivity, 50},
                          Case{2, {"D_play", "W_play"}, {1, 1, 0}, true, cfg::E_ItemType::WeekActivity, 50},
                          Case{0, {"D_kill", "D_ad", "D_win"}, {0, 1, 1}, false, cfg::E_ItemType::Activity, 200}}) {
        page->OnTabClick(c.tab);
        // Both lists are sorted by id, since only the contents matter here; the display order has
        // its own test.
        std::vector<std::string> got = Order(page->dailyTaskInfos);
        std::sort(got.begin(), got.end());
        std::vector<std::string> want = c.tasks;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.tab;
        EXPECT_EQ(page->tabStates, c.states) << c.tab;
        EXPECT_EQ(Visible(page->PlayTimeRootObj), c.playRoot) << c.tab;
        EXPECT_EQ(Visible(page->DailyRootObj), !c.playRoot) << c.tab;
        // The play-time tab counts weekly points even though one of its two tasks is daily.
        EXPECT_EQ(page->activityResType, c.points) << c.tab;
        EXPECT_EQ(page->maxActivity, c.maxActivity) << c.tab;
        // The lists have different lengths, so this also catches rows of the previous tab that
        // were left showing.
        EXPECT_EQ(Shown(page->dailyEles).size(), c.tasks.size()) << c.tab;
        for (auto* e : Shown(page->dailyEles))
            if (e->m_dailyRuntimeInfo->TaskType == T::DailyPlayTime) {
                // Play time grows by itself, so there is no place to send the player to.
                EXPECT_FALSE(Visible(e->btnGoto));
            }
    }
}

TEST_F(TaskPagesTest, MilestonesSitOnThePointsBarByTheirShareOfTheLargest) {
    StartTasks(1);
    auto* page = Open<UIDailyTaskPage>(E_UIPageType::UI_DailyTaskPage);
    ASSERT_NE(page, nullptr);
    // The weekly milestone is not among them, as the page opens on the daily tab.
    auto els = Shown(page->activityEles);
    ASSERT_EQ(els.size(), 2u);
    const float w = page->activityTaskRoot->rect().width;
    // With a width of 0 both positions would be 0 and the checks below would prove nothing.
    ASSERT_GT(w, 0.0f);
    auto x = [](UIDailyActivityElement* e) {
        return e->gameObject()->GetComponent<engine::RectTransform>()->anchoredPosition().x;
    };
    EXPECT_FLOAT_EQ(x(els[0]), 0.0f);  // 100 of 200: the centre
    // Positions are measured from the centre: (200 / 200 - 0.5) * w is the right end, as (100 /
    // 200 - 0.5) * w is the middle.
    EXPECT_FLOAT_EQ(x(els[1]), w / 2.0f);
    EXPECT_EQ(els[0]->m_activityAmount->text(), "100");
    // Points fill the bar and reach a milestone, which is then claimed by a click.
    ASSERT_TRUE(AccountUtil::ModifyAccountItemCount("1007", 150, "test"));
    // 150 of 200 points, shown on the open page with no tab change. It passes the milestone of 100
    // and not the one of 200.
    EXPECT_FLOAT_EQ(page->activityBar->fillAmount(), 0.75f);
    EXPECT_EQ(page->txtActiveCount->text(), "150");
    EXPECT_TRUE(Visible(els[0]->m_imgFinished));
    EXPECT_TRUE(Visible(els[1]->m_imgNormal));
    // Compared with the count before the click, so the starting balance does not matter.
    const int diamonds = Count("1002");
    els[0]->btnGetReward->Click();
    EXPECT_EQ(Count("1002"), diamonds + 1);
    EXPECT_TRUE(Visible(els[0]->m_imgOpen));
    els[0]->btnGetReward->Click();  // claimed: nothing more
    EXPECT_EQ(Count("1002"), diamonds + 1);
    // A milestone not reached shows its preview bubble.
    els[1]->btnGetReward->Click();
    EXPECT_TRUE(Visible(els[1]->m_rewardPreview));
}

TEST_F(TaskPagesTest, TheCountdownRunsToTheRenewalOfTheShownPeriod) {
    StartTasks(1);
    // The start day is moved back before the page opens, because the page works out timePass from
    // it while opening.
    SaveDataModule::TaskSave()->taskStartDay = static_cast<int32_t>(TimeUtil::GetCurrentTime(ETimeUnit::DAYS) - 3);
    auto* page = Open<UIDailyTaskPage>(E_UIPageType::UI_DailyTaskPage);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->timePass, 3);
    // The daily tab counts down to the next reset hour, whatever day of the week's period it is.
    const int64_t s = TimeUtil::GetSecondsToTargetTime(PlayerConfig()->TblGlobal.GameSystemRefreshDate());
    auto text = [](int64_t sec) { return FormatText(LanguageUtil::GetText("1125"), {TimeUtil::SecondToStringV2(sec)}); };
    EXPECT_EQ(page->RefreshTimeText->text(), text(s));
    // 7 - 1 - 3 leaves 3 whole days, 259200 seconds, on top of the time to the next reset.
    page->OnTabClick(1);  // weekly: 7 - 1 - 3 days beyond the next reset
    EXPECT_EQ(page->RefreshTimeText->text(), text(s + 3 * 86400));
}

TEST_F(TaskPagesTest, ClaimsAndAdvertisementsFromTheElements) {
    StartTasks(1);
    auto* page = Open<UIDailyTaskPage>(E_UIPageType::UI_DailyTaskPage);
    ASSERT_NE(page, nullptr);
    // The elements are found by task id, since their places change with the sorting.
    UIDailyTaskElement* ad = nullptr;
    UIDailyTaskElement* win = nullptr;
    for (auto* e : Shown(page->dailyEles)) {
        if (e->m_dailyRuntimeInfo->TaskId == "D_ad") ad = e;
        if (e->m_dailyRuntimeInfo->TaskId == "D_win") win = e;
    }
    ASSERT_NE(ad, nullptr);
    ASSERT_NE(win, nullptr);
    // A claim before the target does nothing.
    win->OnReward();
    EXPECT_FALSE(Task("D_win")->rewarded);
    // Progress reaches the element through its subscription.
    Task("D_win")->UpdateProgress(2);
    EXPECT_EQ(win->progressTxt->text(), "2/2");
    EXPECT_TRUE(Visible(win->btnReward));
    const int coins = Count("1001");
    win->btnReward->Click();
    EXPECT_TRUE(Task("D_win")->rewarded);
    EXPECT_EQ(Count("1001"), coins + 1);
    EXPECT_EQ(Order(page->dailyTaskInfos).back(), "D_win");  // re-sorted after the claim
    // A failed advertisement leaves the task; a watched one completes and claims it at once.
    rewardAd->script.push_back(ScriptedAdOutcome::ShowFail);
    // Only one outcome is scripted, so the failure is used up by this showing and the next one
    // goes through.
    ad->btnAds->Click();
    ASSERT_TRUE(DeliverAd());
    EXPECT_FALSE(Task("D_ad")->rewarded);
    ad->btnAds->Click();
    ASSERT_TRUE(DeliverAd());
    EXPECT_TRUE(Task("D_ad")->rewarded);
    // A single watched advertisement brings the progress to the full target of 2.
    EXPECT_EQ(Task("D_ad")->CurrentProgress(), 2);
    // Both showings are counted, the failed one too, so the second click really asked for a new
    // advertisement.
    EXPECT_EQ(rewardAd->shownIds.size(), 2u);
    // The go-to closes the page.
    UIDailyTaskElement* any = Shown(page->dailyEles).front();
    any->OnGoto();
    // Closing takes effect over the next frames, so the page is looked for after them.
    Frames(2, 0.01f);
    EXPECT_EQ(ui->FindOpenedPage(E_UIPageType::UI_DailyTaskPage), nullptr);
}

TEST_F(TaskPagesTest, APageShownAgainListsItsTasksOnceAndDropsItsSubscriptions) {
    StartTasks(1, /*cache=*/true);
    auto* page = Open<UIDailyTaskPage>(E_UIPageType::UI_DailyTaskPage);
    ASSERT_NE(page, nullptr);
    // One listener is the row's own. It is the figure to return to after the reopening.
    EXPECT_EQ(Task("D_win")->ProgressListenerCount(), 1u);
    ui->ClosePage(E_UIPageType::UI_DailyTaskPage);
    Frames(2, 0.01f);
    // A closed page stays in memory when cached, so it has to unsubscribe itself. If it did not,
    // each reopening would add a listener and update hidden rows.
    EXPECT_EQ(Task("D_win")->ProgressListenerCount(), 0u);
    auto* again = Open<UIDailyTaskPage>(E_UIPageType::UI_DailyTaskPage);
    ASSERT_EQ(again, page);
    EXPECT_EQ(Shown(again->dailyEles).size(), 3u);
    EXPECT_EQ(Shown(again->activityEles).size(), 2u);
    EXPECT_EQ(Task("D_win")->ProgressListenerCount(), 1u);
    // Counts what is active under the root, which also finds rows that have dropped out of the
    // page's own list.
    size_t children = 0;
    for (engine::Transform* t : again->dailyTaskRoot->children())
        if (t->gameObject()->activeSelf()) ++children;
    EXPECT_EQ(children, 3u);
}

TEST_F(TaskPagesTest, ARenewalRebindsTheRowsToTheNewTasks) {
    StartTasks(1);
    // Without this first call there would be no running period, and the later call would start one
    // instead of renewing it.
    tasks->OnNewDayReset();  // the first day: the task period starts
    Complete("D_win");
    auto* page = Open<UIDailyTaskPage>(E_UIPageType::UI_DailyTaskPage);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(Order(page->dailyTaskInfos).front(), "D_win");
    // A full day puts the clock past the next reset at whatever hour the test starts.
    clock->Advance(Quarn::TimeSpan::FromHours(24));
    tasks->OnNewDayReset();  // the daily tasks go back to their pool and new ones start
    // The pointers are compared, not the ids: a row still bound to yesterday's task would have the
    // right id and the wrong object.
    for (auto* e : Shown(page->dailyEles))
        EXPECT_EQ(e->m_dailyRuntimeInfo, Task(e->m_dailyRuntimeInfo->TaskId)) << e->m_dailyRuntimeInfo->TaskId;
    for (auto* e : Shown(page->activityEles))
        EXPECT_EQ(e->m_ActivityTaskInfo, Task(e->m_ActivityTaskInfo->TaskId));
    // D_win was complete before the renewal, so 0 shows that the new task did not take over the
    // old progress.
    EXPECT_EQ(Task("D_win")->CurrentProgress(), 0);
    UIDailyTaskElement* win = nullptr;
    for (auto* e : Shown(page->dailyEles))
        if (e->m_dailyRuntimeInfo->TaskId == "D_win") win = e;
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->progressTxt->text(), "0/2");
    // The rows must also have moved their subscriptions. Text that was merely redrawn once would
    // stay at 0/2 here.
    Task("D_win")->UpdateProgress(1);
    EXPECT_EQ(win->progressTxt->text(), "1/2");
}

TEST_F(TaskPagesTest, SevenDayTabsOpenOnePerEventDay) {
    struct Case {
        int eventDay;
        int open;      // tabs without a lock cover
        int selected;  // tab index switched on
    };
    // Each event day opens one more tab and selects the newest. Day 9 is beyond the last tab, so
    // it stops at seven open tabs with index 6 selected.
    for (Case c : {Case{1, 1, 0}, Case{4, 4, 3}, Case{9, 7, 6}}) {
        StartTasks(c.eventDay);
        auto* page = Open<UICarnivalTaskPage>(E_UIPageType::UI_CarnivalTaskPage);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->m_DailyTabs.size(), 7u);
        int open = 0, on = -1;
        for (size_t i = 0; i < 7; ++i) {
            UICarnivalDailyTab* tab = page->m_DailyTabs[i].Get();
            // TabBtn covers a tab that is still locked and takes its clicks, so a tab without it
            // is open.
            if (!Visible(tab->TabBtn)) ++open;
            if (tab->Tab->isOn()) on = static_cast<int>(i);
            // The seven labels use consecutive keys, 1003 to 1009.
            EXPECT_EQ(tab->tabText1->text(), LanguageUtil::GetText("CTKJM" + std::to_string(1003 + i)));
        }
        EXPECT_EQ(open, c.open) << c.eventDay;
        EXPECT_EQ(on, c.selected) << c.eventDay;
        EXPECT_EQ(page->shownDay, c.selected + 1) << c.eventDay;
        if (c.eventDay == 1) {
            // Day 2 is still locked on day 1. Clicking its cover gives the tip, and the list
            // checked below is still that of day 1.
            page->m_DailyTabs[1].Get()->TabBtn->Click();
            EXPECT_EQ(tips, std::vector<std::string>{"JNH_10001"});
            EXPECT_EQ(Order(page->dailyTaskInfos), (std::vector<std::string>{"C1b", "C1"}));  // by task kind
        }
        // Each case needs a save with another registration day, so the whole fixture is taken down
        // and set up again. The last round leaves it set up for the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(TaskPagesTest, SevenDayTasksShowPointsAsANumberAndShareTheirKindsCount) {
    // On day 3 the tabs of days 1 to 3 are open, which allows switching between the two kill
    // tasks.
    StartTasks(3);
    auto* page = Open<UICarnivalTaskPage>(E_UIPageType::UI_CarnivalTaskPage);
    ASSERT_NE(page, nullptr);
    page->InitCarnivalTask(1);
    UICarnivalTaskElement* c1b = nullptr;
    UICarnivalTaskElement* c1 = nullptr;
    for (auto* e : Shown(page->m_TaskElements)) {
        if (e->m_TaskInfo->TaskId == "C1b") c1b = e;
        if (e->m_TaskInfo->TaskId == "C1") c1 = e;
    }
    ASSERT_NE(c1b, nullptr);
    ASSERT_NE(c1, nullptr);
    // The points are taken out of the reward list and shown as a number, so of the two rewards
    // only the coins become an item.
    EXPECT_EQ(c1b->ActivityAmount->text(), "20");
    ASSERT_EQ(c1b->Items.size(), 1u);  // the coins only
    EXPECT_EQ(c1b->Items[0].Get()->ResId, "1001");
    EXPECT_TRUE(Visible(c1b->GotoBtn));
    EXPECT_FALSE(Visible(c1b->AdsBtn));
    // Kills count once for both kill tasks of days 1 and 3.
    tasks->UpdateTaskProgressByTaskType(T::CarnivalKillMonster, 40);
    EXPECT_EQ(c1->progressTxt->text(), "40/100");
    // Shows day 3 through the same elements. c1 and c1b must not be used as the rows of day 1
    // after this.
    page->InitCarnivalTask(3);
    auto shown = Shown(page->m_TaskElements);
    ASSERT_EQ(shown.size(), 1u);
    // The 40 kills made while day 1 was showing count against this task's own target of 500.
    EXPECT_EQ(shown[0]->progressTxt->text(), "40/500");
    // Points fill the bar; the last milestone's number is the maximum.
    EXPECT_EQ(page->maxActivity, 80);
    ASSERT_TRUE(AccountUtil::ModifyAccountItemCount("IA00004", 40, "test"));
    // 40 of the 80 points that the last milestone asks for.
    EXPECT_FLOAT_EQ(page->ActivityBar->fillAmount(), 0.5f);
    EXPECT_EQ(page->txtActiveCount->text(), "40");
}

TEST_F(TaskPagesTest, ASuperMilestoneNotReachedOpensTheItemTip) {
    StartTasks(1);
    // No event points have been earned yet, so neither milestone is reached and a click can only
    // preview.
    auto* page = Open<UICarnivalTaskPage>(E_UIPageType::UI_CarnivalTaskPage);
    ASSERT_NE(page, nullptr);
    ASSERT_GE(page->ActivityElements.size(), 2u);
    UIDailyActivityElement* plain = page->ActivityElements[0];
    UIDailyActivityElement* super = page->ActivityElements[1];
    // The same element class serves the daily page; a set seven-day config is what tells that it
    // was filled from the event's table.
    ASSERT_NE(super->m_CarnivalActivityConfig, nullptr);
    EXPECT_EQ(super->m_activityAmount->text(), "80");
    super->OnClick();
    // The tip is a page of its own and opens over some frames, unlike the bubble, which is checked
    // right after its click.
    Frames(5, 0.01f);
    EXPECT_NE(ui->FindOpenedPage(E_UIPageType::UI_CommonTipPage), nullptr);
    EXPECT_FALSE(Visible(super->m_rewardPreview));
    // The milestone that is no super reward keeps the bubble, so the difference comes from the
    // table's isSuperReward column.
    plain->OnClick();
    EXPECT_TRUE(Visible(plain->m_rewardPreview));
}

}  // namespace
}  // namespace metapagetest
