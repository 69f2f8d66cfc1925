/*
 * Builds the daily and the seven-day task pages out of the config tables and the task system's
 * runtime tasks. A page walks the config rows, looks each task up by id, takes one pooled row
 * widget per task found, then sorts the tasks and hands them to the widgets in that order. Each
 * widget subscribes to its own task's progress and redraws itself, while global events make the
 * page rebuild or re-sort its lists and refill its points bar. Claims and finished advertisements
 * go to the task, and the widget is redrawn afterwards only if it still exists. A widget must be
 * unbound before it returns to the pool, which ReleaseAll takes care of.
 */
#include "meta/taskpages/TaskPages.h"

#include <algorithm>

#include "engine/assets/FieldReader.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Transform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "foundation/GameObjectPool.h"
#include "foundation/LogSystem.h"
#include "foundation/TimeUtil.h"
#include "framework/events/EventModule.h"
#include "framework/localisation/LanguageUtil.h"
#include "framework/localisation/TextFormat.h"
#include "framework/ui/UIButtons.h"
#include "framework/ui/UIModule.h"
#include "framework/ui/UITips.h"
#include "meta/tasks/GameSystem_TaskSystem.h"
#include "player/widgets/ItemWidgets.h"
#include "player/ledger/AccountUtil.h"
#include "player/ledger/PlayerConfig.h"
#include "player/progression/RedPointMgrSystem.h"
#include "player/save/SaveDataModule.h"
#include "framework/ui/PageLookup.h"
#include "framework/core/AnalyticsDoor.h"
#include "framework/core/AdsDoor.h"

using Quarn::AdsDoor;
using Quarn::Analytics::AnalyticsDoor;

namespace {

using pagelookup::Bind;
using pagelookup::Find;
using pagelookup::SetText;
// Casts before dividing, so 3 of 4 gives 0.75 and not 0, and clamps, so 12 of 10 still gives 1. A
// target of zero or less gives 0, which covers a points bar whose table has no milestones.
float Ratio(int n, int d) { return d > 0 ? std::clamp(static_cast<float>(n) / static_cast<float>(d), 0.0f, 1.0f) : 0.0f; }

// Returns an active widget below `parent`, or null when the template, the parent or the pool has
// nothing to give, so callers test the result.
template <class T>
T* TakeFromPool(T* tmpl, engine::Transform* parent, float scale = 1.0f) {
    if (tmpl == nullptr || parent == nullptr) return nullptr;
    T* w = QuarnCommon::GameObjectPoolUtility::GetFromPool(tmpl);
    if (w == nullptr) return nullptr;
    w->transform()->SetParent(parent, false);
    // Written on every take, so the scale a reused widget had before does not matter.
    w->transform()->SetLocalScale({scale, scale, 1.0f});
    // The templates are switched off when their owner awakes, so a widget made from one may arrive
    // inactive.
    w->gameObject()->SetActive(true);
    return w;
}
// Gives each widget that is still alive back to the pool and empties the list. The references are
// weak, so a widget destroyed together with its parent is skipped.
template <class T>
void ReleaseAll(std::vector<engine::WeakRef<T>>& list) {
    for (auto& ref : list)
        if (T* w = ref.Get()) {
            // Decided at compile time, so widget types without an Unbind can use the same
            // function. It comes before the release: a pooled row must no longer listen to its old
            // task.
            if constexpr (requires { w->Unbind(); }) w->Unbind();
            QuarnCommon::GameObjectPoolUtility::ReleaseToPool(w);
        }
    list.clear();
}

// Rebuilds the reward cells from nothing: the old ones go back to the pool first, so filling a
// reused row again does not add to them. A reward whose id is `skipId` gets no cell; its amount
// goes to `skipText` if there is one.
template <class Cell>
void FillRewards(std::vector<engine::WeakRef<Cell>>& cells, Cell* tmpl, engine::Transform* root,
                 const std::vector<cfg::StringInt>& rewards, float scale, const char* skipId = nullptr,
                 engine::Text* skipText = nullptr) {
    ReleaseAll(cells);
    // Hidden up front, so that a list without the skipped reward does not show the amount of the
    // previous task.
    if (skipText) skipText->gameObject()->SetActive(false);
    for (const cfg::StringInt& r : rewards) {
        if (skipId && r.Id == skipId) {
            if (skipText) {
                skipText->SetText(std::to_string(r.IntValue));
                skipText->gameObject()->SetActive(true);
            }
            // Left out with or without a text to show it in: the seven-day rows pass no text and
            // write the amount themselves.
            continue;
        }
        Cell* c = TakeFromPool(tmpl, root, scale);
        if (c == nullptr) continue;
        c->ShowItem(r.Id, r.IntValue);
        cells.emplace_back(c);
    }
}

// Plays the advertisement placed for this task and completes the task when it ends well; a result
// of false changes nothing and does not call `after`. On success `after` runs even when the task
// is no longer found, so it has to cope with that itself.
void OpenTaskAd(BaseRuntimeTaskInfo* task, std::function<void()> after, bool telvane) {
    if (task == nullptr) return;
    const std::string id = task->TaskId;
    AdsDoor::OpenAds(Quarn::AdPlacements::Task(id), [id, after, telvane](bool ok) {
        if (!ok) return;
        // The daily rows pass true and send the analytics event; the seven-day rows pass false and
        // only log.
        if (telvane) AnalyticsDoor::Get().SendTelvaneVideoEvent(Quarn::Analytics::TelvaneEvent::Task);
        else LogUtil::Info("Telvane打点---ads_task");
        // The task may have been renewed while the advertisement played: look it up again.
        GameSystem_TaskSystem* s = GameSystem_TaskSystem::Instance();
        BaseRuntimeTaskInfo* t = s ? s->FindTask(id) : nullptr;
        if (t != nullptr) t->CompleteByAd();
        if (after) after();
    });
}

// A task row's claim, advertisement and go-to buttons, alike on the daily
// and the seven-day rows: the row is refreshed only if it still exists.
template <class Row, class Info>
void ClaimTask(Row* row, Info* info) {
    if (info == nullptr) return;
    // Taken before Claim, while the row surely exists: if claiming leads to rows being destroyed,
    // testing `row` itself afterwards would tell nothing. A row that merely went back to the pool
    // passes the test, but it has no task then and its RefreshTaskView returns at once.
    engine::WeakRef<Row> self(row);
    info->Claim();
    if (self.Get()) row->RefreshTaskView();
}
// The callback holds the row weakly, because the page may be closed while the advertisement plays.
// If the row was given another task meanwhile, it simply redraws that one.
template <class Row, class Info>
void TaskAd(Row* row, Info* info, bool telvane) {
    engine::WeakRef<Row> self(row);
    OpenTaskAd(info, [self] {
        if (Row* me = self.Get()) me->RefreshTaskView();
    }, telvane);
}
// A task row's progress text and bar and its claimed marks.
template <class Text, class Bar>
void ShowTaskProgress(const BaseRuntimeTaskInfo& t, Text* progressTxt, Bar* progressBar, engine::GameObject* rewarded,
                      engine::GameObject* rewardedMask) {
    SetText(progressTxt, FormatText("{0}/{1}", {t.CurrentProgress(), t.TargetProgress()}));
    // The text shows the numbers as they are and only the bar is clamped: progress 12 of 10 would
    // read 12/10 beside a full bar.
    if (progressBar) progressBar->SetFillAmount(Ratio(t.CurrentProgress(), t.TargetProgress()));
    const bool done = t.TaskState() == E_TaskState::Rewarded;
    pagelookup::SetActive(rewarded, done);
    pagelookup::SetActive(rewardedMask, done);
}
// A task row's buttons: while the task is open, the advertisement button for
// a task finished by watching one, else the go-to button (where `gotoAllowed`);
// the claim button once the target is reached and nothing was claimed yet.
template <class Info>
void ShowTaskButtons(const Info& t, UITweenButton* gotoBtn, UITweenButton* adsBtn, UITweenButton* claimBtn,
                     bool gotoAllowed) {
    const bool uncomplete = t.TaskState() == E_TaskState::Uncomplete;
    // A task without a config counts as one that is not finished by an advertisement.
    const bool ads = t.config && t.config->AdsFinish;
    pagelookup::ShowComponent(gotoBtn, !ads && uncomplete && gotoAllowed);
    pagelookup::ShowComponent(adsBtn, ads && uncomplete);
    // Decided by the numbers and the claimed flag, not by the state: 4 of 5 hides the button, 5 of
    // 5 shows it, and it goes again once `rewarded` is set.
    pagelookup::ShowComponent(claimBtn, !t.rewarded && t.CurrentProgress() >= t.TargetProgress());
}
template <class Info>
void GotoTask(Info* info, E_UIPageType page) {
    // Read before the page is closed, since closing releases the rows and drops their tasks.
    // Without a task or a config the target is 0, and the event is still sent.
    const int target = info && info->config ? info->config->Goto : 0;
    if (UIModule* ui = UIModule::Instance()) ui->ClosePage(page);
    EventModule::BroadCast<E_GameEvent::GotoMainTapPage>(target);
}

const cfg::Tables* Tables() { return PlayerConfig(); }

}  // namespace

