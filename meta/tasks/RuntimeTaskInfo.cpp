/*
 * Carries a single task from a change in the game to its saved record, red dot and reward.
 * UpdateProgress hands the change to the task's updater, which adds it or reads a fresh value,
 * then cuts the result to the target and tells the hooks and listeners. Claim goes through
 * GetReward to the OnTaskRewarded of the task's class, which grants, shows, broadcasts and
 * reports. Updaters are shared objects that tasks only point to, so they hold no state of a single
 * task. Seven-day daily tasks of one kind share a saved count, while the claimed flag is kept per
 * task id.
 */
#include "meta/tasks/RuntimeTaskInfo.h"

#include <algorithm>

#include "foundation/LogSystem.h"
#include "framework/events/EventModule.h"
#include "framework/ui/UIModule.h"
#include "meta/tasks/GameSystem_TaskSystem.h"
#include "player/ledger/AccountUtil.h"
#include "framework/core/AnalyticsDoor.h"
#include "player/ledger/GameSystem_GetReward.h"
#include "player/ledger/LedgerSaves.h"
#include "player/ledger/PlayerConfig.h"
#include "player/save/SaveDataModule.h"

// ---------------------------------------------------------------- updaters

void CommonAdditiveTaskUpdater::UpdateProgress(BaseRuntimeTaskInfo& task, int num) { task.AddProgress(num); }

// Replaces the progress with the stored total, so repeated updates on the same day change nothing.
// Nothing is recorded here, as the total can be read again at the next start.
void LoginDaysTaskUpdater::UpdateProgress(BaseRuntimeTaskInfo& task, int) {
    if (const GameSaveData* game = SaveDataModule::GameSave()) task.CurrentProgress(game->totalLoginDay);
}

void GameOverUpdater::UpdateProgress(BaseRuntimeTaskInfo& task, int) {
    const GameSaveData* game = SaveDataModule::GameSave();
    if (game == nullptr) return;
    // Compares the raw count because CurrentProgress() gives just 0 or 1 when hideDetail is set.
    // The save is written only when the values differ.
    if (game->playerUnlockedLv == task.RawProgress()) return;
    task.CurrentProgress(game->playerUnlockedLv);
    task.Record();
}

// The update of 0 from TaskStart is enough to fill a task that has this updater.
void AutoFinishTaskUpdater::UpdateProgress(BaseRuntimeTaskInfo& task, int) {
    task.CurrentProgress(task.TargetProgress());
}

ItemAmountUpdater& ItemAmountUpdater::GetInstance(cfg::E_ItemType key) {
    // Tasks keep plain pointers to these updaters. The map holds them through unique_ptr and never
    // erases one, so the pointers stay valid as further item types are added.
    static std::map<cfg::E_ItemType, std::unique_ptr<ItemAmountUpdater>> instances;
    std::unique_ptr<ItemAmountUpdater>& u = instances[key];
    if (!u) {
        u = std::make_unique<ItemAmountUpdater>();
        u->Key = key;
    }
    return *u;
}

void ItemAmountUpdater::UpdateProgress(BaseRuntimeTaskInfo& task, int) {
    // Follows the balance in both directions: spending the item lowers the progress of an
    // unclaimed task.
    task.CurrentProgress(AccountUtil::PeekAccountItemCount(Key));
}

