/*
 * Turns game events into progress on runtime tasks built from four config tables, and renews the
 * daily and activity ones when their period comes round. An event handler picks a task kind and
 * calls UpdateTaskProgressByTaskType, which walks that kind's list in m_all. The typed lists hold
 * the same pointers as m_all, so a task has to leave both before it goes back to its pool.
 * Creation skips rows that already have a task, which lets the loading event and the new-day reset
 * share it. The red-dot methods copy task states into the dot trees.
 */
#include "meta/tasks/GameSystem_TaskSystem.h"

#include <algorithm>

#include "battle/units/BattleActor.h"
#include "config/records/UnitConfig.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "foundation/LogSystem.h"
#include "foundation/TimeUtil.h"
#include "framework/core/GameSystemModule.h"
#include "framework/events/EventModule.h"
#include "player/ledger/AccountUtil.h"
#include "player/ledger/PlayerConfig.h"
#include "player/progression/RedPointMgrSystem.h"
#include "player/save/ProgressNeighbours.h"
#include "player/save/ProgressSaveData.h"
#include "player/save/SaveDataModule.h"
#include "battle/board/ActorCmpt_View.h"
#include "battle/board/BACmpt_Hierarchy.h"

namespace {
using T = cfg::E_AllTaskType;

RedPointMgrSystem* DotsWithRoot(E_RedPoint root) {
    RedPointMgrSystem* dots = RedPointMgrSystem::Instance();
    // Before the game data is loaded the trees do not exist yet; they are
    // refreshed when the tasks are created afterwards.
    return dots != nullptr && dots->GetRoot(root) != nullptr ? dots : nullptr;
}

// A claimed task hides its dot again, because TaskState reports Rewarded before it looks at the
// progress.
ERedPointState StateOf(const BaseRuntimeTaskInfo& t) {
    return t.TaskState() == E_TaskState::Complete ? ERedPointState::Show : ERedPointState::Hide;
}
}  // namespace

// The release may already have run by now. A second run is harmless: the timer id is 0,
// m_listening is false and the lists are empty.
GameSystem_TaskSystem::~GameSystem_TaskSystem() { ReleaseSystem(); }

// ---------------------------------------------------------------- lifecycle

void GameSystem_TaskSystem::InitSystem() {
    BaseSubSystem<GameSystem_TaskSystem>::InitSystem();
    Subscribe(true);
    // An id of 0 means no counter is registered. Without the check a second InitSystem would add
    // another counter and play time would run at double speed. The callback captures this, so
    // ReleaseSystem has to remove it before the object goes.
    if (m_playTimeSystem == 0)
        m_playTimeSystem = engine::Engine::AddSystem(engine::FramePhase::AfterUpdate, "tasks.playtime",
                                                     [this] { AddPlaySeconds(engine::Time::unscaledDeltaTime()); });
}

void GameSystem_TaskSystem::AddPlaySeconds(float seconds) {
    // Written as a negated comparison so that NaN is rejected too; once added, a NaN would stay in
    // m_playSeconds for good.
    if (!(seconds > 0.0f)) return;
    m_playSeconds += std::min(seconds, 1.0f);
    // A minute of frames does not always add up to 60 exactly in floats.
    while (m_playSeconds >= 60.0 - 1e-3) {
        // Subtracting instead of zeroing keeps the remainder: 59.8 + 0.5 gives 60.3 and leaves
        // 0.3. A minute accepted early at 59.9995 leaves -0.0005, so the tolerance does not add up
        // over time.
        m_playSeconds -= 60.0;
        UpdateTaskProgressByTaskType(cfg::E_AllTaskType::DailyPlayTime, 1);
    }
}

