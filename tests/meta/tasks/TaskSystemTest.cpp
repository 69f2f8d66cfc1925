// The task system over small tables, the red dots and a real save module:
// events advance tasks by kind, claims are saved with their grants, tasks
// renew by their periods and the seven-day tasks of a kind share one count.
#include "battle/units/BattleActor.h"
#include "config/records/UnitConfig.h"
#include "foundation/TimeUtil.h"
#include "meta/tasks/GameSystem_TaskSystem.h"
#include "player/ledger/PlayerConfig.h"
#include "player/progression/RedPointMgrSystem.h"
#include "player/save/ProgressSaveData.h"
#include "tests/player/ledger/LedgerFixture.h"

namespace ledgertest {
namespace {

using T = cfg::E_AllTaskType;

// Each pair becomes one object, so Rewards({{"1001", 50}}) gives [{"id": "1001", "intValue": 50}],
// the shape the rewardsList column takes.
nlohmann::json Rewards(std::initializer_list<std::pair<const char*, int>> r) {
    nlohmann::json a = nlohmann::json::array();
    for (auto [id, n] : r) a.push_back({{"id", id}, {"intValue", n}});
    return a;
}

// The kind goes into the row as its integer value. The seven-day rows use the days argument
// differently from the daily table: there 1, 2 or 3 is the day of the event a task belongs to,
// while in the daily table 1 or 7 is the length of its period.
nlohmann::json TaskRow(const char* file, const char* id, int days, T type, int target, nlohmann::json rewards,
                       bool ads = false) {
    return Row(file, {{"id", id}, {"refreshDays", days}, {"completeConditions", static_cast<int>(type)},
                      {"conditionValues", target}, {"rewardsList", rewards}, {"adsFinish", ads}});
}

// The two systems exist only after StartTasks, and the helpers use them without a null check, so a
// test calls StartTasks before anything else.
class TaskSystemTest : public LedgerFixture {
protected:
    // The systems go down before the base fixture takes away what they run on. The probes are
    // reset here because they live outside the fixture and may hold closures that refer to locals
    // of a finished test.
    void TearDown() override {
        StopTasks();
        TaskBattleProbes::Reset();
        LedgerFixture::TearDown();
    }

