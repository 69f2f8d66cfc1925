// The task sub-system: one runtime task per row of the daily-task,
// activity-milestone, seven-day-task and seven-day-milestone tables, advanced
// by game events through their task kinds, recorded in the task record
// ("TaskData"), renewed at the new day when their refresh period comes round,
// and shown by the task red dots. The daily task page and the seven-day page
// list the tasks and claim them (BaseRuntimeTaskInfo::Claim). Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/core/BaseSubSystem.h"
#include "meta/tasks/RuntimeTaskInfo.h"

class BattleActor;
namespace cfg {
class TalentTreeConfig;
}

// What the task kinds read of a merged tower: its merge level before the
// merge (BACmpt_Hierarchy.preHierarchy) and the view's advertisement flag
// (ActorCmpt_View.isAD). MetaTasks::Install binds them to those components;
// tests bind their own. Unset, a merge counts for nothing.
struct TaskBattleProbes {
    std::function<int(const BattleActor&)> preHierarchy;
    std::function<bool(const BattleActor&)> isAD;
    static TaskBattleProbes& Get() {
        static TaskBattleProbes p;
        return p;
    }
    static void Reset() { Get() = TaskBattleProbes{}; }
};

class GameSystem_TaskSystem : public BaseSubSystem<GameSystem_TaskSystem> {
public:
    template <class T>
    using TaskList = std::vector<T*>;  // in table order

    GameSystem_TaskSystem() = default;
    ~GameSystem_TaskSystem() override;
    GameSystem_TaskSystem(const GameSystem_TaskSystem&) = delete;
    GameSystem_TaskSystem& operator=(const GameSystem_TaskSystem&) = delete;

    void InitSystem() override;
    // Unsubscribes and gives every runtime task back to its pool.
    void ReleaseSystem() override;
    void OnPlayerDataLoad(GameSaveData*) override {}
    // Reports refresh periods below 1 (they divide the day count).
    void OnDataTableLoaded() override;
    // The daily renewal.
    void OnNewDayReset() override;
    bool Enabled() const { return true; }
    void OnUpdate(float) {}
    // Play time: the seconds the game has run (real time, paused or not, at
    // most a second per frame so a stall is not counted); every whole minute
    // adds one to the play-time tasks. Called every frame while the system
    // is initialised.
    void AddPlaySeconds(float seconds);

    void GameDataLoaded();
    void RegistTaskInfoPool();
    // Creates every missing runtime task, then updates the red dots.
    void CreateTasks();
    void CreatCarnivalTask();

    template <class T>
    T* CreateTaskInfo(const std::string& taskId, cfg::E_AllTaskType taskType, int target, bool autoLoadRecord,
                      bool recordTogether);
    // Drops its record, returns it to its pool and unlists it.
    bool RemoveTaskInfo(BaseRuntimeTaskInfo* task);
    // Removes the first task of the id from the kind's list and drops the
    // record of the id (also when no runtime task exists).
    bool RemoveTaskInfoById(const std::string& taskId, cfg::E_AllTaskType taskType);

    // Every task of the kind that passes the condition gets the change (last
    // created first).
    void UpdateTaskProgressByTaskType(cfg::E_AllTaskType type, int modifiedNum,
                                      const std::function<bool(const BaseRuntimeTaskInfo&)>& condition = {});
    void ModifiedTaskRecordData(const std::string& taskId, int amount);
    void SetTaskRecordData(const std::string& taskId, int amount);

    void Update_TaskRedpoint();
    void Update_CarnivalTaskRedPoint();

    const TaskList<RuntimeDailyTaskInfo>& dailyTaskInfos() const { return m_daily; }
    const TaskList<RuntimeActivityTaskInfo>& dailyActivityTaskInfos() const { return m_activity; }
    const TaskList<RuntimeCarnivalDailyTaskInfo>& carnivalDailyTaskInfos() const { return m_carnivalDaily; }
    const TaskList<RuntimeCarnivalActivityTaskInfo>& carnivalActivityTaskInfos() const { return m_carnivalActivity; }
    const std::map<cfg::E_AllTaskType, std::vector<BaseRuntimeTaskInfo*>>& allTaskDic() const { return m_all; }
    // A task of any kind by its id, or null.
    BaseRuntimeTaskInfo* FindTask(const std::string& taskId) const;

private:
    void Subscribe(bool on);
    template <class T>
    static T* Find(const TaskList<T>& list, const std::string& id) {
        for (T* t : list)
            if (t->TaskId == id) return t;
        return nullptr;
    }
    void Unlist(BaseRuntimeTaskInfo* task);

    // Event handlers.
    void OnItemUpdate();
    void OnChapterEnd(int, int, bool success);
    void OnOpenShopBox(cfg::E_ShopBoxType, int);
    void OnAdShowSuccess(bool success);
    void OnBuyShopItem(ShopItemData* item);
    void OnTowerUpgrade(int, bool);
    void OnBattleActorDead(BattleActor* unit);
    void OnRefreshDailyShop();
    void OnMergeFourthTowerShop();
    void OnCombineTower(BattleActor* unit);
    void OnSettleLevel(bool win, int);
    void OnItemUpdateWithParam(cfg::E_ItemType type, int amount);
    void OnTalentChanged();
    void OnBuyPower();
    void OnTalentUpGrade(const cfg::TalentTreeConfig*);

    TaskList<RuntimeDailyTaskInfo> m_daily;
    TaskList<RuntimeActivityTaskInfo> m_activity;
    TaskList<RuntimeCarnivalDailyTaskInfo> m_carnivalDaily;
    TaskList<RuntimeCarnivalActivityTaskInfo> m_carnivalActivity;
    std::map<cfg::E_AllTaskType, std::vector<BaseRuntimeTaskInfo*>> m_all;
    float timeSecond = 0.0f;
    bool m_listening = false;

private:
    double m_playSeconds = 0.0;
    int m_playTimeSystem = 0;  // the engine system that counts the play time
};

template <class T>
T* GameSystem_TaskSystem::CreateTaskInfo(const std::string& taskId, cfg::E_AllTaskType taskType, int target,
                                         bool autoLoadRecord, bool recordTogether) {
    T* task = QuarnCommon::ObjectPoolUtility::GetFromPool<T>();
    if (task == nullptr) return nullptr;
    task->TaskId = taskId;
    task->TaskType = taskType;
    task->CurrentProgress(0);
    task->TargetProgress(target);
    task->updater = GetRuntimeUpdaterByType(taskType, recordTogether);
    task->rewarded = false;
    if (autoLoadRecord) task->LoadRecord();
    m_all[taskType].push_back(task);
    return task;
}

struct MetaTasks {
    // Puts the task system in its sub-system slot and lets a closed battle
    // report its kills to it; binds the battle probes.
    static void Install();
    // What the task kinds read of a merged tower: its merge level and whether
    // an advertisement gave it.
    static void BindBattleProbes();
};