// One shared instance, built on first use with the tips module behind it. The caller gets a
// reference, so a replaced function stays in effect until Reset.
TaskPageNeighbours& TaskPageNeighbours::Get() {
    static TaskPageNeighbours n = [] {
        TaskPageNeighbours d;
        d.showDictTips = [](const std::string& key) { UITipsModule::ShowDictTips(key, 3.0f); };
        return d;
    }();
    return n;
}
// Assigns into the shared instance, so references taken from Get earlier stay valid and see the
// default again.
void TaskPageNeighbours::Reset() {
    Get().showDictTips = [](const std::string& key) { UITipsModule::ShowDictTips(key, 3.0f); };
}

// Orders by state in the numeric order of its enum, then by task type. The sort is stable: tasks
// equal in both keep the order they came in, which for a freshly filled list is that of the config
// table.
void SortTasksForDisplay(std::vector<BaseRuntimeTaskInfo*>& tasks) {
    std::stable_sort(tasks.begin(), tasks.end(), [](const BaseRuntimeTaskInfo* a, const BaseRuntimeTaskInfo* b) {
        if (a->TaskState() != b->TaskState()) return a->TaskState() < b->TaskState();
        return a->TaskType < b->TaskType;
    });
}

namespace {
// Sorts the tasks for display and gives the rows one task each, in order;
// rows without a task are hidden.
template <class Info, class Row>
void ShowSortedTasks(std::vector<BaseRuntimeTaskInfo*>& tasks, std::vector<engine::WeakRef<Row>>& rows) {
    SortTasksForDisplay(tasks);
    for (size_t i = 0; i < rows.size(); ++i) {
        Row* e = rows[i].Get();
        if (e == nullptr) continue;
        if (i < tasks.size()) {
            // The cast is unchecked, so each task in the list must really be an `Info`. This holds
            // because each page fills its list with that one type only.
            e->Init(static_cast<Info*>(tasks[i]));
            e->gameObject()->SetActive(true);
            // A widget from the pool can stand anywhere among its siblings, so its place under the
            // parent is set to its place in the sort.
            e->transform()->SetSiblingIndex(static_cast<int>(i));
        } else {
            e->gameObject()->SetActive(false);
        }
    }
}
}  // namespace

// Leaves the previous task first, so there is at most one subscription, and binding the same task
// again does not subscribe twice. A null task just leaves it unsubscribed.
void TaskSubscription::Bind(BaseRuntimeTaskInfo* task, std::function<void()> listener) {
    Drop();
    m_task = task;
    if (task) m_handle = task->AddProgressListener(std::move(listener));
}
void TaskSubscription::Drop() {
    // A task back in its pool has dropped every subscriber already; removing
    // an unknown handle does nothing.
    if (m_task && m_handle >= 0) m_task->RemoveProgressListener(m_handle);
    // Both fields are cleared, so a second Drop does nothing.
    m_task = nullptr;
    m_handle = -1;
}

// ---------------------------------------------------------------- daily task element

