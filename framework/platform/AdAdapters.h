// The rewarded and interstitial advertisement adapters: they turn the
// advertisement facade's requests into the channel SDK's calls and report the
// outcome through callbacks. Constructing an adapter publishes it as
// InstanceClass<RewardAdAdapter>::Instance() or
// InstanceClass<InsertAdAdapter>::Instance().
//
// The show contract of every rewarded adapter: each show ends with exactly one
// ShowRewardAdFinish; a rewarded show calls OnReward before it, a failed show
// ShowRewardAdFail, and a load failure goes through LoadRewardAdFail, which
// finishes by itself.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <utility>

#include "engine/core/Component.h"
#include "foundation/MotionUtil.h"
#include "foundation/Singleton.h"
#include "framework/events/EventModule.h"
#include "framework/platform/DebugCountdownPage.h"

class UITweenButton;

namespace Quarn::Channel {

// A list of argument-less listeners (a multicast action).
class ActionList {
public:
    void Add(std::function<void()> f) { if (f) m_fns.push_back(std::move(f)); }
    void Clear() { m_fns.clear(); }
    bool Empty() const { return m_fns.empty(); }
    void Invoke() const {
        std::vector<std::function<void()>> copy = m_fns;
        for (auto& f : copy) f();
    }

private:
    std::vector<std::function<void()>> m_fns;
};

class RewardAdAdapter : public Quarn::InstanceClass<RewardAdAdapter> {
public:
    ~RewardAdAdapter() override = default;

    std::function<void()> onReward;    // of the current show; cleared at its finish
    std::function<void()> onShowFail;  // of the current show; cleared at its finish
    ActionList onLoadFail;             // kept across shows
    ActionList onShowFinish;           // kept across shows

    virtual void ShowRewardAdFinish();
    virtual void ShowRewardAdFail() { if (onShowFail) onShowFail(); }
    virtual void LoadRewardAdFail();
    virtual void OnReward() { if (onReward) onReward(); }
    virtual void InitRewardAd(const std::vector<std::string>& adIds) = 0;
    virtual void ShowRewardAd(const std::string& adId) = 0;

    void ShowRewardAd(const std::string& adId, std::function<void()> success, std::function<void()> fail) {
        onReward = std::move(success);
        onShowFail = std::move(fail);
        ShowRewardAd(adId);
    }
};

// For SDKs that must load an advertisement before it can be shown: waits up
// to maxWaitTime unscaled seconds for the load, then fails the load.
class RewardTimeOutAdapter : public RewardAdAdapter {
public:
    RewardTimeOutAdapter() : timer(std::make_unique<Quarn::MotionTimer>()) {}

    std::string m_showAdId;
    std::unique_ptr<Quarn::ITimer> timer;
    float maxWaitTime = 10.0f;

    void ShowRewardAdFinish() override;
    using RewardAdAdapter::ShowRewardAd;
    void ShowRewardAd(const std::string& adId) override;

    virtual bool CheckRewardAdIsReady(const std::string& adId) = 0;
    virtual void ProtectedLoadRewardAd(const std::string& adId) = 0;
    virtual void ProtectedShowRewardAd(const std::string& adId) = 0;
    virtual void ProtectedDestroyRewardAd() = 0;

    void OnRewardAdLoadSuccess(const std::string& adId) {
        if (adId == m_showAdId) CheckAndShowReward(adId);
    }
    bool CheckAndShowReward(const std::string& adId);

private:
    void OnTimeOut();
};

// Opens the debug reward page; its buttons (or its 3-2-1 countdown) decide.
class DebugRewardAdAdapter : public RewardAdAdapter {
public:
    ~DebugRewardAdAdapter() override;
    void InitRewardAd(const std::vector<std::string>& adIds) override;
    using RewardAdAdapter::ShowRewardAd;
    void ShowRewardAd(const std::string& adId) override;

