// Runtime tasks: one object per row of the four task tables, with its
// progress, target and claim, the rule (updater) that advances it and the way
// it records itself in the task record ("TaskData").
//
// Objects come from the object pools and go back to them when a task is
// renewed; going back drops every progress subscriber, so a widget that still
// listens to a renewed task is never called by the object's next task.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/records/ActivityTaskConfig.h"
#include "config/records/CarnivalActivityTaskConfig.h"
#include "config/records/CarnivalDailyTaskConfig.h"
#include "config/records/DailyTaskConfig.h"
#include "config/records/Enums.h"
#include "foundation/ObjectPool.h"
#include "player/save/SaveRecords.h"

enum class E_TaskState : int32_t { Complete = 0, Uncomplete = 1, Rewarded = 2 };

class BaseRuntimeTaskInfo;

// ---------------------------------------------------------------- updaters

class BaseRuntimeTaskUpdater {
public:
    virtual ~BaseRuntimeTaskUpdater() = default;
    virtual void UpdateProgress(BaseRuntimeTaskInfo& task, int num) = 0;
    virtual const char* Name() const = 0;
};

// One shared instance per updater class.
template <class T>
class BaseRuntimeTaskUpdaterSingleton : public BaseRuntimeTaskUpdater {
public:
    static T& Instance() {
        static T instance;
        return instance;
    }
};

// progress = progress + num, recorded right after.
class CommonAdditiveTaskUpdater : public BaseRuntimeTaskUpdaterSingleton<CommonAdditiveTaskUpdater> {
public:
    void UpdateProgress(BaseRuntimeTaskInfo& task, int num) override;
    const char* Name() const override { return "CommonAdditiveTaskUpdater"; }
};
// progress = the login days of the game record.
class LoginDaysTaskUpdater : public BaseRuntimeTaskUpdaterSingleton<LoginDaysTaskUpdater> {
public:
    void UpdateProgress(BaseRuntimeTaskInfo& task, int num) override;
    const char* Name() const override { return "LoginDaysTaskUpdater"; }
};
// progress = the highest unlocked level, recorded.
class GameOverUpdater : public BaseRuntimeTaskUpdaterSingleton<GameOverUpdater> {
public:
    void UpdateProgress(BaseRuntimeTaskInfo& task, int num) override;
    const char* Name() const override { return "GameOverUpdater"; }
};
// progress = target.
class AutoFinishTaskUpdater : public BaseRuntimeTaskUpdaterSingleton<AutoFinishTaskUpdater> {
public:
    void UpdateProgress(BaseRuntimeTaskInfo& task, int num) override;
    const char* Name() const override { return "AutoFinishTaskUpdater"; }
};
// progress = the ledger count of one item type (one instance per type).
class ItemAmountUpdater : public BaseRuntimeTaskUpdater {
public:
    static ItemAmountUpdater& GetInstance(cfg::E_ItemType key);
    cfg::E_ItemType Key = cfg::E_ItemType::None;
    void UpdateProgress(BaseRuntimeTaskInfo& task, int num) override;
    const char* Name() const override { return "ItemAmountUpdater"; }
};

// Updaters of task kinds that nothing in this game advances: no change.
#define GAME_NO_CHANGE_UPDATERS(X)                                                                                   \
    X(EnterBattleTaskUpdater) X(OpenEquipTreatureUpdater) X(OpenActorTreatureUpdater) X(EquipLevelUpUpdater)         \
    X(ActorUpStarUpdater) X(TalentLevelUpUpdater) X(EquipMergeUpdater) X(AdUpdater) X(DailyPlaytimeUpdater)          \
    X(KillMonsterUpdater) X(TalentLevelToUpdater) X(EquipAmountUpdater) X(UnlockPlaneUpdater) X(FinishLevelUpdater)  \
    X(LevelFinishUpdater) X(RefreshDailyShopUpdater) X(OpenTowerBoxUpdater) X(MergeFourthTowerUpdater)