void UIDailyTaskElement::Awake() {
    engine::GameObject* root = gameObject();
    progressBar = Find<engine::Image>(root, "progressBar");
    descTxt = Find<engine::Text>(root, "descTxt");
    progressTxt = Find<engine::Text>(root, "progressTxt");
    btnReward = Find<UITweenButton>(root, "btnReward");
    btnAds = Find<UITweenButton>(root, "btnAds");
    btnGoto = Find<UITweenButton>(root, "btnGoto");
    objRewarded = pagelookup::FindObject(root, "objRewarded");
    objRewardedMask = pagelookup::FindObject(root, "objRewardedMask");
    inventoryPref = Find<UIItem_Small>(root, "inventoryPref");
    // The cell template lies inside the row itself and would otherwise be seen as one more reward.
    if (inventoryPref) inventoryPref->gameObject()->SetActive(false);
    // Assigned only when found, so a root that was set before is kept if there is no child of this
    // name.
    if (auto* t = Find<engine::Transform>(root, "rewardRoot")) rewardRoot = t;
}

// Runs again on each re-sort, not only when the row leaves the pool, so it replaces the
// subscription and the reward cells instead of adding to them.
void UIDailyTaskElement::Init(RuntimeDailyTaskInfo* task) {
    m_dailyRuntimeInfo = task;
    // Stands before the null check, so a row given no task still leaves its old one. The listener
    // captures a bare `this`, so the subscription must be dropped before the row is destroyed.
    m_sub.Bind(task, [this] { RefreshTaskView(); });
    if (task == nullptr || task->config == nullptr) return;
    SetText(descTxt, LanguageUtil::GetText(task->config->Description));
    Bind(btnReward, [this] { OnReward(); });
    Bind(btnAds, [this] { OnAds(); });
    Bind(btnGoto, [this] { OnGoto(); });
    FillRewards(ins, inventoryPref, rewardRoot, task->config->RewardsList, 1.0f);
    RefreshTaskView();
}

// Leaves the reward cells on the row; the next Init with a configured task gives them back before
// it takes new ones.
void UIDailyTaskElement::Unbind() {
    m_sub.Drop();
    m_dailyRuntimeInfo = nullptr;
}

// Runs after Init, on progress, after a claim and after an advertisement. Without a task, as after
// Unbind, it does nothing, so a late callback on a pooled row changes nothing.
void UIDailyTaskElement::RefreshTaskView() {
    RuntimeDailyTaskInfo* t = m_dailyRuntimeInfo;
    if (t == nullptr) return;
    ShowTaskProgress(*t, progressTxt, progressBar, objRewarded, objRewardedMask);
    // The last argument withholds the go-to button from play-time tasks even while they are open.
    ShowTaskButtons(*t, btnGoto, btnAds, btnReward, t->TaskType != cfg::E_AllTaskType::DailyPlayTime);
}

void UIDailyTaskElement::OnReward() { ClaimTask(this, m_dailyRuntimeInfo); }
void UIDailyTaskElement::OnAds() { TaskAd(this, m_dailyRuntimeInfo, true); }
void UIDailyTaskElement::OnGoto() { GotoTask(m_dailyRuntimeInfo, E_UIPageType::UI_DailyTaskPage); }

// ---------------------------------------------------------------- milestone element

void UIDailyActivityElement::Awake() {
    engine::GameObject* root = gameObject();
    m_imgNormal = pagelookup::FindObject(root, "m_imgNormal");
    m_imgOpen = pagelookup::FindObject(root, "m_imgOpen");
    m_imgFinished = pagelookup::FindObject(root, "m_imgFinished");
    m_rewardPreview = pagelookup::FindObject(root, "m_rewardPreview");
    if (auto* t = Find<engine::Transform>(root, "m_rewardContent")) m_rewardContent = t;
    inventoryPref = Find<UIItem>(root, "inventoryPref");
    if (inventoryPref) inventoryPref->gameObject()->SetActive(false);
    m_activityAmount = Find<engine::Text>(root, "m_activityAmount");
    btnGetReward = Find<UITweenButton>(root, "btnGetReward");
}

void UIDailyActivityElement::Start() { pagelookup::SetActive(m_rewardPreview, false); }

// Serves both kinds of milestone: type ActivityAmount marks those of the daily page, any other
// type is tried as a seven-day one. Both config pointers are cleared first because a reused
// element may have held the other kind, and OnClick takes the item tip path only when the
// seven-day config is set.
void UIDailyActivityElement::Init(BaseRuntimeTaskInfo* milestone) {
    m_ActivityTaskInfo = milestone;
    m_sub.Bind(milestone, [this] { RefreshView(); });
    Bind(btnGetReward, [this] { OnClick(); });
    m_DailyActivityConfig = nullptr;
    m_CarnivalActivityConfig = nullptr;
    if (milestone == nullptr) return;
    const std::vector<cfg::StringInt>* rewards = nullptr;
    int number = 0;
    // The type picks which cast to try. A task of another class, or one without a config, leaves
    // `rewards` null and the number at 0.
    if (milestone->TaskType != cfg::E_AllTaskType::ActivityAmount) {
        if (auto* c = dynamic_cast<RuntimeCarnivalActivityTaskInfo*>(milestone); c && c->config) {
            m_CarnivalActivityConfig = c->config;
            rewards = &c->config->RewardsList;
            number = c->config->Number;
        }
    } else if (auto* d = dynamic_cast<RuntimeActivityTaskInfo*>(milestone); d && d->config) {
        m_DailyActivityConfig = d->config;
        rewards = &d->config->RewardsList;
        number = d->config->Number;
    }
    SetText(m_activityAmount, std::to_string(number));
    if (rewards) FillRewards(m_RewardUIs, inventoryPref, m_rewardContent, *rewards, 0.55f);
    RefreshView();
}

// The config pointers stay set, but OnClick stops at the null task before it reads them.
void UIDailyActivityElement::Unbind() {
    m_sub.Drop();
    m_ActivityTaskInfo = nullptr;
}

void UIDailyActivityElement::RefreshView() {
    if (m_ActivityTaskInfo == nullptr) return;
    const E_TaskState s = m_ActivityTaskInfo->TaskState();
    // The field names do not follow the states: m_imgOpen marks a milestone already claimed,
    // m_imgFinished one that is reached and waits to be claimed.
    pagelookup::SetActive(m_imgNormal, s == E_TaskState::Uncomplete);
    pagelookup::SetActive(m_imgOpen, s == E_TaskState::Rewarded);
    pagelookup::SetActive(m_imgFinished, s == E_TaskState::Complete);
}

