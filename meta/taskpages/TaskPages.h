// The daily task page (UI_DailyTaskPage, 20800: daily, weekly and play-time
// tabs with the activity milestones on a points bar) and the seven-day event
// page (UI_CarnivalTaskPage, 21900: seven day tabs, the day's tasks and the
// event milestones). The pages read the runtime tasks of the task system and
// claim through them; they own no data. Elements come from pools and are
// rebuilt at every showing, so a page reopened from its cache never lists a
// task twice; an element bound to a task drops its subscription when it is
// bound again or destroyed. Lists sorted for display are copies. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "config/records/Enums.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "framework/ui/UIPageBase.h"
#include "meta/tasks/RuntimeTaskInfo.h"

namespace engine {
class Image;
class Text;
class Toggle;
class ToggleGroup;
class Transform;
class RectTransform;
}  // namespace engine
class UITweenButton;
class UIItem;
class UIItem_Small;

// What the task pages call outside themselves, replaceable by tests.
struct TaskPageNeighbours {
    std::function<void(const std::string& key)> showDictTips;  // a 3-second tip of a language key
    static TaskPageNeighbours& Get();
    static void Reset();
};

// Orders tasks for display: claimable first, then in progress, then claimed;
// equal states by task kind. Sorts the caller's copy, never a table.
void SortTasksForDisplay(std::vector<BaseRuntimeTaskInfo*>& tasks);

// Keeps one progress subscription to a task, dropped when rebound or destroyed.
class TaskSubscription {
public:
    TaskSubscription() = default;
    TaskSubscription(const TaskSubscription&) = delete;
    TaskSubscription& operator=(const TaskSubscription&) = delete;
    ~TaskSubscription() { Drop(); }
    void Bind(BaseRuntimeTaskInfo* task, std::function<void()> listener);
    void Drop();
    BaseRuntimeTaskInfo* task() const { return m_task; }

private:
    BaseRuntimeTaskInfo* m_task = nullptr;
    int m_handle = -1;
};

// ---------------------------------------------------------------- daily

class UIDailyTaskElement : public engine::Component {
public:
    UIDailyTaskElement() = default;
    UIDailyTaskElement(const UIDailyTaskElement& o) : engine::Component(o) {}
    ~UIDailyTaskElement() override { m_sub.Drop(); }

    engine::Image* progressBar = nullptr;
    engine::Text* descTxt = nullptr;
    engine::Text* progressTxt = nullptr;
    UITweenButton* btnReward = nullptr;
    UITweenButton* btnAds = nullptr;
    UITweenButton* btnGoto = nullptr;
    engine::GameObject* objRewarded = nullptr;
    engine::GameObject* objRewardedMask = nullptr;
    UIItem_Small* inventoryPref = nullptr;
    engine::Transform* rewardRoot = nullptr;
    RuntimeDailyTaskInfo* m_dailyRuntimeInfo = nullptr;
    std::vector<engine::WeakRef<UIItem_Small>> ins;

    void Awake() override;
    void OnDestroy() override { m_sub.Drop(); }
    void Init(RuntimeDailyTaskInfo* task);
    void RefreshTaskView();
    void OnReward();
    void OnAds();
    void OnGoto();
    // Forgets the task (the element goes back to its pool).
    void Unbind();

private:
    TaskSubscription m_sub;
};

class UIDailyActivityElement : public engine::Component {
public:
    UIDailyActivityElement() = default;
    UIDailyActivityElement(const UIDailyActivityElement& o) : engine::Component(o) {}
    ~UIDailyActivityElement() override { m_sub.Drop(); }

    engine::GameObject* m_imgNormal = nullptr;
    engine::GameObject* m_imgOpen = nullptr;
    engine::GameObject* m_imgFinished = nullptr;
    engine::GameObject* m_rewardPreview = nullptr;
    engine::Transform* m_rewardContent = nullptr;
    UIItem* inventoryPref = nullptr;
    engine::Text* m_activityAmount = nullptr;
    UITweenButton* btnGetReward = nullptr;
    BaseRuntimeTaskInfo* m_ActivityTaskInfo = nullptr;
    const cfg::ActivityTaskConfig* m_DailyActivityConfig = nullptr;
    const cfg::CarnivalActivityTaskConfig* m_CarnivalActivityConfig = nullptr;
    std::vector<engine::WeakRef<UIItem>> m_RewardUIs;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override { m_sub.Drop(); }
    void Init(BaseRuntimeTaskInfo* milestone);
    void RefreshView();
    void OnClick();
    void Unbind();

private:
    TaskSubscription m_sub;
};

class UIDailyTaskPage : public UIPageBase<> {
public:
    UIDailyTaskPage() = default;
    UIDailyTaskPage(const UIDailyTaskPage& o) : UIPageBase<>(o) {}

    engine::GameObject* DailyRootObj = nullptr;
    engine::GameObject* PlayTimeRootObj = nullptr;
    engine::Transform* dailyTaskRoot = nullptr;
    engine::Transform* dailyPlaytimeRoot = nullptr;
    engine::RectTransform* activityTaskRoot = nullptr;
    UITweenButton* tabDaily = nullptr;
    UITweenButton* tabWeekly = nullptr;
    UITweenButton* tabPlaytime = nullptr;
    UITweenButton* closeBtn = nullptr;
    UIDailyActivityElement* activityElement = nullptr;
    UIDailyTaskElement* dailyTaskElement = nullptr;
    engine::Image* activityBar = nullptr;
    engine::Text* titleText = nullptr;
    engine::Text* txtActiveCount = nullptr;
    engine::Text* RefreshTimeText = nullptr;
    std::vector<std::string> titleTextArray{"Task_Daily", "Task_Weekly", "Page_OnlineReward"};
    int maxActivity = 0;
    std::vector<engine::WeakRef<UIDailyActivityElement>> activityEles;
    std::vector<engine::WeakRef<UIDailyTaskElement>> dailyEles;
    std::vector<BaseRuntimeTaskInfo*> dailyTaskInfos;
    bool IsPlayTimeTask = false;
    int refreshDays = 1;
    cfg::E_ItemType activityResType = cfg::E_ItemType::Activity;
    int timePass = -1;
    int tab = 0;
    std::vector<int> tabStates;  // the three tab buttons' states (0 = selected)