    // Builds the tables, loads the save and brings up both systems. Restart runs it again on the
    // same store, so it must not set any progress itself.
    void StartTasks() {
        nlohmann::json items = Items();
        // The point items are added by hand because the milestone rows refer to them by item type,
        // not by id: the row with Item 7 counts item 1007, and the row with Item 12 counts item
        // 1012.
        for (auto [id, type] : {std::pair{"1007", 7}, std::pair{"1008", 8}, std::pair{"1012", 12}})
            items.push_back(Row("tbl_tblitem", {{"id", id}, {"itemType", type}}));
        const char* daily = "tbl_tbldailytaskconfig";
        const char* carnival = "tbl_tblcarnivaldailytaskconfig";
        // The rows are chosen to overlap. C1 and C3 have the same kind with targets 100 and 500,
        // to show a shared count, and D_kill listens to the same battles under its own kind.
        // Changing a target here changes the expected numbers in several tests.
        Start({{"tbl_tblitem", items},
               {daily, nlohmann::json::array(
                           {TaskRow(daily, "D_kill", 1, T::KillMonster, 5, Rewards({{"1001", 50}, {"1007", 10}})),
                            TaskRow(daily, "D_login", 1, T::DailyLogin, 1, Rewards({{"1007", 10}})),
                            TaskRow(daily, "D_ad", 1, T::WatchAd, 2, Rewards({{"1002", 3}}), true),
                            TaskRow(daily, "D_box", 1, T::OpenTowerBox, 3, Rewards({{"1001", 1}})),
                            TaskRow(daily, "D_win", 1, T::LevelFinish, 2, Rewards({{"1001", 1}})),
                            TaskRow(daily, "D_merge", 1, T::MergeFourth, 2, Rewards({{"1001", 1}})),
                            TaskRow(daily, "W_shop", 7, T::BuyShop2, 3, Rewards({{"1008", 20}})),
                            TaskRow(daily, "D_play", 1, T::DailyPlayTime, 3, Rewards({{"1001", 5}}))})},
               {"tbl_tblactivitytaskconfig",
                Rows("tbl_tblactivitytaskconfig",
                     {{{"id", "A_D1"}, {"refreshDays", 1}, {"Item", 7}, {"number", 20}, {"rewardsList", Rewards({{"1002", 1}})}},
                      {{"id", "A_W1"}, {"refreshDays", 7}, {"Item", 8}, {"number", 50}, {"rewardsList", Rewards({{"1002", 2}})}}})},
               {carnival, nlohmann::json::array(
                              {TaskRow(carnival, "C1", 1, T::CarnivalKillMonster, 100, Rewards({{"1012", 10}})),
                               TaskRow(carnival, "C1b", 1, T::CarnivalGetCoin, 100, Rewards({{"1012", 10}})),
                               TaskRow(carnival, "C2", 2, T::CarnivalUseDiamond, 50, Rewards({{"1012", 10}})),
                               TaskRow(carnival, "C3", 3, T::CarnivalKillMonster, 500, Rewards({{"1012", 20}})),
                               TaskRow(carnival, "C3b", 3, T::CarnivalLevelFinish, 4, Rewards({{"1012", 20}}))})},
               {"tbl_tblcarnivalactivitytaskconfig",
                Rows("tbl_tblcarnivalactivitytaskconfig",
                     {{{"id", "CA1"}, {"Item", 12}, {"number", 40}, {"isSuperReward", false}, {"rewardsList", Rewards({{"1002", 5}})}},
                      {{"id", "CA2"}, {"Item", 12}, {"number", 80}, {"isSuperReward", true},
                       {"rewardsList", Rewards({{"3007", 4}})}}})}});
        // The saved progress is loaded first, then the red dots come up, then the tasks. The
        // broadcast is last so that both systems already exist when it goes out.
        module->progressStrategy.LoadData();
        MetaTasks::Install();
        dots = std::make_unique<RedPointMgrSystem>();
        dots->InitSystem();
        tasks = std::make_unique<GameSystem_TaskSystem>();
        tasks->InitSystem();
        tasks->OnDataTableLoaded();
        EventModule::BroadCast<E_GameEvent::GameDataLoaded>();
    }
    // Releases in the reverse order of StartTasks. The null checks let TearDown call it for a test
    // that started nothing, and a second call does no harm because both pointers are empty by
    // then.
    void StopTasks() {
        if (tasks) tasks->ReleaseSystem();
        tasks.reset();
        if (dots) dots->ReleaseSystem();
        dots.reset();
    }
    // A process end and a new start on the same store.
    void Restart() {
        // The module stops only after the systems above it are gone. Pointers taken earlier from
        // Task or RecordOf must not be used after this call, since the objects behind them are
        // replaced.
        StopTasks();
        reward->ReleaseSystem();
        reward.reset();
        StopModule();
        StartTasks();
    }

    // Looks the task up anew on each call, because a renewal puts another object in its place. The
    // expectation names an unknown id but does not end the test, so callers should pass ids that
    // StartTasks has put in the tables.
    BaseRuntimeTaskInfo* Task(const std::string& id) {
        BaseRuntimeTaskInfo* t = tasks->FindTask(id);
        EXPECT_NE(t, nullptr) << id;
        return t;
    }
    int Progress(const std::string& id) { return Task(id)->CurrentProgress(); }
    // Reads the saved record, not the runtime task, so the two can be compared. It gives null when
    // nothing is recorded. The seven-day counts are not found here: they lie in a second
    // dictionary, keyed by kind.
    const TaskRecordData* RecordOf(const std::string& id) {
        return SaveDataModule::TaskSave()->taskRecordDataDic.Find(id);
    }
    // None means that the root or the node does not exist, which keeps a missing dot apart from
    // one that is merely hidden. The key is a hashed task id for the list nodes, a zero-based day
    // for the seven-day tabs and -1 for the weekly node.
    ERedPointState Dot(E_RedPoint root, E_RedPoint node, int key) {
        RedPoint* r = dots->GetRoot(root);
        RedPoint* n = r ? r->GetChild(node, key) : nullptr;
        return n ? n->state() : ERedPointState::None;
    }
    int64_t Today() { return TimeUtil::GetCurrentTime(ETimeUnit::DAYS); }
    // The clock moves first, so that the reset already sees the new day.
    void NextDay() {
        clock->Advance(Quarn::TimeSpan::FromHours(24));
        tasks->OnNewDayReset();
    }