// A tap does one of three things, tried in this order: claim a reached milestone, open the item
// tip for the first reward of a seven-day super reward, or show the reward preview. A claimed
// milestone does not react.
void UIDailyActivityElement::OnClick() {
    BaseRuntimeTaskInfo* t = m_ActivityTaskInfo;
    if (t == nullptr || t->rewarded) return;
    if (t->TaskState() == E_TaskState::Complete) {
        engine::WeakRef<UIDailyActivityElement> self(this);
        t->Claim();
        if (self.Get()) RefreshView();
        return;
    }
    // The list is tested for content because front() on an empty vector is undefined; a super
    // reward without rewards goes on to the preview.
    if (m_CarnivalActivityConfig && m_CarnivalActivityConfig->IsSuperReward && !m_CarnivalActivityConfig->RewardsList.empty()) {
        const cfg::Tables* tables = Tables();
        const cfg::ItemConfig* item =
            tables ? tables->TblItem.GetOrDefault(m_CarnivalActivityConfig->RewardsList.front().Id) : nullptr;
        UIModule* ui = UIModule::Instance();
        if (item && ui) {
            OpenTipPageArgs args;
            args.pointTrans = engine::WeakRef<engine::RectTransform>(gameObject()->GetComponent<engine::RectTransform>());
            args.NameText = LanguageUtil::GetText(item->Name);
            args.DescText = LanguageUtil::GetText(item->Description);
            ui->OpenPage<OpenTipPageArgs>(E_UIPageType::UI_CommonTipPage, true, args).Forget();
        }
        // Stands outside the test for the item, so a super reward whose item is unknown opens
        // nothing instead of falling through to the preview.
        return;
    }
    pagelookup::SetActive(m_rewardPreview, true);
}

// Closes an open preview when a single tap ends and something other than the preview is selected.
void UIDailyActivityElement::Update() {
    if (m_rewardPreview == nullptr || !m_rewardPreview->activeSelf()) return;
    // Exactly one pointer that has just been released this frame.
    int ended = 0;
    for (const engine::PointerEvent& e : engine::Input::pointerEvents())
        if (e.phase == engine::PointerPhase::Up) ++ended;
    // Two fingers lifted in one frame give `ended` 2 and leave the preview open, and so does a
    // frame without a release.
    if (ended != 1 || engine::Input::pointers().size() > 1) return;
    engine::EventSystem* es = engine::EventSystem::current();
    engine::GameObject* selected = es ? es->currentSelectedGameObject() : nullptr;
    // Without an event system `selected` is null, so the release hides the preview.
    if (selected != m_rewardPreview) m_rewardPreview->SetActive(false);
}

// ---------------------------------------------------------------- daily task page

namespace {
// What one tab of the daily page stands for: the period of its config rows in days, the item whose
// count fills the points bar, whether it lists play-time tasks, and the look of the three tab
// buttons, where 0 is the selected one.
struct TabRow {
    int refreshDays;
    cfg::E_ItemType resType;
    bool playTime;
    int states[3];
};
// The order must match the index given to OnTabClick: daily, weekly, play time. The 0 in `states`
// sits at the tab's own place; the second row has {1, 0, 1}, so the middle button is lit.
// Play-time tasks are chosen by their condition, so the period of the third row matters for the
// countdown, not for the list.
constexpr TabRow kTabs[3] = {{1, cfg::E_ItemType::Activity, false, {0, 1, 1}},
                             {7, cfg::E_ItemType::WeekActivity, false, {1, 0, 1}},
                             {1, cfg::E_ItemType::WeekActivity, true, {1, 1, 0}}};
const engine::Color kTabOn(0.227f, 0.482f, 0.835f, 1.0f);
const engine::Color kTabOff(0.33f, 0.38f, 0.44f, 1.0f);
}  // namespace

void UIDailyTaskPage::ReadFields(engine::FieldReader& reader) {
    UIPageBase<>::ReadFields(reader);
    reader.Read("titleTextArray", titleTextArray);
}

void UIDailyTaskPage::OnAwake() {
    engine::GameObject* root = gameObject();
    DailyRootObj = pagelookup::FindObject(root, "DailyRootObj");
    PlayTimeRootObj = pagelookup::FindObject(root, "PlayTimeRootObj");
    if (auto* t = Find<engine::Transform>(root, "dailyTaskRoot")) dailyTaskRoot = t;
    if (auto* t = Find<engine::Transform>(root, "dailyPlaytimeRoot")) dailyPlaytimeRoot = t;
    activityTaskRoot = Find<engine::RectTransform>(root, "activityTaskRoot");
    tabDaily = Find<UITweenButton>(root, "tabDaily");
    tabWeekly = Find<UITweenButton>(root, "tabWeekly");
    tabPlaytime = Find<UITweenButton>(root, "tabPlaytime");
    closeBtn = Find<UITweenButton>(root, "CloseBtn");
    activityElement = Find<UIDailyActivityElement>(root, "activityElement");
    dailyTaskElement = Find<UIDailyTaskElement>(root, "dailyTaskElement");
    if (activityElement) activityElement->gameObject()->SetActive(false);
    if (dailyTaskElement) dailyTaskElement->gameObject()->SetActive(false);
    activityBar = Find<engine::Image>(root, "activityBar");
    titleText = Find<engine::Text>(root, "titleText");
    txtActiveCount = Find<engine::Text>(root, "txtActiveCount");
    RefreshTimeText = Find<engine::Text>(root, "RefreshTimeText");
}

void UIDailyTaskPage::OnOpen() {
    // The flag pairs each AddListener with one RemoveListener, so a second OnOpen without a close
    // between does not subscribe twice.
    if (!m_listening) {
        EventModule::AddListener<E_GameEvent::TaskRefresh, &UIDailyTaskPage::OnTaskRefresh>(this);
        EventModule::AddListener<E_GameEvent::ItemUpdate, &UIDailyTaskPage::OnActivityRefresh>(this);
        EventModule::AddListener<E_GameEvent::DailyTaskRewarded, &UIDailyTaskPage::OnDailyTaskStateChange>(this);
        m_listening = true;
    }
    Bind(closeBtn, [this] { CloseSelf(); });
}