void GameSystem_TaskSystem::ReleaseSystem() {
    if (m_playTimeSystem != 0) {
        engine::Engine::RemoveSystem(m_playTimeSystem);
        m_playTimeSystem = 0;
    }
    // The timer and the events are stopped before the tasks are released, so neither can reach a
    // task that is already on its way to the pool.
    Subscribe(false);
    // Every task goes back to its pool (its subscribers dropped).
    std::vector<BaseRuntimeTaskInfo*> all;
    // m_all alone is enough to collect from, since creation enters each task there as well as in
    // its typed list. The lists are emptied before the first release, so none of them points at a
    // pooled object.
    for (auto& [type, list] : m_all) all.insert(all.end(), list.begin(), list.end());
    m_all.clear();
    m_daily.clear();
    m_activity.clear();
    m_carnivalDaily.clear();
    m_carnivalActivity.clear();
    for (BaseRuntimeTaskInfo* t : all) {
        t->ReleaseToPool();
        // A false result means the pool did not take the object, so it is deleted here.
        if (!QuarnCommon::ObjectPoolUtility::ReleaseToPool(t)) delete t;
    }
    RuntimeCarnivalDailyTaskInfo::ResetSharedCounts();
}

void GameSystem_TaskSystem::Subscribe(bool on) {
    // Keeps one registration per handler however often this is called with the same value.
    if (on == m_listening) return;
    m_listening = on;
// One list of event and handler pairs serves both directions, so an event added here is also
// removed on release.
#define GAME_TASK_EVENT(id, handler)                                                  \
    if (on) EventModule::AddListener<E_GameEvent::id, &GameSystem_TaskSystem::handler>(this); \
    else EventModule::RemoveListener<E_GameEvent::id, &GameSystem_TaskSystem::handler>(this);
    GAME_TASK_EVENT(ItemUpdate, OnItemUpdate)
    GAME_TASK_EVENT(OnChapterEnd, OnChapterEnd)
    GAME_TASK_EVENT(OpenShopBox, OnOpenShopBox)
    GAME_TASK_EVENT(OnAdShowSuccess, OnAdShowSuccess)
    GAME_TASK_EVENT(BuyShopItem, OnBuyShopItem)
    GAME_TASK_EVENT(TowerUpgrade, OnTowerUpgrade)
    GAME_TASK_EVENT(BattleActorDead, OnBattleActorDead)
    GAME_TASK_EVENT(AdsRequestUpdateNextShopRequest, OnRefreshDailyShop)
    GAME_TASK_EVENT(MergeFourthTowerShop, OnMergeFourthTowerShop)
    GAME_TASK_EVENT(GameDataLoaded, GameDataLoaded)
    GAME_TASK_EVENT(CombineTower, OnCombineTower)
    GAME_TASK_EVENT(SettleLevle, OnSettleLevel)
    GAME_TASK_EVENT(ItemUpdateWithParam, OnItemUpdateWithParam)
    GAME_TASK_EVENT(Talent_Changed, OnTalentChanged)
    GAME_TASK_EVENT(BuyPower, OnBuyPower)
    GAME_TASK_EVENT(TalentUpGrade, OnTalentUpGrade)
#undef GAME_TASK_EVENT
}

void GameSystem_TaskSystem::GameDataLoaded() {
    // The pools come first because CreateTasks takes its objects from them. If the event arrives
    // again, existing pools and listed tasks are kept.
    RegistTaskInfoPool();
    CreateTasks();
}

void GameSystem_TaskSystem::RegistTaskInfoPool() {
    // A pool made earlier (by a first take, or an earlier start) is kept.
    if (!QuarnCommon::GlobalObjectPoolRegistry::Get(typeid(RuntimeDailyTaskInfo)))
        QuarnCommon::GlobalObjectPoolRegistry::Register(typeid(RuntimeDailyTaskInfo),
                                           std::make_shared<QuarnCommon::ObjectPoolBase<RuntimeDailyTaskInfo>>());
    if (!QuarnCommon::GlobalObjectPoolRegistry::Get(typeid(RuntimeActivityTaskInfo)))
        QuarnCommon::GlobalObjectPoolRegistry::Register(typeid(RuntimeActivityTaskInfo),
                                           std::make_shared<QuarnCommon::ObjectPoolBase<RuntimeActivityTaskInfo>>());
}