BaseRuntimeTaskUpdater* GetRuntimeUpdaterByType(cfg::E_AllTaskType taskType, bool recordTogether) {
    using T = cfg::E_AllTaskType;
    // These kinds read a value from the save instead of counting events, so they are chosen before
    // recordTogether is looked at.
    if (taskType == T::DailyLogin || taskType == T::CarnivalLoginDay) return &LoginDaysTaskUpdater::Instance();
    if (taskType == T::CarnivalLevelFinish) return &GameOverUpdater::Instance();
    int v = static_cast<int>(taskType);
    // Kinds inside the range that have no case below still end up with the additive updater.
    if (recordTogether && v >= 2 && v <= 33) {
        switch (taskType) {
            case T::EnterBattle: return &EnterBattleTaskUpdater::Instance();
            case T::EquipLevelUp: return &EquipLevelUpUpdater::Instance();
            case T::RoleStarUp: return &ActorUpStarUpdater::Instance();
            case T::EquipMerge: return &EquipMergeUpdater::Instance();
            case T::OpenEquipTreature: return &OpenEquipTreatureUpdater::Instance();
            case T::OpenActorTreature: return &OpenActorTreatureUpdater::Instance();
            case T::WatchAd: return &AdUpdater::Instance();
            case T::DailyPlayTime: return &DailyPlaytimeUpdater::Instance();
            case T::KillMonster: return &KillMonsterUpdater::Instance();
            case T::TalentLevelTo: return &TalentLevelToUpdater::Instance();
            case T::UnlockPlane: return &UnlockPlaneUpdater::Instance();
            case T::EquipAmount: return &EquipAmountUpdater::Instance();
            case T::WaveFinish: return &FinishLevelUpdater::Instance();
            case T::RefreshDailyShop: return &RefreshDailyShopUpdater::Instance();
            case T::OpenTowerBox: return &OpenTowerBoxUpdater::Instance();
            case T::TalentLevelUp: return &TalentLevelUpUpdater::Instance();
            default: break;
        }
    }
    return &CommonAdditiveTaskUpdater::Instance();
}

// ---------------------------------------------------------------- base task

int BaseRuntimeTaskInfo::CurrentProgress() const {
    // With hideDetail set, 7 of 10 shows as 0 and 10 of 10 as 1. The stored count is not changed.
    if (hideDetail) return m_currentProgress >= m_targetProgress ? 1 : 0;
    return m_currentProgress;
}

E_TaskState BaseRuntimeTaskInfo::TaskState() const {
    // Tested first so that a claimed milestone stays Rewarded even when its item balance later
    // drops below the target.
    if (rewarded) return E_TaskState::Rewarded;
    return m_currentProgress >= m_targetProgress ? E_TaskState::Complete : E_TaskState::Uncomplete;
}

int BaseRuntimeTaskInfo::AddProgressListener(std::function<void()> listener) {
    // The counter is not reset when the object is reused from the pool, so a handle from an
    // earlier use cannot remove a listener of the present one.
    int handle = ++m_nextListener;
    m_listeners.emplace_back(handle, std::move(listener));
    return handle;
}

void BaseRuntimeTaskInfo::RemoveProgressListener(int handle) {
    std::erase_if(m_listeners, [handle](const auto& l) { return l.first == handle; });
}

void BaseRuntimeTaskInfo::GetFromPool() {
    // Clears what an earlier use left behind. This matters for tasks without a record: loading
    // then changes nothing, and an old claimed flag or count would stay.
    TaskId.clear();
    hideDetail = false;
    rewarded = false;
    TaskType = cfg::E_AllTaskType::ActivityAmount;
    Active = true;
    updater = nullptr;
    m_currentProgress = 0;
    m_targetProgress = 0;
    m_listeners.clear();
}

void BaseRuntimeTaskInfo::ReleaseToPool() {
    m_listeners.clear();
    // An inactive task ignores UpdateProgress, and its listeners are gone, so a late call on a
    // pooled object has no effect.
    Active = false;
    updater = nullptr;
}

void BaseRuntimeTaskInfo::AddProgress(int num) {
    if (num == 0) return;  // nothing to add or record
    // Recorded before UpdateProgress cuts it: at 9 of 10, adding 5 stores 14 while the task itself
    // ends at 10.
    m_currentProgress += num;
    Record();
}

void BaseRuntimeTaskInfo::NotifyProgress() {
    // A copy: a listener may unsubscribe while it is called.
    auto listeners = m_listeners;
    // Since the copy is walked, a listener removed during this round may still be called once
    // more.
    for (auto& [handle, l] : listeners)
        if (l) l();
}