void UIDailyTaskPage::OnClose() {
    if (m_listening) {
        EventModule::RemoveListener<E_GameEvent::TaskRefresh, &UIDailyTaskPage::OnTaskRefresh>(this);
        EventModule::RemoveListener<E_GameEvent::ItemUpdate, &UIDailyTaskPage::OnActivityRefresh>(this);
        EventModule::RemoveListener<E_GameEvent::DailyTaskRewarded, &UIDailyTaskPage::OnDailyTaskStateChange>(this);
        m_listening = false;
    }
    // Called here as well, so the countdown listener goes even if the page closes without being
    // hidden first; m_countdown makes a repeated call do nothing.
    OnHide();
    ReleaseElements();
}

void UIDailyTaskPage::OnShow() {
    Bind(tabDaily, [this] { OnTabClick(0); });
    Bind(tabWeekly, [this] { OnTabClick(1); });
    Bind(tabPlaytime, [this] { OnTabClick(2); });
    const TaskSaveData* save = SaveDataModule::TaskSave();
    const int64_t today = TimeUtil::GetCurrentTime(ETimeUnit::DAYS);
    // Whole days since the tasks started. Without a save, or with a negative start day, it is 0
    // and counts as the first day of a period.
    timePass = save && save->taskStartDay >= 0 ? static_cast<int>(today - save->taskStartDay) : 0;
    // Builds the lists and writes the countdown, which reads `timePass`, so that has to be set
    // before.
    OnTabClick(0);
    if (!m_countdown) {
        EventModule::AddListener<E_GameEvent::UpdateRewardNextTime, &UIDailyTaskPage::OnCountdown>(this);
        m_countdown = true;
    }
}

void UIDailyTaskPage::OnHide() {
    if (!m_countdown) return;
    EventModule::RemoveListener<E_GameEvent::UpdateRewardNextTime, &UIDailyTaskPage::OnCountdown>(this);
    m_countdown = false;
}

// Copies the tab's row into the page's fields and then rebuilds. RefreshDailyTask, the points bar
// and the countdown all read these fields, so they must be set before the two calls at the end.
void UIDailyTaskPage::OnTabClick(int index) {
    if (index < 0 || index > 2) return;
    tab = index;
    // The array is read from the page's data and may be shorter than the number of tabs; the title
    // then stays as it was.
    if (static_cast<size_t>(index) < titleTextArray.size())
        SetText(titleText, LanguageUtil::GetText(titleTextArray[static_cast<size_t>(index)]));
    const TabRow& row = kTabs[index];
    refreshDays = row.refreshDays;
    activityResType = row.resType;
    IsPlayTimeTask = row.playTime;
    tabStates.assign(row.states, row.states + 3);
    UITweenButton* buttons[3] = {tabDaily, tabWeekly, tabPlaytime};
    for (int i = 0; i < 3; ++i)
        if (buttons[i]) {
            if (auto* q = buttons[i]->gameObject()->GetComponent<QuarnButton>()) q->ChangeButtonState(row.states[i]);
            if (auto* img = buttons[i]->gameObject()->GetComponent<engine::Image>())
                img->SetColor(row.states[i] == 0 ? kTabOn : kTabOff);
        }
    RefreshDailyTask();
    // Written at once, or the text would show the previous tab's time until the next countdown
    // event.
    OnCountdown();
}

void UIDailyTaskPage::ReleaseElements() {
    ReleaseAll(activityEles);
    ReleaseAll(dailyEles);
    dailyTaskInfos.clear();
}

// Rebuilds the current tab. The rows are taken without a task, one for each entry added to
// dailyTaskInfos; SortDailyTask at the end binds tasks to rows by position, so the two lists have
// to be filled together.
void UIDailyTaskPage::RefreshDailyTask() {
    const cfg::Tables* t = Tables();
    GameSystem_TaskSystem* sys = GameSystem_TaskSystem::Instance();
    // Done before the null check, so that no row goes on showing an old task when the tables or
    // the task system are not there.
    ReleaseElements();
    if (t == nullptr || sys == nullptr) return;
    // Gives null for a config row that has no runtime task at present; the callers leave such a
    // row out of the list.
    auto findDaily = [sys](const std::string& id) -> RuntimeDailyTaskInfo* {
        for (RuntimeDailyTaskInfo* d : sys->dailyTaskInfos())
            if (d->TaskId == id) return d;
        return nullptr;
    };
    if (IsPlayTimeTask) {
        pagelookup::SetActive(DailyRootObj, false);
        pagelookup::SetActive(PlayTimeRootObj, true);
        for (const cfg::DailyTaskConfig& row : t->TblDailyTaskConfig.DataList()) {
            if (row.CompleteConditions != cfg::E_AllTaskType::DailyPlayTime) continue;
            RuntimeDailyTaskInfo* task = findDaily(row.Id);
            if (task == nullptr) continue;
            dailyTaskInfos.push_back(task);
            if (auto* e = TakeFromPool(dailyTaskElement, dailyPlaytimeRoot)) dailyEles.emplace_back(e);
        }
    } else {
        pagelookup::SetActive(DailyRootObj, true);
        pagelookup::SetActive(PlayTimeRootObj, false);
        // The largest milestone of the period is the full length of the bar. It needs a pass of
        // its own because each milestone is placed by its share of it.
        maxActivity = 0;
        for (const cfg::ActivityTaskConfig& row : t->TblActivityTaskConfig.DataList())
            if (row.RefreshDays == refreshDays) maxActivity = std::max(maxActivity, row.Number);
        const float w = activityTaskRoot ? activityTaskRoot->rect().width : 0.0f;
        for (const cfg::ActivityTaskConfig& row : t->TblActivityTaskConfig.DataList()) {
            if (row.RefreshDays != refreshDays) continue;
            BaseRuntimeTaskInfo* milestone = nullptr;
            for (RuntimeActivityTaskInfo* a : sys->dailyActivityTaskInfos())
                if (a->TaskId == row.Id) milestone = a;
            auto* e = TakeFromPool(activityElement, activityTaskRoot);
            if (e == nullptr) continue;
            e->Init(milestone);
            // Places the milestone along the bar, counted from the middle of its width. With a
            // width of 400 and a maximum of 100, number 25 gives 0.25 * 400 - 200 = -100, and
            // number 100 gives 200, the right end.
            if (auto* rt = e->gameObject()->GetComponent<engine::RectTransform>())
                rt->SetAnchoredPosition({Ratio(row.Number, maxActivity) * w - w / 2.0f, 0.0f});
            activityEles.emplace_back(e);
        }
        for (const cfg::DailyTaskConfig& row : t->TblDailyTaskConfig.DataList()) {
            // Play-time tasks lie in the same table and may have the same period, so they are kept
            // out here; they have their own tab.
            if (row.RefreshDays != refreshDays || row.CompleteConditions == cfg::E_AllTaskType::DailyPlayTime) continue;
            RuntimeDailyTaskInfo* task = findDaily(row.Id);
            if (task == nullptr) continue;
            dailyTaskInfos.push_back(task);
            if (auto* e = TakeFromPool(dailyTaskElement, dailyTaskRoot)) dailyEles.emplace_back(e);
        }
        // Needs maxActivity from above, since the bar shows a share of it.
        OnActivityRefresh();
    }
    SortDailyTask();
}