void GameSystem_TaskSystem::OnDataTableLoaded() {
    // The refresh period divides the days since the first renewal: a period
    // below 1 is reported here and the row never renews.
    const cfg::Tables* t = PlayerConfig();
    if (t == nullptr) return;
    // This only logs. The row still gets its task, and OnNewDayReset tests the period for being
    // positive before it divides by it.
    for (const cfg::DailyTaskConfig& row : t->TblDailyTaskConfig.DataList())
        if (row.RefreshDays <= 0)
            LogUtil::Error("tbl_tbldailytaskconfig row " + row.Id + ": refreshDays " + std::to_string(row.RefreshDays) +
                           " is below 1, the task never renews");
    for (const cfg::ActivityTaskConfig& row : t->TblActivityTaskConfig.DataList())
        if (row.RefreshDays <= 0)
            LogUtil::Error("tbl_tblactivitytaskconfig row " + row.Id + ": refreshDays " +
                           std::to_string(row.RefreshDays) + " is below 1, the milestone never renews");
}

// ---------------------------------------------------------------- creation

void GameSystem_TaskSystem::CreateTasks() {
    const cfg::Tables* t = PlayerConfig();
    if (t != nullptr) {
        for (const cfg::DailyTaskConfig& row : t->TblDailyTaskConfig.DataList()) {
            // Skipping listed rows makes the method repeatable: after a renewal it rebuilds just
            // the tasks that were removed.
            if (Find(m_daily, row.Id)) continue;
            // The record is loaded inside this call. With recordTogether false, the login-day
            // kinds and CarnivalLevelFinish get updaters that read the save, and the other kinds
            // get the additive one.
            auto* task = CreateTaskInfo<RuntimeDailyTaskInfo>(row.Id, row.CompleteConditions, row.ConditionValues,
                                                              true, false);
            if (task == nullptr) continue;
            task->config = &row;
            // Sends an update of 0. Updaters that read a state bring the progress up to date now,
            // while the additive one changes nothing.
            task->TaskStart();
            m_daily.push_back(task);
        }
        for (const cfg::ActivityTaskConfig& row : t->TblActivityTaskConfig.DataList()) {
            if (Find(m_activity, row.Id)) continue;
            // Milestones are set up by hand because their updater depends on the row's item, not
            // on the task kind.
            auto* task = QuarnCommon::ObjectPoolUtility::GetFromPool<RuntimeActivityTaskInfo>();
            if (task == nullptr) continue;
            task->TaskId = row.Id;
            task->config = &row;
            task->TaskType = T::ActivityAmount;
            task->CurrentProgress(0);
            // The target has to be set before TaskStart, which cuts the progress to it: with a
            // target of 0 a balance of 40 would become 0.
            task->TargetProgress(row.Number);
            // The progress is the current balance of the item, not a sum of events. The updater is
            // shared between tasks of the same item and is not owned by the task.
            task->updater = &ItemAmountUpdater::GetInstance(row.Item);
            task->TaskStart();
            // Loaded after TaskStart has read the balance, the reverse of the order used for the
            // daily rows.
            task->LoadRecord();
            m_all[T::ActivityAmount].push_back(task);
            m_activity.push_back(task);
        }
        CreatCarnivalTask();
    }
    // Starting a task passes a change of 0, which stops before the task's own dot refresh, so the
    // dots are set here once the lists are complete.
    Update_TaskRedpoint();
    Update_CarnivalTaskRedPoint();
}