    // Declared before the tasks so that it is destroyed after them, the same order as in
    // StopTasks.
    std::unique_ptr<RedPointMgrSystem> dots;
    std::unique_ptr<GameSystem_TaskSystem> tasks;
};

// The cases run in order on one task system, and each number is the total after the event, not the
// step. The won chapter expects 2 only because the won level before it had brought D_win to 1, so
// cases of one task cannot be reordered freely.
TEST_F(TaskSystemTest, GameEventsAdvanceTheTasksOfTheirKind) {
    StartTasks();
    ShopItemData dailyRow, goldRow;
    goldRow.isGolden = true;
    int mergedFrom = 3;
    bool adTower = false;
    // The probes answer in place of the actor and read the two locals by reference, so a later
    // case can change the answer without a new tower.
    TaskBattleProbes::Get().preHierarchy = [&](const BattleActor&) { return mergedFrom; };
    TaskBattleProbes::Get().isAD = [&](const BattleActor&) { return adTower; };
    engine::GameObject* go = engine::GameObject::Create("Tower");
    BattleActor* tower = go->AddComponent<BattleActor>();
    struct Case {
        const char* what;
        std::function<void()> event;
        const char* task;
        int progress;
    };
    // A case that repeats the number before it shows an event that must not count: the failed ad
    // leaves D_ad at 1, and spending 50 coins leaves C1b at 50. A box of ten counts as one
    // opening, and a diamond change of -30 counts as 30 spent.
    const std::vector<Case> cases = {
        {"an ad watched to the end", [] { EventModule::BroadCast<E_GameEvent::OnAdShowSuccess>(true); }, "D_ad", 1},
        {"an ad that failed", [] { EventModule::BroadCast<E_GameEvent::OnAdShowSuccess>(false); }, "D_ad", 1},
        {"a daily-shop purchase", [&] { EventModule::BroadCast<E_GameEvent::BuyShopItem>(&dailyRow); }, "W_shop", 1},
        {"a gold-shop purchase", [&] { EventModule::BroadCast<E_GameEvent::BuyShopItem>(&goldRow); }, "W_shop", 1},
        {"a box of ten",
         [] { EventModule::BroadCast<E_GameEvent::OpenShopBox>(cfg::E_ShopBoxType::RoleBox, 10); }, "D_box", 1},
        {"a won level", [] { EventModule::BroadCast<E_GameEvent::SettleLevle>(true, 2); }, "D_win", 1},
        {"a lost level", [] { EventModule::BroadCast<E_GameEvent::SettleLevle>(false, 2); }, "D_win", 1},
        {"a won chapter", [] { EventModule::BroadCast<E_GameEvent::OnChapterEnd>(1, 2, true); }, "D_win", 2},
        {"a merge from level 3", [&] { EventModule::BroadCast<E_GameEvent::CombineTower>(tower); }, "D_merge", 1},
        {"a merge of an ad tower",
         [&] {
             // Set inside the closure because the whole list is built before the first case runs.
             // The level is still 3 here, so the ad flag alone makes the difference.
             adTower = true;
             EventModule::BroadCast<E_GameEvent::CombineTower>(tower);
         },
         "D_merge", 1},
        {"a merge from level 2",
         [&] {
             // The flag is cleared again so that only the level can be the reason why this merge
             // does not count.
             adTower = false;
             mergedFrom = 2;
             EventModule::BroadCast<E_GameEvent::CombineTower>(tower);
         },
         "D_merge", 1},
        {"coins gained", [] { EventModule::BroadCast<E_GameEvent::ItemUpdateWithParam>(cfg::E_ItemType::Coin, 50); },
         "C1b", 50},
        {"coins spent", [] { EventModule::BroadCast<E_GameEvent::ItemUpdateWithParam>(cfg::E_ItemType::Coin, -50); },
         "C1b", 50},
        {"diamonds spent",
         [] { EventModule::BroadCast<E_GameEvent::ItemUpdateWithParam>(cfg::E_ItemType::Diamond, -30); }, "C2", 30},
        {"diamonds gained",
         [] { EventModule::BroadCast<E_GameEvent::ItemUpdateWithParam>(cfg::E_ItemType::Diamond, 30); }, "C2", 30},
        {"activity points (the milestone reads the ledger)",
         [] { AccountUtil::ModifyAccountItemCount("1007", 15, "task"); }, "A_D1", 15},
    };
    for (const Case& c : cases) {
        c.event();
        EXPECT_EQ(Progress(c.task), c.progress) << c.what;
    }
    // Login tasks follow the login count, the seven-day level task the unlocked level.
    EXPECT_EQ(Progress("D_login"), std::min(SaveDataModule::GameSave()->totalLoginDay, 1));
    // The task takes the unlocked level as its progress instead of adding one per win, and the
    // settle event makes it look. Level 3 stays under the target of 4, so the value is not a
    // clamped one.
    SaveDataModule::GameSave()->playerUnlockedLv = 3;
    EventModule::BroadCast<E_GameEvent::SettleLevle>(true, 2);
    EXPECT_EQ(Progress("C3b"), 3);
}

// Deaths are first added up in the progress data of the saved battle. Closing that battle hands
// the sums to the tasks.
TEST_F(TaskSystemTest, KillsOfABattleReachTheTasksWhenTheSavedBattleCloses) {
    StartTasks();
    // A complete sample row is the base, and only the tag is changed between the two
    // constructions, so the boss and the monster differ in nothing else.
    nlohmann::json unitRow = cfg::schema::SampleRow(*cfg::schema::FindTableByFile("tbl_tblunit"), 0);
    unitRow["tag"] = static_cast<int>(cfg::E_TagType::Boss);
    cfg::UnitConfig bossRow(unitRow);
    unitRow["tag"] = 0;
    cfg::UnitConfig monsterRow(unitRow);
    // The actor keeps a pointer to the row, so both rows must outlive the broadcasts below.
    auto unit = [](int camp, const cfg::UnitConfig* row, E_PropertyChangeReason reason) {
        BattleActor* u = engine::GameObject::Create("Unit")->AddComponent<BattleActor>();
        u->campId = camp;
        u->config = row;
        u->deathReson = reason;
        return u;
    };
    // Of the five deaths three count: two monsters and the boss, which is counted as a monster and
    // also as a boss. That gives 3 and 1.
    for (BattleActor* u : {unit(1, &monsterRow, E_PropertyChangeReason::Damage),
                           unit(1, &monsterRow, E_PropertyChangeReason::CritDamage),
                           unit(1, &bossRow, E_PropertyChangeReason::Damage),
                           unit(1, &monsterRow, E_PropertyChangeReason::KillSelf),  // removed itself
                           unit(0, &monsterRow, E_PropertyChangeReason::Damage)})  // the player's side
        EventModule::BroadCast<E_GameEvent::BattleActorDead>(u);
    EXPECT_EQ(ProgressHelper::Data()->KillMonsterCount, 3);
    EXPECT_EQ(ProgressHelper::Data()->KillBossCount, 1);
    EXPECT_EQ(Progress("D_kill"), 0);  // not before the battle closes
    // Passes the 3 kills to both kill kinds and sets the counters back to zero, so the same kills
    // cannot be handed on a second time.
    ProgressHelper::Invalid();
    EXPECT_EQ(Progress("D_kill"), 3);
    EXPECT_EQ(Progress("C1"), 3);
    EXPECT_EQ(Progress("C3"), 3);
    EXPECT_EQ(ProgressHelper::Data()->KillMonsterCount, 0);
    EXPECT_EQ(ProgressHelper::Data()->KillBossCount, 0);
}

TEST_F(TaskSystemTest, ProgressIsClampedToTheTargetAlsoAfterARestart) {
    StartTasks();
    tasks->UpdateTaskProgressByTaskType(T::KillMonster, 4);
    EXPECT_EQ(Progress("D_kill"), 4);
    // 4 and 3 make 7 against a target of 5: the task shows 5 and is complete, while the record
    // keeps the 7.
    tasks->UpdateTaskProgressByTaskType(T::KillMonster, 3);
    EXPECT_EQ(Progress("D_kill"), 5);
    EXPECT_EQ(Task("D_kill")->TaskState(), E_TaskState::Complete);
    EXPECT_EQ(RecordOf("D_kill")->CurrentProgress, 7);  // recorded before the clamp
    // The record is read back as 7, so loading has to clamp it again and work out the state from
    // it.
    Restart();
    EXPECT_EQ(Progress("D_kill"), 5);
    EXPECT_EQ(Task("D_kill")->TaskState(), E_TaskState::Complete);
    // A condition picks the tasks; a kind without tasks does nothing.
    tasks->UpdateTaskProgressByTaskType(T::OpenTowerBox, 1, [](const BaseRuntimeTaskInfo& t) { return t.TaskId != "D_box"; });
    // D_box is the only task of its kind and the condition turns it down, so nothing moves.
    EXPECT_EQ(Progress("D_box"), 0);
    // No row has this kind. The call only has to return, so there is no expectation after it.
    tasks->UpdateTaskProgressByTaskType(T::WipeAmount, 1);
}

TEST_F(TaskSystemTest, PlayTimeTasksCountWholeMinutesOfRunningTimeAndKeepThemAcrossARestart) {
    StartTasks();
    // Makes n separate calls, because one call with a large value would be cut to a single second.
    auto seconds = [&](int n, float each = 1.0f) {
        for (int i = 0; i < n; ++i) tasks->AddPlaySeconds(each);
    };
    seconds(59);
    EXPECT_EQ(Progress("D_play"), 0);
    seconds(1);
    EXPECT_EQ(Progress("D_play"), 1) << "a whole minute";
    // A frame after a stall (a suspended process) counts one second at most;
    // nothing negative counts.
    tasks->AddPlaySeconds(3600.0f);
    // After the first full minute the stall adds 1 second, the negative value adds 0 and the next
    // 58 calls bring the sum to 59, one short of the second minute.
    tasks->AddPlaySeconds(-5.0f);
    seconds(58);
    EXPECT_EQ(Progress("D_play"), 1);
    // Sixty short frames supply the missing second, so fractions have to be carried from call to
    // call.
    seconds(60, 1.0f / 60.0f);  // a second of frames
    EXPECT_EQ(Progress("D_play"), 2);
    EXPECT_EQ(RecordOf("D_play")->CurrentProgress, 2) << "recorded as it goes";
    // Restarted at 2 minutes, the task needs 60 more seconds to reach its target of 3.
    Restart();
    EXPECT_EQ(Progress("D_play"), 2);
    seconds(60);
    EXPECT_EQ(Task("D_play")->TaskState(), E_TaskState::Complete);
}

TEST_F(TaskSystemTest, SevenDayTasksOfOneKindShareOneCountPastTheirTargets) {
    StartTasks();
    // (kills of a closed battle, day-1 task of 100, day-3 task of 500, shared count)
    struct Step {
        int kills, c1, c3, shared;
    };
    // 80 and 50 make 130: C1 stops at its target of 100 while C3 shows all 130. Another 400 make
    // 530, where C3 stops at 500 and the shared count goes on.
    for (Step s : {Step{80, 80, 80, 80}, Step{50, 100, 130, 130}, Step{400, 100, 500, 530}}) {
        tasks->UpdateTaskProgressByTaskType(T::CarnivalKillMonster, s.kills);
        EXPECT_EQ(Progress("C1"), s.c1) << s.kills;
        EXPECT_EQ(Progress("C3"), s.c3) << s.kills;
        // The record is found by kind, not by task id, which is why one entry serves both C1 and
        // C3.
        const TaskRecordData* shared =
            SaveDataModule::TaskSave()->carnivalTaskRecordDataDic.Find(static_cast<int>(T::CarnivalKillMonster));
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(shared->CurrentProgress, s.shared) << s.kills;
    }
    // Claiming the day-1 task keeps the shared count; a restart reads it back.
    ASSERT_TRUE(Task("C1")->Claim());
    // The claim flag belongs to the single task and the count to the kind. Both must come back,
    // and the count must still be 530, not a value cut to a target.
    Restart();
    EXPECT_EQ(Progress("C1"), 100);
    EXPECT_TRUE(Task("C1")->rewarded);
    EXPECT_EQ(Progress("C3"), 500);
    EXPECT_EQ(SaveDataModule::TaskSave()->carnivalTaskRecordDataDic.Find(static_cast<int>(T::CarnivalKillMonster))
                  ->CurrentProgress,
              530);
}

TEST_F(TaskSystemTest, AClaimIsSavedTogetherWithItsGrantAndSurvivesARestart) {
    StartTasks();
    std::vector<std::string> rewarded;
    EventModule::AddListener<E_GameEvent::DailyTaskRewarded>(GameEventDeliver<E_GameEvent::DailyTaskRewarded>::FromClosure(
        [&rewarded](const std::string& id) { rewarded.push_back(id); }));
    EXPECT_FALSE(Task("D_kill")->Claim());  // not complete
    // Reaches the target of 5 exactly. The baselines are read after this step, so the differences
    // checked below come from the claim alone.
    tasks->UpdateTaskProgressByTaskType(T::KillMonster, 5);
    int coins = Count("1001");
    int64_t writes = LedgerSaves::Writes();
    int panels = reward->PanelRequests();
    // Drops earlier events, so that the last one sent must stem from this claim.
    analyticstest::Reset();
    ASSERT_TRUE(Task("D_kill")->Claim());
    // With two writes, a process end between them could leave a flag without its grant, or a grant
    // that can be claimed again.
    EXPECT_EQ(LedgerSaves::Writes(), writes + 1);  // flag and grants in one write
    EXPECT_EQ(Count("1001"), coins + 50);
    EXPECT_EQ(Count("1007"), 10);
    EXPECT_EQ(reward->PanelRequests(), panels + 1);
    EXPECT_EQ(Task("D_kill")->TaskState(), E_TaskState::Rewarded);
    EXPECT_EQ(rewarded, (std::vector<std::string>{"D_kill"}));
    ASSERT_FALSE(analyticstest::Sent().empty());
    // Taken as a copy, so claims made later in the test cannot change what is checked.
    const analyticstest::SentEvent sent = analyticstest::Sent().back();
    EXPECT_EQ(sent.name, "daily_ui_reward");
    EXPECT_EQ(sent.params["task_id"], "D_kill");
    EXPECT_EQ(sent.params["task_type"], 1);
    EXPECT_FALSE(Task("D_kill")->Claim());  // once only
    EXPECT_EQ(Count("1001"), coins + 50);
    // The stored documents agree with each other.
    EXPECT_EQ(StoredCount("1001"), coins + 50);
    // A plain text search is enough here, because D_kill is the only task claimed so far.
    EXPECT_NE(Stored("TaskData").find("\"rewarded\":true"), std::string::npos);

    // A completion by advertisement sets the target, then claims.
    ASSERT_TRUE(Task("D_ad")->CompleteByAd());
    // No ad event was sent in this test, so the step from 0 to the target of 2 comes from
    // CompleteByAd itself.
    EXPECT_EQ(Progress("D_ad"), 2);
    EXPECT_TRUE(Task("D_ad")->rewarded);

    Restart();
    EXPECT_EQ(Task("D_kill")->TaskState(), E_TaskState::Rewarded);
    EXPECT_EQ(Task("D_ad")->TaskState(), E_TaskState::Rewarded);
    // Loading a claimed task must not grant again: the coins stay at one reward of 50, and item
    // 1002 at the 3 from D_ad.
    EXPECT_EQ(Count("1001"), coins + 50);
    EXPECT_EQ(Count("1002"), 3);
    EXPECT_FALSE(Task("D_kill")->Claim());
}

TEST_F(TaskSystemTest, MilestonesReadTheLedgerAndTheSuperRewardShowsTheTowerInsteadOfThePopup) {
    StartTasks();
    // One ledger change moves both milestones without any call to the task system. 80 points fill
    // CA1 to its target of 40 and CA2 to its target of 80.
    AccountUtil::ModifyAccountItemCount("1012", 80, "task");
    EXPECT_EQ(Progress("CA1"), 40);
    EXPECT_EQ(Progress("CA2"), 80);
    int panels = reward->PanelRequests();
    std::vector<std::string> milestones;
    EventModule::AddListener<E_GameEvent::DailyActivityTaskReward>(
        GameEventDeliver<E_GameEvent::DailyActivityTaskReward>::FromClosure(
            [&milestones](const std::string& id) { milestones.push_back(id); }));
    // The super reward is claimed first, so an unchanged panel count can be put down to it. CA1
    // then takes the usual way and adds one request.
    ASSERT_TRUE(Task("CA2")->Claim());
    EXPECT_EQ(Count("3007"), 4);                 // granted
    EXPECT_TRUE(reward->RewardDatas.empty());    // but not queued for the popup
    EXPECT_EQ(reward->PanelRequests(), panels);  // the new-tower tip instead
    ASSERT_TRUE(Task("CA1")->Claim());
    EXPECT_EQ(reward->PanelRequests(), panels + 1);
    EXPECT_EQ(milestones, (std::vector<std::string>{"CA2", "CA1"}));
    EXPECT_EQ(analyticstest::Sent().back().name, "daily_ui_activity_reward");
    EXPECT_EQ(analyticstest::Sent().back().params["task_id"], "CA1");
    // Milestones have no task kind to report, unlike the daily tasks, whose event carries
    // task_type.
    EXPECT_FALSE(analyticstest::Sent().back().params.contains("task_type"));
}

TEST_F(TaskSystemTest, TasksRenewByTheirPeriodsAndRenewalDropsTheOldObjectsSubscribers) {
    StartTasks();
    // Puts the start of the period on the current day, so that the loop's day number is the
    // distance from the start and days 7 and 14 are the weekly renewals.
    SaveDataModule::TaskSave()->taskStartDay = static_cast<int32_t>(Today());
    // Day 0 of the period: claim the daily login, the weekly purchase task and the weekly milestone.
    tasks->UpdateTaskProgressByTaskType(T::BuyShop2, 3);
    AccountUtil::ModifyAccountItemCount("1008", 50, "task");
    AccountUtil::ModifyAccountItemCount("1007", 20, "task");
    // Each of these must be complete before it can be claimed. The claims of D_login and W_shop
    // also grant points, 10 and 20, so both point counts are above zero when the renewals begin.
    for (const char* id : {"D_login", "W_shop", "A_W1", "A_D1"}) ASSERT_TRUE(Task(id)->Claim()) << id;
    // Kept across the renewal on purpose, to look at the object that has been replaced. It is read
    // on day 1 only, because a pooled object may serve another task later.
    BaseRuntimeTaskInfo* oldLogin = Task("D_login");
    int calls = 0;
    // This listener must never fire. If it stayed on the pooled object, progress of the next task
    // using that object could reach it, and calls would rise above 0.
    oldLogin->AddProgressListener([&calls] { ++calls; });
    int refreshes = 0;
    EventModule::AddListener<E_GameEvent::TaskRefresh>(
        GameEventDeliver<E_GameEvent::TaskRefresh>::FromClosure([&refreshes] { ++refreshes; }));

    // (day after the start, daily renewed, weekly renewed)
    for (int day = 1; day <= 14; ++day) {
        NextDay();
        bool weekly = day % 7 == 0;
        EXPECT_FALSE(Task("D_login")->rewarded) << "day " << day;
        EXPECT_EQ(Count("1007"), 0) << "day " << day;  // the daily points start again
        // The weekly claims hold on days 1 to 6. From day 7 on they are gone, and since nothing
        // claims them again, day 10 expects false as well.
        EXPECT_EQ(Task("W_shop")->rewarded, !weekly && day < 7) << "day " << day;
        EXPECT_EQ(Task("A_W1")->rewarded, !weekly && day < 7) << "day " << day;
        if (weekly) {
            // The purchase made on day 6 must not carry over, so day 7 starts from 0 and not from
            // 1.
            EXPECT_EQ(Progress("W_shop"), 0) << "day " << day;
            EXPECT_EQ(Count("1008"), 0) << "day " << day;  // the week's points start again
        }
        if (day == 1) {
            EXPECT_EQ(oldLogin->ProgressListenerCount(), 0u);  // back in its pool, without subscribers
            // The saved record goes together with the runtime object. Were it kept, a restart
            // could bring yesterday's claim back.
            EXPECT_EQ(RecordOf("D_login"), nullptr);
        }
        if (day == 6) {  // a purchase late in the first week stays with its week
            tasks->UpdateTaskProgressByTaskType(T::BuyShop2, 1);
        }
    }
    // One refresh per day, also on days 7 and 14, when daily and weekly tasks renew together.
    EXPECT_EQ(refreshes, 14);
    EXPECT_EQ(Task("D_login")->ProgressListenerCount(), 0u);
    EXPECT_EQ(calls, 0);
}

TEST_F(TaskSystemTest, AClockSetBackRenewsNothing) {
    StartTasks();
    // With the start three days ahead, the distance from the start is -3. A reset must not take
    // that for a finished period, or the claimed login task could be claimed a second time.
    SaveDataModule::TaskSave()->taskStartDay = static_cast<int32_t>(Today() + 3);
    ASSERT_TRUE(Task("D_login")->Claim());
    tasks->OnNewDayReset();
    EXPECT_TRUE(Task("D_login")->rewarded);
}

TEST_F(TaskSystemTest, RedDotsFollowTheTasksAndTheSevenDayTabsTheEventDay) {
    StartTasks();
    const int login = RedPointMgrSystem::HashTaskId("D_login");
    // The login count decides whether D_login is complete, so the expected dot is derived from the
    // task's state instead of being fixed.
    EXPECT_EQ(Dot(E_RedPoint::Task_Root, E_RedPoint::Task_Daily_List, login),
              Task("D_login")->TaskState() == E_TaskState::Complete ? ERedPointState::Show : ERedPointState::Hide);
    // Completes the weekly task at 3 of 3. Its dot sits in the same list node as those of the
    // daily tasks, and the weekly node lights along with it.
    tasks->UpdateTaskProgressByTaskType(T::BuyShop2, 3);
    EXPECT_EQ(Dot(E_RedPoint::Task_Root, E_RedPoint::Task_Daily_List, RedPointMgrSystem::HashTaskId("W_shop")),
              ERedPointState::Show);
    EXPECT_EQ(Dot(E_RedPoint::Task_Root, E_RedPoint::Task_Weekly, -1), ERedPointState::Show);
    ASSERT_TRUE(Task("W_shop")->Claim());
    EXPECT_EQ(Dot(E_RedPoint::Task_Root, E_RedPoint::Task_Daily_List, RedPointMgrSystem::HashTaskId("W_shop")),
              ERedPointState::Hide);

    // Day 1 of the event: the day-1 tab lights for a finished day-1 task; a
    // finished day-3 task lights nothing yet.
    ASSERT_EQ(SaveDataModule::GameSave()->GetLoginDayPhysical(), 1);
    // 500 kills finish both C1 and C3 at once, so the day of the event is all that keeps the third
    // tab dark. Tab keys start at 0: day 1 is key 0 and day 3 is key 2.
    tasks->UpdateTaskProgressByTaskType(T::CarnivalKillMonster, 500);
    EXPECT_EQ(Dot(E_RedPoint::Carnival_Task_Root, E_RedPoint::Carnival_Task_Tab_List, 0), ERedPointState::Show);
    EXPECT_EQ(Dot(E_RedPoint::Carnival_Task_Root, E_RedPoint::Carnival_Task_Tab_List, 2), ERedPointState::Hide);
    ASSERT_TRUE(Task("C1")->Claim());
    // C1b is also a day-1 task but is not finished, so once C1 is claimed nothing is left to light
    // the tab.
    EXPECT_EQ(Dot(E_RedPoint::Carnival_Task_Root, E_RedPoint::Carnival_Task_Tab_List, 0), ERedPointState::Hide);
    // Two days later the day-3 tab lights.
    clock->Advance(Quarn::TimeSpan::FromHours(48));
    // Moving the clock sends no task event here, so the tabs are worked out again by hand. C3 is
    // still finished and unclaimed, and on day 3 that is enough.
    tasks->Update_CarnivalTaskRedPoint();
    EXPECT_EQ(Dot(E_RedPoint::Carnival_Task_Root, E_RedPoint::Carnival_Task_Tab_List, 2), ERedPointState::Show);
}

}  // namespace
}  // namespace ledgertest