    E_UIPageType PageType() const override { return E_UIPageType::UI_DailyTaskPage; }
    void ReadFields(engine::FieldReader& reader) override;
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override;
    void OnHide() override;
    void OnClose() override;

    void OnTabClick(int tab);
    void RefreshDailyTask();
    void SortDailyTask();
    void OnActivityRefresh();
    void OnCountdown();
    std::string CountdownText() const;

private:
    void OnTaskRefresh();
    void OnDailyTaskStateChange(std::string) { SortDailyTask(); }
    void ReleaseElements();
    bool m_listening = false;
    bool m_countdown = false;
};

// ---------------------------------------------------------------- seven-day

class UICarnivalDailyTab : public engine::Component {
public:
    UICarnivalDailyTab() = default;
    UICarnivalDailyTab(const UICarnivalDailyTab& o) : engine::Component(o) {}
    ~UICarnivalDailyTab() override { UnbindDot(); }

    engine::Toggle* Tab = nullptr;
    UITweenButton* TabBtn = nullptr;         // the lock cover
    engine::GameObject* redPointUI = nullptr;  // shows the day's red dot
    engine::Text* tabText1 = nullptr;
    engine::Text* tabText2 = nullptr;
    int m_TabIndex = 0;

    void Awake() override;
    void OnDestroy() override { UnbindDot(); }
    void InitTab(engine::ToggleGroup* group, int index, int dayIndex);

private:
    void UnbindDot();
    void ApplyLook();
    int m_dotHandle = 0;
};

class UICarnivalTaskElement : public engine::Component {
public:
    UICarnivalTaskElement() = default;
    UICarnivalTaskElement(const UICarnivalTaskElement& o) : engine::Component(o) {}
    ~UICarnivalTaskElement() override { m_sub.Drop(); }
    static constexpr const char* kPointsItem = "IA00004";

    UIItem* RewardItem = nullptr;
    engine::Text* ActivityAmount = nullptr;
    engine::Image* progressBar = nullptr;
    engine::Text* descTxt = nullptr;
    engine::Text* progressTxt = nullptr;
    engine::GameObject* objRewarded = nullptr;
    engine::GameObject* objRewardedMask = nullptr;
    UITweenButton* RewardBtn = nullptr;
    UITweenButton* AdsBtn = nullptr;
    UITweenButton* GotoBtn = nullptr;
    engine::Transform* RewardRoot = nullptr;
    RuntimeCarnivalDailyTaskInfo* m_TaskInfo = nullptr;
    std::vector<engine::WeakRef<UIItem>> Items;

    void Awake() override;
    void OnDestroy() override { m_sub.Drop(); }
    void Init(RuntimeCarnivalDailyTaskInfo* task);
    void RefreshTaskView();
    void OnReward();
    void OnAds();
    void OnGoto();
    void Unbind();

private:
    TaskSubscription m_sub;
};

class UICarnivalTaskPage : public UIPageBase<> {
public:
    UICarnivalTaskPage() = default;
    UICarnivalTaskPage(const UICarnivalTaskPage& o) : UIPageBase<>(o) {}
    static constexpr int k_DailyCount = 7;

    engine::Transform* TaskRoot = nullptr;
    engine::Transform* TabRoot = nullptr;
    UICarnivalTaskElement* TaskElementTemplate = nullptr;
    UICarnivalDailyTab* DayTabTemplate = nullptr;
    engine::ToggleGroup* TabGroup = nullptr;
    std::vector<UIDailyActivityElement*> ActivityElements;
    engine::Image* ActivityBar = nullptr;
    engine::Text* txtActiveCount = nullptr;
    UITweenButton* closeBtn = nullptr;
    int maxActivity = 0;
    int shownDay = 0;
    std::vector<engine::WeakRef<UICarnivalTaskElement>> m_TaskElements;
    std::vector<engine::WeakRef<UICarnivalDailyTab>> m_DailyTabs;
    std::vector<BaseRuntimeTaskInfo*> dailyTaskInfos;

    E_UIPageType PageType() const override { return E_UIPageType::UI_CarnivalTaskPage; }
    void OnAwake() override;
    void OnOpen() override;
    void OnShow() override;
    void OnHide() override {}
    void OnClose() override;

    // The event day (1 on the record's first day) as a tab index 0..7.
    static int DayIndex();
    void InitCarnivalDailyTabs(int dayIndex);
    void InitCarnivalActivity();
    void InitCarnivalTask(int day);
    void SortDailyTask();
    void OnActivityRefresh();

private:
    void OnTabToggleChanged(int day) { InitCarnivalTask(day); }
    void OnTaskRefresh();
    void OnDailyTaskStateChange(std::string) { SortDailyTask(); }
    bool m_listening = false;
};

namespace MetaTaskPages {
void RegisterComponents();
}