void BaseRuntimeTaskInfo::UpdateProgress(int modifiedNum) {
    if (!Active) return;
    int old = m_currentProgress;
    if (updater != nullptr) updater->UpdateProgress(*this, modifiedNum);
    // Covers changes of 0 and updaters that read the same value again; neither dots nor listeners
    // are bothered.
    if (m_currentProgress == old) return;
    if (m_currentProgress > m_targetProgress) m_currentProgress = m_targetProgress;
    // The silent start: TaskStart passes 0, so progress picked up there is cut to the target but
    // not announced.
    if (modifiedNum <= 0) return;
    OnUpdateProgress();
    NotifyProgress();
}

void BaseRuntimeTaskInfo::TaskStart() {
    OnTaskInit();
    UpdateProgress(0);
}

void BaseRuntimeTaskInfo::GetReward() {
    if (rewarded) return;
    // Set before the hook, because the hook refreshes the dots and broadcasts, and both must find
    // the task Rewarded. A nested claim then returns at once, so nothing is granted twice.
    rewarded = true;
    OnTaskRewarded();
    Record();
}

bool BaseRuntimeTaskInfo::Claim() {
    // Unfinished and already claimed tasks are turned away before a transaction is opened.
    if (TaskState() != E_TaskState::Complete) return false;
    // The claimed flag and what it grants are stored together.
    SaveTransaction save;
    GetReward();
    return save.Commit();
}

bool BaseRuntimeTaskInfo::CompleteByAd() {
    if (rewarded) return false;
    // Fills the count and then takes the normal claim path, so the reward and the record are
    // handled as for a task finished by play.
    m_currentProgress = m_targetProgress;
    return Claim();
}

void BaseRuntimeTaskInfo::SaveTaskDocument() { LedgerSaves::Save(LedgerDoc::Task); }

void BaseRuntimeTaskInfo::RecordById() {
    TaskSaveData* save = SaveDataModule::TaskSave();
    if (save == nullptr) return;
    // An existing record has just these two values replaced; its other fields stay as they were.
    if (TaskRecordData* r = save->taskRecordDataDic.Find(TaskId)) {
        r->CurrentProgress = m_currentProgress;
        r->rewarded = rewarded;
    } else {
        TaskRecordData rec = GetTaskRecord();
        rec.TaskId = TaskId;
        rec.CurrentProgress = m_currentProgress;
        rec.rewarded = rewarded;
        save->taskRecordDataDic.Set(TaskId, rec);
    }
    SaveTaskDocument();
}

void BaseRuntimeTaskInfo::LoadRecordById() {
    const TaskSaveData* save = SaveDataModule::TaskSave();
    if (save == nullptr) return;
    // The target must be set before this runs: with a target of 0 a saved 7 would load as 0.
    // Without a record, the values from creation stand.
    if (const TaskRecordData* r = save->taskRecordDataDic.Find(TaskId)) {
        // The record may hold more than the target (an addition is recorded
        // before the clamp); the task never shows more.
        m_currentProgress = std::min(r->CurrentProgress, m_targetProgress);
        rewarded = r->rewarded;
    }
}

void BaseRuntimeTaskInfo::RemoveRecord() {
    if (TaskSaveData* save = SaveDataModule::TaskSave()) save->taskRecordDataDic.Remove(TaskId);
}

// ---------------------------------------------------------------- kinds