void GameSystem_TaskSystem::CreatCarnivalTask() {
    const cfg::Tables* t = PlayerConfig();
    if (t == nullptr) return;
    for (const cfg::CarnivalDailyTaskConfig& row : t->TblCarnivalDailyTaskConfig.DataList()) {
        if (Find(m_carnivalDaily, row.Id)) continue;
        // CreateTaskInfo sets the kind and the target before it loads the record. The seven-day
        // LoadRecord needs both: it finds the shared count by kind and cuts it to the target.
        auto* task = CreateTaskInfo<RuntimeCarnivalDailyTaskInfo>(row.Id, row.CompleteConditions, row.ConditionValues,
                                                                  true, false);
        if (task == nullptr) continue;
        task->config = &row;
        task->TaskStart();
        m_carnivalDaily.push_back(task);
    }
    for (const cfg::CarnivalActivityTaskConfig& row : t->TblCarnivalActivityTaskConfig.DataList()) {
        if (Find(m_carnivalActivity, row.Id)) continue;
        auto* task = QuarnCommon::ObjectPoolUtility::GetFromPool<RuntimeCarnivalActivityTaskInfo>();
        if (task == nullptr) continue;
        task->TaskId = row.Id;
        task->config = &row;
        task->TaskType = T::CarnivalActivityAmount;
        task->CurrentProgress(0);
        task->TargetProgress(row.Number);
        task->updater = &ItemAmountUpdater::GetInstance(row.Item);
        task->TaskStart();
        task->LoadRecord();
        // The entry in m_all is what lets OnItemUpdate reach the milestone; the typed list serves
        // the page and the red dots.
        m_all[T::CarnivalActivityAmount].push_back(task);
        m_carnivalActivity.push_back(task);
    }
}

// ---------------------------------------------------------------- removal

void GameSystem_TaskSystem::Unlist(BaseRuntimeTaskInfo* task) {
    // The list is found through the task's current TaskType, so the kind must not change while the
    // task is listed. The typed lists that do not hold the task are left as they are.
    auto it = m_all.find(task->TaskType);
    if (it != m_all.end()) std::erase(it->second, task);
    std::erase(m_daily, task);
    std::erase(m_activity, task);
    std::erase(m_carnivalDaily, task);
    std::erase(m_carnivalActivity, task);
}

bool GameSystem_TaskSystem::RemoveTaskInfo(BaseRuntimeTaskInfo* task) {
    if (task == nullptr) return false;
    // Record and lists are dealt with while the object is still this task. After the return to the
    // pool it may be reused or deleted, so callers must not touch the pointer again.
    task->RemoveRecord();
    Unlist(task);
    task->ReleaseToPool();
    if (!QuarnCommon::ObjectPoolUtility::ReleaseToPool(task)) delete task;
    return true;
}

bool GameSystem_TaskSystem::RemoveTaskInfoById(const std::string& taskId, cfg::E_AllTaskType taskType) {
    auto it = m_all.find(taskType);
    if (it != m_all.end()) {
        for (BaseRuntimeTaskInfo* t : it->second)
            if (t->TaskId == taskId) {
                // Erases from the very vector being walked, so the loop has to be left at once;
                // its iterators are no longer valid.
                RemoveTaskInfo(t);
                return true;
            }
    }
    // Reached when the kind has no live task of this id, so that a later creation starts from no
    // record.
    if (TaskSaveData* save = SaveDataModule::TaskSave()) save->taskRecordDataDic.Remove(taskId);
    return true;
}

BaseRuntimeTaskInfo* GameSystem_TaskSystem::FindTask(const std::string& taskId) const {
    // Kinds are searched in ascending enum order, so if two kinds used the same id the lower one
    // would win.
    for (const auto& [type, list] : m_all)
        for (BaseRuntimeTaskInfo* t : list)
            if (t->TaskId == taskId) return t;
    return nullptr;
}

// ---------------------------------------------------------------- progress

void GameSystem_TaskSystem::UpdateTaskProgressByTaskType(cfg::E_AllTaskType type, int modifiedNum,
                                                         const std::function<bool(const BaseRuntimeTaskInfo&)>& condition) {
    auto it = m_all.find(type);
    if (it == m_all.end()) return;
    // Marks the whole walk as one event for the seven-day tasks, which share a count per kind.
    // With three tasks on one kind, a watched ad raises the count from 4 to 5, not to 7.
    RuntimeCarnivalDailyTaskInfo::BeginUpdate();
    // By index from the end, re-reading the list: a listener may renew tasks.
    for (size_t i = it->second.size(); i-- > 0;) {
        auto again = m_all.find(type);
        // Leaves the loop with break, not return, so that EndUpdate still closes the bracket.
        if (again == m_all.end()) break;
        // If the list shrank from 5 to 3 during a callback, index 3 is skipped and the walk goes
        // on at 2.
        if (i >= again->second.size()) continue;
        BaseRuntimeTaskInfo* task = again->second[i];
        if (condition && !condition(*task)) continue;
        task->UpdateProgress(modifiedNum);
    }
    RuntimeCarnivalDailyTaskInfo::EndUpdate();
}