void UIDailyTaskPage::SortDailyTask() { ShowSortedTasks<RuntimeDailyTaskInfo>(dailyTaskInfos, dailyEles); }

// Also runs on each item update, so points gained while the page is open appear without a rebuild.
// With 60 points and a maximum of 100 the bar stands at 0.6.
void UIDailyTaskPage::OnActivityRefresh() {
    const int n = AccountUtil::GetAccountItemCount(activityResType);
    if (activityBar) activityBar->SetFillAmount(Ratio(n, maxActivity));
    SetText(txtActiveCount, std::to_string(n));
}

// The time left is the seconds to the refresh hour plus the whole days that remain of the period.
// Nine days after the start the weekly tab has pass = 9 % 7 = 2 and adds 7 - 1 - 2 = 4 days; with
// a period of one day, pass is 0 and nothing is added.
std::string UIDailyTaskPage::CountdownText() const {
    const cfg::Tables* t = Tables();
    const int hour = t ? t->TblGlobal.GameSystemRefreshDate() : 0;
    const int64_t s = TimeUtil::GetSecondsToTargetTime(hour);
    // A period of zero or less counts as one day; the remainder below would otherwise divide by
    // zero.
    const int days = refreshDays > 0 ? refreshDays : 1;
    // The second remainder keeps the result within 0 and days - 1 for a negative timePass too, as
    // when the clock stands before the start day: -1 % 7 is -1 in C++, and (-1 + 7) % 7 is 6.
    const int pass = ((timePass % days) + days) % days;
    return FormatText(LanguageUtil::GetText("1125"), {TimeUtil::SecondToStringV2(s + (days - 1 - pass) * 86400LL)});
}

void UIDailyTaskPage::OnCountdown() { SetText(RefreshTimeText, CountdownText()); }

void UIDailyTaskPage::OnTaskRefresh() {
    // The renewal replaced the tasks: rebuild the lists rather than keep the old objects.
    RefreshDailyTask();
}

// ---------------------------------------------------------------- seven-day tab

void UICarnivalDailyTab::Awake() {
    engine::GameObject* root = gameObject();
    Tab = Find<engine::Toggle>(root, "Tab");
    TabBtn = Find<UITweenButton>(root, "TabBtn");
    redPointUI = pagelookup::FindObject(root, "redPointUI");
    tabText1 = Find<engine::Text>(root, "tabText1");
    tabText2 = Find<engine::Text>(root, "tabText2");
    // InitTab shows this button on the days that are not open yet, where a tap gives a tip instead
    // of switching the day.
    Bind(TabBtn, [] { TaskPageNeighbours::Get().showDictTips("JNH_10001"); });
    if (Tab) {
        // Cleared first, so that one change of the toggle is not announced twice.
        Tab->onValueChanged.RemoveAllListeners();
        Tab->onValueChanged.AddListener([this](bool on) {
            ApplyLook();
            // Tabs count from 0 and the event's days from 1. Only the tab going on is announced;
            // the one going off just changes its colour.
            if (on) EventModule::BroadCast<E_GameEvent::TabToggleChanged>(m_TabIndex + 1);
        });
    }
}

void UICarnivalDailyTab::UnbindDot() {
    // 0 stands for no binding, so the function can be called at any time and more than once.
    if (m_dotHandle == 0) return;
    if (RedPointMgrSystem* dots = RedPointMgrSystem::Instance())
        dots->UnBind(E_RedPoint::Carnival_Task_Root, E_RedPoint::Carnival_Task_Tab_List, m_TabIndex, m_dotHandle);
    m_dotHandle = 0;
}

void UICarnivalDailyTab::InitTab(engine::ToggleGroup* group, int index, int dayIndex) {
    if (Tab) Tab->SetGroup(group);
    m_TabIndex = index;
    // `dayIndex` counts from 1: on day 3 the tabs 0 to 2 are open and the button appears from
    // index 3 on.
    pagelookup::ShowComponent(TabBtn, index >= dayIndex);
    UnbindDot();
    // Off until the binding reports a state, so a reused tab does not keep the dot of its last
    // use.
    pagelookup::SetActive(redPointUI, false);
    if (RedPointMgrSystem* dots = RedPointMgrSystem::Instance()) {
        // The callback holds the dot weakly, so a state reported after the object is gone is
        // ignored.
        engine::WeakRef<engine::GameObject> dot(redPointUI);
        m_dotHandle = dots->Bind(E_RedPoint::Carnival_Task_Root, E_RedPoint::Carnival_Task_Tab_List, index,
                                 [dot](ERedPointState s, int) {
                                     if (engine::GameObject* go = dot.Get()) go->SetActive(s == ERedPointState::Show);
                                 });
    }
    // The text keys follow the index: 0 gives CTKJM1003 and 1 gives CTKJM1004.
    const std::string text = LanguageUtil::GetText("CTKJM" + std::to_string(index + 1003));
    SetText(tabText1, text);
    SetText(tabText2, text);
    // Comes after m_TabIndex is set, because the toggle's listener sends m_TabIndex + 1 when the
    // tab goes on. On day 0 no tab matches and none is switched on.
    if (Tab) Tab->SetIsOn(index + 1 == dayIndex);
    // Called directly too, for the tabs whose toggle does not change here and so may not reach the
    // listener.
    ApplyLook();
}