#define GAME_DECLARE_NO_CHANGE_UPDATER(name)                                       \
    class name : public BaseRuntimeTaskUpdaterSingleton<name> {                    \
    public:                                                                        \
        void UpdateProgress(BaseRuntimeTaskInfo&, int) override {}                 \
        const char* Name() const override { return #name; }                        \
    };
GAME_NO_CHANGE_UPDATERS(GAME_DECLARE_NO_CHANGE_UPDATER)
#undef GAME_DECLARE_NO_CHANGE_UPDATER

// ---------------------------------------------------------------- tasks

class BaseRuntimeTaskInfo : public QuarnCommon::IPoolObject {
public:
    ~BaseRuntimeTaskInfo() override = default;
    std::string TaskId;
    bool hideDetail = false;
    bool rewarded = false;
    cfg::E_AllTaskType TaskType = cfg::E_AllTaskType::ActivityAmount;
    bool Active = true;
    BaseRuntimeTaskUpdater* updater = nullptr;

    // With hideDetail: 1 once the target is reached, else 0.
    int CurrentProgress() const;
    void CurrentProgress(int value) { m_currentProgress = value; }
    // The stored value, without the hideDetail view.
    int RawProgress() const { return m_currentProgress; }
    int TargetProgress() const { return hideDetail ? 1 : m_targetProgress; }
    void TargetProgress(int value) { m_targetProgress = value; }
    E_TaskState TaskState() const;

    // Progress subscribers (the page elements); a handle for the removal.
    int AddProgressListener(std::function<void()> listener);
    void RemoveProgressListener(int handle);
    size_t ProgressListenerCount() const { return m_listeners.size(); }

    // Pool hooks: a task starts clean when taken and drops its subscribers
    // when it goes back.
    void GetFromPool() override;
    void ReleaseToPool() override;

    virtual void Record() = 0;
    virtual void LoadRecord() = 0;
    virtual void OnTaskInit() {}
    virtual void OnTaskFinish() {}
    virtual void OnTaskRewarded() = 0;
    virtual void OnUpdateProgress() = 0;
    virtual TaskRecordData GetTaskRecord() { return TaskRecordData{}; }
    // What an addition starts from: the task's own progress, or the shared
    // count of its kind.
    virtual void AddProgress(int num);

    void UpdateProgress(int modifiedNum);
    void TaskStart();
    void TaskFinish() { OnTaskFinish(); }
    // Claims without the completion check: rewarded, the grants, the record.
    void GetReward();
    // A player's claim: accepted only for a complete, unclaimed task; the
    // claimed flag and the grants are saved together.
    bool Claim();
    // A completion by advertisement: the progress is set to the target, then
    // the task is claimed as above.
    bool CompleteByAd();
    void RemoveRecord();

protected:
    // The common record rule: progress and claim under the task id.
    void RecordById();
    void LoadRecordById();
    void NotifyProgress();
    static void SaveTaskDocument();

    int m_currentProgress = 0;
    int m_targetProgress = 0;

private:
    std::vector<std::pair<int, std::function<void()>>> m_listeners;
    int m_nextListener = 0;
};

class RuntimeDailyTaskInfo : public BaseRuntimeTaskInfo {
public:
    const cfg::DailyTaskConfig* config = nullptr;
    void Record() override { RecordById(); }
    void LoadRecord() override { LoadRecordById(); }
    void OnTaskRewarded() override;
    void OnUpdateProgress() override;
    int RefreshDays() const { return config ? config->RefreshDays : 0; }
};

class RuntimeActivityTaskInfo : public BaseRuntimeTaskInfo {
public:
    const cfg::ActivityTaskConfig* config = nullptr;
    void Record() override { RecordById(); }
    void LoadRecord() override { LoadRecordById(); }
    void OnTaskRewarded() override;
    void OnUpdateProgress() override;
};

// The seven-day tasks keep their claim under the task id and their progress
// under the task kind: every task of one kind reads one running count.
class RuntimeCarnivalDailyTaskInfo : public BaseRuntimeTaskInfo {
public:
    const cfg::CarnivalDailyTaskConfig* config = nullptr;
    void Record() override;
    void LoadRecord() override;
    void OnTaskRewarded() override;
    void OnUpdateProgress() override;
    void AddProgress(int num) override;
    int RefreshDays() const { return config ? config->RefreshDays : 0; }

    // The shared counts take each event once, however many tasks of the
    // kind hear it: the task system numbers its updates.
    // Outside a bracket every addition counts.
    static void BeginUpdate() {
        ++s_update;
        s_inUpdate = true;
    }
    static void EndUpdate() { s_inUpdate = false; }
    static void ResetSharedCounts() {
        s_update = 0;
        s_inUpdate = false;
        s_applied.clear();
    }

private:
    static inline uint64_t s_update = 0;
    static inline bool s_inUpdate = false;
    static inline std::map<int, uint64_t> s_applied;  // kind -> update already added
};

class RuntimeCarnivalActivityTaskInfo : public BaseRuntimeTaskInfo {
public:
    const cfg::CarnivalActivityTaskConfig* config = nullptr;
    void Record() override { RecordById(); }
    void LoadRecord() override { LoadRecordById(); }
    void OnTaskRewarded() override;
    void OnUpdateProgress() override;
};

// The rule of a task kind.
BaseRuntimeTaskUpdater* GetRuntimeUpdaterByType(cfg::E_AllTaskType taskType, bool recordTogether);