    void OnDebugSuccess() {
        OnReward();
        ShowRewardAdFinish();
    }
    void OnDebugFail() {
        ShowRewardAdFail();
        ShowRewardAdFinish();
    }

private:
    int m_subscriptions = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Every show succeeds before ShowRewardAd returns.
class TestRewardAdAdapter : public RewardAdAdapter {
public:
    void InitRewardAd(const std::vector<std::string>&) override {}
    using RewardAdAdapter::ShowRewardAd;
    void ShowRewardAd(const std::string&) override {
        OnReward();
        ShowRewardAdFinish();
    }
};

class InsertAdAdapter : public Quarn::InstanceClass<InsertAdAdapter> {
public:
    ~InsertAdAdapter() override = default;
    ActionList onClose;
    ActionList onOpen;
    virtual void InitInsertAd(const std::string& adId) = 0;
    virtual bool CheckInsertAd() = 0;
    virtual void ShowInsertAd() = 0;
};

// Opens the debug interstitial page; its close ends the interstitial.
class DebugInsertAdAdapter : public InsertAdAdapter {
public:
    DebugInsertAdAdapter();
    ~DebugInsertAdAdapter() override;
    bool opening = false;
    void InitInsertAd(const std::string&) override {}
    bool CheckInsertAd() override { return !opening; }
    void ShowInsertAd() override;
    void OnClosePage(E_UIPageType pageType);

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The publisher's SDK bridge of the Osprindle channel.
// A debug bridge: the real one is the publisher's SDK, outside the game. This one records the
// two set-up calls, reports ready and serves its advertisements as the debug
// platform does (rewarded: the debug page; interstitial: always ready, shown
// as the debug page). Its test-mode answer is the publisher configuration
// request's.
class OsprindleSdkBridge {
public:
    static OsprindleSdkBridge& Shared();
    void SetUpApplication(const std::string& packageId) { setUpCalls.push_back("app:" + packageId); }
    void SetUpAds(const std::string& packageId) { setUpCalls.push_back("ads:" + packageId); }
    // The publisher's tracking (the analytics adapter's two set-up calls).
    void SetUpTracking(const std::string& packageId) { setUpCalls.push_back("tracking:" + packageId); }
    void SetUpTrackingUser(const std::string& packageId) { setUpCalls.push_back("tracking_user:" + packageId); }
    bool IsInterstitialReady(const std::string& placement) { return !placement.empty() && !interstitialShowing; }
    void ShowInterstitial(const std::string& placement);
    // The invitation-code request: the listener gets the player's code when
    // the publisher's SDK answers. This system has no SDK, so nothing answers
    // unless AnswerInvitationCode is called (a channel build, tests).
    void RequestInvitationCode(std::function<void(const std::string& code)> listener) {
        ++invitationRequests;
        m_invitationListener = std::move(listener);
    }
    void AnswerInvitationCode(const std::string& code) {
        if (auto listener = std::exchange(m_invitationListener, nullptr)) listener(code);
    }
    // The publisher's test-mode answer, which the publisher's configuration
    // request sets when it ends (false until then and without a server).
    bool testMode = false;
    std::vector<std::string> setUpCalls;
    bool interstitialShowing = false;
    int invitationRequests = 0;
    static void ResetForTests() { Shared() = OsprindleSdkBridge{}; }

private:
    std::function<void(const std::string&)> m_invitationListener;
};

class OsprindleRewardAdAdapter : public RewardAdAdapter {
public:
    ~OsprindleRewardAdAdapter() override;
    void InitRewardAd(const std::vector<std::string>& adIds) override;
    using RewardAdAdapter::ShowRewardAd;
    void ShowRewardAd(const std::string& adId) override;

private:
    std::vector<std::string> m_ids;
    bool m_listening = false;
    GameEventDeliver<E_GameEvent::ShowDebugRewardAdSuccess> m_success;
    GameEventDeliver<E_GameEvent::ShowDebugRewardAdFail> m_fail;
};

class OsprindleInsertAdAdapter : public InsertAdAdapter {
public:
    void InitInsertAd(const std::string& adId) override { m_adId = adId; }
    bool CheckInsertAd() override { return OsprindleSdkBridge::Shared().IsInterstitialReady("game"); }
    void ShowInsertAd() override { OsprindleSdkBridge::Shared().ShowInterstitial("game"); }

private:
    std::string m_adId;
};

// The debug reward page (4000): success and fail buttons, and a countdown
// that grants the reward after 3 seconds of scaled time. Closed any other way
// while it counts (its layer cleared, the page closed by type), the show
// fails, so the advertisement still finishes exactly once.
class UIDebugRewardAdPage : public UIDebugCountdownPage {
public:
    static constexpr int kPageType = 4000;
    UIDebugRewardAdPage() = default;
    UIDebugRewardAdPage(const UIDebugRewardAdPage& o) : UIDebugCountdownPage(o) {}

    E_UIPageType PageType() const override { return E_UIPageType::UI_DebugRewardAdPage; }
    void OnHide() override;
    void OnDisable() override;

protected:
    std::string TipsFor(int seconds) const override;
    const char* TipsKey() const override { return "Debug_RewardAdTips"; }
    void ClosePage() override;
    ReportFn Reporter() const override;
};

// The debug interstitial page (4010): its close button closes every open
// page of its type.
class UIDebugInsertAdPage : public UIPageBase<> {
public:
    static constexpr int kPageType = 4010;
    UIDebugInsertAdPage() = default;
    UIDebugInsertAdPage(const UIDebugInsertAdPage& o) : UIPageBase<>(o) {}
    UITweenButton* btnClose = nullptr;  // child "btnClose" unless set

    E_UIPageType PageType() const override { return E_UIPageType::UI_DebugInsertAdPage; }
    void OnAwake() override;
    void OnOpen() override {}
    void OnShow() override {}
    void OnHide() override {}
    void OnClose() override {}
    void OnCloseButton();
};

}  // namespace Quarn::Channel
