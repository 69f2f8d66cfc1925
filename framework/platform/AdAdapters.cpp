/*
 * Turns advertisement requests into page openings or SDK steps and brings the outcome back through
 * callbacks. The debug adapters open their page through PlatformPageServices; the reward page then
 * broadcasts success or failure on the event bus, where a subscribed adapter runs the caller's
 * callback and the finish step. Pages go through UIModule once its layers exist, otherwise they
 * are plain objects kept in lists that closePage empties. InitRewardAd has to run before a
 * rewarded debug show, because it makes the subscriptions.
 */
#include "framework/platform/AdAdapters.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Time.h"
#include "foundation/LogSystem.h"
#include "framework/platform/PlatformPageServices.h"
#include "framework/ui/PageLookup.h"
#include "framework/ui/UIModule.h"

namespace Quarn::Channel {

// ---- debug advertisement pages ------------------------------------------

namespace {
// Holds the plain pages made without UIModule, one list for the reward type and one shared by
// anything else. The references are weak, so a page destroyed elsewhere reads as null and is
// skipped.
std::vector<engine::WeakRef<engine::GameObject>>& OpenPages(E_UIPageType type) {
    static std::vector<engine::WeakRef<engine::GameObject>> reward, insert;
    return static_cast<int>(type) == UIDebugRewardAdPage::kPageType ? reward : insert;
}

// The page manager is there and has its layers (the UI root is loaded).
UIModule* ReadyUIModule() {
    UIModule* ui = UIModule::Instance();
    if (!ui || ui->LayerRoots().empty()) return nullptr;
    // A single missing layer counts as not ready, which sends openPage to its plain-object path.
    for (const auto& layer : ui->LayerRoots())
        if (!layer.Get()) return nullptr;
    return ui;
}

// Opens the debug page through UIModule and puts its behaviour on the page.
engine::Task<bool> OpenThroughUIModule(UIModule* ui, E_UIPageType type, bool block) {
    UIModule::Page* page = co_await ui->OpenPage(type, block);
    engine::GameObject* go = page ? page->gameObject() : nullptr;
    // A false result lets the awaiting adapter treat the show as failed.
    if (!go) co_return false;
    if (static_cast<int>(type) == UIDebugRewardAdPage::kPageType) {
        // The page's template carries it (its open step started the
        // countdown); a template without it gets it here.
        if (!go->GetComponent<UIDebugRewardAdPage>()) go->AddComponent<UIDebugRewardAdPage>()->StartCountdown();
    } else if (!go->GetComponent<UIDebugInsertAdPage>()) {
        go->AddComponent<UIDebugInsertAdPage>();
    }
    co_return true;
}

PlatformPageServices Defaults() {
    PlatformPageServices s;
    s.openPage = [](E_UIPageType type, bool block) {
        const int id = static_cast<int>(type);
        if (id != UIDebugRewardAdPage::kPageType && id != UIDebugInsertAdPage::kPageType)
            return engine::Task<bool>::FromResult(false);
        if (UIModule* ui = ReadyUIModule()) return OpenThroughUIModule(ui, type, block);
        // Before the UI root exists the page is a plain object carrying its behaviour.
        auto* go = engine::GameObject::Create(id == UIDebugRewardAdPage::kPageType ? "UIDebugRewardAdPage"
                                                                                  : "UIDebugInsertAdPage");
        go->DontDestroyOnLoad();
        // Listed before the countdown starts and OpenPage is broadcast, so a closePage call made
        // by a listener already finds this page.
        OpenPages(type).push_back(go);
        if (id == UIDebugRewardAdPage::kPageType) go->AddComponent<UIDebugRewardAdPage>()->StartCountdown();
        else go->AddComponent<UIDebugInsertAdPage>();
        EventModule::BroadCast<E_GameEvent::OpenPage>(type);
        return engine::Task<bool>::FromResult(true);
    };
    s.closePage = [](E_UIPageType type) {
        if (UIModule* ui = UIModule::Instance()) {
            while (UIModule::Page* page = ui->FindOpenedPage(type)) {
                // Hiding first lets a running countdown report its failure while the page still
                // exists; the later OnDisable then has no countdown left to report.
                if (auto* r = page->gameObject()->GetComponent<UIDebugRewardAdPage>()) r->OnHide();
                ui->ClosePage(page);
                if (ui->FindOpenedPage(type) == page) break;  // still closing: its close step finishes it
            }
        }
        // The list is emptied before the walk because the broadcasts below can open or close pages
        // of this type again. Such changes go to the fresh list and leave this loop's iterators
        // valid.
        auto pages = std::move(OpenPages(type));
        OpenPages(type).clear();
        for (auto& p : pages) {
            engine::GameObject* go = p.Get();
            if (!go) continue;
            if (auto* r = go->GetComponent<UIDebugRewardAdPage>()) r->OnHide();
            engine::DestroyImmediate(go);
            EventModule::BroadCast<E_GameEvent::ClosePage>(type);
        }
    };
    s.channelGuid = [] { return static_cast<const std::string*>(nullptr); };
    return s;
}
}  // namespace

PlatformPageServices& PlatformPageServices::Get() {
    static PlatformPageServices s = Defaults();
    return s;
}
// Restores the default services and forgets the tracked plain pages without destroying them.
void PlatformPageServices::Reset() {
    Get() = Defaults();
    OpenPages(static_cast<E_UIPageType>(UIDebugRewardAdPage::kPageType)).clear();
    OpenPages(static_cast<E_UIPageType>(UIDebugInsertAdPage::kPageType)).clear();
}

// ---- rewarded ------------------------------------------------------------

void RewardAdAdapter::ShowRewardAdFinish() {
    // The callbacks of this show are dropped before the listeners run, so a listener that starts
    // the next show can set new ones without losing them here.
    onReward = nullptr;
    onShowFail = nullptr;
    onShowFinish.Invoke();
}

// A load failure is told to the onLoadFail listeners and not to the show's own onShowFail, which
// the finish then clears.
void RewardAdAdapter::LoadRewardAdFail() {
    onLoadFail.Invoke();
    ShowRewardAdFinish();
}

void RewardTimeOutAdapter::ShowRewardAdFinish() {
    onReward = nullptr;
    onShowFail = nullptr;
    onShowFinish.Invoke();
    timer->Stop();
    ProtectedDestroyRewardAd();
}

void RewardTimeOutAdapter::ShowRewardAd(const std::string& adId) {
    LogUtil::Info("ready req show Reward AD");
    if (CheckAndShowReward(adId)) return;
    // Timer and id are both set before the load begins, because an SDK may report success from
    // inside that call. OnRewardAdLoadSuccess then needs the matching id, and CheckAndShowReward
    // needs a running timer to stop.
    timer->TimeOut(maxWaitTime, [this] { OnTimeOut(); });
    m_showAdId = adId;
    ProtectedLoadRewardAd(adId);
}

bool RewardTimeOutAdapter::CheckAndShowReward(const std::string& adId) {
    timer->Stop();
    const bool ready = CheckRewardAdIsReady(adId);
    LogUtil::Info(std::string("RewardAD is Ready :::") + (ready ? "True" : "False"));
    if (ready) {
        // With the id cleared, a repeated load report for the same advertisement no longer matches
        // and cannot show it twice.
        m_showAdId.clear();
        timer->Stop();
        ProtectedShowRewardAd(adId);
    }
    return ready;
}

void RewardTimeOutAdapter::OnTimeOut() {
    // Cleared first so that a load arriving after the timeout is ignored instead of showing an
    // advertisement for a finished show.
    m_showAdId.clear();
    LoadRewardAdFail();
    LogUtil::Info("Reward Ad Time out");
}

DebugRewardAdAdapter::~DebugRewardAdAdapter() {
    *m_alive = false;
    // The bus holds these listeners by identity; a gone adapter leaves it.
    for (; m_subscriptions > 0; --m_subscriptions) {
        EventModule::RemoveListener<E_GameEvent::ShowDebugRewardAdSuccess, &DebugRewardAdAdapter::OnDebugSuccess>(this);
        EventModule::RemoveListener<E_GameEvent::ShowDebugRewardAdFail, &DebugRewardAdAdapter::OnDebugFail>(this);
    }
}

void DebugRewardAdAdapter::InitRewardAd(const std::vector<std::string>&) {
    EventModule::AddListener<E_GameEvent::ShowDebugRewardAdSuccess, &DebugRewardAdAdapter::OnDebugSuccess>(this);
    EventModule::AddListener<E_GameEvent::ShowDebugRewardAdFail, &DebugRewardAdAdapter::OnDebugFail>(this);
    // Counts the calls so the destructor can make one pair of removals for each: two calls give 2
    // and two passes of its loop.
    ++m_subscriptions;
}

void DebugRewardAdAdapter::ShowRewardAd(const std::string&) {
    auto& open = PlatformPageServices::Get().openPage;
    // A page that cannot be opened can never answer: the show ends as a load
    // failure, reported on the next frame (never inside this call).
    auto failLater = [this, alive = m_alive] {
        // The posted step holds its own share of the flag, which stays readable after the adapter
        // is destroyed; it must be checked before this is used.
        engine::Scheduler::Post([this, alive] {
            if (*alive) LoadRewardAdFail();
        });
    };
    if (!open) return failLater();
    auto t = std::make_shared<engine::Task<bool>>(open(static_cast<E_UIPageType>(UIDebugRewardAdPage::kPageType), true));
    // The callback captures the task to keep it alive until its result is read. A page that opened
    // needs nothing here, since its success or fail event ends the show.
    t->OnCompleted([t, failLater] {
        if (t->IsFaulted() || !t->Result()) failLater();
    });
}

// ---- interstitial --------------------------------------------------------

DebugInsertAdAdapter::DebugInsertAdAdapter() {
    EventModule::AddListener<E_GameEvent::ClosePage, &DebugInsertAdAdapter::OnClosePage>(this);
}

DebugInsertAdAdapter::~DebugInsertAdAdapter() {
    *m_alive = false;
    EventModule::RemoveListener<E_GameEvent::ClosePage, &DebugInsertAdAdapter::OnClosePage>(this);
}

void DebugInsertAdAdapter::ShowInsertAd() {
    auto& open = PlatformPageServices::Get().openPage;
    if (!open) return;
    // Set before the page opens because opening can complete inside the call; from here
    // CheckInsertAd answers false until the close or a failed opening.
    opening = true;
    auto t = std::make_shared<engine::Task<bool>>(open(static_cast<E_UIPageType>(UIDebugInsertAdPage::kPageType), true));
    t->OnCompleted([this, t, alive = m_alive] {
        // The page may finish opening after the adapter is gone, so the shared flag is tested
        // before any member.
        if (!*alive) return;
        // A page that could not be opened is no interstitial on screen.
        if (!t->IsFaulted() && t->Result()) onOpen.Invoke();
        else opening = false;
    });
}

void DebugInsertAdAdapter::OnClosePage(E_UIPageType pageType) {
    // Closing another page type, or an interstitial page while no show is running, is ignored. If
    // one closePage call closes two pages, the second broadcast finds opening false and onClose
    // runs once.
    if (static_cast<int>(pageType) != UIDebugInsertAdPage::kPageType || !opening) return;
    onClose.Invoke();
    opening = false;
}

// ---- Osprindle -------------------------------------------------------------

OsprindleSdkBridge& OsprindleSdkBridge::Shared() {
    static OsprindleSdkBridge b;
    return b;
}

void OsprindleSdkBridge::ShowInterstitial(const std::string& placement) {
    if (placement.empty()) return;
    auto& open = PlatformPageServices::Get().openPage;
    if (open) (void)open(static_cast<E_UIPageType>(UIDebugInsertAdPage::kPageType), true);
}

void OsprindleRewardAdAdapter::InitRewardAd(const std::vector<std::string>& adIds) {
    m_ids = adIds;
    // A repeated call replaces the ids but keeps the existing subscription, so one page event is
    // never answered twice by this adapter.
    if (m_listening) return;
    m_listening = true;
    // The debug bridge answers through the debug page's events.
    m_success = GameEventDeliver<E_GameEvent::ShowDebugRewardAdSuccess>::FromClosure([this] {
        // The reward has to come before the finish, which clears onReward.
        OnReward();
        ShowRewardAdFinish();
    });
    m_fail = GameEventDeliver<E_GameEvent::ShowDebugRewardAdFail>::FromClosure([this] {
        ShowRewardAdFail();
        ShowRewardAdFinish();
    });
    // The delivers are members because the destructor must hand these same ones back to
    // RemoveListener.
    EventModule::AddListener<E_GameEvent::ShowDebugRewardAdSuccess>(m_success);
    EventModule::AddListener<E_GameEvent::ShowDebugRewardAdFail>(m_fail);
}

OsprindleRewardAdAdapter::~OsprindleRewardAdAdapter() {
    // The closures capture this, so they have to leave the bus before the adapter does; without
    // InitRewardAd there is nothing to remove.
    if (!m_listening) return;
    EventModule::RemoveListener<E_GameEvent::ShowDebugRewardAdSuccess>(m_success);
    EventModule::RemoveListener<E_GameEvent::ShowDebugRewardAdFail>(m_fail);
}

void OsprindleRewardAdAdapter::ShowRewardAd(const std::string&) {
    auto& open = PlatformPageServices::Get().openPage;
    if (open) (void)open(static_cast<E_UIPageType>(UIDebugRewardAdPage::kPageType), true);
}

// ---- debug pages ---------------------------------------------------------

std::string UIDebugRewardAdPage::TipsFor(int seconds) const {
    // For 3 seconds the second line reads "Auto Success After 3s".
    return "Debug RewardAd Playing\nAuto Success After " + std::to_string(seconds) + "s";
}

void UIDebugRewardAdPage::OnHide() {
    // StopCountdown's answer decides whether a failure is sent, so hiding a page and then
    // disabling it reports one failure, not two.
    if (StopCountdown()) EventModule::BroadCast<E_GameEvent::ShowDebugRewardAdFail>();
}

void UIDebugRewardAdPage::OnDisable() {
    // Switched off without its hide step (destroyed with its layer, a plain
    // page destroyed) while counting: the show ends as a failure.
    if (StopCountdown()) EventModule::BroadCast<E_GameEvent::ShowDebugRewardAdFail>();
}

void UIDebugRewardAdPage::ClosePage() {
    auto& close = PlatformPageServices::Get().closePage;
    // Closes by type, so every open reward page goes, whether UIModule or the plain list holds it.
    if (close) close(static_cast<E_UIPageType>(kPageType));
}

UIDebugCountdownPage::ReportFn UIDebugRewardAdPage::Reporter() const {
    // Captures nothing of the page, so the report can still be sent after the page has been closed
    // and destroyed.
    return [](bool success) {
        if (success) EventModule::BroadCast<E_GameEvent::ShowDebugRewardAdSuccess>();
        else EventModule::BroadCast<E_GameEvent::ShowDebugRewardAdFail>();
    };
}

void UIDebugInsertAdPage::OnAwake() {
    // A button assigned beforehand is kept; the lookup by child name only fills a null pointer.
    if (!btnClose) btnClose = pagelookup::Find<UITweenButton>(gameObject(), "btnClose");
    pagelookup::Bind(btnClose, [this] { OnCloseButton(); });
}

void UIDebugInsertAdPage::OnCloseButton() {
    auto& close = PlatformPageServices::Get().closePage;
    if (close) close(static_cast<E_UIPageType>(kPageType));
}

}  // namespace Quarn::Channel