namespace {

void Grant(const std::vector<cfg::StringInt>& rewards) {
    GameSystem_GetReward* reward = GameSystem_GetReward::Instance();
    if (reward == nullptr) {
        LogUtil::Error("task rewards not granted: the reward system is not running");
        return;
    }
    // Adds the rewards without opening the panel. Showing it is a separate step, which lets a
    // super reward show a tower page instead.
    for (const cfg::StringInt& r : rewards) reward->AddReward(r.Id, r.IntValue, "task", false, E_RewardType::Normal);
}

void ShowPopup() {
    if (GameSystem_GetReward* reward = GameSystem_GetReward::Instance()) reward->ShowGetRewardPanel();
}

void Report(const char* event, const std::string& id, const int* refreshDays) {
    Quarn::Analytics::IAnalyticsService& analytics = Quarn::Analytics::AnalyticsDoor::Get();
    analytics.AddCommonParams();
    analytics.AddParam("task_id", id);
    // The task_type parameter carries the refresh days. Seven-day milestones pass null and send no
    // such parameter.
    if (refreshDays != nullptr) analytics.AddParam("task_type", static_cast<int32_t>(*refreshDays));
    analytics.SendCustomEvent(event);
}

void DailyDots() {
    if (GameSystem_TaskSystem* s = GameSystem_TaskSystem::Instance()) s->Update_TaskRedpoint();
}
void CarnivalDots() {
    if (GameSystem_TaskSystem* s = GameSystem_TaskSystem::Instance()) s->Update_CarnivalTaskRedPoint();
}

}  // namespace

void RuntimeDailyTaskInfo::OnTaskRewarded() {
    // The grants come before the popup so that the panel has rewards to show. A task without a
    // config grants nothing but still updates dots, listeners and analytics.
    if (config) Grant(config->RewardsList);
    ShowPopup();
    DailyDots();
    EventModule::BroadCast<E_GameEvent::DailyTaskRewarded>(TaskId);
    int days = RefreshDays();
    Report("daily_ui_reward", TaskId, &days);
}

void RuntimeDailyTaskInfo::OnUpdateProgress() {
    DailyDots();
    EventModule::BroadCast<E_GameEvent::DailyTaskUpdateProgress>(TaskId);
}

void RuntimeActivityTaskInfo::OnTaskRewarded() {
    if (config) Grant(config->RewardsList);
    ShowPopup();
    DailyDots();
    EventModule::BroadCast<E_GameEvent::DailyActivityTaskReward>(TaskId);
    int days = config ? config->RefreshDays : 0;
    Report("daily_ui_activity_reward", TaskId, &days);
}

// Milestones send no progress event of their own; listeners added to the task are still called by
// UpdateProgress.
void RuntimeActivityTaskInfo::OnUpdateProgress() { DailyDots(); }

void RuntimeCarnivalDailyTaskInfo::AddProgress(int num) {
    TaskSaveData* save = SaveDataModule::TaskSave();
    // The base handles both cases: a change of 0 does nothing, and without a save the count grows
    // in this task alone.
    if (save == nullptr || num == 0) {
        BaseRuntimeTaskInfo::AddProgress(num);
        return;
    }
    const int kind = static_cast<int>(TaskType);
    TaskRecordData* shared = save->carnivalTaskRecordDataDic.Find(kind);
    if (shared == nullptr) {
        TaskRecordData rec;
        rec.TaskType = kind;
        // The first event of a kind starts the shared count from this task's own progress, so
        // nothing counted so far is lost.
        rec.CurrentProgress = m_currentProgress;
        shared = &save->carnivalTaskRecordDataDic.Set(kind, rec);
    }
    // Each event adds once to the kind's count; every task of the kind then
    // reads that count (clamped to its own target afterwards).
    uint64_t& applied = s_applied[kind];
    // s_applied remembers the last update that was added for the kind. With the count at 4 and an
    // event of 1, the first task makes it 5 and the second just reads 5. Outside a bracketed
    // update each call adds.
    if (!s_inUpdate || applied != s_update) {
        shared->CurrentProgress += num;
        applied = s_update;
    }
    // May exceed the target for now: a count of 12 is cut to 10 in a task with target 10, while
    // the shared count stays 12.
    m_currentProgress = shared->CurrentProgress;
    Record();
}