void GameSystem_TaskSystem::ModifiedTaskRecordData(const std::string& taskId, int amount) {
    TaskSaveData* save = SaveDataModule::TaskSave();
    if (save == nullptr) return;
    // Changes the saved record only. A live task keeps its own count, and where it records by id
    // its next Record overwrites this value.
    TaskRecordData& r = save->taskRecordDataDic[taskId];
    r.TaskId = taskId;
    r.CurrentProgress += amount;
}

void GameSystem_TaskSystem::SetTaskRecordData(const std::string& taskId, int amount) {
    TaskSaveData* save = SaveDataModule::TaskSave();
    if (save == nullptr) return;
    TaskRecordData& r = save->taskRecordDataDic[taskId];
    r.TaskId = taskId;
    r.CurrentProgress = amount;
}

// ---------------------------------------------------------------- red dots

void GameSystem_TaskSystem::Update_TaskRedpoint() {
    RedPointMgrSystem* dots = DotsWithRoot(E_RedPoint::Task_Root);
    if (dots == nullptr) return;
    // Hidden states are written as well as shown ones; that is how a dot goes out after a claim.
    for (RuntimeDailyTaskInfo* t : m_daily)
        dots->SetState(E_RedPoint::Task_Root, E_RedPoint::Task_Daily_List, RedPointMgrSystem::HashTaskId(t->TaskId),
                       StateOf(*t), 0);
    for (RuntimeActivityTaskInfo* t : m_activity)
        dots->SetState(E_RedPoint::Task_Root, E_RedPoint::Task_Activity_Reward_List,
                       RedPointMgrSystem::HashTaskId(t->TaskId), StateOf(*t), 0);
}

void GameSystem_TaskSystem::Update_CarnivalTaskRedPoint() {
    RedPointMgrSystem* dots = DotsWithRoot(E_RedPoint::Carnival_Task_Root);
    if (dots == nullptr) return;
    const GameSaveData* game = SaveDataModule::GameSave();
    // Without a save the day is 0, so no tab is touched and the daily loop stops at the first row
    // that opens on day 1 or later.
    const int day = game ? game->GetLoginDayPhysical() : 0;
    for (RuntimeCarnivalDailyTaskInfo* t : m_carnivalDaily) {
        // For seven-day rows RefreshDays acts as the day the task opens. Stopping here instead of
        // skipping relies on the rows being in ascending day order: on day 3 the first row of day
        // 4 ends the loop.
        if (t->RefreshDays() > day) break;
        dots->SetState(E_RedPoint::Carnival_Task_Root, E_RedPoint::Carnival_Task_Daily_List,
                       RedPointMgrSystem::HashTaskId(t->TaskId), StateOf(*t), 0);
    }
    for (RuntimeCarnivalActivityTaskInfo* t : m_carnivalActivity)
        dots->SetState(E_RedPoint::Carnival_Task_Root, E_RedPoint::Carnival_Activity_Reward_List,
                       RedPointMgrSystem::HashTaskId(t->TaskId), StateOf(*t), 0);
    // Tab k stands for day k + 1. Day 3 updates tabs 0 to 2, and day 10 is capped at tabs 0 to 6.
    // One complete, unclaimed task is enough to light a tab.
    for (int k = 0; k < std::min(day, 7); ++k) {
        bool show = false;
        for (RuntimeCarnivalDailyTaskInfo* t : m_carnivalDaily)
            if (t->RefreshDays() == k + 1 && t->TaskState() == E_TaskState::Complete) {
                show = true;
                break;
            }
        dots->SetState(E_RedPoint::Carnival_Task_Root, E_RedPoint::Carnival_Task_Tab_List, k,
                       show ? ERedPointState::Show : ERedPointState::Hide, 0);
    }
}