void UICarnivalDailyTab::ApplyLook() {
    // The selected day stands out from the others.
    if (Tab == nullptr) return;
    if (auto* img = Tab->gameObject()->GetComponent<engine::Image>())
        img->SetColor(Tab->isOn() ? kTabOn : kTabOff);
}

// ---------------------------------------------------------------- seven-day task element

void UICarnivalTaskElement::Awake() {
    engine::GameObject* root = gameObject();
    RewardItem = Find<UIItem>(root, "RewardItem");
    if (RewardItem) RewardItem->gameObject()->SetActive(false);
    ActivityAmount = Find<engine::Text>(root, "ActivityAmount");
    progressBar = Find<engine::Image>(root, "progressBar");
    descTxt = Find<engine::Text>(root, "descTxt");
    progressTxt = Find<engine::Text>(root, "progressTxt");
    objRewarded = pagelookup::FindObject(root, "objRewarded");
    objRewardedMask = pagelookup::FindObject(root, "objRewardedMask");
    RewardBtn = Find<UITweenButton>(root, "RewardBtn");
    AdsBtn = Find<UITweenButton>(root, "AdsBtn");
    GotoBtn = Find<UITweenButton>(root, "GotoBtn");
    if (auto* t = Find<engine::Transform>(root, "RewardRoot")) RewardRoot = t;
}

void UICarnivalTaskElement::Init(RuntimeCarnivalDailyTaskInfo* task) {
    m_TaskInfo = task;
    m_sub.Bind(task, [this] { RefreshTaskView(); });
    if (task == nullptr || task->config == nullptr) return;
    SetText(descTxt, LanguageUtil::GetText(task->config->Description));
    Bind(RewardBtn, [this] { OnReward(); });
    Bind(AdsBtn, [this] { OnAds(); });
    Bind(GotoBtn, [this] { OnGoto(); });
    // The points reward gets no cell but is written here by the loop below. Emptying the text
    // first keeps a task without points from showing those of the row's last task.
    if (ActivityAmount) ActivityAmount->SetText("");
    FillRewards(Items, RewardItem, RewardRoot, task->config->RewardsList, 0.7f, kPointsItem, nullptr);
    for (const cfg::StringInt& r : task->config->RewardsList)
        if (r.Id == kPointsItem) SetText(ActivityAmount, std::to_string(r.IntValue));
    // Puts each cell at the origin of its parent, whatever position it had when it came from the
    // pool.
    for (auto& ref : Items)
        if (UIItem* c = ref.Get()) c->transform()->SetLocalPosition({0, 0, 0});
    RefreshTaskView();
}

void UICarnivalTaskElement::Unbind() {
    m_sub.Drop();
    m_TaskInfo = nullptr;
}

void UICarnivalTaskElement::RefreshTaskView() {
    RuntimeCarnivalDailyTaskInfo* t = m_TaskInfo;
    if (t == nullptr) return;
    ShowTaskProgress(*t, progressTxt, progressBar, objRewarded, objRewardedMask);
    // Unlike the daily rows, these offer the go-to button for each task type.
    ShowTaskButtons(*t, GotoBtn, AdsBtn, RewardBtn, true);
}

void UICarnivalTaskElement::OnReward() { ClaimTask(this, m_TaskInfo); }
void UICarnivalTaskElement::OnAds() { TaskAd(this, m_TaskInfo, false); }
void UICarnivalTaskElement::OnGoto() { GotoTask(m_TaskInfo, E_UIPageType::UI_CarnivalTaskPage); }

// ---------------------------------------------------------------- seven-day page

void UICarnivalTaskPage::OnAwake() {
    engine::GameObject* root = gameObject();
    if (auto* t = Find<engine::Transform>(root, "TaskRoot")) TaskRoot = t;
    if (auto* t = Find<engine::Transform>(root, "TabRoot")) TabRoot = t;
    TaskElementTemplate = Find<UICarnivalTaskElement>(root, "TaskElement");
    DayTabTemplate = Find<UICarnivalDailyTab>(root, "DayTab");
    if (TaskElementTemplate) TaskElementTemplate->gameObject()->SetActive(false);
    if (DayTabTemplate) DayTabTemplate->gameObject()->SetActive(false);
    TabGroup = TabRoot ? TabRoot->gameObject()->GetComponent<engine::ToggleGroup>() : nullptr;
    // The milestone elements are part of the page and are not pooled. Their order among the
    // children counts: InitCarnivalActivity gives the first child the first config row, and so on.
    // The list is cleared so that a second run does not enter them twice.
    ActivityElements.clear();
    if (auto* holder = Find<engine::Transform>(root, "ActivityElements"))
        for (engine::Transform* c : holder->children())
            if (auto* e = c->gameObject()->GetComponent<UIDailyActivityElement>()) ActivityElements.push_back(e);
    ActivityBar = Find<engine::Image>(root, "ActivityBar");
    txtActiveCount = Find<engine::Text>(root, "txtActiveCount");
    closeBtn = Find<UITweenButton>(root, "CloseBtn");
}

void UICarnivalTaskPage::OnOpen() {
    if (!m_listening) {
        EventModule::AddListener<E_GameEvent::TabToggleChanged, &UICarnivalTaskPage::OnTabToggleChanged>(this);
        EventModule::AddListener<E_GameEvent::TaskRefresh, &UICarnivalTaskPage::OnTaskRefresh>(this);
        EventModule::AddListener<E_GameEvent::ItemUpdate, &UICarnivalTaskPage::OnActivityRefresh>(this);
        EventModule::AddListener<E_GameEvent::DailyTaskRewarded, &UICarnivalTaskPage::OnDailyTaskStateChange>(this);
        m_listening = true;
    }
    Bind(closeBtn, [this] { CloseSelf(); });
}