void RuntimeCarnivalDailyTaskInfo::Record() {
    TaskSaveData* save = SaveDataModule::TaskSave();
    if (save == nullptr) return;
    // The claimed flag is stored under the task id and the count under the kind, so claiming one
    // task leaves the others of its kind claimable.
    if (TaskRecordData* r = save->taskRecordDataDic.Find(TaskId)) {
        r->rewarded = rewarded;
    } else {
        TaskRecordData rec;
        rec.TaskId = TaskId;
        rec.rewarded = rewarded;
        save->taskRecordDataDic.Set(TaskId, rec);
    }
    const int kind = static_cast<int>(TaskType);
    if (TaskRecordData* r = save->carnivalTaskRecordDataDic.Find(kind)) {
        // A task's own progress is clamped to its target: it never lowers the
        // count the other tasks of its kind read.
        r->CurrentProgress = std::max(r->CurrentProgress, m_currentProgress);
    } else {
        TaskRecordData rec;
        rec.TaskType = kind;
        rec.CurrentProgress = m_currentProgress;
        save->carnivalTaskRecordDataDic.Set(kind, rec);
    }
    SaveTaskDocument();
}

void RuntimeCarnivalDailyTaskInfo::LoadRecord() {
    const TaskSaveData* save = SaveDataModule::TaskSave();
    if (save == nullptr) return;
    // With a shared count of 12, a task with target 5 loads as 5 and one with target 20 as 12.
    // Kind and target must therefore be set before loading.
    if (const TaskRecordData* r = save->carnivalTaskRecordDataDic.Find(static_cast<int>(TaskType)))
        m_currentProgress = std::min(r->CurrentProgress, m_targetProgress);
    if (const TaskRecordData* r = save->taskRecordDataDic.Find(TaskId)) rewarded = r->rewarded;
}

void RuntimeCarnivalDailyTaskInfo::OnTaskRewarded() {
    if (config) Grant(config->RewardsList);
    ShowPopup();
    CarnivalDots();
    // The same event as for the daily tasks, so listeners tell the two apart by the id.
    EventModule::BroadCast<E_GameEvent::DailyTaskRewarded>(TaskId);
    int days = RefreshDays();
    Report("daily_ui_reward", TaskId, &days);
}

void RuntimeCarnivalDailyTaskInfo::OnUpdateProgress() {
    CarnivalDots();
    EventModule::BroadCast<E_GameEvent::DailyTaskUpdateProgress>(TaskId);
}

void RuntimeCarnivalActivityTaskInfo::OnTaskRewarded() {
    if (config) Grant(config->RewardsList);
    if (config && config->IsSuperReward) {
        // The new tower is shown instead of the popup; the grants stand.
        const cfg::Tables* t = PlayerConfig();
        // The page needs the tower id, which comes from the item named by the first reward, so the
        // order of RewardsList matters for super rewards.
        const cfg::ItemConfig* item =
            (t && !config->RewardsList.empty()) ? t->TblItem.GetOrDefault(config->RewardsList.front().Id) : nullptr;
        if (item != nullptr) {
            if (UIModule* ui = UIModule::Instance())
                ui->OpenPage<int>(E_UIPageType::UI_NewTowerTip, true, item->TowerId).Forget();
        } else {
            LogUtil::Error("seven-day milestone " + TaskId + ": its first reward names no item");
        }
        // Has to come after Grant. The popup is skipped on this branch, and the collected entries
        // are dropped whether or not the tower page was opened.
        if (GameSystem_GetReward* reward = GameSystem_GetReward::Instance()) reward->RewardDatas.clear();
    } else {
        ShowPopup();
    }
    CarnivalDots();
    EventModule::BroadCast<E_GameEvent::DailyActivityTaskReward>(TaskId);
    Report("daily_ui_activity_reward", TaskId, nullptr);
}

void RuntimeCarnivalActivityTaskInfo::OnUpdateProgress() { CarnivalDots(); }