// ---------------------------------------------------------------- renewal

void GameSystem_TaskSystem::OnNewDayReset() {
    // Cleared before CreateTasks, because a rebuilt milestone reads its item balance as soon as it
    // starts.
    AccountUtil::ClearAccountItem(cfg::E_ItemType::Activity);
    TaskSaveData* save = SaveDataModule::TaskSave();
    const cfg::Tables* t = PlayerConfig();
    const int64_t today = TimeUtil::GetCurrentTime(ETimeUnit::DAYS);
    if (save != nullptr && t != nullptr) {
        // A negative start day means none is stored yet. The first reset stores today, which makes
        // the span 0, so nothing renews on that call.
        if (save->taskStartDay < 0) save->taskStartDay = static_cast<int32_t>(today);
        // A clock set back before the first renewal gives a negative span: nothing renews.
        const int64_t d = today - save->taskStartDay;
        // With start day 100 and period 3, days 103 and 106 are due and 104 is not. The d >=
        // period test keeps out a span of 0, which would otherwise pass the modulo.
        auto due = [d](int period) { return period > 0 && d >= period && d % period == 0; };
        for (const cfg::DailyTaskConfig& row : t->TblDailyTaskConfig.DataList())
            if (due(row.RefreshDays)) RemoveTaskInfoById(row.Id, row.CompleteConditions);
        for (const cfg::ActivityTaskConfig& row : t->TblActivityTaskConfig.DataList())
            if (due(row.RefreshDays)) {
                // The item goes before the task, so the rebuilt milestone does not start from the
                // old balance.
                AccountUtil::ClearAccountItem(row.Item);
                RemoveTaskInfoById(row.Id, T::ActivityAmount);
            }
    }
    CreateTasks();
    // Sent after creation because renewed tasks are taken from the pool anew: a listener has to
    // read the lists again, not keep its old pointers.
    EventModule::BroadCast<E_GameEvent::TaskRefresh>();
}

// ---------------------------------------------------------------- events

void GameSystem_TaskSystem::OnItemUpdate() {
    // The 1 is not added to anything, since the item updater reads the balance. It has to be
    // positive because UpdateProgress skips the dots and listeners for a change of 0 or less.
    UpdateTaskProgressByTaskType(T::ActivityAmount, 1);
    UpdateTaskProgressByTaskType(T::CarnivalActivityAmount, 1);
}

void GameSystem_TaskSystem::OnChapterEnd(int, int, bool success) {
    if (success) UpdateTaskProgressByTaskType(T::LevelFinish, 1);
}

void GameSystem_TaskSystem::OnOpenShopBox(cfg::E_ShopBoxType, int) {
    // One opening, whatever its count.
    UpdateTaskProgressByTaskType(T::OpenTowerBox, 1);
    UpdateTaskProgressByTaskType(T::CarnivalBoxShopBuy, 1);
}

void GameSystem_TaskSystem::OnAdShowSuccess(bool success) {
    if (!success) return;
    UpdateTaskProgressByTaskType(T::WatchAd, 1);
    UpdateTaskProgressByTaskType(T::CarnivalWatchAd, 1);
}

void GameSystem_TaskSystem::OnBuyShopItem(ShopItemData* item) {
    // Golden items count for neither shop task.
    if (item == nullptr || item->isGolden) return;
    UpdateTaskProgressByTaskType(T::BuyShop2, 1);
    UpdateTaskProgressByTaskType(T::CarnivalDailyShopBuy, 1);
}

void GameSystem_TaskSystem::OnTowerUpgrade(int, bool) {
    UpdateTaskProgressByTaskType(T::TowerUp, 1);
    UpdateTaskProgressByTaskType(T::CarnivalTowerUP, 1);
}