void UICarnivalTaskPage::OnClose() {
    if (m_listening) {
        EventModule::RemoveListener<E_GameEvent::TabToggleChanged, &UICarnivalTaskPage::OnTabToggleChanged>(this);
        EventModule::RemoveListener<E_GameEvent::TaskRefresh, &UICarnivalTaskPage::OnTaskRefresh>(this);
        EventModule::RemoveListener<E_GameEvent::ItemUpdate, &UICarnivalTaskPage::OnActivityRefresh>(this);
        EventModule::RemoveListener<E_GameEvent::DailyTaskRewarded, &UICarnivalTaskPage::OnDailyTaskStateChange>(this);
        m_listening = false;
    }
    ReleaseAll(m_TaskElements);
    ReleaseAll(m_DailyTabs);
    // These stay with the page, so they are only unbound; the next OnShow binds them to their
    // milestones again.
    for (UIDailyActivityElement* e : ActivityElements)
        if (e) e->Unbind();
    dailyTaskInfos.clear();
}

// Held between 0 and k_DailyCount. A login day past the last one keeps the last tab selected with
// all days open; without a save the day is 0, where no tab is selected and none is open.
int UICarnivalTaskPage::DayIndex() {
    const GameSaveData* game = SaveDataModule::GameSave();
    const int day = game ? game->GetLoginDayPhysical() : 0;
    return std::clamp(day, 0, k_DailyCount);
}

void UICarnivalTaskPage::OnShow() {
    const int d = DayIndex();
    InitCarnivalDailyTabs(d);
    InitCarnivalActivity();
}

void UICarnivalTaskPage::InitCarnivalDailyTabs(int d) {
    ReleaseAll(m_DailyTabs);
    // Switching the current day's tab on shows its tasks; start from none.
    ReleaseAll(m_TaskElements);
    dailyTaskInfos.clear();
    for (int i = 0; i < k_DailyCount; ++i) {
        UICarnivalDailyTab* tab = TakeFromPool(DayTabTemplate, TabRoot);
        if (tab == nullptr) continue;
        // Switched off silently, so a tab left on by its last use does not announce a day, and
        // switching on the current day's tab in InitTab is a real change that its listener hears.
        if (tab->Tab) tab->Tab->SetIsOnWithoutNotify(false);
        m_DailyTabs.emplace_back(tab);
        tab->InitTab(TabGroup, i, d);
    }
}

// Fills the list the way RefreshDailyTask does: rows and tasks are added side by side, and
// SortDailyTask then gives the rows their tasks.
void UICarnivalTaskPage::InitCarnivalTask(int day) {
    shownDay = day;
    ReleaseAll(m_TaskElements);
    dailyTaskInfos.clear();
    const cfg::Tables* t = Tables();
    GameSystem_TaskSystem* sys = GameSystem_TaskSystem::Instance();
    if (t == nullptr || sys == nullptr) return;
    for (const cfg::CarnivalDailyTaskConfig& row : t->TblCarnivalDailyTaskConfig.DataList()) {
        // RefreshDays is the number of the day here, not the length of a period as on the daily
        // page.
        if (row.RefreshDays != day) continue;
        RuntimeCarnivalDailyTaskInfo* task = nullptr;
        for (RuntimeCarnivalDailyTaskInfo* c : sys->carnivalDailyTaskInfos())
            if (c->TaskId == row.Id) task = c;
        if (task == nullptr) continue;
        dailyTaskInfos.push_back(task);
        if (auto* e = TakeFromPool(TaskElementTemplate, TaskRoot)) m_TaskElements.emplace_back(e);
    }
    SortDailyTask();
}

void UICarnivalTaskPage::SortDailyTask() {
    ShowSortedTasks<RuntimeCarnivalDailyTaskInfo>(dailyTaskInfos, m_TaskElements);
}

void UICarnivalTaskPage::InitCarnivalActivity() {
    const cfg::Tables* t = Tables();
    GameSystem_TaskSystem* sys = GameSystem_TaskSystem::Instance();
    if (t == nullptr) return;
    const auto& rows = t->TblCarnivalActivityTaskConfig.DataList();
    if (rows.empty()) return;
    // Takes the last row as the maximum, so the table must be ordered by rising Number; with a
    // larger number further up, the bar would be full too early.
    maxActivity = rows.back().Number;
    for (size_t i = 0; i < rows.size(); ++i) {
        // The page has a fixed set of elements. Milestones beyond it are reported and left out,
        // which keeps the index below within the list.
        if (i >= ActivityElements.size()) {
            LogUtil::Error("the seven-day page has " + std::to_string(ActivityElements.size()) +
                           " milestone elements for " + std::to_string(rows.size()) + " milestones");
            break;
        }
        BaseRuntimeTaskInfo* milestone = nullptr;
        if (sys)
            for (RuntimeCarnivalActivityTaskInfo* a : sys->carnivalActivityTaskInfos())
                if (a->TaskId == rows[i].Id) milestone = a;
        ActivityElements[i]->Init(milestone);
        ActivityElements[i]->transform()->SetLocalScale({1, 1, 1});
    }
    OnActivityRefresh();
}

void UICarnivalTaskPage::OnActivityRefresh() {
    const int n = AccountUtil::GetAccountItemCount(cfg::E_ItemType::CarnivalActivity);
    if (ActivityBar) ActivityBar->SetFillAmount(Ratio(n, maxActivity));
    SetText(txtActiveCount, std::to_string(n));
}

// Keeps the tasks it has and only redraws and re-sorts them, where the daily page rebuilds its
// lists.
void UICarnivalTaskPage::OnTaskRefresh() {
    for (UIDailyActivityElement* e : ActivityElements)
        if (e) e->RefreshView();
    // Sorting runs Init on the rows again, so each one is redrawn and its subscription moves to
    // the task it now shows.
    SortDailyTask();
    OnActivityRefresh();
}

namespace MetaTaskPages {
// Each string is the key its class is registered under. It does not follow the C++ name by itself,
// so renaming a class leaves the key as it is.
void RegisterComponents() {
    engine::RegisterComponentType<UIDailyTaskPage>("UIDailyTaskPage");
    engine::RegisterComponentType<UIDailyTaskElement>("UIDailyTaskElement");
    engine::RegisterComponentType<UIDailyActivityElement>("UIDailyActivityElement");
    engine::RegisterComponentType<UICarnivalTaskPage>("UICarnivalTaskPage");
    engine::RegisterComponentType<UICarnivalDailyTab>("UICarnivalDailyTab");
    engine::RegisterComponentType<UICarnivalTaskElement>("UICarnivalTaskElement");
}
}  // namespace MetaTaskPages