void GameSystem_TaskSystem::OnBattleActorDead(BattleActor* unit) {
    // Only feeds the kill counters in the progress save; no task is advanced here. Player units
    // and units that killed themselves are left out.
    if (unit == nullptr || unit->IsPlayer() || unit->deathReson == E_PropertyChangeReason::KillSelf) return;
    ProgressSaveData* progress = ProgressHelper::Data();
    if (progress == nullptr) return;
    ++progress->KillMonsterCount;
    // Tag is a set of bits, so a unit with further tags still counts as a boss. A boss raises both
    // counters.
    if (unit->config != nullptr &&
        (static_cast<int32_t>(unit->config->Tag) & static_cast<int32_t>(cfg::E_TagType::Boss)) != 0)
        ++progress->KillBossCount;
}

void GameSystem_TaskSystem::OnRefreshDailyShop() { UpdateTaskProgressByTaskType(T::RefreshDailyShop, 1); }

void GameSystem_TaskSystem::OnMergeFourthTowerShop() { UpdateTaskProgressByTaskType(T::MergeFourth, 1); }

void GameSystem_TaskSystem::OnCombineTower(BattleActor* unit) {
    if (unit == nullptr) return;
    const TaskBattleProbes& probes = TaskBattleProbes::Get();
    // The level is the one before the merge, so 3 is the step that makes a fourth-level tower; a
    // merge from 2 is ignored. With this probe unset nothing counts.
    if (!probes.preHierarchy || probes.preHierarchy(*unit) != 3) return;
    // An unset isAD probe does not block the merge; only a positive answer does.
    if (probes.isAD && probes.isAD(*unit)) return;
    UpdateTaskProgressByTaskType(T::MergeFourth, 1);
}

void GameSystem_TaskSystem::OnSettleLevel(bool win, int) {
    if (!win) return;
    UpdateTaskProgressByTaskType(T::LevelFinish, 1);
    // The updater of this kind ignores the 1 and reads the unlocked level from the save, so that
    // level has to be stored before the event is sent.
    UpdateTaskProgressByTaskType(T::CarnivalLevelFinish, 1);
}

void GameSystem_TaskSystem::OnItemUpdateWithParam(cfg::E_ItemType type, int amount) {
    if (type == cfg::E_ItemType::Coin && amount > 0) UpdateTaskProgressByTaskType(T::CarnivalGetCoin, amount);
    // Spending arrives as a negative amount and is turned positive: -30 adds 30 to the count.
    // Coins count only when gained, diamonds only when spent.
    if (type == cfg::E_ItemType::Diamond && amount < 0) UpdateTaskProgressByTaskType(T::CarnivalUseDiamond, -amount);
}

void GameSystem_TaskSystem::OnTalentChanged() { UpdateTaskProgressByTaskType(T::TalentLevelUp, 1); }
void GameSystem_TaskSystem::OnBuyPower() { UpdateTaskProgressByTaskType(T::CarnivalBuyPower, 1); }
void GameSystem_TaskSystem::OnTalentUpGrade(const cfg::TalentTreeConfig*) {
    UpdateTaskProgressByTaskType(T::TalentLevelUp, 1);
}

// ---------------------------------------------------------------- install

void MetaTasks::BindBattleProbes() {
    TaskBattleProbes& probes = TaskBattleProbes::Get();
    // A unit without the component reports 0, which never equals the level OnCombineTower asks
    // for.
    probes.preHierarchy = [](const BattleActor& u) { return u.hierarchyCmpt ? u.hierarchyCmpt->preHierarchy : 0; };
    probes.isAD = [](const BattleActor& u) { return u.viewCmpt && u.viewCmpt->IsAD(); };
}

void MetaTasks::Install() {
    BindBattleProbes();
    GameSystemModule::SetSubSystem("GameSystem_TaskSystem", [] { return std::make_unique<GameSystem_TaskSystem>(); });
    // The instance is looked up on each call, so the hook can be bound before the system exists;
    // reports made while there is none are dropped.
    ProgressNeighbours::Get().updateTaskProgress = [](cfg::E_AllTaskType type, int32_t count) {
        if (GameSystem_TaskSystem* tasks = GameSystem_TaskSystem::Instance())
            tasks->UpdateTaskProgressByTaskType(type, count);
    };
}
